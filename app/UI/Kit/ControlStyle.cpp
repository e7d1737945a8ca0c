#include "app/UI/Kit/ControlStyle.h"

#include "app/UI/Kit/FocusRing.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace orvalis {
namespace {

// The gray of the system fills at a stronger opacity: the button under the pointer, then pressed.
QColor strongerFill(const QColor& fill, qreal factor)
{
    return Style::withOpacity(fill, qMin(factor, 1 / qMax(fill.alphaF(), 0.01f)));
}

void fillRounded(QPainter* painter, const QRectF& rect, const QColor& fill, const QColor& border = Qt::transparent)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal radius = qMin(ControlStyle::buttonRadius, qMin(rect.width(), rect.height()) / 2);
    shape.addRoundedRect(rect, radius, radius);
    painter->fillPath(shape, fill);
    if (border.alpha() > 0) {
        painter->setPen(QPen(border, 1));
        painter->drawPath(shape);
    }
    painter->restore();
}

// The fill of a button in `state`: faint at rest, stronger under the pointer and when pressed
// or checked; `flat` buttons show nothing at rest.
QColor buttonFill(const QPalette& palette, QStyle::State state, bool flat)
{
    const QColor rest = Style::tertiaryFill(palette);
    if (!(state & QStyle::State_Enabled)) return flat ? QColor(Qt::transparent) : Style::quinaryFill(palette);
    if (state & (QStyle::State_Sunken | QStyle::State_On)) return strongerFill(rest, 2.2);
    if (state & QStyle::State_MouseOver) return strongerFill(rest, flat ? 1.2 : 1.6);
    return flat ? QColor(Qt::transparent) : rest;
}

// Desktop themes set the application font after start, and again whenever their settings change;
// the style table's font is put back each time, so stock controls never drift from the pages.
class FontKeeper final : public QObject {
public:
    static inline const QString name = QStringLiteral("orvalisFontKeeper");
    explicit FontKeeper(QObject* parent) : QObject(parent) { setObjectName(name); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange && QApplication::font() != bodyFont()) {
            QMetaObject::invokeMethod(this, [] { QApplication::setFont(bodyFont()); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static QFont bodyFont() { return Typography::font(Typography::TextStyle::body); }
};

// The flat fills show no focus of their own: a control reached with the keyboard gets the ring.
void paintKeyboardFocus(QPainter* painter, const QStyleOption* option)
{
    if ((option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange))
        paintFocusRing(*painter, QRectF(option->rect), ControlStyle::buttonRadius, option->palette);
}

} // namespace

ControlStyle::ControlStyle()
    : QProxyStyle(QApplication::style() ? QStyleFactory::create(QApplication::style()->name()) : nullptr)
{
}

void ControlStyle::install(QApplication& application)
{
    application.setStyle(new ControlStyle);
    QApplication::setFont(Typography::font(Typography::TextStyle::body));
    if (!application.findChild<QObject*>(FontKeeper::name, Qt::FindDirectChildrenOnly))
        application.installEventFilter(new FontKeeper(&application));
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonCommand: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool flat = button && (button->features & QStyleOptionButton::Flat);
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
        const QColor border = isDefault && (option->state & State_Enabled) ? Style::accent(option->palette) : QColor(Qt::transparent);
        fillRounded(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), buttonFill(option->palette, option->state, flat), border);
        paintKeyboardFocus(painter, option);
        return;
    }
    case PE_FrameDefaultButton:
        // The default button's accent border is part of its panel.
        return;
    case PE_PanelButtonTool: {
        const bool flat = option->state & State_AutoRaise;
        fillRounded(painter, QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), buttonFill(option->palette, option->state, flat));
        paintKeyboardFocus(painter, option);
        return;
    }
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, option->palette.color(QPalette::ToolTipBase));
        painter->setPen(QPen(Style::separator(option->palette), 1));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // A symbol-only button that opens a menu says so by its symbol; the arrow would crowd it.
    if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        control == CC_ToolButton && tool && tool->toolButtonStyle == Qt::ToolButtonIconOnly
        && (tool->features & QStyleOptionToolButton::HasMenu) && !(tool->features & QStyleOptionToolButton::MenuButtonPopup)) {
        QStyleOptionToolButton plain(*tool);
        plain.features &= ~QStyleOptionToolButton::HasMenu;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTipLabel_Opacity) return 255;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ControlStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget)) widget->setAttribute(Qt::WA_Hover);
    // Tooltips in the window's own colours rather than the theme's note-paper yellow.
    if (widget->inherits("QTipLabel")) {
        QPalette palette = widget->palette();
        const QPalette window = QApplication::palette();
        palette.setColor(QPalette::ToolTipBase, window.color(QPalette::Window));
        palette.setColor(QPalette::ToolTipText, window.color(QPalette::WindowText));
        palette.setColor(QPalette::Window, window.color(QPalette::Window));
        palette.setColor(QPalette::WindowText, window.color(QPalette::WindowText));
        widget->setPalette(palette);
    }
}

} // namespace orvalis

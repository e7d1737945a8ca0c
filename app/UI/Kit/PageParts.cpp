/*
 * Builds the small widgets tool pages are made of and hands each to the caller unparented, so
 * adding it to a layout decides its owner. Labels are plain text. Text colour goes into the
 * label's palette, while capsules and buttons get style sheets whose colours are written out by
 * rgba(). Symbol labels are fixed to the symbol's size, rounded up. clear() empties a page's
 * layout so it can be refilled.
 */
#include "app/UI/Kit/PageParts.h"

#include "app/UI/Kit/ScrollingPage.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvalis::PageParts {

namespace {

// Elides its full text in the middle whenever its width changes.
class MiddleElidedLabel final : public QLabel {
public:
    // The Ignored horizontal policy lets a layout shrink the label below its text's width, down to
    // the 40 px minimum. The whole text stays in full_ and in the tooltip.
    explicit MiddleElidedLabel(QString text) : full_(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setToolTip(full_);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Elides from full_ rather than the text shown, so widening the label again brings back
        // what a narrower width cut off.
        setText(QFontMetrics(font()).elidedText(full_, Qt::ElideMiddle, event->size().width()));
    }

private:
    QString full_;
};

// Channels as 0–255 integers, alpha as a fraction with three decimals: a colour at 20 % gives
// "rgba(r,g,b,0.200)".
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

} // namespace

QVBoxLayout* scrollingPage(QWidget* page)
{
    QVBoxLayout* layout = makeScrollingPage(page, static_cast<int>(Style::Size::pagePadding),
                                            static_cast<int>(Style::Size::sectionSpacing));
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

void clear(QVBoxLayout* layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, so the widget is gone from the page before its deferred deletion
            // runs.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is deleted straight away.
            delete inner;
        }
        delete item;
    }
}

QLabel* label(const QString& text, const QFont& font)
{
    auto* made = new QLabel(text);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    return made;
}

QLabel* secondaryLabel(const QString& text, Typography::TextStyle style, bool wrap)
{
    QLabel* made = label(text, Typography::font(style));
    // The secondary colour is derived from the new label's own palette.
    setTextColor(made, Style::secondaryText(made->palette()));
    made->setWordWrap(wrap);
    return made;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    // Both roles are set, so the colour holds whichever role the label's style paints text with.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel* middleElidedLabel(const QString& text, const QFont& font)
{
    auto* made = new MiddleElidedLabel(text);
    made->setFont(font);
    return made;
}

QPixmap symbolPixmap(const QString& name, const QColor& color, qreal size, qreal devicePixelRatio)
{
    return Symbols::pixmap(name, color, size, devicePixelRatio);
}

QLabel* symbol(const QString& name, const QColor& color, qreal size)
{
    auto* made = new QLabel;
    // Rendered at the label's device pixel ratio, so the symbol stays sharp on scaled screens.
    made->setPixmap(symbolPixmap(name, color, size, made->devicePixelRatioF()));
    // Rounded up so a fractional size is never cropped: a size of 13.5 gives a 14 × 14 label.
    made->setFixedSize(qCeil(size), qCeil(size));
    return made;
}

QWidget* symbolLine(const QString& symbolName, const QString& text, const QColor& color, const QString& objectName)
{
    auto* line = new QWidget;
    line->setObjectName(objectName);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol(symbolName, color, 14));
    QLabel* words = label(text, Typography::font(Typography::TextStyle::body));
    words->setObjectName(QStringLiteral("text"));
    words->setWordWrap(true);
    setTextColor(words, color);
    // Stretch 1 gives the text all the remaining width to wrap in, while the symbol keeps its
    // fixed size.
    layout->addWidget(words, 1);
    return line;
}

QLabel* capsule(const QString& text, const QColor& color)
{
    QLabel* made = label(text, Typography::font(Typography::TextStyle::caption, QFont::DemiBold));
    // Text in the full colour on a background of the same colour at 20 % opacity.
    made->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 1px 6px; }")
                            .arg(rgba(color), rgba(Style::withOpacity(color, 0.2))));
    return made;
}

QPushButton* capsuleButton(const QString& text, const QColor& color)
{
    auto* made = new QPushButton(text);
    made->setFont(Typography::font(Typography::TextStyle::caption, QFont::DemiBold));
    made->setCursor(Qt::PointingHandCursor);
    // The background deepens with state: 14 % at rest, 22 % when hovered, 30 % when pressed.
    made->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                       " padding: 2px 9px; min-height: 14px; }"
                                       "QPushButton:hover { background: %3; }"
                                       "QPushButton:pressed { background: %4; }")
                            .arg(rgba(color), rgba(Style::withOpacity(color, 0.14)), rgba(Style::withOpacity(color, 0.22)),
                                 rgba(Style::withOpacity(color, 0.3))));
    return made;
}

QPushButton* button(const QString& text, bool plain)
{
    auto* made = new QPushButton(text);
    made->setFont(Typography::font(Typography::TextStyle::body));
    made->setCursor(Qt::PointingHandCursor);
    const QPalette palette = made->palette();
    const QString fill = rgba(Style::tertiaryFill(palette));
    const QString hover = rgba(Style::quaternaryFill(palette).darker(110));
    // A plain button is transparent at rest and shows the tertiary fill on hover. Otherwise it
    // rests on that fill and hovers on a slightly darker quaternary fill. Both show the tertiary
    // fill when pressed.
    made->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 7px; padding: 4px 12px; background: %1; }"
                                       "QPushButton:hover { background: %2; }"
                                       "QPushButton:pressed { background: %3; }")
                            .arg(plain ? QStringLiteral("transparent") : fill, plain ? fill : hover, fill));
    return made;
}

QWidget* emptyState(const QString& symbolName, const QString& title, const QString& detail, const QPalette& palette)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignHCenter);
    // The icon takes the palette's secondary text colour, matching the detail text below it.
    QLabel* icon = symbol(symbolName, Style::secondaryText(palette), 26);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* heading = label(title, Typography::font(Typography::TextStyle::headline));
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    QLabel* words = secondaryLabel(detail, Typography::TextStyle::body, true);
    words->setAlignment(Qt::AlignHCenter);
    layout->addWidget(words);
    return box;
}

} // namespace orvalis::PageParts

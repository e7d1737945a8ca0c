/*
 * Paints the popover's small list rows by hand with QPainter: a section caption, a top-app row
 * with figure and meter bar, a dev-server row that opens its first port, and an alert row with
 * live elapsed time. Each row fixes its height once in its constructor from font metrics alone, so
 * data set later never changes it. Setters store the data, refresh what assistive tools read and
 * call update(). paintEvent lays everything out from the current width and elides text that does
 * not fit.
 */
#include "app/UI/Popover/MenuBarRows.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/FocusRing.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Texts/PageTexts.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

QFont calloutFont() { return Typography::font(TextStyle::callout); }

int lineHeight(const QFont& font)
{
    // Rounding up keeps a fractional font height from clipping the line: 15.3 becomes 16.
    return int(std::ceil(QFontMetricsF(font).height()));
}

// Draws `text` in `rect` on one line, elided at the right.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment)
{
    // The text is elided to the rect's width, so a long name ends in an ellipsis instead of
    // spilling into the next column.
    painter.drawText(rect, alignment | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width()));
}

qreal textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// MARK: - SectionLabel

SectionLabel::SectionLabel(QString symbol, QString text, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), text_(std::move(text))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Two pixels over the caption line; paintEvent draws the symbol height() - 3 tall from y 1.5,
    // which centres it in that height.
    setFixedHeight(lineHeight(Typography::font(TextStyle::caption, QFont::DemiBold)) + 2);
}

QSize SectionLabel::sizeHint() const
{
    const QFont font = Typography::font(TextStyle::caption, QFont::DemiBold);
    // The width hint is the caption's advance plus a fixed 18 for the symbol and its gap.
    return QSize(int(std::ceil(textWidth(font, text_))) + 18, height());
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Style::secondaryText(palette());
    const qreal symbol = height() - 3;
    Symbols::paint(painter, QRectF(0, 1.5, symbol, symbol), symbol_, ink);
    painter.setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    painter.setPen(ink);
    drawLine(painter, QRectF(symbol + 5, 0, width() - symbol - 5, height()), text_, Qt::AlignLeft);
}

// MARK: - TopAppRowView

namespace {
constexpr qreal appIconSize = 20;
constexpr qreal appRowSpacing = 9;
constexpr qreal meterHeight = 3;
constexpr qreal meterSpacing = 3;
} // namespace

TopAppRowView::TopAppRowView(QWidget* parent) : QWidget(parent)
{
    setToolTip(L10n::tr("Right-click to quit"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // sizeHint depends only on the callout font, so it is already valid before any row is set.
    setFixedHeight(sizeHint().height());
}

void TopAppRowView::setRow(const MenuBarLists::TopAppRow& row, Metric metric)
{
    row_ = row;
    metric_ = metric;
    setSpokenName(*this, spoken({row.app.name, Format::value(row.figure, metric)}));
    update();
}

QSize TopAppRowView::sizeHint() const
{
    // The text block is one callout line, the gap and the meter; the row takes the taller of it
    // and the icon, plus 2. A 16-pixel line gives 22 against the 20-pixel icon, so the row is 24.
    const int text = lineHeight(calloutFont()) + int(meterSpacing + meterHeight);
    return QSize(328, std::max(int(appIconSize), text) + 2);
}

QMenu* TopAppRowView::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The app as it is now: a later pass may show another app in this row before a choice.
    const AppUsage app = row_.app;
    // One item for each value of force, false first; each emits quitRequested with the captured
    // copy of the app.
    for (const bool force : {false, true}) {
        menu->addAction(PageTexts::quitMenuTitle(app, force), this, [this, app, force] { emit quitRequested(app, force); });
    }
    return menu;
}

void TopAppRowView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu(this);
    // makeMenu builds a fresh menu on every request, so each one deletes itself once dismissed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TopAppRowView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu: {
        QMenu* menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // With no mouse position to use, the keyboard menu opens at the row's bottom-left corner.
        menu->popup(mapToGlobal(QPoint(0, height())));
        event->accept();
        return;
    }
    // Any other key keeps QWidget's default handling.
    default: QWidget::keyPressEvent(event);
    }
}

void TopAppRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const qreal iconTop = (height() - appIconSize) / 2.0;
    paintAppIcon(painter, QRectF(0, iconTop, appIconSize, appIconSize), row_.app.bundlePath, row_.app.name, pal);

    const QFont font = calloutFont();
    const qreal x = appIconSize + appRowSpacing;
    const qreal width = this->width() - x;
    const qreal textHeight = lineHeight(font);
    // The name line and the meter are centred together as one block: height 24 with a 16-pixel
    // line gives (24 - 16 - 3 - 3) / 2 = 1.
    const qreal top = (height() - textHeight - meterSpacing - meterHeight) / 2.0;
    const QString figure = Format::value(row_.figure, metric_);
    // The figure is measured first and drawn whole at the right; the name gets the rest of the
    // width, less an 8-pixel gap.
    const qreal figureWidth = std::ceil(textWidth(font, figure));

    painter.setFont(font);
    painter.setPen(Style::primaryText(pal));
    drawLine(painter, QRectF(x, top, width - figureWidth - 8, textHeight), row_.app.name, Qt::AlignLeft);
    painter.setPen(Style::secondaryText(pal));
    painter.drawText(QRectF(x + width - figureWidth, top, figureWidth, textHeight), Qt::AlignRight | Qt::AlignVCenter,
                     figure);
    // The meter spans the full text width under the line, filled to the row's fraction in the
    // metric's colour.
    paintMeterBar(painter, QRectF(x, top + textHeight + meterSpacing, width, meterHeight), row_.fraction,
                  Style::metricColor(metric_, pal), pal);
    // The ring is drawn only when showsFocusRing allows it; the focus handlers in the header call
    // updateFocusRing.
    if (showsFocusRing(*this)) paintFocusRing(painter, QRectF(rect()), 6, pal);
}

// MARK: - DevServerRowView

DevServerRowView::DevServerRowView(QWidget* parent) : PaintedButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A server without ports has nothing to open.
        if (const auto url = MenuBarLists::localhostUrl(server_)) emit openRequested(*url);
    });
}

void DevServerRowView::setServer(const DevServer& server, Date now)
{
    server_ = server;
    // Idle state and figure are fixed with the `now` passed here, so an idle duration stays as it
    // was until setServer is called again.
    idle_ = isIdle(server, now);
    figure_ = MenuBarLists::serverFigure(server, now);
    setToolTip(MenuBarLists::openTooltip(server));
    // The pointing hand appears only where a click has a port to open.
    setCursor(server.ports.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setSpokenName(*this, spoken({server.name, MenuBarLists::portsText(server), figure_}));
    update();
}

QSize DevServerRowView::sizeHint() const
{
    return QSize(328, lineHeight(calloutFont()) + 2);
}

void DevServerRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    const qreal spacing = 8;
    // Ports use a monospaced font at the callout's pixel size, so the digits line up from row to
    // row.
    const QFont mono = Typography::monospaced(Typography::font(TextStyle::callout).pixelSize());
    const QFont font = calloutFont();
    const QString ports = MenuBarLists::portsText(server_);
    // A server without ports takes no width and gets no gap before its name.
    const qreal portsWidth = ports.isEmpty() ? 0 : std::ceil(textWidth(mono, ports));
    const qreal figureWidth = std::ceil(textWidth(font, figure_));
    const QRectF line(0, 0, width(), height());

    qreal x = 0;
    if (!ports.isEmpty()) {
        painter.setFont(mono);
        painter.setPen(Style::legibleText(Style::NamedColor::teal, pal));
        painter.drawText(QRectF(x, 0, portsWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, ports);
        x += portsWidth + spacing;
    }
    painter.setFont(font);
    painter.setPen(Style::primaryText(pal));
    // The name takes what is left between the ports and the figure, clamped at 0 so a narrow row
    // never gets a negative rect.
    drawLine(painter, QRectF(x, 0, std::max<qreal>(0, width() - x - figureWidth - spacing), line.height()), server_.name,
             Qt::AlignLeft);
    // Idle figures are drawn in orange, running ones in secondary text.
    painter.setPen(idle_ ? Style::legibleText(Style::NamedColor::orange, pal) : Style::secondaryText(pal));
    painter.drawText(QRectF(width() - figureWidth, 0, figureWidth, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                     figure_);
    paintFocus(painter, 4);
}

// MARK: - AlertRowView

namespace {
constexpr qreal alertIconSize = 18;
QFont alertDateFont() { return Typography::font(TextStyle::caption2); }
} // namespace

AlertRowView::AlertRowView(const Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void AlertRowView::setAlert(const RecentAlert& alert)
{
    alert_ = alert;
    setAccessibleName(alert.title);
    // The accessible description is the elapsed time when the alert is set, while the painted text
    // is worked out again on every paint.
    setAccessibleDescription(elapsedText());
    update();
}

QString AlertRowView::elapsedText() const
{
    // Reads the shared clock each time, so a repaint shows the current age; clock_ is a reference,
    // so the Clock must outlive the row.
    return Format::duration(clock_.now().timeIntervalSince(alert_.date));
}

QSize AlertRowView::sizeHint() const
{
    // The height is the taller of the icon and the two text lines with one pixel between them.
    return QSize(328, std::max(int(alertIconSize), lineHeight(calloutFont()) + 1 + lineHeight(alertDateFont())));
}

void AlertRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // Without an app name the icon goes by the system owner's name.
    paintAppIcon(painter, QRectF(0, 0, alertIconSize, alertIconSize), alert_.bundlePath,
                 MenuBarLists::alertOwnerName(alert_.appName), pal);
    const qreal x = alertIconSize + 8;
    const qreal width = this->width() - x;
    const int titleHeight = lineHeight(calloutFont());
    painter.setFont(calloutFont());
    painter.setPen(Style::primaryText(pal));
    drawLine(painter, QRectF(x, 0, width, titleHeight), alert_.title, Qt::AlignLeft);
    painter.setFont(alertDateFont());
    painter.setPen(Style::secondaryText(pal));
    drawLine(painter, QRectF(x, titleHeight + 1, width, lineHeight(alertDateFont())), elapsedText(), Qt::AlignLeft);
}

} // namespace orvalis

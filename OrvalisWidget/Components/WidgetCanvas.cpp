/*
 * Wraps a painter and a palette for the widget views and records what they produce. link stores
 * page regions in paint order, and pageAt searches them from the last one back. The text methods
 * all go through drawText, which makes the colour legible on the current ground and appends each
 * drawn line to texts. Text is cut to 200 characters before it is measured. The ground starts as
 * the palette's Base colour, and views change it with setGround.
 */
#include "OrvalisWidget/Components/WidgetCanvas.h"

#include "OrvalisWidget/Provider/PageLink.h"
#include "app/UI/Kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace orvalis {
namespace {

// No line of the widget holds more than a few dozen characters; a longer text from the file is
// cut before it is measured, so a huge label cannot slow painting down.
constexpr qsizetype longestMeasuredText = 200;
// 4.5:1 for small text, with room for the score's faint glow behind the top-left texts.
constexpr qreal minimumContrast = 4.8;

QString measurable(const QString& text)
{
    return text.size() > longestMeasuredText ? text.left(longestMeasuredText) : text;
}

} // namespace

WidgetCanvas::WidgetCanvas(QPainter& painter, QPalette palette)
    : painter_(painter), palette_(std::move(palette)), ground_(palette_.color(QPalette::Base))
{
}

QColor WidgetCanvas::legible(const QColor& ink) const
{
    // The ink is first composited over the ground, so a translucent colour is judged as it will
    // appear, then adjusted against the ground until it reaches 4.8:1.
    return Style::legibleOn(Style::composited(ink, ground_), ground_, minimumContrast);
}

void WidgetCanvas::link(const QRectF& rect, const QString& page)
{
    // A page without a valid URL records nothing, so a click there goes to an enclosing region or
    // to none.
    if (!WidgetShared::pageURL(page).isValid()) return;
    regions_.append({rect, page});
}

std::optional<QString> pageAt(const QList<PageRegion>& regions, const QPointF& point)
{
    // Searching backwards returns the most recently added region that contains the point, which is
    // the innermost because outer regions are added first.
    for (auto it = regions.crbegin(); it != regions.crend(); ++it) {
        if (it->rect.contains(point)) return it->page;
    }
    return std::nullopt;
}

std::optional<QString> WidgetCanvas::pageAt(const QPointF& point) const
{
    return orvalis::pageAt(regions_, point);
}

void WidgetCanvas::drawText(const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                            Qt::Alignment alignment)
{
    // A rect that is empty or inverted draws and records nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const QString shown = QFontMetricsF(font).elidedText(measurable(text), Qt::ElideRight, rect.width());
    painter_.save();
    painter_.setFont(font);
    const QColor ink = legible(color);
    painter_.setPen(ink);
    painter_.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    painter_.restore();
    // The recorded colour is the adjusted ink, not the colour that was asked for.
    texts_.append({shown, ink, rect});
}

void WidgetCanvas::drawShrinkingText(const QRectF& rect, const QString& text, QFont font, qreal minimumScale,
                                     const QColor& color, Qt::Alignment alignment)
{
    const QString shown = measurable(text);
    const qreal natural = textWidth(font, shown);
    // Example: a natural width of 150 in a rect 120 wide scales by 0.8, so a 15-pixel font becomes
    // 12; where the ratio falls below minimumScale, the minimum is used and drawText elides the
    // rest.
    if (natural > rect.width() && natural > 0) {
        const qreal scale = qMax(minimumScale, rect.width() / natural);
        font.setPixelSize(qMax(1, int(font.pixelSize() * scale)));
    }
    drawText(rect, shown, font, color, alignment);
}

void WidgetCanvas::drawWrappedText(const QRectF& rect, const QString& text, const QFont& font, const QColor& color)
{
    QTextLayout layout(measurable(text), font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    QList<QTextLine> lines;
    // Lines are laid out at the rect's width until the next one would overflow its height; any
    // text after that is dropped, not elided.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        if (height + line.height() > rect.height()) break;
        line.setPosition(QPointF(0, height));
        height += line.height();
        lines.append(line);
    }
    layout.endLayout();
    // The lines that fit are centred vertically as one block.
    const qreal top = rect.top() + (rect.height() - height) / 2;
    for (const QTextLine& line : lines) {
        // Each line is trimmed of the spaces it broke at, then drawn through drawText, so it is
        // elided, made legible and recorded like any other line.
        const QString part = layout.text().mid(line.textStart(), line.textLength()).trimmed();
        drawText(QRectF(rect.left(), top + line.y(), rect.width(), line.height()), part, font, color,
                 Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

qreal WidgetCanvas::lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

qreal WidgetCanvas::textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(measurable(text));
}

} // namespace orvalis

#include "app/UI/Kit/ChartAxisText.h"

#include "app/UI/Kit/PaintCache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvalis {
namespace {

// A chart shows a handful of labels at a time; past this many texts the kept ones start again.
constexpr qsizetype keptLimit = 64;

// An axis label of letters, figures, spaces between words and the marks dates and times are
// written with, on a painter that only moves: under a scale, the screen's ratio included, the
// painter rounds the line's place in its own way. Anything else goes the text cache's way.
bool drawnAsGlyphs(const QPainter& painter, const QString& text)
{
    if (text.isEmpty() || text.back() == u' ' || painter.layoutDirection() == Qt::RightToLeft
        || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const bool allowed = c.isLetterOrNumber() || c == u' ' || c == u':' || c == u'.' || c == u',' || c == u'/'
            || c == u'-';
        return allowed && c.direction() != QChar::DirR && c.direction() != QChar::DirAL;
    });
}

} // namespace

qreal ChartAxisText::advance(const QFont& font, const QString& text)
{
    if (!(font == advanceFont_) || advances_.size() >= keptLimit) {
        advanceFont_ = font;
        advances_.clear();
    }
    auto found = advances_.constFind(text);
    if (found == advances_.cend()) found = advances_.insert(text, QFontMetricsF(font).horizontalAdvance(text));
    return *found;
}

const ChartAxisText::Line& ChartAxisText::lineFor(const QPainter& painter, const QString& text)
{
    // A font's equality leaves out the resolution it is bound to.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!(painter.font() == lineFont_) || dpi != lineDpi_ || lines_.size() >= keptLimit) {
        lineFont_ = painter.font();
        lineDpi_ = dpi;
        lines_.clear();
    }
    auto found = lines_.constFind(text);
    if (found != lines_.cend()) return *found;
    // Laid out as the painter lays out a single line: left-aligned, without a width limit.
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    ++layouts_;
    return *lines_.insert(text, Line{line.naturalTextWidth(), line.horizontalAdvance(), line.ascent() + line.descent(),
                                     line.glyphRuns()});
}

void ChartAxisText::drawCentred(QPainter& painter, const QRectF& box, const QString& text)
{
    if (!drawnAsGlyphs(painter, text)) {
        PaintCache::drawText(painter, box, Qt::AlignCenter, text);
        return;
    }
    const Line& line = lineFor(painter, text);
    const qreal top = (box.height() - line.height) / 2;
    // The painter clips a text that runs out of its box; a label's box is made to hold it.
    const QRectF ink(box.x() + (box.width() - line.naturalWidth) / 2, box.y() + top, line.naturalWidth, line.height);
    if (!box.contains(ink)) {
        PaintCache::drawText(painter, box, Qt::AlignCenter, text);
        return;
    }
    // Placed by its advance, as the painter places a line.
    const QPointF origin(box.x() + (box.width() - line.advance) / 2, box.y() + top);
    for (const QGlyphRun& run : line.runs) painter.drawGlyphRun(origin, run);
}

} // namespace orvalis

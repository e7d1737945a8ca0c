#include "app/UI/Kit/ChartAxisText.h"

#include "app/UI/Kit/PaintCache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

// A chart shows a handful of labels at a time, and a live one changes them every minute or so;
// past this many texts the kept ones, pictures included, start again.
constexpr qsizetype keptLimit = 64;

// `box` moved sideways so that its left edge falls on the nearest whole device pixel; as it is
// under a rotating or shearing painter.
QRectF onWholePixel(const QPainter& painter, const QRectF& box)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !(device.m11() > 0)) return box;
    const qreal left = device.m11() * box.left() + device.dx();
    if (!std::isfinite(left)) return box;
    return box.translated((std::round(left) - left) / device.m11(), 0);
}

// An axis label of letters, figures, spaces between words and the marks dates and times are
// written with, where a picture of it blends to what its glyphs would paint one by one: a solid
// pen, fully opaque painting over what is there, a raster device, a painter that at most scales
// evenly. Anything else goes the text cache's way.
bool pictured(const QPainter& painter, const QString& text)
{
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    if (text.isEmpty() || text.back() == u' ' || painter.layoutDirection() == Qt::RightToLeft
        || device.type() > QTransform::TxScale || device.m11() != device.m22() || painter.pen().style() == Qt::NoPen
        || painter.pen().brush().style() != Qt::SolidPattern || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !engine
        || engine->type() != QPaintEngine::Raster)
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

ChartAxisText::Line& ChartAxisText::lineFor(const QPainter& painter, const QString& text)
{
    // A font's equality leaves out the resolution it is bound to.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!(painter.font() == lineFont_) || dpi != lineDpi_ || lines_.size() >= keptLimit) {
        lineFont_ = painter.font();
        lineDpi_ = dpi;
        lines_.clear();
    }
    auto found = lines_.find(text);
    if (found != lines_.end()) return *found;
    // Laid out as the painter lays out a single line: left-aligned, without a width limit.
    auto layout = std::make_shared<QTextLayout>(text, painter.font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    ++layouts_;
    return *lines_.insert(text, Line{line.naturalTextWidth(), line.horizontalAdvance(), line.ascent() + line.descent(),
                                     std::move(layout), {}});
}

void ChartAxisText::drawCentred(QPainter& painter, const QRectF& given, const QString& text)
{
    const QRectF box = onWholePixel(painter, given);
    if (!pictured(painter, text)) {
        PaintCache::drawText(painter, box, Qt::AlignCenter, text);
        return;
    }
    Line& line = lineFor(painter, text);
    const qreal top = (box.height() - line.height) / 2;
    // The painter clips a text that runs out of its box; a label's box is made to hold it.
    const QRectF ink(box.x() + (box.width() - line.naturalWidth) / 2, box.y() + top, line.naturalWidth, line.height);
    if (!box.contains(ink)) {
        PaintCache::drawText(painter, box, Qt::AlignCenter, text);
        return;
    }
    // The picture reaches past the line's box for overhanging glyphs, accents and antialiased
    // edges. The line is placed by its advance, as the painter places a line.
    const qreal reach = line.height / 4 + 1;
    const QRectF frame = box.adjusted(-reach, -reach, reach, reach);
    const QPointF origin(reach + (box.width() - line.advance) / 2, reach + top);
    const QString& look = PaintCache::colorKey("axisLabel", painter.pen().color().rgba(), int(painter.renderHints()));
    const qint64 before = line.picture.renderCount();
    line.picture.paint(painter, frame, look, [&](QPainter& canvas, const QRectF& area) {
        canvas.setPen(painter.pen());
        line.layout->lineAt(0).draw(&canvas, area.topLeft() + origin);
    });
    pictures_ += line.picture.renderCount() - before;
}

} // namespace orvalis

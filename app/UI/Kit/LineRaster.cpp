#include "app/UI/Kit/LineRaster.h"

#include "app/UI/Kit/DevicePixels.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalis {
namespace {

// Samples across each pixel column for the area's edge: steep edges lie under the line, so a
// few are enough.
constexpr int samplesPerColumn = 4;
// Larger pictures are left to Qt: no chart comes near this, and a frame that large is a mistake.
constexpr qreal largestPicture = 16.0 * 1024 * 1024; // device pixels
// How far from the picture a point is held: a value far off the scale still leaves the picture
// where it should, and nothing overflows on the way.
constexpr qreal farAway = 1e6;

struct Premultiplied {
    float a = 0, r = 0, g = 0, b = 0;
};

Premultiplied premultiplied(const QColor& colour)
{
    const float a = float(colour.alphaF());
    return {a, float(colour.redF()) * a, float(colour.greenF()) * a, float(colour.blueF()) * a};
}

Premultiplied mixed(const Premultiplied& from, const Premultiplied& to, float t)
{
    return {from.a + (to.a - from.a) * t, from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t};
}

// Coverages and colours never fall below 0; rounding may lift a sum a hair above 1.
quint32 channel(float value)
{
    return quint32(std::min(value, 1.0f) * 255 + 0.5f);
}

inline QRgb packed(const Premultiplied& c)
{
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// A premultiplied colour in a QRgb's byte order in memory: blue, green, red, alpha.
using Channels = std::array<float, 4>;

Channels channels(const Premultiplied& c)
{
    return {c.b, c.g, c.r, c.a};
}

// `line` at `lineCoverage` over `area` at `under`, as a pixel.
inline QRgb blended(const Channels& line, float lineCoverage, const Channels& area, float under)
{
#if defined(__SSE2__)
    // All four channels at once, rounded as `channel` rounds them.
    const __m128 mixed = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(line.data()), _mm_set1_ps(lineCoverage)),
                                    _mm_mul_ps(_mm_loadu_ps(area.data()), _mm_set1_ps(under)));
    const __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_min_ps(mixed, _mm_set1_ps(1.0f)), _mm_set1_ps(255.0f)),
                                     _mm_set1_ps(0.5f));
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(scaled), _mm_setzero_si128());
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    return packed({line[3] * lineCoverage + area[3] * under, line[2] * lineCoverage + area[2] * under,
                   line[1] * lineCoverage + area[1] * under, line[0] * lineCoverage + area[0] * under});
#endif
}

// The gradient's colour at height `y`, padded beyond its ends; stops blend premultiplied, as
// Qt blends them.
Premultiplied gradientAt(const QLinearGradient& gradient, qreal y)
{
    const QGradientStops stops = gradient.stops();
    if (stops.isEmpty()) return {};
    const qreal span = gradient.finalStop().y() - gradient.start().y();
    const qreal t = span != 0 ? std::clamp((y - gradient.start().y()) / span, 0.0, 1.0) : 0.0;
    if (t <= stops.first().first) return premultiplied(stops.first().second);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first) continue;
        const qreal gap = stops[i].first - stops[i - 1].first;
        const float f = gap > 0 ? float((t - stops[i - 1].first) / gap) : 1.0f;
        return mixed(premultiplied(stops[i - 1].second), premultiplied(stops[i].second), f);
    }
    return premultiplied(stops.last().second);
}

bool isFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Where the picture lies: device = painter coordinates × scale + offset, and the picture's
// top-left device pixel.
struct LineRaster::Placement {
    qreal scale = 1;
    qreal dx = 0;
    qreal dy = 0;
    int left = 0;
    int top = 0;
};

bool LineRaster::paint(QPainter& painter, const Series& series)
{
    const std::optional<qreal> evenScale = DevicePixels::evenScale(painter);
    if (!evenScale) return false;
    const qreal scale = *evenScale;
    const QTransform device = painter.deviceTransform();
    const QPolygonF& line = series.line;
    if (line.size() < 2) return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!isFinite(line[i]) || (i > 0 && line[i].x() < line[i - 1].x())) return false;
    }
    if (series.area.coordinateMode() != QGradient::LogicalMode || series.area.start().x() != series.area.finalStop().x())
        return false;
    const qreal lineWidth = series.lineWidth * scale;
    if (!(lineWidth > 0) || !std::isfinite(lineWidth) || !std::isfinite(series.baselineY)) return false;

    const QRectF frame = device.mapRect(series.frame);
    if (!isFinite(frame.topLeft()) || !isFinite(frame.bottomRight()) || std::abs(frame.left()) > farAway
        || std::abs(frame.top()) > farAway || frame.width() > farAway || frame.height() > farAway
        || frame.width() * frame.height() > largestPicture)
        return false;

    // The frame's device pixels, narrowed to what the line and the area can reach.
    qreal lowest = -INFINITY;
    qreal highest = INFINITY;
    for (const QPointF& point : line) {
        lowest = std::max(lowest, point.y());
        highest = std::min(highest, point.y());
    }
    const qreal reach = lineWidth / 2 + 1;
    const qreal baseline = series.baselineY * scale + device.dy();
    const qreal left = std::max(std::floor(frame.left()), std::floor(line.first().x() * scale + device.dx() - reach));
    const qreal right = std::min(std::ceil(frame.right()), std::ceil(line.last().x() * scale + device.dx() + reach));
    const qreal top = std::max(std::floor(frame.top()), std::floor(highest * scale + device.dy() - reach));
    const qreal bottom =
        std::min(std::ceil(frame.bottom()), std::ceil(std::max(lowest * scale + device.dy() + reach, baseline)));
    if (!(right > left && bottom > top)) return true; // nothing of it inside the frame

    const Placement place{scale, device.dx(), device.dy(), int(left), int(top)};
    thread_local LineRaster raster;
    raster.width_ = int(right - left);
    raster.height_ = int(bottom - top);
    raster.rasterise(series, place);

    DevicePixels::blendAt(painter, raster.image_, place.left, place.top, raster.width_, raster.height_);
    return true;
}

void LineRaster::paintWithQt(QPainter& painter, const Series& series)
{
    if (series.line.size() < 2) return; // a single point has no line and no area
    QPolygonF area = series.line;
    area.append(QPointF(series.line.last().x(), series.baselineY));
    area.append(QPointF(series.line.first().x(), series.baselineY));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(series.area);
    painter.drawPolygon(area);
    painter.setPen(QPen(series.lineColour, series.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(series.line);
    painter.restore();
}

void LineRaster::rasterise(const Series& series, const Placement& place)
{
    points_.clear();
    points_.reserve(size_t(series.line.size()));
    const auto held = [](qreal v) { return std::clamp(v, -farAway, farAway); };
    for (const QPointF& point : series.line) {
        points_.emplace_back(held(point.x() * place.scale + place.dx - place.left),
                             held(point.y() * place.scale + place.dy - place.top));
    }
    const qreal baseline = held(series.baselineY * place.scale + place.dy - place.top);
    measureArea(baseline);
    measureLine(series.lineWidth * place.scale / 2);
    compose(series, place, baseline);
}

void LineRaster::measureArea(qreal baseline)
{
    const int w = width_;
    const int h = height_;
    areaTop_.assign(size_t(w), h);
    areaFull_.assign(size_t(w), h);
    areaShare_.assign(size_t(w), 0);
    areaOffset_.assign(size_t(w), 0);
    areaBand_.clear();
    const qreal firstX = points_.front().x();
    const qreal lastX = points_.back().x();
    size_t piece = 0;
    // The area's top at each sample; a sample with no area stays infinitely low and adds nothing.
    std::array<float, samplesPerColumn> heights{};
    for (int column = 0; column < w; ++column) {
        heights.fill(INFINITY); // float: exact to well under a 255th at any height a picture has
        int inside = 0;
        qreal highest = INFINITY;
        qreal lowest = -INFINITY;
        for (int k = 0; k < samplesPerColumn; ++k) {
            const qreal x = column + (k + 0.5) / samplesPerColumn;
            if (x < firstX || x > lastX) continue;
            while (piece + 2 < points_.size() && points_[piece + 1].x() < x) ++piece;
            const QPointF& p = points_[piece];
            const QPointF& q = points_[piece + 1];
            const qreal y = q.x() > p.x() ? p.y() + (q.y() - p.y()) * (x - p.x()) / (q.x() - p.x()) : q.y();
            if (!(y < baseline)) continue; // on or below the baseline: no area here
            heights[size_t(inside++)] = float(std::max<qreal>(y, 0));
            highest = std::min(highest, std::max<qreal>(y, 0));
            lowest = std::max(lowest, y);
        }
        if (inside == 0) continue;
        const int top = std::min(h, int(std::floor(highest)));
        const int full = std::clamp(int(std::ceil(lowest)), top, h);
        areaTop_[size_t(column)] = top;
        areaFull_[size_t(column)] = full;
        areaShare_[size_t(column)] = float(inside) / samplesPerColumn;
        areaOffset_[size_t(column)] = int(areaBand_.size());
        const size_t offset = areaBand_.size();
        areaBand_.resize(offset + size_t(full - top));
        float* band = areaBand_.data() + offset - top;
        const float bottom = float(baseline);
        for (int row = top; row < full; ++row) {
            const float rowTop = float(row);
            const float rowBottom = std::min(rowTop + 1, bottom);
            float covered = 0;
            for (const float height : heights)
                covered += std::min(1.0f, std::max(0.0f, rowBottom - std::max(rowTop, height)));
            band[row] = covered / samplesPerColumn;
        }
    }
}

void LineRaster::measureLine(qreal radius)
{
    const int w = width_;
    const int h = height_;
    // A pixel is covered by how far its centre lies inside the line's edge, up to one: each
    // piece reaches the pixel centres within `reach` of it, a capsule, and covers those within
    // `reach - 1` wholly.
    const qreal reach = radius + 0.5;
    const qreal reachSquared = reach * reach;

    // Where each piece's capsule crosses each column's centre line: one interval, from the
    // piece's band and its round ends, so no pixel outside the capsule is visited. A piece's far
    // end is the next piece's near end, and what it covers there the next piece covers at least
    // as well, from the same side: only the last piece rounds its far end.
    pieces_.clear();
    slices_.clear();
    lineTop_.assign(size_t(w), h);
    lineBottom_.assign(size_t(w), 0);
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const QPointF p = points_[i];
        const qreal runX = points_[i + 1].x() - p.x(); // never negative
        const qreal runY = points_[i + 1].y() - p.y();
        const qreal lengthSquared = runX * runX + runY * runY;
        const qreal length = std::sqrt(lengthSquared);
        const qreal inverseLength = length > 0 ? 1 / length : 0;
        const int piece = int(pieces_.size());
        const bool last = i + 2 == points_.size();
        pieces_.push_back({float(p.x()), float(p.y()), float(runX), float(runY), float(lengthSquared),
                           float(runY * inverseLength), float(-runX * inverseLength), last});

        // Across the piece's band, y runs from centre - half to centre + half; level with a
        // point between its ends, from x · back + (0 or lengthSquared / runY) on.
        const bool slanted = runX > 0;
        const qreal slope = slanted ? runY / runX : 0;
        const qreal half = slanted ? reach * length / runX : 0;
        const qreal back = runY != 0 ? -runX / runY : 0;
        const qreal beyond = runY != 0 ? lengthSquared / runY : 0;
        const int firstColumn = int(std::clamp(std::ceil(p.x() - reach - 0.5), 0.0, qreal(w)));
        const int lastColumn = int(std::clamp(std::floor(p.x() + runX + reach - 0.5), -1.0, qreal(w - 1)));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const qreal x = column + 0.5 - p.x(); // relative to the piece's start
            qreal low = INFINITY;
            qreal high = -INFINITY;
            if (slanted) {
                qreal from = x * slope - half;
                qreal to = x * slope + half;
                if (runY > 0) {
                    from = std::max(from, x * back);
                    to = std::min(to, x * back + beyond);
                } else if (runY < 0) {
                    from = std::max(from, x * back + beyond);
                    to = std::min(to, x * back);
                } else if (x < 0 || x > runX) {
                    to = -INFINITY;
                }
                if (from <= to) {
                    low = from;
                    high = to;
                }
            } else if (std::abs(x) < reach) {
                low = std::min<qreal>(0, runY); // upright: the side between its ends
                high = std::max<qreal>(0, runY);
            }
            const auto roundEnd = [&](qreal endX, qreal endY) {
                const qreal across = reachSquared - (x - endX) * (x - endX);
                if (across <= 0) return;
                const qreal root = std::sqrt(across);
                low = std::min(low, endY - root);
                high = std::max(high, endY + root);
            };
            roundEnd(0, 0);
            if (last) roundEnd(runX, runY);
            if (!(low <= high)) continue;
            const int firstRow = int(std::clamp(std::ceil(low + p.y() - 0.5), 0.0, qreal(h)));
            const int lastRow = int(std::clamp(std::floor(high + p.y() - 0.5), -1.0, qreal(h - 1)));
            if (firstRow > lastRow) continue;
            slices_.push_back({piece, column, firstRow, lastRow});
            lineTop_[size_t(column)] = std::min(lineTop_[size_t(column)], firstRow);
            lineBottom_[size_t(column)] = std::max(lineBottom_[size_t(column)], lastRow + 1);
        }
    }
    lineOffset_.assign(size_t(w), 0);
    size_t rows = 0;
    for (size_t column = 0; column < size_t(w); ++column) {
        lineOffset_[column] = int(rows);
        rows += size_t(std::max(0, lineBottom_[column] - lineTop_[column]));
    }
    lineBand_.assign(rows, 0);
    lineTowards_.resize(rows); // read only where lineBand_ says a piece was there

    // Pieces that meet cover the same part of a pixel near their joint, so the pixel keeps the
    // most either gives and a translucent line is no darker at its joints. Pieces that pass a
    // pixel on opposite sides, as the two flanks of a sharp spike do, cover different parts of
    // it, which add up.
    // In single precision, relative to the piece's start: a few hundredths of a pixel off only
    // for a piece that reaches far outside the picture.
    const float reachF = float(reach);
    const float reachSquaredF = reachF * reachF;
    // Centres this close are covered wholly (none when the line is thinner than a pixel).
    const float wholeSquared = reachF >= 1 ? (reachF - 1) * (reachF - 1) : -1.0f;
    for (const Slice& slice : slices_) {
        const Piece& piece = pieces_[size_t(slice.piece)];
        const float x = float(slice.column) + 0.5f - piece.startX;
        const float firstY = float(slice.firstRow) + 0.5f - piece.startY;
        // Along the piece and across it, both change linearly down the column.
        const float alongAtFirst = x * piece.alongX + firstY * piece.alongY;
        const float sideAtFirst = x * piece.normalX + firstY * piece.normalY;
        const qsizetype start = lineOffset_[size_t(slice.column)] - lineTop_[size_t(slice.column)];
        float* band = lineBand_.data() + start;
        Towards* towards = lineTowards_.data() + start;
        for (int row = slice.firstRow; row <= slice.lastRow; ++row) {
            const float down = float(row - slice.firstRow);
            const float along = alongAtFirst + down * piece.alongY;
            float coverage = 1;
            Towards way;
            if (along > 0 && along < piece.lengthSquared) {
                // Beside the piece: the distance is the one straight across it, no root needed.
                const float side = sideAtFirst + down * piece.normalY;
                const float distance = std::abs(side);
                if (distance >= reachF) continue;
                if (distance > reachF - 1) {
                    coverage = reachF - distance;
                    way = side > 0 ? Towards{-piece.normalX, -piece.normalY} : Towards{piece.normalX, piece.normalY};
                    if (side == 0) way = {};
                }
            } else {
                // Off one end: the distance to that end.
                if (along > 0 && !piece.roundsFarEnd) continue;
                const float y = firstY + down;
                const float towardsX = along > 0 ? piece.alongX - x : -x;
                const float towardsY = along > 0 ? piece.alongY - y : -y;
                const float squared = towardsX * towardsX + towardsY * towardsY;
                if (squared >= reachSquaredF) continue;
                if (squared > wholeSquared) {
                    const float distance = std::sqrt(squared);
                    coverage = reachF - distance;
                    const float inverse = distance > 0 ? 1 / distance : 0;
                    way = {towardsX * inverse, towardsY * inverse};
                }
            }
            float& covered = band[row];
            if (covered == 0) {
                covered = coverage;
                towards[row] = way;
                continue;
            }
            // A wholly covered pixel stays so; otherwise the pieces' ways decide what adds.
            if (covered >= 1 || coverage >= 1) {
                covered = 1;
                continue;
            }
            Towards& kept = towards[row];
            // The cosine of the angle between the ways to the two pieces.
            const float opposite = std::clamp(-(way.x * kept.x + way.y * kept.y), 0.0f, 1.0f);
            const float weaker = std::min(covered, coverage);
            if (coverage > covered) kept = way;
            covered = std::min(1.0f, std::max(covered, coverage) + opposite * weaker);
        }
    }
}

void LineRaster::compose(const Series& series, const Placement& place, qreal baseline)
{
    const int w = width_;
    const int h = height_;
    if (image_.width() < w || image_.height() < h)
        image_ = QImage(std::max(w, image_.width()), std::max(h, image_.height()), QImage::Format_ARGB32_Premultiplied);

    // Per row: the gradient at the row's centre, how much of the row lies above the baseline,
    // and the pixel wholly under the area there. Kept while the rows and the gradient stay.
    const RowKey key{series.area.stops(), series.area.start().y(), series.area.finalStop().y(), place.top, place.dy,
                     place.scale, baseline, h};
    if (!(key == rowKey_)) {
        rowKey_ = key;
        rowArea_.resize(size_t(h));
        rowAboveBaseline_.resize(size_t(h));
        rowPlain_.resize(size_t(h));
        for (int row = 0; row < h; ++row) {
            const Premultiplied area = gradientAt(series.area, (place.top + row + 0.5 - place.dy) / place.scale);
            const float aboveBaseline = float(std::clamp(baseline - row, 0.0, 1.0));
            rowArea_[size_t(row)] = channels(area);
            rowAboveBaseline_[size_t(row)] = aboveBaseline;
            rowPlain_[size_t(row)] = packed(mixed({}, area, aboveBaseline));
        }
    }

    // Column by column, as the coverages are kept: clear above the area and the line, the area
    // alone and whole below them, both blended between. The column's pixels stay in the cache
    // from one column to the next.
    const Premultiplied line = premultiplied(series.lineColour);
    const Channels lineChannels = channels(line);
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const auto pixel = [&](int row, size_t column) -> QRgb& {
        return reinterpret_cast<QRgb*>(bits + row * stride)[column];
    };
    for (size_t c = 0; c < size_t(w); ++c) {
        const int clearAbove = std::min(areaTop_[c], lineTop_[c]);
        const int plainFrom = areaShare_[c] == 1 ? std::max(areaFull_[c], lineBottom_[c]) : h;
        for (int row = 0; row < clearAbove; ++row) pixel(row, c) = 0;
        for (int row = clearAbove; row < plainFrom; ++row) {
            float areaCoverage = areaShare_[c] * rowAboveBaseline_[size_t(row)];
            if (row < areaTop_[c]) areaCoverage = 0;
            else if (row < areaFull_[c]) areaCoverage = areaBand_[size_t(areaOffset_[c] + row - areaTop_[c])];
            const float lineCoverage =
                row >= lineTop_[c] && row < lineBottom_[c] ? lineBand_[size_t(lineOffset_[c] + row - lineTop_[c])]
                                                            : 0;
            if (lineCoverage == 0 && areaCoverage == 0) {
                pixel(row, c) = 0;
                continue;
            }
            const float under = areaCoverage * (1 - line.a * lineCoverage);
            pixel(row, c) = blended(lineChannels, lineCoverage, rowArea_[size_t(row)], under);
        }
        for (int row = plainFrom; row < h; ++row) pixel(row, c) = rowPlain_[size_t(row)];
    }
}

} // namespace orvalis

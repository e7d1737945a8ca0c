#include "app/UI/Kit/LineRaster.h"

#include "app/UI/Kit/DevicePixels.h"
#include "app/UI/Kit/RasterLanes.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace orvalis {
namespace {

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

using LineRasterSteps::Channels;

Channels channels(const Premultiplied& c)
{
    return {c.b, c.g, c.r, c.a};
}

// Paints that painted part of their picture opaque, for tests to tell the routes apart.
std::atomic<qint64> opaqueCount{0};

// The widest route the processor has, or the one a test asked for.
std::atomic<const LineRasterSteps::Route*> chosenRoute{nullptr};

const LineRasterSteps::Route* routeFor(LineRaster::Route route)
{
    switch (route) {
    case LineRaster::Route::plain: return &LineRasterSteps::plainRoute();
    case LineRaster::Route::fourRows: return LineRasterSteps::fourRowRoute();
    case LineRaster::Route::eightRows: return LineRasterSteps::eightRowRoute();
    }
    return nullptr;
}

const LineRasterSteps::Route& currentRoute()
{
    if (const LineRasterSteps::Route* route = chosenRoute.load(std::memory_order_relaxed)) return *route;
    const std::vector<LineRaster::Route> here = LineRaster::routesHere();
    const LineRasterSteps::Route* widest = routeFor(here.back());
    chosenRoute.store(widest, std::memory_order_relaxed);
    return *widest;
}

// The gradient's colour at height `y` (its `stops`, fetched once), padded beyond its ends; stops
// blend premultiplied, as Qt blends them.
Premultiplied gradientAt(const QLinearGradient& gradient, const QGradientStops& stops, qreal y)
{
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

// The columns settled over a ground together.
constexpr int groundRun = 64;

// What lies in `whole` around `inner`, which it holds: the rows above and below it, and
// beside it the columns left and right.
std::array<QRect, 4> around(const QRect& whole, const QRect& inner)
{
    return {QRect(whole.left(), whole.top(), whole.width(), inner.top() - whole.top()),
            QRect(whole.left(), inner.bottom() + 1, whole.width(), whole.bottom() - inner.bottom()),
            QRect(whole.left(), inner.top(), inner.left() - whole.left(), inner.height()),
            QRect(inner.right() + 1, inner.top(), whole.right() - inner.right(), inner.height())};
}

bool isFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Where the picture lies: device = painter coordinates × scale + offset, and the picture's
// device pixels.
struct LineRaster::Placement {
    qreal scale = 1;
    qreal dx = 0;
    qreal dy = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect pixels() const { return {left, top, width, height}; }
};

std::optional<LineRaster::Placement> LineRaster::placed(const QPainter& painter, const Series& series)
{
    const std::optional<qreal> evenScale = DevicePixels::evenScale(painter);
    if (!evenScale) return std::nullopt;
    const qreal scale = *evenScale;
    const QTransform device = painter.deviceTransform();
    const QPolygonF& line = series.line;
    if (line.size() < 2) return std::nullopt;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!isFinite(line[i]) || (i > 0 && line[i].x() < line[i - 1].x())) return std::nullopt;
    }
    if (series.area.coordinateMode() != QGradient::LogicalMode || series.area.start().x() != series.area.finalStop().x())
        return std::nullopt;
    const qreal lineWidth = series.lineWidth * scale;
    if (!(lineWidth > 0) || !std::isfinite(lineWidth) || !std::isfinite(series.baselineY)) return std::nullopt;

    const QRectF frame = device.mapRect(series.frame);
    if (!isFinite(frame.topLeft()) || !isFinite(frame.bottomRight()) || std::abs(frame.left()) > farAway
        || std::abs(frame.top()) > farAway || frame.width() > farAway || frame.height() > farAway
        || frame.width() * frame.height() > largestPicture)
        return std::nullopt;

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
    Placement place{scale, device.dx(), device.dy(), int(left), int(top), 0, 0};
    if (right > left && bottom > top) { // else nothing of it inside the frame
        place.width = int(right - left);
        place.height = int(bottom - top);
    }
    return place;
}

std::optional<QRect> LineRaster::pictureRect(const QPainter& painter, const Series& series)
{
    const std::optional<Placement> place = placed(painter, series);
    if (!place) return std::nullopt;
    return place->pixels();
}

bool LineRaster::paint(QPainter& painter, const Series& series, Ground* ground)
{
    const std::optional<Placement> place = placed(painter, series);
    if (!place) return false;
    if (place->width <= 0) return true;

    thread_local LineRaster raster;
    raster.width_ = place->width;
    raster.height_ = place->height;
    // The opaque part, in the picture's pixels: within the ground's pixels.
    QRect opaque;
    if (ground && ground->under_.format() == QImage::Format_RGB32) {
        const QRect under(ground->origin_, ground->under_.size());
        opaque = ground->opaque.intersected(under).intersected(place->pixels()).translated(-place->left, -place->top);
        if (opaque.isEmpty()) opaque = QRect();
    }
    if (!opaque.isEmpty()) opaqueCount.fetch_add(1, std::memory_order_relaxed);
    raster.rasterise(series, *place, opaque.isEmpty() ? nullptr : ground, opaque);
    raster.show(painter, *place, opaque, ground);
    return true;
}

qint64 LineRaster::opaquePaints()
{
    return opaqueCount.load(std::memory_order_relaxed);
}

std::vector<LineRaster::Route> LineRaster::routesHere()
{
    std::vector<Route> here;
    for (const Route route : {Route::plain, Route::fourRows, Route::eightRows}) {
        if (routeFor(route)) here.push_back(route);
    }
    return here;
}

bool LineRaster::useRoute(Route route)
{
    const LineRasterSteps::Route* steps = routeFor(route);
    if (steps) chosenRoute.store(steps, std::memory_order_relaxed);
    return steps != nullptr;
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

void LineRaster::rasterise(const Series& series, const Placement& place, Ground* ground, const QRect& opaque)
{
    points_.clear();
    points_.reserve(size_t(series.line.size()));
    const auto held = [](qreal v) { return std::clamp(v, -farAway, farAway); };
    for (const QPointF& point : series.line) {
        points_.emplace_back(held(point.x() * place.scale + place.dx - place.left),
                             held(point.y() * place.scale + place.dy - place.top));
    }
    const qreal baseline = held(series.baselineY * place.scale + place.dy - place.top);
    steps_ = &currentRoute();
    measureArea(baseline);
    measureLine(series.lineWidth * place.scale / 2);
    compose(series, place, baseline, ground, opaque);
}

void LineRaster::compose(const Series& series, const Placement& place, qreal baseline, Ground* ground,
                         const QRect& opaque)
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
        for (std::vector<float>& channel : rowArea_) channel.resize(size_t(h) + LineRasterSteps::widestGroup);
        rowAboveBaseline_.resize(size_t(h) + LineRasterSteps::widestGroup);
        rowPlain_.resize(size_t(h));
        for (int row = 0; row < h; ++row) {
            const Premultiplied area =
                gradientAt(series.area, rowKey_.stops, (place.top + row + 0.5 - place.dy) / place.scale);
            const float aboveBaseline = float(std::clamp(baseline - row, 0.0, 1.0));
            const Channels colour = channels(area);
            for (size_t channel = 0; channel < 4; ++channel) rowArea_[channel][size_t(row)] = colour[channel];
            rowAboveBaseline_[size_t(row)] = aboveBaseline;
            rowPlain_[size_t(row)] = packed(mixed({}, area, aboveBaseline));
        }
    }

    // Per column: the clear rows above the line and the area, the plain ones wholly under the
    // area alone, and between them the rows where the line and the area blend. The clear and
    // plain rows go first, as they fill a run of columns at a time: blending then overwrites what
    // they spill into its rows.
    clearAbove_.resize(size_t(w));
    plainFrom_.resize(size_t(w));
    for (size_t c = 0; c < size_t(w); ++c) {
        clearAbove_[c] = std::min(areaTop_[c], lineTop_[c]);
        plainFrom_[c] = areaShare_[c] == 1 ? std::max(areaFull_[c], lineBottom_[c]) : h;
    }
    RasterLanes::clearUpperHalves();
    // Where the line and the area meet in most of the opaque part's pixels (a line that swings
    // across the plot on every sample), settling them over the ground costs more than Qt's
    // blend of the picture: the ground is then copied and the picture blended over it.
    groundCopied_ = ground && groundRuns(opaque) * 2 > qint64(opaque.width()) * opaque.height();
    if (groundCopied_) ground = nullptr;
    const QRect whole(0, 0, w, h);
    if (ground) {
        // Around the opaque part as without a ground; over the ground once blended.
        for (const QRect& part : around(whole, opaque)) {
            if (!part.isEmpty()) fillPlainPart(part);
        }
        blendPlainOverGround(opaque, *ground, place);
    } else {
        fillPlainPart(whole);
    }
    // Blending clears the line's coverages it reads, all the picture has: the line lies between
    // the clear rows and the plain ones.
    const std::array<const float*, 4> rowArea{rowArea_[0].data(), rowArea_[1].data(), rowArea_[2].data(),
                                              rowArea_[3].data()};
    LineRasterSteps::BlendColumns blend;
    blend.line = channels(premultiplied(series.lineColour));
    blend.lineCoverage = lineColumns_;
    blend.lineStride = lineStride_;
    blend.areaBand = areaBand_.data();
    blend.areaOffset = areaOffset_.data();
    blend.areaTop = areaTop_.data();
    blend.areaFull = areaFull_.data();
    blend.areaShare = areaShare_.data();
    blend.rowAboveBaseline = rowAboveBaseline_.data();
    blend.rowArea = &rowArea;
    blend.clearAbove = clearAbove_.data();
    blend.plainFrom = plainFrom_.data();
    blend.width = w;
    blend.bits = image_.bits();
    blend.stride = image_.bytesPerLine();
    steps_->blendColumns(blend);
    if (ground) settleOverGround(opaque, *ground, place);
}

void LineRaster::fillPlainPart(const QRect& part)
{
    // The part's columns' first rows that are not clear and first plain ones, counted from the
    // part's first row.
    const int rows = part.height();
    const int* clearAbove = clearAbove_.data() + part.left();
    const int* plainFrom = plainFrom_.data() + part.left();
    if (part.top() != 0 || rows != height_) {
        partClearAbove_.resize(size_t(part.width()));
        partPlainFrom_.resize(size_t(part.width()));
        for (size_t i = 0; i < size_t(part.width()); ++i) {
            partClearAbove_[i] = std::clamp(clearAbove[i] - part.top(), 0, rows);
            partPlainFrom_[i] = std::clamp(plainFrom[i] - part.top(), 0, rows);
        }
        clearAbove = partClearAbove_.data();
        plainFrom = partPlainFrom_.data();
    }
    int clearRows = 0;
    int firstPlainRow = rows;
    int clearEverywhere = rows;
    int plainEverywhere = 0;
    for (size_t i = 0; i < size_t(part.width()); ++i) {
        clearRows = std::max(clearRows, clearAbove[i]);
        firstPlainRow = std::min(firstPlainRow, plainFrom[i]);
        clearEverywhere = std::min(clearEverywhere, clearAbove[i]);
        plainEverywhere = std::max(plainEverywhere, plainFrom[i]);
    }
    uchar* const first = image_.bits() + part.top() * image_.bytesPerLine() + part.left() * qsizetype(sizeof(QRgb));
    steps_->fillPlainRows({clearAbove, plainFrom, rowPlain_.data() + part.top(), part.width(), rows, clearRows,
                           firstPlainRow, clearEverywhere, plainEverywhere, first, image_.bytesPerLine()});
}

void LineRaster::blendPlainOverGround(const QRect& part, Ground& ground, const Placement& place)
{
    const QImage& under = ground.under_;
    if (ground.plainOver_.size() != under.size()) {
        ground.plainOver_ = QImage(under.size(), QImage::Format_RGB32);
        ground.plainOverColour_.assign(size_t(under.height()), std::nullopt);
    }
    const int underTop = place.top - ground.origin_.y();
    for (int row = part.top(); row <= part.bottom(); ++row) {
        const int underRow = underTop + row;
        const QRgb plain = rowPlain_[size_t(row)];
        std::optional<QRgb>& blended = ground.plainOverColour_[size_t(underRow)];
        if (blended == plain) continue;
        const auto* from = reinterpret_cast<const QRgb*>(under.constScanLine(underRow));
        auto* to = reinterpret_cast<QRgb*>(ground.plainOver_.scanLine(underRow));
        for (int c = 0, end = under.width(); c < end; ++c) to[c] = LineRasterSteps::sourceOver(plain, from[c]);
        blended = plain;
    }
}

qint64 LineRaster::groundRuns(const QRect& part)
{
    runClearFrom_.clear();
    runPlainFrom_.clear();
    qint64 between = 0;
    for (int left = part.left(); left <= part.right(); left += groundRun) {
        const int width = std::min(groundRun, part.right() + 1 - left);
        const int clearFrom = *std::min_element(clearAbove_.data() + left, clearAbove_.data() + left + width);
        const int plainFrom = *std::max_element(plainFrom_.data() + left, plainFrom_.data() + left + width);
        runClearFrom_.push_back(clearFrom);
        runPlainFrom_.push_back(plainFrom);
        between += qint64(width) * std::max(0, std::min(plainFrom, part.bottom() + 1) - std::max(clearFrom, part.top()));
    }
    return between;
}

void LineRaster::settleOverGround(const QRect& part, const Ground& ground, const Placement& place)
{
    const QImage& under = ground.under_;
    const int underLeft = place.left - ground.origin_.x();
    const int underTop = place.top - ground.origin_.y();
    const qsizetype underStride = under.bytesPerLine();
    const qsizetype stride = image_.bytesPerLine();
    // Runs of columns: above a run's columns' first rows that are not clear, the under pixels;
    // below their plain rows, the plain ones over them; per pixel between. Row by row, each
    // stretch of runs that take the same copies at once.
    enum class Take { under, plain, each };
    const size_t runs = runClearFrom_.size();
    uchar* const bits = image_.bits();
    for (int row = part.top(); row <= part.bottom(); ++row) {
        const auto* const below = reinterpret_cast<const QRgb*>(under.constBits() + (underTop + row) * underStride)
            + underLeft;
        const auto* const plain =
            reinterpret_cast<const QRgb*>(ground.plainOver_.constBits() + (underTop + row) * underStride) + underLeft;
        auto* const out = reinterpret_cast<QRgb*>(bits + row * stride);
        const auto take = [&](size_t k) {
            return row < runClearFrom_[k] ? Take::under : row >= runPlainFrom_[k] ? Take::plain : Take::each;
        };
        for (size_t k = 0; k < runs;) {
            const Take taken = take(k);
            size_t end = k + 1;
            while (end < runs && take(end) == taken) ++end;
            const int from = part.left() + int(k) * groundRun;
            const size_t width = size_t(std::min(part.left() + int(end) * groundRun, part.right() + 1) - from);
            if (taken == Take::under)
                std::copy_n(below + from, width, out + from);
            else if (taken == Take::plain)
                std::copy_n(plain + from, width, out + from);
            else
                steps_->settleRow({out + from, below + from, plain + from, clearAbove_.data() + from,
                                   plainFrom_.data() + from, width, row});
            k = end;
        }
    }
}

void LineRaster::show(QPainter& painter, const Placement& place, const QRect& opaque, const Ground* ground) const
{
    const QPoint at(place.left, place.top);
    if (groundCopied_) {
        const QRect under = opaque.translated(at - ground->origin_);
        DevicePixels::drawAt(painter, ground->under_, under, at + opaque.topLeft());
    }
    if (opaque.isEmpty() || groundCopied_) {
        DevicePixels::drawAt(painter, image_, QRect(0, 0, width_, height_), at);
        return;
    }
    // The same pixels read as opaque: a copy where Qt would blend each one.
    const QImage copied(image_.constBits(), image_.width(), image_.height(), image_.bytesPerLine(),
                        QImage::Format_RGB32);
    DevicePixels::drawAt(painter, copied, opaque, at + opaque.topLeft());
    for (const QRect& part : around(QRect(0, 0, width_, height_), opaque)) {
        if (!part.isEmpty()) DevicePixels::drawAt(painter, image_, part, at + part.topLeft());
    }
}

void LineRaster::Ground::setUnder(QImage under, QPoint origin)
{
    under_ = std::move(under);
    origin_ = origin;
    plainOver_ = QImage();
    plainOverColour_.clear();
}

} // namespace orvalis

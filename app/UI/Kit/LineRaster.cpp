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
    steps_ = &currentRoute();
    measureArea(baseline);
    measureLine(series.lineWidth * place.scale / 2);
    compose(series, place, baseline);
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
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    clearAbove_.resize(size_t(w));
    plainFrom_.resize(size_t(w));
    int clearRows = 0;
    int firstPlainRow = h;
    int clearEverywhere = h;
    int plainEverywhere = 0;
    for (size_t c = 0; c < size_t(w); ++c) {
        const int clearAbove = std::min(areaTop_[c], lineTop_[c]);
        const int plainFrom = areaShare_[c] == 1 ? std::max(areaFull_[c], lineBottom_[c]) : h;
        clearAbove_[c] = clearAbove;
        plainFrom_[c] = plainFrom;
        clearRows = std::max(clearRows, clearAbove);
        firstPlainRow = std::min(firstPlainRow, plainFrom);
        clearEverywhere = std::min(clearEverywhere, clearAbove);
        plainEverywhere = std::max(plainEverywhere, plainFrom);
    }
    RasterLanes::clearUpperHalves();
    steps_->fillPlainRows({clearAbove_.data(), plainFrom_.data(), rowPlain_.data(), w, h, clearRows, firstPlainRow,
                           clearEverywhere, plainEverywhere, bits, stride});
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
    blend.bits = bits;
    blend.stride = stride;
    steps_->blendColumns(blend);
}

} // namespace orvalis

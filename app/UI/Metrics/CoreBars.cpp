#include "app/UI/Metrics/CoreBars.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

namespace orvalis {
namespace {

constexpr qreal columnHeight = MetricHeader::coreColumnHeight;

// The colours a column's pictures are made of, as a key's detail.
qint64 colorsDetail(QRgb behind, QRgb track)
{
    return qint64((quint64(behind) << 32) | track);
}

// How a bar over an opaque colour is drawn from pictures. A full-height bar is the picture of a
// full-height bar of its column. A bar whose rounded top stays clear of its rounded foot and of
// the track's rounded top is split where its foot begins, in device rows: above `cut` the rows
// its top reaches, from a picture of the top for its place within a device pixel; from `cut`
// down the rows every bar of the column shares with a full-height one. Any other bar (a short
// one, or one whose top reaches the rows of the track's rounded top, where the top's picture
// would have to show the track's corner as well) is one picture, of its height in 1/64 device
// pixel steps: the steps the rasteriser places edges in, though the rounding of its curved ends
// follows its exact height, so its edge pixels may differ by a few levels. A bar under a painter
// that rotates or shears is filled directly.
struct BarRoute {
    enum class Kind { direct, full, split, whole } kind = Kind::direct;
    QRectF top; // of a split bar: the picture of its top, `coreBarRadius` high; of a short one: the bar
    qreal cut = 0; // of a split bar: the first row of its foot, in the painter's coordinates
};

BarRoute routeFor(const QTransform& device, qreal left, qreal width, qreal height)
{
    if (device.type() > QTransform::TxScale || !(device.m22() > 0)) return {};
    if (height >= columnHeight) return {BarRoute::Kind::full, {}, 0};
    const qreal top = columnHeight - height;
    // Laid out as the picture cache lays out the top's picture: its rows end where the foot
    // begins.
    const qreal onDevice = device.m22() * top + device.dy();
    const qreal firstRow = std::floor(onDevice);
    const qreal cutRow = firstRow + std::ceil(onDevice - firstRow + device.m22() * coreBarRadius);
    const qreal footRow = std::floor(device.m22() * (columnHeight - coreBarRadius) + device.dy());
    const qreal trackTopRow = std::ceil(device.m22() * coreBarRadius + device.dy());
    if (!std::isfinite(cutRow)) return {};
    if (cutRow > footRow || firstRow < trackTopRow) {
        const qreal steps = 64 * device.m22();
        const qreal stepped = std::round(height * steps) / steps;
        return {BarRoute::Kind::whole, QRectF(left, columnHeight - stepped, width, stepped), 0};
    }
    return {BarRoute::Kind::split, QRectF(left, top, width, coreBarRadius), (cutRow - device.dy()) / device.m22()};
}

} // namespace

qreal CoreBarsLayout::columnWidth() const
{
    return (width - coreBarSpacing * qreal(count - 1)) / qreal(count);
}

qreal CoreBarsLayout::columnLeft(qsizetype index) const
{
    return qreal(index) * (columnWidth() + coreBarSpacing);
}

QRect CoreBarsLayout::columnPixels(qsizetype index) const
{
    const qreal x = columnLeft(index);
    const int left = int(std::floor(x)) - 1;
    const int right = int(std::ceil(x + columnWidth())) + 1;
    return QRect(left, 0, right - left, qCeil(columnHeight) + 1);
}

void paintCoreBars(QPainter& painter, const CoreBarsLayout& layout, const QList<MetricHeader::CoreBar>& cores,
                   const QPalette& palette, const QRegion& exposed, const std::optional<QColor>& behind)
{
    const qsizetype count = layout.count;
    if (count == 0) return;
    const qreal columnWidth = layout.columnWidth();
    const QRectF band(0, 0, layout.width, columnHeight);
    // The tracks change only with the width, the screen, the colours and the number of cores.
    const QColor track = Style::withOpacity(Style::secondaryText(palette), Style::Opacity::coreTrack);
    const auto tracks = [&](QPainter& on) {
        PaintCache::paint(on, band, PaintCache::colorKey("coreTracks", track.rgba(), count),
                          [&](QPainter& layer, const QRectF&) {
            layer.setPen(Qt::NoPen);
            layer.setBrush(track);
            for (qsizetype i = 0; i < count; ++i)
                layer.drawRoundedRect(QRectF(layout.columnLeft(i), 0, columnWidth, columnHeight), coreBarRadius,
                                      coreBarRadius);
        });
    };
    // A picture over the colour behind: the tracks, and what `more` paints over them.
    const auto onBehind = [&](QPainter& canvas, const QRectF& bounds, const auto& more) {
        fillPixels(canvas, bounds, *behind);
        tracks(canvas);
        more(canvas);
    };
    // Tracks and bars lie within the band's pixels.
    if (!exposed.intersects(band.toAlignedRect().adjusted(-1, -1, 1, 1))) return;
    if (behind) {
        PaintCache::paint(painter, band,
                          PaintCache::colorKey("coreTracksOn", track.rgba(), colorsDetail(behind->rgba(), quint32(count))),
                          [&](QPainter& canvas, const QRectF& bounds) { onBehind(canvas, bounds, [](QPainter&) {}); });
    } else {
        tracks(painter);
    }

    painter.setPen(Qt::NoPen);
    const QColor performance = Style::color(Style::NamedColor::blue, palette);
    const QColor efficiency = Style::color(Style::NamedColor::cyan, palette);
    const QTransform device = painter.deviceTransform();
    for (qsizetype i = 0; i < count; ++i) {
        if (!exposed.intersects(layout.columnPixels(i))) continue;
        const MetricHeader::CoreBar& bar = cores[i];
        const QColor& color = bar.kind == MetricHeader::CoreKind::efficiency ? efficiency : performance;
        const qreal height = std::min(bar.height, columnHeight);
        const qreal left = layout.columnLeft(i);
        const QRectF shape(left, columnHeight - height, columnWidth, height);
        const BarRoute route = behind ? routeFor(device, left, columnWidth, height) : BarRoute{};
        if (route.kind == BarRoute::Kind::direct) {
            painter.setBrush(color);
            painter.drawRoundedRect(shape, coreBarRadius, coreBarRadius);
            continue;
        }
        const qint64 detail = colorsDetail(behind->rgba(), track.rgba());
        // The shape is drawn whole in each picture; the pictures keep only their rows of it.
        const auto fill = [&](const QRectF& whole) {
            return [&, whole](QPainter& canvas, const QRectF& bounds) {
                onBehind(canvas, bounds, [&](QPainter& on) {
                    on.setPen(Qt::NoPen);
                    on.setBrush(color);
                    on.drawRoundedRect(whole, coreBarRadius, coreBarRadius);
                });
            };
        };
        if (route.kind == BarRoute::Kind::whole) {
            PaintCache::paint(painter, route.top, PaintCache::colorKey("coreBar", color.rgba(), detail),
                              [&](QPainter& canvas, const QRectF& bounds) { fill(bounds)(canvas, bounds); });
            continue;
        }
        const QRectF column(left, 0, columnWidth, columnHeight);
        const QString& fullKey = PaintCache::colorKey("coreBarFull", color.rgba(), detail);
        if (route.kind == BarRoute::Kind::full) {
            PaintCache::paint(painter, column, fullKey, fill(column));
            continue;
        }
        PaintCache::paint(painter, route.top, PaintCache::colorKey("coreBarTop", color.rgba(), detail),
                          [&](QPainter& canvas, const QRectF& bounds) {
            fill(QRectF(bounds.left(), bounds.top(), bounds.width(), columnHeight - bounds.top()))(canvas, bounds);
        });
        // The foot: the full bar's rows from the cut down.
        PaintCache::paintPart(painter, column, fullKey, fill(column),
                              QRectF(left - 1, route.cut, columnWidth + 2, columnHeight - route.cut));
    }
}

} // namespace orvalis

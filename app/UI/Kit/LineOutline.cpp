#include "app/UI/Kit/LineOutline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/Style.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvalis {
namespace {

// Points closer than this to the one before are the same point: a flattened curve repeats its
// joints, and a step that short has no direction worth turning for.
constexpr qreal minimumStep = 1.0 / 256;

// How far a flattened curve may stray from the curve, in device pixels.
constexpr qreal flatness = 0.2;

// Device pixels per unit of the painter's coordinates, at least one.
qreal deviceScale(const QPainter& painter)
{
    return std::max<qreal>(1, std::sqrt(std::abs(painter.deviceTransform().determinant())));
}

// Arcs are drawn in steps of at most this angle: smooth at the widths lines are drawn.
constexpr double arcStep = std::numbers::pi / 8;

qreal length(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

QPointF rotated(const QPointF& v, qreal angle)
{
    const qreal c = std::cos(angle);
    const qreal s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

// Points on the circle of `radius` round `centre`, from the direction `from` turning by `sweep`
// (both ends included).
void appendArc(QPolygonF& out, const QPointF& centre, const QPointF& from, qreal sweep, qreal radius)
{
    const int steps = std::max(1, int(std::ceil(std::abs(sweep) / arcStep)));
    for (int k = 0; k <= steps; ++k) out.append(centre + rotated(from, sweep * k / steps) * radius);
}

// Appends the cubic p0..p3 (p0 already appended) as straight pieces, halving it until its
// control points lie within `tolerance` of the chord, or a piece is as short as `shortest`.
void appendFlattened(QPolygonF& polygon, QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal tolerance,
                     qreal shortest, int depth = 0)
{
    const QLineF chord(p0, p3);
    const qreal length = chord.length();
    const auto offChord = [&](QPointF p) {
        if (!(length > 0)) return QLineF(p0, p).length();
        return std::abs((p.x() - p0.x()) * chord.dy() - (p.y() - p0.y()) * chord.dx()) / length;
    };
    // A point far off the scale makes these huge or not numbers: then no halving either.
    const bool flat = !(offChord(p1) > tolerance || offChord(p2) > tolerance);
    if (flat || !(length > shortest) || depth >= 10) {
        polygon.append(p3);
        return;
    }
    const QPointF p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
    const QPointF p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2;
    const QPointF middle = (p012 + p123) / 2;
    appendFlattened(polygon, p0, p01, p012, middle, tolerance, shortest, depth + 1);
    appendFlattened(polygon, middle, p123, p23, p3, tolerance, shortest, depth + 1);
}

} // namespace

QPolygonF roundLineOutline(const QPolygonF& line, qreal width)
{
    QPolygonF p;
    p.reserve(line.size());
    for (const QPointF& point : line) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        if (p.isEmpty() || length(point - p.last()) > minimumStep) p.append(point);
    }
    const qsizetype n = p.size();
    if (n < 2 || !(width > 0)) return {};
    const qreal half = width / 2;

    // The unit normal of segment i: its direction turned a quarter turn.
    const auto normal = [&](qsizetype i) {
        const QPointF d = p[i + 1] - p[i];
        const qreal l = length(d);
        return QPointF(-d.y() / l, d.x() / l);
    };

    QPolygonF left;
    QPolygonF right;
    left.reserve(2 * n + 8);
    right.reserve(2 * n + 8);
    QPointF before = normal(0);
    left.append(p[0] + before * half);
    right.append(p[0] - before * half);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const QPointF after = normal(i);
        // cos² of half the turn; the mitre reaches half / cos out and half · tan along the line.
        const qreal cosSquared = (1 + QPointF::dotProduct(before, after)) / 2;
        const qreal cosHalf = std::sqrt(std::max<qreal>(0, cosSquared));
        const qreal sinHalf = std::sqrt(std::max<qreal>(0, 1 - cosSquared));
        const qreal shorter = std::min(length(p[i] - p[i - 1]), length(p[i + 1] - p[i]));
        // Within a mitre limit of twice the width, and not folding back past either segment.
        if (cosHalf > 0.5 && half * sinHalf <= shorter * cosHalf) {
            const QPointF mitre = (before + after) * (half / (2 * cosSquared));
            left.append(p[i] + mitre);
            right.append(p[i] - mitre);
        } else {
            // Which side is outside the turn: round there; the inside runs through the point
            // itself, its overlap filled once under the winding rule.
            const qreal cross = before.x() * after.y() - before.y() * after.x();
            const qreal side = cross > 0 ? -1 : 1;
            QPolygonF& outer = cross > 0 ? right : left;
            QPolygonF& inner = cross > 0 ? left : right;
            const QPointF from = before * side;
            const QPointF to = after * side;
            const qreal sweep = std::atan2(from.x() * to.y() - from.y() * to.x(), QPointF::dotProduct(from, to));
            appendArc(outer, p[i], from, sweep, half);
            inner.append(p[i] - before * half * side);
            inner.append(p[i]);
            inner.append(p[i] - after * half * side);
        }
        before = after;
    }
    left.append(p[n - 1] + before * half);
    right.append(p[n - 1] - before * half);

    // Along the left side, round the far end, back along the right side, round the near end.
    QPolygonF outline = std::move(left);
    outline.reserve(outline.size() + right.size() + 16);
    appendArc(outline, p[n - 1], before, -std::numbers::pi, half);
    for (qsizetype i = right.size() - 1; i >= 0; --i) outline.append(right[i]);
    appendArc(outline, p[0], -normal(0), -std::numbers::pi, half);
    return outline;
}

QPolygonF flattenedFor(const QPainter& painter, const QPainterPath& path)
{
    const qreal scale = deviceScale(painter);
    constexpr qreal shortestPiece = 2; // device pixels
    QPolygonF polygon;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo() && !polygon.isEmpty()) break;
        if (!element.isCurveTo() || polygon.isEmpty() || i + 2 >= path.elementCount()) {
            polygon.append(QPointF(element));
            continue;
        }
        appendFlattened(polygon, polygon.last(), path.elementAt(i), path.elementAt(i + 1), path.elementAt(i + 2),
                        flatness / scale, shortestPiece / scale);
        i += 2;
    }
    return polygon;
}

QPolygonF monotoneLineFor(const QPainter& painter, const QList<QPointF>& points)
{
    // A value far off the scale is held a million units out: the curve still leaves the picture
    // where it should, and Qt's rasteriser, which fails on coordinates that large, can draw it.
    constexpr qreal farAway = 1e6;
    const auto far = [](const QPointF& point) { return std::abs(point.x()) > farAway || std::abs(point.y()) > farAway; };
    if (std::none_of(points.cbegin(), points.cend(), far))
        return ChartMath::monotonePolyline(points, flatness / deviceScale(painter));
    QList<QPointF> held = points;
    for (QPointF& point : held) {
        if (std::abs(point.x()) > farAway) point.setX(std::copysign(farAway, point.x()));
        if (std::abs(point.y()) > farAway) point.setY(std::copysign(farAway, point.y()));
    }
    return ChartMath::monotonePolyline(held, flatness / deviceScale(painter));
}

const QLinearGradient& areaFade(const QRectF& rect, const QColor& colour, qreal topOpacity)
{
    struct Kept {
        QRectF rect;
        QColor colour;
        qreal topOpacity = 0;
        QLinearGradient gradient;
    };
    thread_local std::array<Kept, 8> kept;
    thread_local size_t next = 0;
    for (const Kept& entry : kept) {
        if (entry.colour.isValid() && entry.rect == rect && entry.colour == colour && entry.topOpacity == topOpacity)
            return entry.gradient;
    }
    Kept& entry = kept[next];
    next = (next + 1) % kept.size();
    entry = {rect, colour, topOpacity, QLinearGradient(rect.topLeft(), rect.bottomLeft())};
    entry.gradient.setColorAt(0, Style::withOpacity(colour, topOpacity));
    entry.gradient.setColorAt(1, Style::withOpacity(colour, 0));
    return entry.gradient;
}

} // namespace orvalis

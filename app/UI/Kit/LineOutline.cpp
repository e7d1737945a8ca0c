#include "app/UI/Kit/LineOutline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvalis {
namespace {

// Points closer than this to the one before are the same point: a flattened curve repeats its
// joints, and a step that short has no direction worth turning for.
constexpr qreal minimumStep = 1.0 / 256;

// Strips this many device pixels wide.
constexpr int stripPixels = 24;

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
    const qreal scale = std::max<qreal>(1, std::sqrt(std::abs(painter.deviceTransform().determinant())));
    const QList<QPolygonF> flattened = path.toSubpathPolygons(QTransform::fromScale(scale, scale));
    if (flattened.isEmpty()) return {};
    return QTransform::fromScale(1 / scale, 1 / scale).map(flattened.first());
}

void paintLineInStrips(QPainter& painter, const QPolygonF& line, const QRectF& bounds, qreal reach,
                       const std::function<void(const QPolygonF&)>& draw)
{
    if (line.isEmpty()) return;
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    const qreal dx = device.dx();
    const qreal first = std::floor((line.first().x() - reach) * scale + dx);
    const qreal last = std::ceil((line.last().x() + reach) * scale + dx);
    const auto byX = [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); };
    if (device.type() > QTransform::TxScale || !(scale > 0) || !(last - first > 2 * stripPixels)
        || !std::is_sorted(line.begin(), line.end(), byX)) {
        draw(line);
        return;
    }
    qsizetype begin = 0;
    for (qreal column = first; column < last; column += stripPixels) {
        const qreal left = (column - dx) / scale;
        const qreal right = (column + stripPixels - dx) / scale;
        while (begin + 1 < line.size() && line[begin + 1].x() <= left - reach) ++begin;
        qsizetype end = begin;
        while (end + 1 < line.size() && line[end].x() < right + reach) ++end;
        painter.save();
        painter.setClipRect(QRectF(left, bounds.top() - reach, right - left, bounds.height() + 2 * reach), Qt::IntersectClip);
        draw(line.mid(begin, end - begin + 1));
        painter.restore();
    }
}

} // namespace orvalis

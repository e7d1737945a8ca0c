#include "app/UI/Kit/ChartMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvalis::ChartMath {
namespace {

QList<QPointF> finitePoints(const QList<QPointF>& points)
{
    QList<QPointF> kept;
    kept.reserve(points.size());
    for (const QPointF& p : points) {
        if (std::isfinite(p.x()) && std::isfinite(p.y())) kept.append(p);
    }
    return kept;
}

double sign(double v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Tangents at each point, into `t`: where the neighbouring secants change sign the tangent is
// flat, and it never exceeds twice the smaller secant, which keeps both Bézier handles inside the
// segment's vertical range. `secant` is room for the secants; both are reused, a chart's line is
// rebuilt on every pass.
void tangents(const QList<QPointF>& p, std::vector<double>& t, std::vector<double>& secant)
{
    const qsizetype n = p.size();
    const QPointF* const at = p.constData();
    secant.assign(size_t(std::max<qsizetype>(n - 1, 0)), 0.0);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double h = at[i + 1].x() - at[i].x();
        secant[size_t(i)] = h > 0 ? (at[i + 1].y() - at[i].y()) / h : 0;
    }
    t.assign(size_t(n), 0.0);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double h0 = at[i].x() - at[i - 1].x();
        const double h1 = at[i + 1].x() - at[i].x();
        const double s0 = secant[size_t(i - 1)];
        const double s1 = secant[size_t(i)];
        if (h0 <= 0 || h1 <= 0) continue;
        const double weighted = (s0 * h1 + s1 * h0) / (h0 + h1);
        t[size_t(i)] = (sign(s0) + sign(s1)) * std::min({std::abs(s0), std::abs(s1), 0.5 * std::abs(weighted)});
    }
    // Ends: a one-sided estimate that stays between half and one and a half times the secant.
    if (n >= 2) {
        const size_t last = size_t(n - 1);
        t[0] = n > 2 ? (3 * secant[0] - t[1]) / 2 : secant[0];
        t[last] = n > 2 ? (3 * secant[last - 1] - t[last - 1]) / 2 : secant[last - 1];
        if (sign(t[0]) != sign(secant[0])) t[0] = 0;
        if (sign(t[last]) != sign(secant[last - 1])) t[last] = 0;
    }
}

void appendCurve(QPainterPath& path, const QList<QPointF>& p)
{
    std::vector<double> t;
    std::vector<double> secant;
    tangents(p, t, secant);
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        const double h = p[i + 1].x() - p[i].x();
        if (h <= 0) {
            path.lineTo(p[i + 1]);
            continue;
        }
        const QPointF c1(p[i].x() + h / 3, p[i].y() + h / 3 * t[size_t(i)]);
        const QPointF c2(p[i + 1].x() - h / 3, p[i + 1].y() - h / 3 * t[size_t(i + 1)]);
        path.cubicTo(c1, c2, p[i + 1]);
    }
}

// A stretch of the curve: its ends and its slopes (dy/dx) there. The control points lie evenly
// spaced in x, so x runs linearly along the cubic and y is a cubic in x: a stretch halves into
// two stretches of the same kind, and its distance from its chord has a closed bound.
struct Stretch {
    double x0, y0, slope0;
    double x1, y1, slope1;
};

// Halving beyond this adds nothing visible; it only bounds the work for values far off the scale.
constexpr int deepestHalving = 10;

// Appends `s` (its start already appended) as pieces within the tolerance of the curve, halving
// a stretch until it is flat enough, first half first.
void appendStretch(QPolygonF& out, const Stretch& whole, double toleranceSquared)
{
    // Second halves, with their depth; left unset until used (a pair would clear them all on
    // every call, which cost more than the halving).
    std::array<Stretch, deepestHalving + 1> pending;
    std::array<int, deepestHalving + 1> pendingDepth;
    size_t waiting = 0;
    Stretch s = whole;
    int depth = 0;
    for (;;) {
        const double run = s.x1 - s.x0;
        const double rise = s.y1 - s.y0;
        // Over the chord the curve stands u(1-2t)t(1-t) + v t(1-t) high at t in [0, 1], where a
        // and b are how far the end slopes carry past the chord across the run, u = (a+b)/2 and
        // v = (a-b)/2; the two terms peak at 1/(6√3) |u| and |v|/4. Square to the chord that
        // height shrinks by run / chord length.
        const double a = run * s.slope0 - rise;
        const double b = run * s.slope1 - rise;
        const double height = 0.0962250448649376 * std::abs(a + b) / 2 + std::abs(a - b) / 8;
        // Not a number (a value far off the scale) counts as flat: no halving either.
        if (depth < deepestHalving && height * height * run * run > toleranceSquared * (run * run + rise * rise)) {
            const double x = (s.x0 + s.x1) / 2;
            const double y = (s.y0 + s.y1) / 2 + run * (s.slope0 - s.slope1) / 8;
            const double slope = 1.5 * rise / run - (s.slope0 + s.slope1) / 4;
            ++depth;
            pending[waiting] = {x, y, slope, s.x1, s.y1, s.slope1};
            pendingDepth[waiting++] = depth;
            s = {s.x0, s.y0, s.slope0, x, y, slope};
            continue;
        }
        out.append(QPointF(s.x1, s.y1));
        if (waiting == 0) return;
        --waiting;
        s = pending[waiting];
        depth = pendingDepth[waiting];
    }
}

// The largest finite value, or none.
std::optional<double> largestValue(const QList<HistoryPoint>& points)
{
    std::optional<double> largest;
    for (const HistoryPoint& point : points) {
        if (std::isfinite(point.value) && (!largest || point.value > *largest)) largest = point.value;
    }
    return largest;
}

} // namespace

double yMax(Metric metric, const QList<HistoryPoint>& points)
{
    double floor = 0;
    switch (metric) {
    case Metric::cpu:
    case Metric::gpu: return 100;
    case Metric::memory: floor = 1073741824.0; break;
    case Metric::disk:
    case Metric::network: floor = 10000; break;
    case Metric::energy: floor = 5; break;
    }
    return std::max(1.2 * largestValue(points).value_or(0), floor);
}

bool isLive(const QList<HistoryPoint>& points)
{
    if (points.isEmpty()) return true;
    return points.last().date.timeIntervalSince(points.first().date) < 3600;
}

std::optional<qsizetype> nearestIndex(const QList<HistoryPoint>& points, Date date)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double distance = std::abs(points[i].date.timeIntervalSince(date));
        if (!std::isfinite(distance)) continue;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

double sparklineTop(const QList<HistoryPoint>& points, std::optional<double> maxValue)
{
    if (maxValue && std::isfinite(*maxValue) && *maxValue > 0) return *maxValue;
    if (points.isEmpty()) return 1.15;
    return std::max(1.15 * largestValue(points).value_or(0), 0.0001);
}

QPainterPath monotonePath(const QList<QPointF>& points)
{
    const QList<QPointF> p = finitePoints(points);
    QPainterPath path;
    if (p.isEmpty()) return path;
    path.moveTo(p.first());
    appendCurve(path, p);
    return path;
}

QPainterPath monotoneArea(const QList<QPointF>& points, qreal baselineY)
{
    const QList<QPointF> p = finitePoints(points);
    QPainterPath path;
    if (p.isEmpty()) return path;
    path.moveTo(p.first().x(), baselineY);
    path.lineTo(p.first());
    appendCurve(path, p);
    path.lineTo(p.last().x(), baselineY);
    path.closeSubpath();
    return path;
}

QPolygonF monotonePolyline(const QList<QPointF>& points, qreal tolerance)
{
    // Mostly every point is finite, and the list is used as it is.
    const bool allFinite = std::all_of(points.cbegin(), points.cend(), [](const QPointF& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
    const QList<QPointF> p = allFinite ? points : finitePoints(points);
    QPolygonF line;
    if (p.isEmpty()) return line;
    line.reserve(p.size() * 4);
    line.append(p.first());
    thread_local std::vector<double> t;
    thread_local std::vector<double> secant;
    tangents(p, t, secant);
    const double toleranceSquared = tolerance * tolerance;
    const QPointF* const at = p.constData();
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        if (at[i + 1].x() - at[i].x() <= 0) {
            line.append(at[i + 1]);
            continue;
        }
        appendStretch(line, {at[i].x(), at[i].y(), t[size_t(i)], at[i + 1].x(), at[i + 1].y(), t[size_t(i + 1)]},
                      toleranceSquared);
    }
    return line;
}

QList<double> valueTicks(double maximum, int desired, double unit)
{
    if (!std::isfinite(maximum) || maximum <= 0 || desired < 1) return {};
    if (!std::isfinite(unit) || unit <= 0) unit = 1;
    maximum /= unit;
    const double rough = maximum / desired;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * magnitude >= rough) {
            step = factor * magnitude;
            break;
        }
    }
    QList<double> ticks;
    // Count steps instead of adding them up, so rounding errors do not drop the last tick.
    for (int i = 0;; ++i) {
        const double value = i * step;
        if (value > maximum * (1 + 1e-9)) break;
        ticks.append(value * unit);
    }
    return ticks;
}

QList<double> timeTicks(double start, double end, int desired, int utcOffsetSeconds)
{
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start || desired < 1) return {};
    static constexpr std::array<double, 24> steps{
        1,     2,     5,     10,    15,    30,    60,     120,    300,    600,    900,    1800,
        3600,  7200,  10800, 21600, 43200, 86400, 172800, 259200, 604800, 1209600, 2592000, 7776000,
    };
    const double rough = (end - start) / desired;
    double step = steps.back();
    for (const double candidate : steps) {
        if (candidate >= rough) {
            step = candidate;
            break;
        }
    }
    // Align in local time, so hour and day ticks fall on the hour and on midnight.
    const double localStart = start + utcOffsetSeconds;
    const double first = std::ceil(localStart / step) * step - utcOffsetSeconds;
    QList<double> ticks;
    for (int i = 0;; ++i) {
        const double tick = first + i * step;
        if (tick > end) break;
        ticks.append(tick);
    }
    return ticks;
}

} // namespace orvalis::ChartMath

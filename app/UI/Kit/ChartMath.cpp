#include "app/UI/Kit/ChartMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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

// The secant of a stretch `run` wide that rises by `rise`; flat where the stretch does not advance.
double secantOf(double run, double rise)
{
    return run > 0 ? rise / run : 0;
}

// The tangent at a point between a stretch `run0` wide with secant `s0` and one `run1` wide with
// secant `s1`: flat where the secants change sign, and never more than twice the smaller secant,
// which keeps both Bézier handles inside the stretch's vertical range.
inline double innerTangent(double run0, double run1, double s0, double s1)
{
    if (run0 <= 0 || run1 <= 0) return 0;
    const double weighted = (s0 * run1 + s1 * run0) / (run0 + run1);
    const double smallest = std::min({std::abs(s0), std::abs(s1), 0.5 * std::abs(weighted)});
    // Chosen rather than branched on: a zigzag changes sign at every point.
    const bool rising = s0 > 0 && s1 > 0;
    const bool falling = s0 < 0 && s1 < 0;
    return rising ? 2 * smallest : (falling ? -2 * smallest : 0.0);
}

// The tangent at an end, next to the stretch with `secant`: a one-sided estimate from the tangent
// at the stretch's other end that stays between half and one and a half times the secant; the
// secant itself for a lone stretch.
double endTangent(double secant, std::optional<double> inner)
{
    const double t = inner ? (3 * secant - *inner) / 2 : secant;
    return sign(t) == sign(secant) ? t : 0;
}

// Tangents at each point, into `t`.
void tangents(const QList<QPointF>& p, std::vector<double>& t)
{
    const qsizetype n = p.size();
    const QPointF* const at = p.constData();
    t.assign(size_t(n), 0.0);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double run0 = at[i].x() - at[i - 1].x();
        const double run1 = at[i + 1].x() - at[i].x();
        t[size_t(i)] = innerTangent(run0, run1, secantOf(run0, at[i].y() - at[i - 1].y()),
                                    secantOf(run1, at[i + 1].y() - at[i].y()));
    }
    if (n < 2) return;
    const size_t last = size_t(n - 1);
    const auto inner = [&](size_t i) { return n > 2 ? std::optional(t[i]) : std::nullopt; };
    t[0] = endTangent(secantOf(at[1].x() - at[0].x(), at[1].y() - at[0].y()), inner(1));
    t[last] = endTangent(secantOf(at[last].x() - at[last - 1].x(), at[last].y() - at[last - 1].y()), inner(last - 1));
}

// The curve's pieces from p[from] to p[to], the path standing at p[from].
void appendCurve(QPainterPath& path, const QList<QPointF>& p, qsizetype from, qsizetype to)
{
    std::vector<double> t;
    tangents(p, t);
    for (qsizetype i = from; i < to; ++i) {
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

// The largest finite value, or none.
std::optional<double> largestValue(const QList<HistoryPoint>& points)
{
    // Chosen rather than branched on, so a series that rises and falls costs no mispredictions.
    double largest = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (const HistoryPoint& point : points) {
        const bool finite = std::isfinite(point.value);
        any |= finite;
        largest = finite && point.value > largest ? point.value : largest;
    }
    return any ? std::optional(largest) : std::nullopt;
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

QPainterPath monotonePath(const QList<QPointF>& points, qsizetype from, qsizetype to)
{
    const QList<QPointF> p = finitePoints(points);
    QPainterPath path;
    if (p.isEmpty()) return path;
    from = std::clamp<qsizetype>(from, 0, p.size() - 1);
    to = to < 0 ? p.size() - 1 : std::clamp<qsizetype>(to, from, p.size() - 1);
    path.moveTo(p[from]);
    appendCurve(path, p, from, to);
    return path;
}

QPainterPath monotoneArea(const QList<QPointF>& points, qreal baselineY, qsizetype from, qsizetype to)
{
    const QList<QPointF> p = finitePoints(points);
    QPainterPath path;
    if (p.isEmpty()) return path;
    from = std::clamp<qsizetype>(from, 0, p.size() - 1);
    to = to < 0 ? p.size() - 1 : std::clamp<qsizetype>(to, from, p.size() - 1);
    path.moveTo(p[from].x(), baselineY);
    path.lineTo(p[from]);
    appendCurve(path, p, from, to);
    path.lineTo(p[to].x(), baselineY);
    path.closeSubpath();
    return path;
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

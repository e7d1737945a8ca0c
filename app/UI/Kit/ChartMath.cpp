#include "app/UI/Kit/ChartMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

void appendCurve(QPainterPath& path, const QList<QPointF>& p)
{
    std::vector<double> t;
    tangents(p, t);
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

// A stretch of the curve: its ends, and how far the tangent at each end would carry the curve up
// across the stretch's run (the slope there times the run). The control points lie evenly spaced
// in x, so x runs linearly along the cubic and y is a cubic in x: a stretch halves into two
// stretches of the same kind without a division, and its distance from its chord has a closed
// bound.
struct Stretch {
    double x0, y0, lift0;
    double x1, y1, lift1;
};

// Halving beyond this adds nothing visible; it only bounds the work for values far off the scale.
constexpr int deepestHalving = 10;

// Two values side by side, worked on at once (both halves of a stretch are judged together).
using Pair = double __attribute__((vector_size(16)));
using PairMask = std::int64_t __attribute__((vector_size(16)));

inline double magnitude(double v)
{
    return std::abs(v);
}

inline Pair magnitude(Pair v)
{
    return Pair(PairMask(v) & ~PairMask(Pair{-0.0, -0.0}));
}

// Whether a stretch `run` wide that rises by `rise`, its end tangents carrying it up by `lift0`
// and `lift1` across the run, strays further than the tolerance from its chord, so that it
// needs halving (for a Pair, a mask per stretch).
template <typename Value>
inline auto bends(Value run, Value rise, Value lift0, Value lift1, double toleranceSquared)
{
    // Over the chord the curve stands u(1-2t)t(1-t) + v t(1-t) high at t in [0, 1], where a and b
    // are how far the end tangents carry past the chord across the run, u = (a+b)/2 and
    // v = (a-b)/2; the two terms peak at 1/(6√3) |u| and |v|/4. Square to the chord that height
    // shrinks by run / chord length. Not a number (a value far off the scale) counts as flat.
    const Value a = lift0 - rise;
    const Value b = lift1 - rise;
    const Value height = 0.0481125224324688 * magnitude(a + b) + 0.125 * magnitude(a - b);
    return height * height * run * run > toleranceSquared * (run * run + rise * rise);
}

// Writes `whole`, a stretch that bends, from `out` on as pieces within the tolerance of the
// curve (the ends of the pieces; its start is written already), halving it until each piece is
// flat enough, first half first. Both halves of a stretch are judged together, side by side:
// the two are independent, and judging one after the other made every halving wait for the one
// before. Points are kept as pairs of x and y, worked on at once. Returns the end of what it
// wrote, at most 2^deepestHalving points.
QPointF* appendHalved(QPointF* out, const Stretch& whole, double toleranceSquared)
{
    // A stretch as halving sees it: its ends, each x and y side by side, and their lifts.
    struct Piece {
        Pair start;
        Pair end;
        double lift0;
        double lift1;
    };
    // Second halves still to come, with their depth and whether they bend; left unset until used
    // (clearing them on every call cost more than the halving).
    struct Pending {
        Piece piece;
        int depth;
        bool bends;
    };
    std::array<Pending, deepestHalving> pending;
    size_t waiting = 0;
    Piece s{{whole.x0, whole.y0}, {whole.x1, whole.y1}, whole.lift0, whole.lift1}; // bends, at `depth`
    int depth = 0;
    for (;;) {
        // Each half spans half the run: its end lifts are half the whole's, and the lift at the
        // middle is that of the slope there, 3/2 · rise/run - (slope0 + slope1)/4.
        const Pair middle = (s.start + s.end) / 2 + Pair{0, (s.lift0 - s.lift1) / 8};
        const double lift = 0.75 * (s.end[1] - s.start[1]) - (s.lift0 + s.lift1) / 8;
        const Piece first{s.start, middle, s.lift0 / 2, lift};
        const Piece second{middle, s.end, lift, s.lift1 / 2};
        ++depth;
        bool firstBends = false;
        bool secondBends = false;
        if (depth < deepestHalving) {
            // Each half's run and rise, then the runs of both side by side and their rises.
            const Pair firstSpan = middle - s.start;
            const Pair secondSpan = s.end - middle;
            const auto bending = bends(Pair{firstSpan[0], secondSpan[0]}, Pair{firstSpan[1], secondSpan[1]},
                                       Pair{first.lift0, lift}, Pair{lift, second.lift1}, toleranceSquared);
            firstBends = bending[0] != 0;
            secondBends = bending[1] != 0;
        }
        if (firstBends) {
            pending[waiting++] = {second, depth, secondBends};
            s = first;
            continue;
        }
        *out++ = {middle[0], middle[1]};
        if (secondBends) {
            s = second;
            continue;
        }
        *out++ = {s.end[0], s.end[1]};
        for (;;) {
            if (waiting == 0) return out;
            const Pending& next = pending[--waiting];
            if (next.bends) {
                s = next.piece;
                depth = next.depth;
                break;
            }
            *out++ = {next.piece.end[0], next.piece.end[1]};
        }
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
    QList<QPointF> finite;
    const QList<QPointF>& p = allFinite ? points : (finite = finitePoints(points));
    const qsizetype n = p.size();
    if (n < 2) return QPolygonF(p);
    const QPointF* const at = p.constData();
    // Written into room kept from the last line (a chart's line is rebuilt on every pass), made
    // larger before a stretch that needs halving could fill it.
    thread_local std::vector<QPointF> room;
    constexpr size_t mostPieces = size_t(1) << deepestHalving;
    if (room.size() < size_t(n)) room.resize(std::max(size_t(n), room.size() * 2));
    QPointF* out = room.data();
    *out++ = at[0];
    const double toleranceSquared = tolerance * tolerance;
    const auto append = [&](qsizetype i, double startSlope, double endSlope, double run) {
        // Mostly a stretch is flat enough as it is.
        const double lift0 = run * startSlope;
        const double lift1 = run * endSlope;
        if (!(run > 0 && bends(run, at[i + 1].y() - at[i].y(), lift0, lift1, toleranceSquared))) {
            *out++ = at[i + 1];
            return;
        }
        // The points still to come, one for each stretch after this, need room too.
        const size_t written = size_t(out - room.data());
        const size_t needed = written + mostPieces + size_t(n - i);
        if (room.size() < needed) {
            room.resize(std::max(needed, room.size() * 2));
            out = room.data() + written;
        }
        out = appendHalved(out, {at[i].x(), at[i].y(), lift0, at[i + 1].x(), at[i + 1].y(), lift1}, toleranceSquared);
    };
    // Each point's tangent is worked out as the stretch ending there is reached, from the
    // secants on both sides; the first point's once the second's is known.
    double run = at[1].x() - at[0].x();
    double secant = secantOf(run, at[1].y() - at[0].y());
    double tangent = secant; // at the start of stretch i
    for (qsizetype i = 0; i + 2 < n; ++i) {
        const double nextRun = at[i + 2].x() - at[i + 1].x();
        const double nextSecant = secantOf(nextRun, at[i + 2].y() - at[i + 1].y());
        const double inner = innerTangent(run, nextRun, secant, nextSecant);
        if (i == 0) tangent = endTangent(secant, inner);
        append(i, tangent, inner, run);
        tangent = inner;
        run = nextRun;
        secant = nextSecant;
    }
    append(n - 2, tangent, n > 2 ? endTangent(secant, tangent) : secant, run);
    return QPolygonF(QList<QPointF>(room.data(), out));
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

#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis::AppListing {

// An open app shows this many process rows at most; the rest are counted in one line.
inline constexpr int maximumProcessRows = 30;

// True when the app's name or any of its processes' names contains `search`, ignoring case.
// The text is used as typed (no trimming); an empty text matches every app.
bool matches(const AppUsage& app, const QString& search);

// Indexes into `apps` of the apps to list: those that match `search`, the larger figure for
// `metric` first, equal figures by name in plain code-unit order (every upper-case letter
// before every lower-case one), then in snapshot order; only the first `limit` when set.
QList<qsizetype> listed(const QList<AppUsage>& apps, Metric metric, const QString& search,
                        std::optional<int> limit = std::nullopt);
// The same with each app's figure already summed: `figures` holds figures(apps, metric).
QList<qsizetype> listed(const QList<AppUsage>& apps, const QList<double>& figures, const QString& search,
                        std::optional<int> limit = std::nullopt);

// The figure that fills a bar completely: the first listed figure (1 without one), at least
// 0.0001 so an all-zero list draws empty bars rather than dividing by zero.
double barScale(std::optional<double> firstFigure);

// An app row's bar: a capsule this wide and high.
inline constexpr int barWidth = 90;
inline constexpr qreal barHeight = 6;
// How far an app row's bar is filled for `figure` at `scale`; none when it shows no fill.
std::optional<qreal> barFill(double figure, double scale);

// Indexes into `app.processes`, the larger figure first; equal figures keep their order.
QList<qsizetype> processOrder(const AppUsage& app, Metric metric);

// The ports a process listens on, as ":3000 :5173".
QString portsText(const QList<int>& ports);

// What the summary line counts: every app and process of the snapshot, whatever the search.
struct Counts {
    qint64 apps = 0;
    qint64 processes = 0;
    bool operator==(const Counts&) const = default;
};
Counts counts(const QList<AppUsage>& apps);

// "%lld apps · %lld processes" over the whole snapshot, whatever the search.
QString summary(const QList<AppUsage>& apps);
QString summary(Counts counts);

} // namespace orvalis::AppListing

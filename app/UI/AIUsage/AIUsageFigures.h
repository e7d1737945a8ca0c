#pragma once

#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/UI/Kit/Palette.h"
#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// The AI Usage page's choice of period, in picker order.
enum class AIPeriod { today, week, month };

// "Today", "7 days", "30 days".
QString rawValue(AIPeriod period);
template <>
QList<AIPeriod> allCases<AIPeriod>();
// The raw value, localized.
QString title(AIPeriod period);
int days(AIPeriod period);

// Everything the AI Usage page shows, derived from the store's summary at `now`. The page
// draws these and nothing else, so each piece is a plain function of the published state.
namespace AIUsageFigures {

// A headline tile; no tint means the primary text colour.
struct Tile {
    QString label;
    QString value;
    QString detail;
    std::optional<Style::NamedColor> tint;

    bool operator==(const Tile&) const = default;
};

// One bar segment of the tokens-per-day chart.
struct DayPoint {
    Date day; // local midnight
    QString series;
    qint64 tokens = 0;

    // "1740787200.0|Claude opus-4-5"
    QString id() const;
    bool operator==(const DayPoint&) const = default;
};

// One line of the by-model table, its figures already formatted.
struct ModelRow {
    QString model;
    QString tool; // "Claude Code" or "Codex"
    QString input;
    QString output;
    QString cacheWrite;
    QString cacheRead;
    QString cost; // "no public price" for an unpriced model
    bool priced = false;

    bool operator==(const ModelRow&) const = default;
};

// One line of the top projects.
struct ProjectRow {
    QString name;
    QString tokens;
    double fraction = 0; // of the dearest project's cost
    QString cost;

    bool operator==(const ProjectRow&) const = default;
};

inline constexpr int chartSeriesShown = 6;
inline constexpr int projectsShown = 8;

// The line under the title: where the figures come from and when they were read.
QString caption(const AIUsageSummary& summary, bool isScanning);
// The card shown while the last 30 days hold no usage at all, or the store cannot be read.
QString emptyText(const AIUsageSummary& summary, bool isScanning);
QString footnote();

// Tokens today, its cost, the period's cost and the tightest Codex window.
QList<Tile> tiles(const AIUsageSummary& summary, AIPeriod period, Date now);

// "Claude opus-4-5", "Codex gpt-5-codex".
QString seriesLabel(const AIUsageRow& row);
// The days the chart spans: a week for today and 7 days, else 30.
int chartDays(AIPeriod period);
// Days between two labelled days on the chart's axis.
int axisStrideDays(AIPeriod period);
// The chart's segments: the six largest series by name, the rest as "Other"; by day, then
// series.
QList<DayPoint> points(const AIUsageSummary& summary, AIPeriod period, Date now);
// The series of those points in drawing order (their name order).
QStringList seriesNames(const QList<DayPoint>& points);

// The models of the period, dearest first, unpriced ones last.
QList<ModelRow> modelRows(const AIUsageSummary& summary, AIPeriod period, Date now);
// The eight dearest projects of the period with their share of the dearest one.
QList<ProjectRow> projectRows(const AIUsageSummary& summary, AIPeriod period, Date now);

} // namespace AIUsageFigures

} // namespace orvalis

#pragma once

#include "app/Core/Health/Insight.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/UI/Kit/Style.h"

#include <QString>

#include <optional>

namespace orvalis {

// The sentence under the score's label: waiting before the first sample, then how many
// insights there are and how many of them have a fix button, or the all-clear. While the report
// is still checking a figure (`checking` is not empty) that is said in place of the all-clear.
QString overviewSummary(bool hasSample, qsizetype insightCount, qsizetype fixCount, const QString& checking);

// "Up 3 days" for the system's uptime in seconds.
QString uptimeText(double seconds);

// How an insight's severity looks: its symbol and colour.
struct SeverityLook {
    QString symbol;
    Style::NamedColor color;
    bool operator==(const SeverityLook&) const = default;
};
SeverityLook severityLook(Insight::Severity severity);

// "−12": the points an insight costs, after a minus sign.
QString penaltyText(int penalty);

// The text of an insight's action button.
QString actionTitle(const Insight::Action& action);
// The page an action opens; none for the actions that do something else.
std::optional<SidebarItem> actionPage(const Insight::Action& action);

// One "Right now" tile: what it shows of the snapshot, and the page it opens.
struct OverviewTile {
    Metric metric = Metric::cpu;
    QString symbol;
    QString title;
    QString value;
    QString detail;
    SidebarItem page = SidebarItem::cpu;
    bool operator==(const OverviewTile&) const = default;
};
// `hasRates` is false for the first raw sample: it has no processor share and no rates yet, so
// those show a dash instead of a zero.
OverviewTile overviewTile(Metric metric, const SystemSnapshot& snapshot, bool hasRates = true);

} // namespace orvalis

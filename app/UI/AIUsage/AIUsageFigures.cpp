/*
 * Turns an AIUsageSummary and the current time into the AI Usage page's texts, tiles, chart points
 * and table rows, keeping nothing between calls. Each figure queries the summary from a start that
 * startOfPeriod derives from a day count: 1 for today, 7 for the week, 30 for the month. The chart
 * instead spans 7 or 30 days through chartDays.
 */
#include "app/UI/AIUsage/AIUsageFigures.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace orvalis {

// These strings also serve as the translation keys that title passes to L10n::tr.
QString rawValue(AIPeriod period)
{
    switch (period) {
    case AIPeriod::today: return QStringLiteral("Today");
    case AIPeriod::week: return QStringLiteral("7 days");
    case AIPeriod::month: return QStringLiteral("30 days");
    }
    return {};
}

template <>
QList<AIPeriod> allCases<AIPeriod>()
{
    return {AIPeriod::today, AIPeriod::week, AIPeriod::month};
}

QString title(AIPeriod period)
{
    return L10n::tr(rawValue(period));
}

int days(AIPeriod period)
{
    switch (period) {
    case AIPeriod::today: return 1;
    case AIPeriod::week: return 7;
    case AIPeriod::month: return 30;
    }
    // Reached only for a value outside the three enumerators.
    return 7;
}

namespace AIUsageFigures {

namespace {

Date periodStart(AIPeriod period, Date now)
{
    return AIUsageSummary::startOfPeriod(days(period), now);
}

} // namespace

QString caption(const AIUsageSummary& summary, bool isScanning)
{
    // Without updatedAt the caption names the sources but shows no time.
    if (!summary.updatedAt) return L10n::tr("From ~/.claude and ~/.codex, nothing leaves your computer.");
    const QString time = Format::shortTime(*summary.updatedAt);
    if (isScanning) return L10n::format("Updated %@ from ~/.claude and ~/.codex, refreshing…", time);
    return L10n::format("Updated %@ from ~/.claude and ~/.codex", time);
}

QString emptyText(const AIUsageSummary& summary, bool isScanning)
{
    // No rows then say nothing about the usage.
    if (summary.storeUnreadable)
        return L10n::tr("Cannot read the AI usage store. Usage shows again once it is rebuilt from your Claude Code "
                        "and Codex logs.");
    if (isScanning) return L10n::tr("Reading your Claude Code and Codex history for the first time…");
    return L10n::tr("No Claude Code or Codex usage in the last 30 days.");
}

QString footnote()
{
    return L10n::format("API-equivalent cost is what these tokens would cost at API list prices (checked %@). "
                        "Subscription plans do not pay per token. Tokens include cache reads and writes. Cursor "
                        "keeps no usage data on this computer, so it is not shown.",
                        QStringLiteral("2026-09-25"));
}

QList<Tile> tiles(const AIUsageSummary& summary, AIPeriod period, Date now)
{
    // "Today" is always the one-day period, whichever period is chosen. start follows the chosen
    // period.
    const Date today = AIUsageSummary::startOfPeriod(1, now);
    const Date start = periodStart(period, now);
    const AITokens todayTokens = summary.tokens(today);
    AITokens read = todayTokens;
    // With output zeroed, read's total is everything except output, cache reads and writes
    // included, so the "in" and "out" figures add up to the tile's total.
    read.output = 0;

    QList<Tile> tiles;
    tiles.append({L10n::tr("Tokens today"), Format::tokens(todayTokens.total()),
                  L10n::format("%@ in · %@ out", Format::tokens(read.total()), Format::tokens(todayTokens.output)),
                  Style::NamedColor::purple});
    tiles.append({L10n::tr("API-equivalent today"), Format::dollars(summary.cost(today)),
                  L10n::tr("at API list prices"), std::nullopt});
    tiles.append({L10n::format("API-equivalent, %@", title(period).toLower()), Format::dollars(summary.cost(start)),
                  L10n::format("%@ tokens", Format::tokens(summary.tokens(start).total())), std::nullopt});

    // With no limits recorded, or none that tightest finds at now, the plan tile below is shown
    // instead.
    const std::optional<AIPlanLimit> limit = summary.codexLimits ? summary.codexLimits->tightest(now) : std::nullopt;
    if (limit) {
        // The colour follows the share as logged, not as rounded for the label: 79.9 % reads 80 %.
        std::optional<Style::NamedColor> tint;
        // 90 and above is red, 80 up to 90 is orange, and anything below 80 keeps the primary
        // colour.
        if (limit->usedPercent >= 90) tint = Style::NamedColor::red;
        else if (limit->usedPercent >= 80) tint = Style::NamedColor::orange;
        const QDateTime resets = Format::localTime(limit->resetsAt);
        // The abbreviated weekday in the text locale, followed by the short time, for example "Mon
        // 14:05".
        const QString when = L10n::textLocale().toString(resets, QStringLiteral("ddd ")) + Format::shortTime(limit->resetsAt);
        tiles.append({L10n::format("Codex %@ limit", limit->name().toLower()), Format::percent(limit->usedPercent),
                      L10n::format("resets %@", when), tint});
    } else {
        // Sessions without limits in their logs (an API key, an older Codex) are not no sessions.
        const bool hasCodex = std::any_of(summary.rows.cbegin(), summary.rows.cend(),
                                          [](const AIUsageRow& row) { return row.tool == AITool::codex; });
        // Limits recorded but none current reads as a reset window. Codex rows without limits, and
        // no Codex rows at all, each get their own text.
        const QString detail = summary.codexLimits ? L10n::tr("window has reset")
                               : hasCodex          ? L10n::tr("no plan limits in the logs")
                                                   : L10n::tr("no Codex sessions yet");
        // The value is an en dash.
        tiles.append({L10n::tr("Codex plan"), QStringLiteral("\u2013"), detail, std::nullopt});
    }
    return tiles;
}

QString DayPoint::id() const
{
    // The day's id text and the series joined by '|'. This is unique per day and series, and
    // points uses it to merge rows.
    return dayIdText(day) + QLatin1Char('|') + series;
}

QString seriesLabel(const AIUsageRow& row)
{
    const QString tool = row.tool == AITool::codex ? QStringLiteral("Codex") : QStringLiteral("Claude");
    QString model = row.model;
    // Removes every occurrence of "claude-", so "claude-opus-4-5" becomes "opus-4-5".
    model.remove(QStringLiteral("claude-"));
    return tool + QLatin1Char(' ') + model;
}

int chartDays(AIPeriod period)
{
    return period == AIPeriod::month ? 30 : 7;
}

int axisStrideDays(AIPeriod period)
{
    return period == AIPeriod::month ? 5 : 1;
}

QList<DayPoint> points(const AIUsageSummary& summary, AIPeriod period, Date now)
{
    // Rows are taken from the chart's start, not the period's, so "today" still charts a week.
    const QList<AIUsageRow> rows = summary.rowsSince(AIUsageSummary::startOfPeriod(chartDays(period), now));

    QHash<QString, qint64> totals;
    for (const AIUsageRow& row : rows) {
        qint64& total = totals[seriesLabel(row)];
        // Saturating addition keeps a series total from overflowing on huge token counts.
        total = saturatingAdd(int64_t{total}, int64_t{row.tokens.total()});
    }
    QStringList ranked = totals.keys();
    // Largest total first, with ties broken by name, so the ranking does not depend on the hash's
    // key order.
    std::sort(ranked.begin(), ranked.end(), [&](const QString& a, const QString& b) {
        if (totals.value(a) != totals.value(b)) return totals.value(a) > totals.value(b);
        return a < b;
    });
    QHash<QString, QString> finalName;
    // Ranks 0 to 5 keep their names. With nine series, the seventh through ninth are all renamed
    // "Other" and merge into one series.
    for (qsizetype i = 0; i < ranked.size(); ++i)
        finalName.insert(ranked[i], i < chartSeriesShown ? ranked[i] : L10n::tr("Other"));

    QList<DayPoint> points;
    QHash<QString, qsizetype> index; // by point id
    // Rows sharing a day and a final series name accumulate into one point, found through its id.
    // New points are appended in first-seen order.
    for (const AIUsageRow& row : rows) {
        const DayPoint key{row.day, finalName.value(seriesLabel(row)), 0};
        const QString id = key.id();
        auto found = index.constFind(id);
        if (found == index.constEnd()) {
            found = index.insert(id, points.size());
            points.append(key);
        }
        qint64& tokens = points[*found].tokens;
        tokens = saturatingAdd(int64_t{tokens}, int64_t{row.tokens.total()});
    }
    // Sorted by day, then by series name. Being stable, the sort keeps first-seen order for any
    // pair that compares equal.
    std::stable_sort(points.begin(), points.end(), [](const DayPoint& a, const DayPoint& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.series < b.series;
    });
    return points;
}

QStringList seriesNames(const QList<DayPoint>& points)
{
    QStringList names;
    for (const DayPoint& point : points)
        if (!names.contains(point.series)) names.append(point.series);
    // Sorted by name, matching the series order within each day of points.
    std::sort(names.begin(), names.end());
    return names;
}

QList<ModelRow> modelRows(const AIUsageSummary& summary, AIPeriod period, Date now)
{
    QList<ModelRow> rows;
    // Rows follow the order byModel returns. A model without a cost shows a text instead of a
    // price, and is flagged as unpriced.
    for (const AIModelTotal& total : summary.byModel(periodStart(period, now))) {
        rows.append({total.model, rawValue(total.tool), Format::tokens(total.tokens.input),
                     Format::tokens(total.tokens.output), Format::tokens(total.tokens.cacheWrite),
                     Format::tokens(total.tokens.cacheRead),
                     total.cost ? Format::dollars(*total.cost) : L10n::tr("no public price"), total.cost.has_value()});
    }
    return rows;
}

QList<ProjectRow> projectRows(const AIUsageSummary& summary, AIPeriod period, Date now)
{
    const QList<AIProjectTotal> projects = summary.byProject(periodStart(period, now));
    // The first project's cost is the scale for every fraction. The 0.0001 floor avoids dividing
    // by zero when the costs are zero. Costs 4 and 1 give fractions 1 and 0.25.
    const double scale = projects.isEmpty() ? 0.0001 : std::max(projects.first().cost, 0.0001);
    QList<ProjectRow> rows;
    // At most projectsShown rows. Fewer projects give fewer rows.
    for (const AIProjectTotal& project : projects.first(std::min<qsizetype>(projects.size(), projectsShown)))
        rows.append({project.name, Format::tokens(project.tokens.total()), project.cost / scale,
                     Format::dollars(project.cost)});
    return rows;
}

} // namespace AIUsageFigures

} // namespace orvalis

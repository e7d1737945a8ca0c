/*
 * Checks the AIUsageFigures functions that turn an AIUsageSummary of per-day usage rows into the
 * AI usage screen's captions, tiles, chart points, and model and project rows. Every call takes a
 * period and the fixed now, a local afternoon, and day windows are counted back from it: today,
 * seven days and thirty days. Rows built by row() carry only input tokens and a default cost of
 * 1.0. withLimit() adds a Codex plan limit with a chosen share used and a chosen reset time.
 */
#include "app/UI/AIUsage/AIUsageFigures.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvalis {
namespace {

using namespace AIUsageFigures;

Date localDate(int year, int month, int day, int hour = 0)
{
    // Built in local time, so rows land on the intended local calendar day.
    const QDateTime time(QDate(year, month, day), QTime(hour, 0));
    return Date::fromSecondsSince1970(double(time.toMSecsSinceEpoch()) / 1000);
}

const Date now = localDate(2026, 12, 14, 15);

AIUsageRow row(Date day, AITool tool, const QString& model, const QString& project, qint64 input,
               std::optional<double> cost = 1.0)
{
    return {day, tool, model, project, AITokens{input, 0, 0, 0}, cost};
}

AIUsageSummary withLimit(double usedPercent, Date resetsAt)
{
    AIUsageSummary summary;
    summary.codexLimits = AICodexLimits{now, std::nullopt, AIPlanLimit{usedPercent, 10080, resetsAt}, std::nullopt};
    return summary;
}

TEST(AIUsageFigures, FirstLaunchBeforeAnyScan)
{
    const AIUsageSummary empty;
    // With no scan done yet, the caption names the folders and gives no update time.
    EXPECT_EQ(caption(empty, true), QStringLiteral("From ~/.claude and ~/.codex, nothing leaves your computer."));
    EXPECT_EQ(emptyText(empty, true), QStringLiteral("Reading your Claude Code and Codex history for the first time…"));
    EXPECT_EQ(emptyText(empty, false), QStringLiteral("No Claude Code or Codex usage in the last 30 days."));
    // A store that cannot be read never passes for a month without usage, scanning or not.
    AIUsageSummary unreadable;
    unreadable.storeUnreadable = true;
    for (const bool scanning : {false, true})
        EXPECT_TRUE(emptyText(unreadable, scanning).startsWith(QStringLiteral("Cannot read the AI usage store."))) << scanning;

    const QList<Tile> shown = tiles(empty, AIPeriod::week, now);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], (Tile{"Tokens today", "0", "0 in · 0 out", Style::NamedColor::purple}));
    EXPECT_EQ(shown[1], (Tile{"API-equivalent today", "$0.00", "at API list prices", std::nullopt}));
    EXPECT_EQ(shown[2], (Tile{"API-equivalent, 7 days", "$0.00", "0 tokens", std::nullopt}));
    // The plan tile shows an en dash when there is no Codex data at all.
    EXPECT_EQ(shown[3], (Tile{"Codex plan", "\u2013", "no Codex sessions yet", std::nullopt}));

    AIUsageSummary scanned;
    scanned.updatedAt = localDate(2026, 12, 14, 9);
    EXPECT_TRUE(caption(scanned, false).startsWith(QStringLiteral("Updated ")));
    EXPECT_TRUE(caption(scanned, false).endsWith(QStringLiteral(" from ~/.claude and ~/.codex")));
    EXPECT_TRUE(caption(scanned, true).endsWith(QStringLiteral(" from ~/.claude and ~/.codex, refreshing…")));
    EXPECT_TRUE(footnote().contains(QStringLiteral("(checked 2026-09-25)")));
    EXPECT_TRUE(footnote().contains(QStringLiteral("on this computer")));
}

TEST(AIUsageFigures, TodayCountsReadTokensAsInputAndFollowsThePeriod)
{
    // Tokens today: 1,000,000 + 45,678 + 200,000 + 34,567 = 1,280,245, shown as 1.28M. Input adds
    // the first, third and fourth counts, 1,234,567 or 1.23M; output is the second, 45,678 or 46K.
    // The Codex row four days back is outside today's tiles but inside seven days, so the period
    // cost is 2.50 + 0.75 = 3.25.
    AIUsageSummary summary;
    summary.rows = {{localDate(2026, 12, 14), AITool::claude, "claude-opus-4-5", "shop",
                     AITokens{1'000'000, 45'678, 200'000, 34'567}, 2.5},
                    {localDate(2026, 12, 10), AITool::codex, "gpt-5-codex", "shop", AITokens{1000, 0, 0, 0}, 0.75}};
    const QList<Tile> week = tiles(summary, AIPeriod::week, now);
    EXPECT_EQ(week[0].value, QStringLiteral("1.28M"));
    EXPECT_EQ(week[0].detail, QStringLiteral("1.23M in · 46K out"));
    EXPECT_EQ(week[1].value, QStringLiteral("$2.50"));
    EXPECT_EQ(week[2].value, QStringLiteral("$3.25"));
    // Codex was used, but its logs carry no plan limits: that is what the plan tile says.
    EXPECT_EQ(week[3].detail, QStringLiteral("no plan limits in the logs"));
    // The today period changes only the third tile's label and window.
    const QList<Tile> today = tiles(summary, AIPeriod::today, now);
    EXPECT_EQ(today[2].label, QStringLiteral("API-equivalent, today"));
    EXPECT_EQ(today[2].value, QStringLiteral("$2.50"));
}

TEST(AIUsageFigures, RowsOlderThanThePeriodStillShowInTheWeekChart)
{
    AIUsageSummary summary;
    summary.rows = {row(localDate(2026, 12, 11), AITool::claude, "claude-sonnet-4-5", "shop", 500)};
    // The chart still spans seven days for the today period, so a row three days back shows. Its
    // series name joins the tool name with the model, minus its claude- prefix.
    const QList<DayPoint> chart = points(summary, AIPeriod::today, now);
    ASSERT_EQ(chart.size(), 1);
    EXPECT_EQ(chart[0].series, QStringLiteral("Claude sonnet-4-5"));
    EXPECT_EQ(chart[0].tokens, 500);
    EXPECT_EQ(chart[0].id(), dayIdText(localDate(2026, 12, 11)) + QStringLiteral("|Claude sonnet-4-5"));
    // Unlike the chart, model and project rows keep to the period itself.
    EXPECT_TRUE(modelRows(summary, AIPeriod::today, now).isEmpty());
    EXPECT_TRUE(projectRows(summary, AIPeriod::today, now).isEmpty());

    const QList<ModelRow> week = modelRows(summary, AIPeriod::week, now);
    ASSERT_EQ(week.size(), 1);
    EXPECT_EQ(week[0].model, QStringLiteral("claude-sonnet-4-5"));
    EXPECT_EQ(week[0].tool, QStringLiteral("Claude Code"));

    // A row outside the week only counts in the month.
    summary.rows.prepend(row(localDate(2026, 11, 20), AITool::codex, "gpt-5", "shop", 100));
    EXPECT_EQ(points(summary, AIPeriod::week, now).size(), 1);
    EXPECT_EQ(points(summary, AIPeriod::month, now).size(), 2);
    EXPECT_EQ(chartDays(AIPeriod::today), 7);
    EXPECT_EQ(chartDays(AIPeriod::month), 30);
    EXPECT_EQ(axisStrideDays(AIPeriod::week), 1);
    EXPECT_EQ(axisStrideDays(AIPeriod::month), 5);
}

TEST(AIUsageFigures, OnlyTheSixLargestSeriesKeepTheirNames)
{
    // Six, seven and eight models give six, seven and seven series names, because from seven
    // models on, the smallest are folded into Other.
    for (const int labels : {6, 7, 8}) {
        AIUsageSummary summary;
        // Model i has (i + 1) × 100 tokens, on two days; the smallest is model 0.
        for (int i = 0; i < labels; ++i) {
            for (const int day : {12, 13})
                summary.rows.append(row(localDate(2026, 12, day), AITool::codex, QStringLiteral("m%1").arg(i), "p",
                                        (i + 1) * 50));
        }
        const QList<DayPoint> chart = points(summary, AIPeriod::week, now);
        const QStringList names = seriesNames(chart);
        ASSERT_EQ(names.size(), std::min(labels, 7)) << labels;
        EXPECT_EQ(names.contains(QStringLiteral("Other")), labels > 6);
        // With seven models only m0, the smallest, goes to Other; with eight, m1 joins it.
        EXPECT_EQ(names.contains(QStringLiteral("Codex m0")), labels == 6);
        EXPECT_EQ(names.contains(QStringLiteral("Codex m1")), labels < 8);
        if (labels == 8) {
            // The two smallest share one series: 50 + 100 tokens on each day.
            const auto other = std::find_if(chart.cbegin(), chart.cend(),
                                            [](const DayPoint& p) { return p.series == QStringLiteral("Other"); });
            ASSERT_NE(other, chart.cend());
            EXPECT_EQ(other->tokens, 150);
        }
        // Sorted by day, then by series name.
        for (qsizetype i = 1; i < chart.size(); ++i) {
            EXPECT_TRUE(chart[i - 1].day < chart[i].day ||
                        (chart[i - 1].day == chart[i].day && chart[i - 1].series < chart[i].series));
        }
    }
}

TEST(AIUsageFigures, CodexTileTintFollowsTheUnroundedShare)
{
    struct Case {
        double percent;
        const char* value;
        std::optional<Style::NamedColor> tint;
    };
    const Date resets = now.addingSeconds(86'400);
    // 79.9 shows as 80% but stays untinted, because the tint uses the unrounded share: 80 gives
    // orange and 90 red.
    for (const Case& c : {Case{79.9, "80%", std::nullopt}, Case{80, "80%", Style::NamedColor::orange},
                          Case{90, "90%", Style::NamedColor::red}}) {
        const Tile tile = tiles(withLimit(c.percent, resets), AIPeriod::week, now)[3];
        EXPECT_EQ(tile.label, QStringLiteral("Codex weekly limit")) << c.percent;
        EXPECT_EQ(tile.value, QString::fromUtf8(c.value)) << c.percent;
        EXPECT_EQ(tile.tint, c.tint) << c.percent;
        EXPECT_TRUE(tile.detail.startsWith(QStringLiteral("resets "))) << tile.detail.toStdString();
    }
    // A reset time a minute before now means the window's figure no longer applies, so the tile
    // falls back to the plan label and a dash.
    const Tile expired = tiles(withLimit(95, now.addingSeconds(-60)), AIPeriod::week, now)[3];
    EXPECT_EQ(expired, (Tile{"Codex plan", "\u2013", "window has reset", std::nullopt}));
}

TEST(AIUsageFigures, TopProjectsShowEightAgainstTheDearest)
{
    AIUsageSummary summary;
    // Project i costs 1 + i, so project9 is the dearest at 10. Each fraction is cost over that
    // maximum, 9 / 10 = 0.9 for project8, and only eight of the ten projects are listed.
    for (int i = 0; i < 10; ++i)
        summary.rows.append(row(localDate(2026, 12, 14), AITool::claude, "claude-opus-4-5",
                                QStringLiteral("project%1").arg(i), 1000 + i, 1.0 + i));
    const QList<ProjectRow> priced = projectRows(summary, AIPeriod::week, now);
    ASSERT_EQ(priced.size(), 8);
    EXPECT_EQ(priced[0].name, QStringLiteral("project9"));
    EXPECT_DOUBLE_EQ(priced[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(priced[1].fraction, 0.9);
    EXPECT_EQ(priced[0].cost, QStringLiteral("$10.00"));

    // With no prices the maximum cost is zero; every fraction is expected to be 0 and every cost
    // $0.00.
    for (AIUsageRow& r : summary.rows) r.cost = std::nullopt;
    const QList<ProjectRow> unpriced = projectRows(summary, AIPeriod::week, now);
    ASSERT_EQ(unpriced.size(), 8);
    for (const ProjectRow& project : unpriced) {
        EXPECT_EQ(project.fraction, 0.0);
        EXPECT_EQ(project.cost, QStringLiteral("$0.00"));
    }
    const QList<ModelRow> models = modelRows(summary, AIPeriod::week, now);
    ASSERT_EQ(models.size(), 1);
    // All ten projects share one model, so a single model row remains, marked as unpriced.
    EXPECT_EQ(models[0].cost, QStringLiteral("no public price"));
    EXPECT_FALSE(models[0].priced);
}

} // namespace
} // namespace orvalis

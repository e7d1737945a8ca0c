/*
 * Checks how AIUsageSummary finds the start of a period, sums tokens and costs over rows from a
 * date on, and orders model and project totals. It also covers row ids, the choice of the tightest
 * Codex plan limit, plan limit names and the JSON round trip of Codex limits. Two helpers let each
 * test state its inputs as wall-clock times and C string literals: one turns local times into
 * Dates and one builds rows. The expected figures are worked by hand from the rows each test
 * lists.
 */
#include "app/Core/AIUsage/AIUsageSummary.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

// Turns a wall-clock time in `zone`, the system zone by default, into a Date, so expected values
// read as local calendar times.
Date localDate(int year, int month, int day, int hour = 0, int minute = 0,
               const QTimeZone& zone = QTimeZone::systemTimeZone())
{
    const QDateTime time(QDate(year, month, day), QTime(hour, minute), zone);
    // Dividing the milliseconds as a double keeps any fraction of a second instead of truncating
    // to whole seconds.
    return Date::fromSecondsSince1970(double(time.toMSecsSinceEpoch()) / 1000);
}

// Fields go in row order: day, tool, model, project, tokens, then the cost, where nullopt marks an
// unpriced row.
AIUsageRow row(Date day, AITool tool, const char* model, const char* project, AITokens tokens,
               std::optional<double> cost)
{
    return {day, tool, QString::fromUtf8(model), QString::fromUtf8(project), tokens, cost};
}

TEST(AIUsageSummary, StartOfPeriodCountsWholeLocalDaysBack)
{
    const Date now = localDate(2026, 3, 10, 15, 30);
    EXPECT_EQ(AIUsageSummary::startOfPeriod(1, now), localDate(2026, 3, 10));
    // Today counts as the first of the days, so 7 reaches back six midnights and 30 reaches back
    // 29, across a month boundary.
    EXPECT_EQ(AIUsageSummary::startOfPeriod(7, now), localDate(2026, 3, 4));
    EXPECT_EQ(AIUsageSummary::startOfPeriod(30, now), localDate(2026, 2, 9));
    // Midnight itself is the start of its day.
    EXPECT_EQ(AIUsageSummary::startOfPeriod(1, localDate(2026, 3, 10)), localDate(2026, 3, 10));
    // A date the calendar cannot hold gives `now` back.
    const Date unreadable = Date::fromSecondsSince1970(std::numeric_limits<double>::infinity());
    EXPECT_EQ(AIUsageSummary::startOfPeriod(1, unreadable), unreadable);
}

TEST(AIUsageSummary, StartOfPeriodOnADayWithoutMidnight)
{
    // Clocks in São Paulo jumped from 00:00 to 01:00 on 4 November 2018: that day starts at 01:00.
    const QTimeZone zone("America/Sao_Paulo");
    ASSERT_TRUE(zone.isValid());
    const Date now = localDate(2018, 11, 4, 15, 0, zone);
    const Date start = AIUsageSummary::startOfPeriod(1, now, zone);
    // The expected start is given in raw UTC seconds so it does not pass back through the zone;
    // local 01:00 equals 03:00 UTC there once the clocks had jumped.
    EXPECT_EQ(start.secondsSince1970, QDateTime(QDate(2018, 11, 4), QTime(3, 0), QTimeZone::utc()).toSecsSinceEpoch());
    // Two days back lands on the previous day, which has an ordinary midnight.
    EXPECT_EQ(AIUsageSummary::startOfPeriod(2, now, zone), localDate(2018, 11, 3, 0, 0, zone));
}

TEST(AIUsageSummary, QueriesSumRowsFromTheDateOnOfOneOrEveryTool)
{
    const Date today = localDate(2026, 3, 10);
    AIUsageSummary summary;
    summary.rows = {
        row(localDate(2026, 3, 9), AITool::claude, "claude-opus-4-5", "shop", {1000, 1000, 1000, 1000}, 5.0),
        row(today, AITool::claude, "claude-opus-4-5", "shop", {1, 2, 3, 4}, 0.25),
        row(today, AITool::codex, "gpt-5-codex", "shop", {10, 20, 30, 40}, std::nullopt),
    };
    // Only the two rows of today add up, field by field: 1+10, 2+20, 3+30, 4+40; the day before,
    // with its 1000s, is left out.
    EXPECT_EQ(summary.tokens(today), (AITokens{11, 22, 33, 44}));
    EXPECT_EQ(summary.tokens(today, AITool::codex), (AITokens{10, 20, 30, 40}));
    // The Codex row has no cost and adds nothing, so only 0.25 remains.
    EXPECT_EQ(summary.cost(today), 0.25);
    EXPECT_EQ(summary.rowsSince(today).size(), 2);
    // total() adds the four fields: 11+22+33+44 = 110.
    EXPECT_EQ(summary.tokens(today).total(), 110);

    // Rows that all lie before `since` give nothing.
    const Date tomorrow = today.addingSeconds(86400);
    EXPECT_EQ(summary.tokens(tomorrow), AITokens{});
    EXPECT_EQ(summary.cost(tomorrow), 0);
    EXPECT_TRUE(summary.byModel(tomorrow).isEmpty());
    EXPECT_TRUE(summary.byProject(tomorrow).isEmpty());

    // Sums stop at the largest count instead of wrapping into negative figures.
    summary.rows.append(row(today, AITool::codex, "gpt-5-codex", "shop", {std::numeric_limits<qint64>::max(), 0, 0, 0},
                            std::nullopt));
    EXPECT_EQ(summary.tokens(today).input, std::numeric_limits<qint64>::max());
    // total() clamps as well: max plus 22+33+44 stays at max.
    EXPECT_EQ(summary.tokens(today).total(), std::numeric_limits<qint64>::max());
}

TEST(AIUsageSummary, ByModelPutsDearestFirstAndUnpricedLast)
{
    const Date day = localDate(2026, 3, 10);
    AIUsageSummary summary;
    // The last row lies a day after `day` and still counts, so Claude's shared-name reaches 10
    // tokens at 1.0 + 2.0 = 3.0, tying Codex's 7 tokens at 3.0.
    summary.rows = {
        row(day, AITool::codex, "mystery-small", "a", {10, 0, 0, 0}, std::nullopt),
        row(day, AITool::claude, "claude-haiku-4-5", "a", {1, 0, 0, 0}, 0.0),
        row(day, AITool::codex, "mystery-big", "b", {500, 0, 0, 0}, std::nullopt),
        row(day, AITool::claude, "shared-name", "b", {5, 0, 0, 0}, 1.0),
        row(day, AITool::codex, "shared-name", "b", {7, 0, 0, 0}, 3.0),
        row(day.addingSeconds(86400), AITool::claude, "shared-name", "a", {5, 0, 0, 0}, 2.0),
    };
    QStringList order;
    // The 3.0 tie goes to 10 tokens over 7. A priced cost of 0.0 still ranks above unpriced rows,
    // and those then sort by tokens, 500 before 10.
    for (const AIModelTotal& total : summary.byModel(day)) order.append(total.id());
    // Equal costs go by tokens; the same name under both tools stays two totals.
    EXPECT_EQ(order, (QStringList{"Claude Code|shared-name", "Codex|shared-name", "Claude Code|claude-haiku-4-5",
                                  "Codex|mystery-big", "Codex|mystery-small"}));
    const AIModelTotal first = summary.byModel(day).first();
    EXPECT_EQ(first.tokens, (AITokens{10, 0, 0, 0}));
    EXPECT_EQ(first.cost, 3.0);
    EXPECT_EQ(summary.byModel(day).last().cost, std::nullopt);

    // One project used by both tools is one total; unpriced rows count 0.
    const QList<AIProjectTotal> projects = summary.byProject(day);
    ASSERT_EQ(projects.size(), 2);
    // Project b holds 500+5+7 tokens at 1.0+3.0, its unpriced row adding 0. Project a holds 10+1+5
    // tokens at 0.0+2.0. The higher cost comes first.
    EXPECT_EQ(projects[0], (AIProjectTotal{"b", {512, 0, 0, 0}, 4.0}));
    EXPECT_EQ(projects[1], (AIProjectTotal{"a", {16, 0, 0, 0}, 2.0}));
}

TEST(AIUsageSummary, RowIdsAlwaysShowAFractionalSecond)
{
    const AIUsageRow whole = row(Date::fromSecondsSince1970(1740787200), AITool::codex, "gpt-5-codex", "shop", {}, {});
    // The id joins the time, the tool's display name, the model and the project with bars; a whole
    // second still prints ".0".
    EXPECT_EQ(whole.id(), "1740787200.0|Codex|gpt-5-codex|shop");
    const AIUsageRow half = row(Date::fromSecondsSince1970(1740787200.5), AITool::claude, "m", "p", {}, {});
    EXPECT_EQ(half.id(), "1740787200.5|Claude Code|m|p");
}

TEST(AIUsageSummary, TightestLimitIsTheFullestWindowStillRunning)
{
    const Date now = Date::fromSecondsSince1970(1'800'000'000);
    // Each limit is built from a used percent, a window length in minutes and a reset time.
    const AIPlanLimit fiveHour{30, 300, now.addingSeconds(60)};
    const AIPlanLimit weekly{42, 10080, now.addingSeconds(3600)};
    const AIPlanLimit expired{90, 10080, now.addingSeconds(-3600)};

    struct Case {
        std::optional<AIPlanLimit> primary, secondary, expected;
    };
    // Only windows that reset after `now` count, and the higher percent wins among them: the
    // weekly 42 beats the five-hour 30.
    const Case cases[] = {
        {fiveHour, weekly, weekly},
        {AIPlanLimit{55, 300, now.addingSeconds(5)}, AIPlanLimit{55, 10080, now.addingSeconds(9)},
         AIPlanLimit{55, 300, now.addingSeconds(5)}}, // a tie keeps the primary
        {expired, AIPlanLimit{40, 300, now.addingSeconds(5)}, AIPlanLimit{40, 300, now.addingSeconds(5)}},
        {AIPlanLimit{99, 300, now}, fiveHour, fiveHour}, // resetting exactly now has passed
        {expired, expired, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Limits are built as date, plan, primary, secondary, and tightest() judges expiry against
        // the `now` it is given.
        const AICodexLimits limits{now, std::nullopt, c.primary, c.secondary};
        EXPECT_EQ(limits.tightest(now), c.expected);
    }
    // limits() lists only the windows that are present, so a missing primary leaves just the
    // weekly one.
    EXPECT_EQ((AICodexLimits{now, std::nullopt, std::nullopt, weekly}.limits()), QList<AIPlanLimit>{weekly});
}

TEST(AIUsageSummary, PlanLimitNames)
{
    // 10080 minutes is named Weekly, whole days give day names (2880 gives 2-day) and others give
    // hours (300 gives 5-hour); 90 gives 1-hour and 0 gives 0-day.
    const std::pair<int, const char*> cases[] = {
        {10080, "Weekly"}, {300, "5-hour"}, {2880, "2-day"}, {1440, "1-day"}, {120, "2-hour"}, {90, "1-hour"}, {0, "0-day"},
    };
    for (const auto& [minutes, name] : cases)
        EXPECT_EQ((AIPlanLimit{50, minutes, Date{}}.name()), QString::fromUtf8(name)) << minutes;
}

TEST(AIUsageSummary, CodexLimitsJsonCountsFrom2001AndRejectsMalformedValues)
{
    const AICodexLimits limits{Date::fromReferenceDate(800'000'000.5), QStringLiteral("plus"),
                               AIPlanLimit{83.7, 10080, Date::fromReferenceDate(800'100'000)}, std::nullopt};
    const auto json = encodeCodexLimits(limits);
    ASSERT_TRUE(json);
    // The date is written as the reference-date seconds it was built from, fraction included, and
    // the absent secondary is left out rather than written as null.
    EXPECT_TRUE(json->contains("\"date\":800000000.5")) << json->constData();
    EXPECT_FALSE(json->contains("secondary"));
    EXPECT_EQ(decodeCodexLimits(*json), limits);
    // Only the date is required; the plan and both windows may be absent.
    EXPECT_EQ(decodeCodexLimits(R"({"date":1})"), (AICodexLimits{Date::fromReferenceDate(1), {}, {}, {}}));

    // Rejected in order: not JSON, not an object, no date, a string date, a window without
    // windowMinutes, a fractional windowMinutes, and a plan that is not a string.
    const char* malformed[] = {
        "garbage", "[]", R"({"plan":"plus"})", R"({"date":"1"})",
        R"({"date":1,"primary":{"usedPercent":5,"resetsAt":9}})",                     // no window length
        R"({"date":1,"primary":{"usedPercent":5,"windowMinutes":1.5,"resetsAt":9}})", // not whole
        R"({"date":1,"plan":7})",
    };
    for (const char* text : malformed) EXPECT_EQ(decodeCodexLimits(text), std::nullopt) << text;

    AICodexLimits unwritable = limits;
    // A NaN percent makes the whole encoding fail, so no partial JSON comes back.
    unwritable.primary->usedPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encodeCodexLimits(unwritable), std::nullopt);
}

} // namespace
} // namespace orvalis

#include "app/Core/AIUsage/AIUsageSummary.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

Date localDate(int year, int month, int day, int hour = 0, int minute = 0)
{
    const QDateTime time(QDate(year, month, day), QTime(hour, minute), QTimeZone::systemTimeZone());
    return Date::fromSecondsSince1970(double(time.toMSecsSinceEpoch()) / 1000);
}

TEST(AIUsageSummary, StartOfPeriodCountsWholeLocalDaysBack)
{
    const Date now = localDate(2026, 3, 10, 15, 30);
    EXPECT_EQ(AIUsageSummary::startOfPeriod(1, now), localDate(2026, 3, 10));
    EXPECT_EQ(AIUsageSummary::startOfPeriod(7, now), localDate(2026, 3, 4));
    // A date the calendar cannot hold gives `now` back.
    const Date unreadable = Date::fromSecondsSince1970(std::numeric_limits<double>::infinity());
    EXPECT_EQ(AIUsageSummary::startOfPeriod(1, unreadable), unreadable);
}

TEST(AIUsageSummary, TokensSumRowsFromTheDateOnOfOneOrEveryTool)
{
    const Date today = localDate(2026, 3, 10);
    AIUsageSummary summary;
    summary.rows = {
        {localDate(2026, 3, 9), AITool::claude, {1000, 1000, 1000, 1000}},
        {today, AITool::claude, {1, 2, 3, 4}},
        {today, AITool::codex, {10, 20, 30, 40}},
    };
    EXPECT_EQ(summary.tokens(today), (AITokens{11, 22, 33, 44}));
    EXPECT_EQ(summary.tokens(today, AITool::codex), (AITokens{10, 20, 30, 40}));
    EXPECT_EQ(summary.tokens(today.addingSeconds(86400)), AITokens{});
    EXPECT_EQ(summary.tokens(today).total(), 110);

    // Sums stop at the largest count instead of wrapping into negative figures.
    summary.rows.append({today, AITool::codex, {std::numeric_limits<qint64>::max(), 0, 0, 0}});
    EXPECT_EQ(summary.tokens(today).input, std::numeric_limits<qint64>::max());
    EXPECT_EQ(summary.tokens(today).total(), std::numeric_limits<qint64>::max());
}

TEST(AIUsageSummary, TightestLimitIsTheFullestWindowStillRunning)
{
    const Date now = Date::fromSecondsSince1970(1'800'000'000);
    const AIPlanLimit fiveHour{30, 300, now.addingSeconds(60)};
    const AIPlanLimit weekly{42, 10080, now.addingSeconds(3600)};
    const AIPlanLimit expired{99, 10080, now};

    struct Case {
        std::optional<AIPlanLimit> primary, secondary, expected;
    };
    const Case cases[] = {
        {fiveHour, weekly, weekly},
        {weekly, AIPlanLimit{42, 300, now.addingSeconds(5)}, weekly}, // a tie keeps the primary
        {expired, fiveHour, fiveHour},                                // reset exactly now has passed
        {expired, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const AICodexLimits limits{now, std::nullopt, c.primary, c.secondary};
        EXPECT_EQ(limits.tightest(now), c.expected);
    }
}

TEST(AIUsageSummary, PlanLimitNames)
{
    const std::pair<int, const char*> cases[] = {
        {10080, "Weekly"}, {300, "5-hour"}, {2880, "2-day"}, {1440, "1-day"}, {120, "2-hour"}, {90, "1-hour"}, {0, "0-hour"},
    };
    for (const auto& [minutes, name] : cases)
        EXPECT_EQ((AIPlanLimit{50, minutes, Date{}}.name()), QString::fromUtf8(name)) << minutes;
}

} // namespace
} // namespace orvalis

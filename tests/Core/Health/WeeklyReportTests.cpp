/*
 * Checks the weekly report: sendIfDue notifies at most once per week from Monday 09:00 in the
 * given zone, stores the send time under lastSentKey, respects enabledKey and marks a week without
 * scores as sent without notifying. The fixture keeps Settings and a real HistoryStore in a
 * temporary folder, drives both through one FakeClock and collects notifications in a fake center.
 * Each test records scored minutes before calling send, so the report reads them back from the
 * store. Separate tests pin the title's rounding, the body's sentences, how the freed-storage log
 * is summed and how dates map to their week's Monday morning.
 */
#include "app/Core/Health/WeeklyReport.h"

#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/L10n.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

namespace orvalis {
namespace {

// A fixed zone two hours east of UTC, so local 09:00 is 07:00 UTC whatever the machine's zone.
const QTimeZone kZone(2 * 3600);

// Builds a Date from wall-clock fields in kZone by converting the zone's milliseconds to seconds,
// so 2024-01-15 09:00 here is 07:00 UTC on any machine.
Date local(int year, int month, int day, int hour, int minute)
{
    const QDateTime time(QDate(year, month, day), QTime(hour, minute), kZone);
    return Date::fromSecondsSince1970(double(time.toMSecsSinceEpoch()) / 1000.0);
}

// 15 January 2024 is a Monday.
const Date kMonday0859 = local(2024, 1, 15, 8, 59);
const Date kMonday0900 = local(2024, 1, 15, 9, 0);

// One app with a single process, its id and bundle path both the desktop-file path built from the
// name, so "Browser" becomes "/usr/share/applications/Browser.desktop"; cpu is in percent of one
// core, as the leader test's figures show.
AppUsage app(const QString& name, quint64 memory, double cpuOfOneCore)
{
    AppUsage usage;
    usage.id = QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop");
    usage.name = name;
    usage.bundlePath = usage.id;
    ProcessUsage process;
    process.memory = memory;
    process.cpu = cpuOfOneCore;
    usage.processes = {process};
    return usage;
}

class WeeklyReportTest : public testing::Test {
protected:
    // Eight cores make the processor shares predictable: 4.8 % of one core is 0.6 % of the machine
    // and 800 % is 100 %. TearDown puts 0 back so the 8 does not leak into other tests.
    void SetUp() override { setCpuCoresForTesting(8); }
    void TearDown() override { setCpuCoresForTesting(0); }

    // Stores one minute per score, an hour before `now`, each with the given apps.
    void recordMinutes(Date now, const QList<int>& scores, const QList<AppUsage>& apps = {})
    {
        // The clock moves first so the store works on the same now as the minutes being written,
        // which start an hour earlier at one-minute steps.
        clock.setNow(now);
        Date minute = now.addingSeconds(-3600);
        for (int score : scores) {
            SystemSnapshot snapshot = SystemSnapshot::empty(minute);
            snapshot.apps = apps;
            history.record(snapshot, score);
            minute = minute.addingSeconds(60);
        }
        // A sample of the next minute finishes the last one.
        history.record(SystemSnapshot::empty(minute), std::nullopt);
    }

    // Setting the clock before each call keeps the store and the report on the same time; the zone
    // passed is the fixed one, not the machine's.
    void send(Date now)
    {
        clock.setNow(now);
        WeeklyReport::sendIfDue(history, now, settings, notifications, kZone);
    }

    // nullopt means no report has ever been marked sent.
    std::optional<Date> lastSent() const { return settings.dateValue(WeeklyReport::lastSentKey); }

    // Members start in declaration order, so the folder exists before Settings and the store open
    // files in it, and the clock exists before the store that holds it.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    FakeClock clock{kMonday0900};
    HistoryStore history{clock, dir.filePath(QStringLiteral("history.sqlite"))};
    FakeNotificationCenter notifications;
};

// The last send is on Wednesday 10 January, before this week's Monday 09:00, so only the hour
// decides whether it is due.
TEST_F(WeeklyReportTest, SentOnceFromMondayNine)
{
    recordMinutes(kMonday0859, {82, 83});
    settings.setDate(WeeklyReport::lastSentKey, local(2024, 1, 10, 9, 5));

    // One minute short of 09:00 nothing goes out and the earlier send time is left unchanged.
    send(kMonday0859);
    EXPECT_TRUE(notifications.delivered().isEmpty());
    EXPECT_EQ(lastSent(), local(2024, 1, 10, 9, 5));

    send(kMonday0900);
    ASSERT_EQ(notifications.delivered().size(), 1);
    const Notification report = notifications.delivered().constFirst();
    EXPECT_EQ(report.identifier, QStringLiteral("weekly-report"));
    EXPECT_TRUE(report.replacesSameIdentifier);
    // The title carries the mean of the two recorded scores, (82 + 83) / 2 = 82.5.
    EXPECT_EQ(report.title, WeeklyReport::title(82.5));
    EXPECT_EQ(lastSent(), kMonday0900);

    // Wednesday noon and Sunday 23:59 belong to the week already reported, so neither adds a
    // notification.
    send(local(2024, 1, 17, 12, 0));
    send(local(2024, 1, 21, 23, 59));
    EXPECT_EQ(notifications.delivered().size(), 1);
    // The next week is due again.
    recordMinutes(local(2024, 1, 22, 9, 0), {70});
    send(local(2024, 1, 22, 9, 0));
    EXPECT_EQ(notifications.delivered().size(), 2);
}

// With no send time stored, a first call on a Wednesday sends right away instead of waiting for
// next Monday, and that Wednesday becomes the send time.
TEST_F(WeeklyReportTest, FirstCallMidWeekSendsAtOnce)
{
    const Date wednesday = local(2024, 1, 17, 14, 30);
    recordMinutes(wednesday, {90});
    send(wednesday);
    EXPECT_EQ(notifications.delivered().size(), 1);
    EXPECT_EQ(lastSent(), wednesday);
}

// While switched off nothing is sent and nothing is stored, so turning the report back on ten
// minutes later still delivers this week's report.
TEST_F(WeeklyReportTest, SwitchedOffLeavesTheWeekUnsent)
{
    const Date wednesday = local(2024, 1, 17, 14, 30);
    recordMinutes(wednesday, {90});
    settings.setBool(WeeklyReport::enabledKey, false);
    send(wednesday);
    EXPECT_TRUE(notifications.delivered().isEmpty());
    EXPECT_EQ(lastSent(), std::nullopt);

    settings.setBool(WeeklyReport::enabledKey, true);
    send(wednesday.addingSeconds(600));
    EXPECT_EQ(notifications.delivered().size(), 1);
}

// An empty history gives no notification, yet the week is still marked sent so later calls that
// week do not try again.
TEST_F(WeeklyReportTest, WeekWithoutScoresIsMarkedSentQuietly)
{
    send(kMonday0900);
    EXPECT_TRUE(notifications.delivered().isEmpty());
    EXPECT_EQ(lastSent(), kMonday0900);
}

TEST_F(WeeklyReportTest, TitleRoundsHalvesAwayFromZero)
{
    // 82.5 rounds up to 83 and 99.5 to 100, while 82.49 and 0.4 round down; the expected text goes
    // through the same L10n format the title uses.
    const std::pair<double, qint64> cases[] = {{82.5, 83}, {82.49, 82}, {99.5, 100}, {0.4, 0}};
    for (const auto& [average, shown] : cases) {
        EXPECT_EQ(WeeklyReport::title(average), L10n::format("Your computer last week: %lld out of 100", shown)) << average;
    }
}

TEST_F(WeeklyReportTest, BodyNamesLeadersAndFreedStorage)
{
    // Browser leads memory; Compiler leads the processor at 4.8 % of one core, 0.6 % of 8 cores.
    recordMinutes(kMonday0900, {80, 80},
                  {app(QStringLiteral("Browser"), 2'147'483'648, 1), app(QStringLiteral("Compiler"), 1'000, 4.8)});
    // Memory is shown in binary units: 2,147,483,648 bytes / 2^30 = 2.00 GB. No processor sentence
    // appears even though Compiler leads it, at 0.6 % of the machine.
    EXPECT_EQ(WeeklyReport::body(history, kMonday0900, settings),
              QStringLiteral("Browser used the most memory, 2.00 GB on average."));

    // 604,800 seconds is seven days.
    const Date weekAgo = kMonday0900.addingSeconds(-604'800);
    // Only the first two entries count: weekAgo itself and 60 seconds later, one date in Settings'
    // form and one as plain seconds. The third is one second too early, the fourth has a date that
    // is not a number and the fifth has bytes that are not a number, giving 1,500,000,000 +
    // 250,000,000.
    settings.setRaw(WeeklyReport::freedLogKey,
                    QVariantList{QVariantMap{{"date", Settings::dateVariant(weekAgo)}, {"bytes", qint64(1'500'000'000)}},
                                 QVariantMap{{"date", weekAgo.secondsSince1970 + 60}, {"bytes", 250'000'000}},
                                 QVariantMap{{"date", weekAgo.secondsSince1970 - 1}, {"bytes", qint64(9'000'000'000)}},
                                 QVariantMap{{"date", QStringLiteral("yesterday")}, {"bytes", 7}},
                                 QVariantMap{{"date", Settings::dateVariant(weekAgo)}, {"bytes", QStringLiteral("many")}}});
    EXPECT_EQ(WeeklyReport::freedBytes(weekAgo, settings), 1'750'000'000);
    // Freed storage uses decimal units, 1,750,000,000 / 10^9 = 1.75 GB, unlike the binary memory
    // figure in the same sentence pair.
    EXPECT_EQ(WeeklyReport::body(history, kMonday0900, settings),
              QStringLiteral("Browser used the most memory, 2.00 GB on average. You cleaned up 1.75 GB."));
}

TEST_F(WeeklyReportTest, TheSystemGroupIsNamedAsShown)
{
    // The system group keeps systemOwnerKey as its id and has no bundle path; the body still calls
    // it "System". Memory 4,000,000,000 / 2^30 = 3.725 shows as 3.73 GB, and 800 % of one core is
    // all 8 cores, enough for a processor sentence.
    AppUsage system = app(AppUsage::systemOwnerKey.toString(), 4'000'000'000, 800);
    system.id = AppUsage::systemOwnerKey.toString();
    system.bundlePath = std::nullopt;
    recordMinutes(kMonday0900, {80, 80}, {system});
    EXPECT_EQ(WeeklyReport::body(history, kMonday0900, settings),
              QStringLiteral("System used the most memory, 3.73 GB on average. System kept the CPU busiest."));
}

TEST_F(WeeklyReportTest, MalformedLogFreesNothingAndEmptyWeekPointsToTheApp)
{
    // With the start at 1970 every dated entry is in range, so a zero total comes from the log's
    // shape, not its dates.
    const Date since = Date::fromSecondsSince1970(0);
    // A well-formed entry beside a non-map element still sums to 0, so one bad element discards
    // the whole log; a value that is not a list gives 0 as well.
    settings.setRaw(WeeklyReport::freedLogKey,
                    QVariantList{QVariantMap{{"date", 1'700'000'000.0}, {"bytes", 5'000}}, QStringLiteral("oops")});
    EXPECT_EQ(WeeklyReport::freedBytes(since, settings), 0);
    settings.setRaw(WeeklyReport::freedLogKey, QStringLiteral("not a list"));
    EXPECT_EQ(WeeklyReport::freedBytes(since, settings), 0);

    // No scores and nothing freed leaves only the fallback sentence pointing to the app.
    EXPECT_EQ(WeeklyReport::body(history, kMonday0900, settings), QStringLiteral("Open Orvalis to see the details."));
}

TEST(WeeklyReportCalendar, MondayMorningOfTheWeek)
{
    // A week runs from Monday 00:00 to Sunday 23:59 in kZone, and each date maps to 09:00 on its
    // Monday, even Monday 00:00, which is earlier than that 09:00. Sunday 31 December 2023 maps
    // back to Monday 25 December.
    const std::pair<Date, Date> cases[] = {
        {local(2024, 1, 15, 0, 0), kMonday0900},
        {local(2024, 1, 15, 8, 59), kMonday0900},
        {local(2024, 1, 21, 23, 59), kMonday0900}, // Sunday ends the week
        {local(2024, 1, 22, 0, 0), local(2024, 1, 22, 9, 0)},
        {local(2024, 1, 1, 12, 0), local(2024, 1, 1, 9, 0)},    // a Monday on New Year's Day
        {local(2023, 12, 31, 12, 0), local(2023, 12, 25, 9, 0)}, // a week across the year's end
    };
    for (const auto& [date, monday] : cases) {
        // The seconds are printed so a failing case can be identified.
        EXPECT_EQ(WeeklyReport::mondayMorning(date, kZone), monday) << date.secondsSince1970;
    }
}

} // namespace
} // namespace orvalis

/*
 * Checks that WidgetPublisher writes a widget snapshot file only after the widget center reports
 * an installed widget, and at most once a minute. It also checks that the publisher asks for a
 * reload only when the visible content changed, at most every quarter hour, and how it fills the
 * snapshot's fixes, top apps and metric tiles. The fixture's publishAt builds a system snapshot at
 * a given second after a fixed start and passes a callback that records each (metric, minutes)
 * request and returns `points`. It then waits for any queued write. Answers from the fake center
 * take effect only when the manual main-thread executor runs its pending work, so tests call
 * runPending after each answer.
 */
#include "app/App/WidgetPublisher/WidgetPublisher.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"
#include "platform/fake/widgetcenter/FakeWidgetCenter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <mutex>

namespace orvalis {
namespace {

// Fixed start, so writtenAt can be read back as seconds after it.
const Date start = Date::fromSecondsSince1970(1'700'000'000);

Insight insight(const char* title, Insight::Severity severity = Insight::Severity::warning,
                std::optional<Insight::Action> action = std::nullopt)
{
    // The description is "about " followed by the title, which the fixes expectations compare
    // against.
    return Insight{severity, title, QStringLiteral("about ") + title, 5, action};
}

AppUsage app(const QString& id, const char* name, quint64 memory)
{
    AppUsage usage;
    usage.id = id;
    usage.name = name;
    // Ids that begin with "/" also become the bundle path; any other id leaves it unset, which the
    // top apps show as nullopt.
    if (id.startsWith('/')) usage.bundlePath = id;
    ProcessUsage process;
    process.pid = 100;
    process.name = name;
    process.memory = memory;
    usage.processes = {process};
    return usage;
}

class WidgetPublisherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // One pass at `seconds` after the start; waits for the write it may have queued.
    void publishAt(double seconds, const HealthReport& report = HealthReport{72, {}})
    {
        SystemSnapshot snapshot = SystemSnapshot::empty(start.addingSeconds(seconds));
        snapshot.apps = apps;
        snapshot.disk.volumes = volumes;
        snapshot.cpu.total = 12.4;
        snapshot.cpu.load1 = 2.34;
        // 16 GiB total with 6 app, 2 wired and 1 compressed; the memory tile's 9.00 GB matches 6 +
        // 2 + 1.
        snapshot.memory.total = 16ull << 30;
        snapshot.memory.app = 6ull << 30;
        snapshot.memory.wired = 2ull << 30;
        snapshot.memory.compressed = 1ull << 30;
        // 12 000 and 3 000 bytes per second appear in the network tile as "12 kB/s" and "↑ 3.0
        // kB/s".
        snapshot.network.inRate = 12'000;
        snapshot.network.outRate = 3'000;
        // The lock guards asked_ and points against whichever thread the publisher calls the
        // callback on.
        publisher_.publish(report, snapshot, [this](Metric metric, int minutes) {
            std::lock_guard lock(mutex_);
            asked_.append({metric, minutes});
            return points;
        });
        // Without this wait, the file checks could run before the queued write lands.
        publisher_.waitUntilIdle();
    }

    // The first pass, answered with an installed widget.
    void startWithWidget()
    {
        // The first pass only starts a configuration check; its answer takes effect when the main
        // executor runs it.
        publishAt(0);
        center_.answerInstalled();
        main_.runPending();
    }

    // nullopt while no snapshot file has been written.
    std::optional<WidgetSnapshot> written() const { return WidgetShared::readSnapshot(path()); }
    std::optional<double> writtenAt() const
    {
        const auto snapshot = written();
        if (!snapshot) return std::nullopt;
        return snapshot->date.timeIntervalSince(start);
    }
    QString path() const { return dir_.filePath(QStringLiteral("Widget/widget.json")); }

    QList<AppUsage> apps;
    QList<VolumeInfo> volumes;
    QList<double> points{1, 2, 3};
    FakeWidgetCenter center_;
    ManualExecutor main_;
    std::mutex mutex_;
    QList<std::pair<Metric, int>> asked_;

private:
    // Declared before publisher_, so the folder exists when publisher_ is built with path().
    QTemporaryDir dir_;

protected:
    WidgetPublisher publisher_{center_, main_, path()};
};

TEST_F(WidgetPublisherTest, WritesOnlyOnceAWidgetIsKnownToBeInstalled)
{
    publishAt(0);
    EXPECT_EQ(center_.requests(), 1);
    // An empty list of configurations means that no widget is installed.
    center_.answer(QList<WidgetConfiguration>{});
    main_.runPending();

    // Two hours of passes every two seconds: no file, and the center asked every 20 seconds.
    for (int s = 2; s < 7200; s += 2) publishAt(s);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(center_.requests(), 7200 / int(WidgetThrottle::configurationCheckInterval));

    center_.answer(std::nullopt); // a failed check counts as none
    main_.runPending();
    publishAt(7200);
    EXPECT_FALSE(QFile::exists(path()));

    // Only after an installed answer does the next pass write, and that first write also reloads.
    center_.answerInstalled();
    main_.runPending();
    publishAt(7202);
    EXPECT_EQ(writtenAt(), 7202);
    EXPECT_EQ(center_.reloads(), 1);
}

TEST_F(WidgetPublisherTest, FirstCallNeverWritesEvenWhenTheAnswerIsImmediate)
{
    publishAt(0);
    EXPECT_FALSE(QFile::exists(path()));
    center_.answerInstalled();
    EXPECT_FALSE(QFile::exists(path())); // the answer is stored on the main thread only
    main_.runPending();
    // The answer came after the pass at 0, so the first write waits for the pass at 2.
    publishAt(2);
    EXPECT_EQ(writtenAt(), 2);
}

TEST_F(WidgetPublisherTest, WritesAtMostOnceAMinute)
{
    startWithWidget();
    // The write at 2 starts a one-minute window, so 61 is refused and 62, exactly 60 seconds
    // later, is admitted.
    publishAt(2);
    EXPECT_EQ(writtenAt(), 2);
    publishAt(61);
    EXPECT_EQ(writtenAt(), 2);
    publishAt(62);
    EXPECT_EQ(writtenAt(), 62);
}

TEST_F(WidgetPublisherTest, ReloadsWhenTheVisibleContentChangedAtMostEveryQuarterHour)
{
    startWithWidget();
    // Four insights that differ only in the fourth title; the content key holds only the first
    // three titles, so that change does not count.
    const QList<Insight> three{insight("A"), insight("B"), insight("C"), insight("D")};
    QList<Insight> fourthChanged = three;
    fourthChanged[3].title = "E";

    publishAt(0, HealthReport{72, three});
    EXPECT_EQ(center_.reloads(), 1);
    // Written, since a minute has passed, but not reloaded, because the key is unchanged.
    publishAt(60, HealthReport{72, fourthChanged});
    EXPECT_EQ(center_.reloads(), 1);

    publishAt(600, HealthReport{60, three}); // written at once, reloaded later
    EXPECT_EQ(written()->score, 60);
    EXPECT_EQ(center_.reloads(), 1);
    publishAt(840, HealthReport{60, three});
    EXPECT_EQ(center_.reloads(), 1);
    // 900 is a quarter hour after the reload at 0, so the pending score change now reloads.
    publishAt(900, HealthReport{60, three});
    EXPECT_EQ(center_.reloads(), 2);

    // Reordering the first three titles changes the key; 1800 is a quarter hour after 900.
    publishAt(1800, HealthReport{60, {insight("B"), insight("A"), insight("C")}});
    EXPECT_EQ(center_.reloads(), 3);
}

TEST_F(WidgetPublisherTest, FillsFixesAppsAndTiles)
{
    // Score 48 maps to "Needs attention"; the fourth insight, which has no action, does not appear
    // among the fixes, and the third fix field is true only for the critical one.
    const HealthReport report{48,
                              {insight("Quit", Insight::Severity::critical, Insight::Action::quitApp("/a", "A")),
                               insight("Servers", Insight::Severity::warning, Insight::Action::stopIdleServers()),
                               insight("Space", Insight::Severity::info, Insight::Action::freeUpSpace()),
                               insight("Fourth")}};
    // big at 4 GiB is the largest app other than the system owner and gets share 1; mid and tie at
    // 1 GiB get 0.25; small at 1 MiB falls off the three rows.
    apps = {app("proc:small", "small", 1 << 20), app(AppUsage::systemOwnerKey.toString(), "macOS", 8ull << 30),
            app("/opt/big.desktop", "big", 4ull << 30), app("proc:mid", "mid", 1ull << 30),
            app("proc:tie", "tie", 1ull << 30)};
    startWithWidget();
    publishAt(2, report);

    const auto snapshot = written();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->score, 48);
    EXPECT_EQ(snapshot->label, "Needs attention");
    EXPECT_EQ(snapshot->fixes, (QList<WidgetSnapshot::Fix>{{"Quit", "about Quit", true, "overview"},
                                                          {"Servers", "about Servers", false, "devServers"},
                                                          {"Space", "about Space", false, "storage"}}));

    // The system is left out although it holds the most; equal memory keeps the input order.
    EXPECT_EQ(snapshot->apps, (QList<WidgetSnapshot::TopApp>{{"big", QString("/opt/big.desktop"), "4.00 GB", 1},
                                                             {"mid", std::nullopt, "1.00 GB", 0.25},
                                                             {"tie", std::nullopt, "1.00 GB", 0.25}}));

    // cpu 12.4 shows as "12%", load 2.34 as "load 2.3", on a 0 to 100 scale; memory is scaled to
    // the 16 GiB total; disk with no volumes shows a dash; disk and network have no fixed scale.
    const QList<WidgetSnapshot::Tile> tiles{
        {"cpu", "12%", "load 2.3", points, 100.0},
        {"memory", "9.00 GB", "of 16.0 GB", points, double(16ull << 30)},
        {"disk", QString::fromUtf8("\u2013"), "free", points, std::nullopt},
        {"network", "12 kB/s", QString::fromUtf8("\u2191 3.0 kB/s"), points, std::nullopt},
    };
    EXPECT_EQ(snapshot->tiles, tiles);
    // The last four history requests ask for 30 minutes of each metric, in tile order.
    EXPECT_EQ(asked_.mid(asked_.size() - 4), (QList<std::pair<Metric, int>>{
                                                 {Metric::cpu, 30}, {Metric::memory, 30}, {Metric::disk, 30}, {Metric::network, 30}}));

    // The page each action kind opens, and "overview" when there is no action.
    const std::pair<std::optional<Insight::Action>, const char*> pages[] = {
        {std::nullopt, "overview"},
        {Insight::Action::quitApp("/a", "A"), "overview"},
        {Insight::Action::stopIdleServers(), "devServers"},
        {Insight::Action::freeUpSpace(), "storage"},
        {Insight::Action::showStartupItems(), "startup"},
        {Insight::Action::openBatterySettings(), "energy"},
    };
    for (const auto& [action, page] : pages)
        EXPECT_EQ(WidgetContent::page(action), page) << (action ? int(action->kind) : -1);
}

TEST_F(WidgetPublisherTest, DiskTileShowsTheFirstVolume)
{
    // Only the first volume counts: its fourth figure, 123 400 000 000 bytes, shows as "123 GB" in
    // decimal units.
    volumes = {VolumeInfo{"root", "/", 500'000'000'000, 123'400'000'000}, VolumeInfo{"home", "/home", 1, 1}};
    startWithWidget();
    publishAt(2);
    ASSERT_TRUE(written());
    EXPECT_EQ(written()->tiles[2].value, "123 GB");
}

TEST_F(WidgetPublisherTest, UnencodableFigureKeepsThePreviousFileAndSkipsTheReload)
{
    startWithWidget();
    publishAt(2, HealthReport{90, {}});
    ASSERT_EQ(writtenAt(), 2);
    ASSERT_EQ(center_.reloads(), 1);
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A NaN point cannot be encoded, so the write at 1000 fails, the old file stays byte for byte,
    // and no reload is asked for.
    points = {1, std::numeric_limits<double>::quiet_NaN(), 3};
    publishAt(1000, HealthReport{40, {}});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(center_.reloads(), 1);

    // The slot was used up, and the missed reload waits for the next change of content.
    points = {1, 2, 3};
    // 1030 is within a minute of the failed attempt at 1000, so nothing is written.
    publishAt(1030, HealthReport{40, {}});
    EXPECT_EQ(writtenAt(), 2);
    publishAt(1060, HealthReport{40, {}});
    EXPECT_EQ(writtenAt(), 1060);
    EXPECT_EQ(center_.reloads(), 1);
}

TEST(WidgetPublisher, ReadsTheTilePointsFromTheHistory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeClock clock(start);
    FakeWidgetCenter center;
    ManualExecutor main;
    const QString path = dir.filePath("widget.json");
    HistoryStore history(clock, dir.filePath("history.sqlite"));
    // Three samples one minute apart with cpu 10, 20 and 30; the clock ends 180 seconds after
    // start.
    for (int minute = 0; minute < 3; ++minute) {
        SystemSnapshot sample = SystemSnapshot::empty(clock.now());
        sample.cpu.total = 10 * (minute + 1);
        history.record(sample, 80);
        clock.advance(60);
    }
    {
        WidgetPublisher publisher(center, main, path);
        // This overload reads the tile points from the history store instead of a callback.
        publisher.publish(HealthReport{}, SystemSnapshot::empty(clock.now()), history);
        center.answerInstalled();
        main.runPending();
        publisher.publish(HealthReport{}, SystemSnapshot::empty(clock.now().addingSeconds(2)), history);
    }
    // The file is read only after the publisher has been destroyed at the end of the block.
    const auto snapshot = WidgetShared::readSnapshot(path);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->tiles[0].points, (QList<double>{10, 20}));
}

} // namespace
} // namespace orvalis

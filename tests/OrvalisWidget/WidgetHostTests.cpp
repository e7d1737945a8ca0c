/*
 * Checks the widget host end to end against the fixture's temporary files and fake clock. Adding
 * and removing widgets keeps the shared registry and the autostart entry in step, and registry
 * entries the host cannot show survive. Timelines are asked for again at the reload date or when
 * the app's reload signal arrives over a private D-Bus. Windows repaint only when the shown entry
 * changes, and clicks open the page under the pointer. The last two tests cover the --add parser
 * and the quoting of the autostart Exec line.
 */
#include "OrvalisWidget/Host/AutostartEntry.h"
#include "OrvalisWidget/Host/HostArguments.h"
#include "OrvalisWidget/Host/WidgetHost.h"
#include "OrvalisWidget/Host/WidgetWindow.h"
#include "OrvalisWidget/Provider/WidgetPreview.h"
#include "platform/fake/FakeClock.h"
#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"
#include "tests/OrvalisWidget/WidgetHostFixture.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace orvalis {
namespace {

TEST_F(WidgetHostTest, AddingWritesTheRegistryTheAppReadsAndTheAutostartEntry)
{
    WidgetHost host(setup());
    host.start();
    EXPECT_TRUE(host.windows().empty());
    // With no widget yet, start() writes no autostart entry.
    EXPECT_FALSE(QFile::exists(file("autostart/com.tolvanero.Orvalis.Widget.desktop")));

    host.addWidget(WidgetFamily::systemMedium);
    ASSERT_EQ(host.windows().size(), 1u);
    // 364 x 170 is the window size for the medium family.
    EXPECT_EQ(host.windows().front()->size(), QSize(364, 170));
    // The app's widget centre now finds a widget, so its publisher starts writing the snapshot.
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(file("Widget/instances.json")),
              (QList<WidgetConfiguration>{{QStringLiteral("OrvalisWidget"), QStringLiteral("systemMedium")}}));
    QFile entry(file("autostart/com.tolvanero.Orvalis.Widget.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The surrounding newlines make the match cover the whole Exec line, so a quoted path or extra
    // arguments would fail it.
    EXPECT_TRUE(entry.readAll().contains("\nExec=/opt/orvalis/bin/OrvalisWidget\n"));

    // A second host reading the same registry shows the same widget where the first put it.
    WidgetHost again(setup());
    again.start();
    ASSERT_EQ(again.registered().size(), 1);
    EXPECT_EQ(again.registered().first().position, host.registered().first().position);
}

TEST_F(WidgetHostTest, RemovingTheLastWidgetRemovesTheAutostartEntry)
{
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemSmall);
    host.addWidget(WidgetFamily::systemLarge);
    // The spy is attached after both adds, so its count reflects only the removals below.
    QSignalSpy lastRemoved(&host, &WidgetHost::lastWidgetRemoved);

    // Removing the small widget leaves the large one, so the autostart entry stays and no signal
    // fires yet.
    host.removeWidget(host.windows().front().get());
    EXPECT_TRUE(QFile::exists(file("autostart/com.tolvanero.Orvalis.Widget.desktop")));
    EXPECT_EQ(lastRemoved.count(), 0);
    ASSERT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(host.windows().front()->family(), WidgetFamily::systemLarge);

    host.removeWidget(host.windows().front().get());
    EXPECT_FALSE(QFile::exists(file("autostart/com.tolvanero.Orvalis.Widget.desktop")));
    EXPECT_EQ(lastRemoved.count(), 1);
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(file("Widget/instances.json")), QList<WidgetConfiguration>{});
}

TEST_F(WidgetHostTest, KeepsOtherEntriesOfTheRegistry)
{
    QDir().mkpath(file("Widget"));
    QFile registry(file("Widget/instances.json"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    // One entry of another kind, one of this kind with an unknown family, and one small widget at
    // 10, 20; only the last becomes a window.
    registry.write(R"([{"kind":"Other","family":"systemSmall"},{"kind":"OrvalisWidget","family":"systemHuge"},)"
                   R"({"kind":"OrvalisWidget","family":"systemSmall","x":10,"y":20}])");
    registry.close();
    WidgetHost host(setup());
    host.start();
    ASSERT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(host.windows().front()->pos(), QPoint(10, 20));
    host.removeWidget(host.windows().front().get());
    // Removing the only window leaves the two entries the host could not show, with the foreign
    // one still first.
    EXPECT_EQ(host.registered().size(), 2);
    EXPECT_EQ(host.registered().first().configuration.kind, QStringLiteral("Other"));
}

TEST_F(WidgetHostTest, AsksAgainAtTheReloadDate)
{
    WidgetHost host(setup());
    host.start();
    EXPECT_EQ(host.timelineRequests(), 1);
    // The first request sets the next reload 900 seconds after the clock's current time.
    EXPECT_EQ(host.reloadDate().secondsSince1970, clock_.now().secondsSince1970 + 900);

    // The snapshot becomes visible only through a new timeline request, so currentEntry stays
    // empty until the reload date.
    writeSnapshot(55);
    // At 899 seconds the reload date is not reached; one more second makes now equal to it, which
    // is enough to trigger a request.
    clock_.advance(899);
    host.checkSchedule();
    EXPECT_EQ(host.timelineRequests(), 1);
    EXPECT_FALSE(host.currentEntry().snapshot);
    clock_.advance(1);
    host.checkSchedule();
    EXPECT_EQ(host.timelineRequests(), 2);
    ASSERT_TRUE(host.currentEntry().snapshot);
    EXPECT_EQ(host.currentEntry().snapshot->score, 55);
}

TEST_F(WidgetHostTest, RepaintsOnlyWhenWhatItShowsChanged)
{
    writeSnapshot(70);
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemSmall);
    const HealthEntry shown = host.windows().front()->entry();
    ASSERT_TRUE(shown.snapshot);

    clock_.advance(60);
    host.requestTimeline();
    EXPECT_EQ(host.windows().front()->entry(), shown) << "same snapshot, still fresh";
    // Together with the earlier 60 seconds the snapshot is now 960 seconds old, past the
    // 900-second limit, so the entry changes although the snapshot did not.
    clock_.advance(900);
    host.requestTimeline();
    EXPECT_NE(host.windows().front()->entry(), shown) << "the same snapshot has gone stale";
}

TEST_F(WidgetHostTest, TheAppsReloadSignalAsksForANewTimeline)
{
    test::PrivateBus bus;
    // Without a dbus-daemon the private bus has no address and the test stops here.
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is needed";
    WidgetHost host(setup(QDBusConnection::connectToBus(bus.address(), QStringLiteral("widget-host"))));
    host.start();
    ASSERT_EQ(host.timelineRequests(), 1);

    QSignalSpy requested(&host, &WidgetHost::timelineRequested);
    // The app uses a second connection to the same bus under another name, as a separate process
    // would.
    LinuxWidgetCenter app(file("Widget/instances.json"), QDBusConnection::connectToBus(bus.address(),
                                                                                        QStringLiteral("widget-app")));
    app.reloadAllTimelines();
    // The signal is delivered asynchronously, so the spy waits up to 10 seconds for the host to
    // react.
    ASSERT_TRUE(requested.wait(10000));
    EXPECT_EQ(host.timelineRequests(), 2);
}

TEST_F(WidgetHostTest, AClickOpensThePageUnderThePointer)
{
    writeSnapshot(82);
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemLarge);
    WidgetWindow& window = *host.windows().front();
    // layOutRegions fills regions() before centreOf looks up a page's rectangle; a page missing
    // from the layout fails the test and yields the origin.
    window.layOutRegions();
    const auto centreOf = [&](const char* page) {
        for (const PageRegion& region : window.regions())
            if (region.page == QLatin1String(page)) return region.rect.center().toPoint();
        ADD_FAILURE() << page;
        return QPoint();
    };
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("devServers"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("memory"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, window.height() / 2));
    EXPECT_EQ(opened_, (QList<QUrl>{QUrl(QStringLiteral("orvalis://page/devServers")),
                                    QUrl(QStringLiteral("orvalis://page/memory")),
                                    QUrl(QStringLiteral("orvalis://page/overview"))}));
}

TEST(HostArguments, AddTakesASize)
{
    struct Case {
        QStringList arguments;
        std::optional<WidgetFamily> add;
        bool ok;
    };
    // Each case gives the arguments, the family --add should yield, and whether parsing succeeds;
    // an unknown size, a missing value and an unknown flag each set an error.
    const Case cases[] = {
        {{}, std::nullopt, true},
        {{"--add", "small"}, WidgetFamily::systemSmall, true},
        {{"--add", "medium"}, WidgetFamily::systemMedium, true},
        {{"--add", "large"}, WidgetFamily::systemLarge, true},
        {{"--add", "huge"}, std::nullopt, false},
        {{"--add"}, std::nullopt, false},
        {{"--remove"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const HostArguments parsed = HostArguments::parse(c.arguments);
        // The joined arguments name the failing case in the output.
        EXPECT_EQ(parsed.add, c.add) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.error.isEmpty(), c.ok) << c.arguments.join(' ').toStdString();
    }
}

TEST(AutostartEntry, QuotesAProgramPathThatNeedsIt)
{
    EXPECT_TRUE(AutostartEntry::contents(QStringLiteral("/usr/bin/OrvalisWidget")).contains("\nExec=/usr/bin/OrvalisWidget\n"));
    // A path with a space, a dollar and a quote is wrapped in double quotes, with the dollar and
    // the quote each preceded by two backslashes: the desktop-entry quote escape, then its string
    // escape.
    EXPECT_TRUE(AutostartEntry::contents(QStringLiteral("/home/a b/$x\"/OrvalisWidget"))
                    .contains(R"(Exec="/home/a b/\\$x\\"/OrvalisWidget")"));
}

} // namespace
} // namespace orvalis

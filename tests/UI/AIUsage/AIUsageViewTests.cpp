/*
 * Checks that the AI usage page starts a scan each time it comes on screen, and that it shows a
 * first-read message card until that scan's result is run on the main executor, which the test
 * pumps by hand. After that, the chart, model and project cards are built from the rows the
 * store's reader returns. PageRig wires a store whose reader counts each scan and returns the
 * rig's rows stamped with the time it is given. A test sets the rows, shows the view, processes
 * events and only then calls finishScan.
 */
#include "app/Model/AIUsageStore.h"
#include "app/UI/AIUsage/AIPeriodPicker.h"
#include "app/UI/AIUsage/AIUsageView.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/StatTile.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"
#include "platform/fake/ManualExecutor.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace orvalis {
namespace {

// A page over a store whose reader returns `rows`; the main thread is pumped by hand.
struct PageRig {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    FakeClock clock{Date::fromSecondsSince1970(1'765'000'000)};
    ManualExecutor main;
    FakeNotificationCenter notifications;
    QList<AIUsageRow> rows;
    int scans = 0;
    // An immediately invoked lambda builds the store's environment. Members are initialised in
    // declaration order, so the settings, clock, executor, notifications, rows and counter it
    // captures already exist here.
    AIUsageStore store{[this] {
        AIUsageStore::Environment env;
        env.open = [this] {
            return AIUsageStore::Reader{[this](Date) {
                                            ++scans;
                                            return AIScanStats{};
                                        },
                                        [this](int, Date now) {
                                            AIUsageSummary summary;
                                            summary.rows = rows;
                                            summary.updatedAt = now;
                                            return summary;
                                        }};
        };
        env.settings = &settings;
        env.notifications = &notifications;
        env.clock = &clock;
        env.mainExecutor = &main;
        return env;
    }()};
    // Declared after the store and the clock so that both are built before the view that takes
    // them.
    AIUsageView view{store, clock};

    void finishScan()
    {
        while (main.pendingCount() == 0) std::this_thread::yield();
        main.runPending();
        QCoreApplication::processEvents();
    }

    bool visible(const char* name) { return view.findChild<QWidget*>(QString::fromUtf8(name))->isVisibleTo(&view); }
    QString text(const char* name) { return view.findChild<QLabel*>(QString::fromUtf8(name))->text(); }
};

TEST(AIUsageView, ComingOnScreenScansAndTheCardsFollowTheSummary)
{
    PageRig rig;
    // Dated at the start of the current one-day period, so the row counts toward the page's
    // figures.
    rig.rows = {{AIUsageSummary::startOfPeriod(1, rig.clock.now()), AITool::claude, "claude-opus-4-5", "shop",
                 AITokens{700, 200, 0, 0}, 0.5}};
    rig.view.resize(900, 900);
    rig.view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.store.isScanning());
    EXPECT_EQ(rig.text("emptyText"), QStringLiteral("Reading your Claude Code and Codex history for the first time…"));
    EXPECT_TRUE(rig.visible("emptyCard"));
    EXPECT_FALSE(rig.visible("chartCard"));

    rig.finishScan();
    EXPECT_EQ(rig.scans, 1);
    EXPECT_FALSE(rig.visible("emptyCard"));
    for (const char* card : {"chartCard", "modelCard", "projectsCard"}) EXPECT_TRUE(rig.visible(card)) << card;
    // The first tile sums the row's tokens: 700 + 200 = 900.
    EXPECT_EQ(rig.view.findChild<StatTile*>(QStringLiteral("tile1"))->content().value, QStringLiteral("900"));
    EXPECT_EQ(rig.view.findChildren<MeterBar*>(QStringLiteral("projectMeter")).size(), 1);

    // Choosing a period re-derives the period tile; the page starts at 7 days.
    auto* tile3 = rig.view.findChild<StatTile*>(QStringLiteral("tile3"));
    EXPECT_EQ(tile3->content().label, QStringLiteral("API-equivalent, 7 days"));
    auto* picker = rig.view.findChild<AIPeriodPicker*>();
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->periodRect(AIPeriod::month).center());
    EXPECT_EQ(rig.view.period(), AIPeriod::month);
    EXPECT_EQ(tile3->content().label, QStringLiteral("API-equivalent, 30 days"));

    // Showing the page again asks for another scan.
    rig.view.hide();
    rig.view.show();
    EXPECT_TRUE(rig.store.isScanning());
    rig.finishScan();
    EXPECT_EQ(rig.scans, 2);
}

} // namespace
} // namespace orvalis

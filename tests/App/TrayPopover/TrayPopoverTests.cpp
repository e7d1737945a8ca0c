/*
 * Checks that TrayPopover turns the model's published state, an Updater, a health report and an AI
 * usage summary into the state of the menu-bar view. It also checks that, attached to a tray item,
 * the popover opens and closes on tray clicks and refreshes after each sampling pass. The fixture
 * turns animations off before anything is built, so visibility changes take effect at once, and
 * builds the Updater over the rig's settings.
 */
#include "app/App/Shell/TrayItem.h"
#include "app/App/Shell/Updater.h"
#include "app/App/TrayPopover/TrayPopover.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Popover/MenuBarHeader.h"
#include "app/UI/Popover/MenuBarRows.h"
#include "tests/Model/ModelRig.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

HealthAlert alert(const QString& title, std::optional<QString> app, Date date)
{
    // Each alert gets a new id; all share one desktop-entry path so that it can be compared in the
    // expected alert.
    HealthAlert a;
    a.id = QUuid::createUuid();
    a.title = title;
    a.appName = std::move(app);
    a.bundlePath = QStringLiteral("/usr/share/applications/x.desktop");
    a.date = date;
    return a;
}

AppUsage app(const QString& name, quint64 memory)
{
    ProcessUsage process;
    process.pid = 7;
    process.memory = memory;
    // One process, pid 7, holding all the memory; the app id is "proc:" followed by the name.
    return AppUsage{QStringLiteral("proc:") + name, name, std::nullopt, std::nullopt, {process}};
}

class TrayPopoverTest : public testing::Test {
protected:
    TrayPopoverTest() { Animations::setEnabled(false); }

    test::ModelRig rig;
    Updater updater{rig.settings};
};

TEST_F(TrayPopoverTest, ShowsTheModelsPublishedState)
{
    const Date now = rig.machine.clock.now();
    // The three alerts are given newest first; the state keeps two, and index 1 is "Older", so the
    // first two are the ones kept.
    rig.model->setAlerts({alert("Newest", std::nullopt, now), alert("Older", QString("Editor"), now),
                          alert("Oldest", QString("Shell"), now)});
    HealthReport report;
    report.score = 64;
    report.insights = {Insight{}};
    report.insights[0].title = QStringLiteral("Swap is growing");

    const MenuBarView::State state = TrayPopover::state(*rig.model, updater, report, AIUsageSummary{});
    EXPECT_EQ(state.score, 64);
    // A score of 64 maps to the label "Fair".
    EXPECT_EQ(state.scoreLabel, "Fair");
    EXPECT_EQ(state.firstInsight, "Swap is growing");
    ASSERT_EQ(state.alerts.size(), 2);
    EXPECT_EQ(state.alerts[1], (RecentAlert{"Older", QString("Editor"), QString("/usr/share/applications/x.desktop"), now}));
    EXPECT_FALSE(state.canCheckForUpdates);
    // A report with no insights leaves the first insight empty.
    EXPECT_EQ(TrayPopover::state(*rig.model, updater, HealthReport{}, AIUsageSummary{}).firstInsight, QString());
    // A report still checking the processor gives no all-clear.
    const HealthReport checkingReport{100, {}, true};
    // Even at a score of 100, a report whose third field is true reads "Checking…", and its
    // checking text takes the place of the first insight.
    const MenuBarView::State checking = TrayPopover::state(*rig.model, updater, checkingReport, AIUsageSummary{});
    EXPECT_EQ(checking.scoreLabel, QStringLiteral("Checking\u2026"));
    EXPECT_EQ(checking.firstInsight, checkingReport.checkingText());
    EXPECT_FALSE(checking.firstInsight.isEmpty());
}

TEST_F(TrayPopoverTest, ATrayClickOpensThePanelWhichFollowsEachPass)
{
    TrayPopover popover(*rig.model, updater);
    TrayItem tray(rig.model->menuBar(), rig.settings);
    popover.attach(tray);

    tray.activate();
    ASSERT_TRUE(popover.view().isVisible());
    // Before any pass the header shows 100 and there are no app rows.
    EXPECT_EQ(popover.view().header()->score(), 100);
    EXPECT_TRUE(popover.view().visibleAppRows().isEmpty());

    rig.machine.apps = {app("editor", 500), app("browser", 900)};
    rig.pass();
    QCoreApplication::processEvents();
    const QList<TopAppRowView*> rows = popover.view().visibleAppRows();
    ASSERT_EQ(rows.size(), 2);
    // Rows are ordered by memory, so browser at 900 comes before editor at 500.
    EXPECT_EQ(rows[0]->row().app.name, "browser");

    // A second click on the tray closes the panel.
    tray.activate();
    EXPECT_FALSE(popover.view().isVisible());
}

} // namespace
} // namespace orvalis

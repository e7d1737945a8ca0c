/*
 * Tests DevServersView over a ModelRig model that the fixture feeds one tick: a project "shop"
 * with an idle server "web" and a busy server "api". The tests click stop buttons or call
 * askToStop, confirm through the page's pending confirmation box, and check what the rig records
 * as stopped and which widgets the page shows. Other tests apply further ticks and check whether
 * existing rows survive the rebuild or are replaced. Deleted widgets are flushed with
 * DeferredDelete before each look-up.
 */
#include "app/Core/Values/Format.h"
#include "app/UI/DevServers/DevServersView.h"
#include "app/UI/Kit/PendingQuit.h"
#include "tests/Model/ModelRig.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace orvalis {
namespace {

// Clicks every destructive-role button in the pending box; if there is no box, the assertion ends
// this helper only.
void confirm(QuitConfirmation* confirmation)
{
    QMessageBox* box = confirmation->box();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
}

class DevServersViewTest : public testing::Test {
protected:
    // web started two hours ago and was last active an hour ago; api copies it but is active now,
    // so only web is idle.
    DevServersViewTest()
    {
        const Date now = rig.machine.clock.now();
        DevServer idle;
        idle.pid = 4001;
        idle.name = QStringLiteral("web");
        idle.runtime = QStringLiteral("node");
        idle.ports = {3000, 5173};
        idle.startedAt = now.addingSeconds(-7200);
        idle.lastActive = now.addingSeconds(-3600);
        DevServer busy = idle;
        busy.pid = 4002;
        busy.name = QStringLiteral("api");
        busy.ports = {8080};
        busy.lastActive = now;
        // An empty snapshot leaves everything but the project list unchanged.
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(now);
        tick.projects = QList<DevProject>{DevProject{QStringLiteral("shop"), {idle, busy}}};
        rig.model->apply(tick);
    }

    test::ModelRig rig;
};

TEST_F(DevServersViewTest, StopAllTakesTheIdleListAsItWasWhenAsked)
{
    DevServersView page(*rig.model, {&rig.machine.clock, {}, {}});
    ASSERT_NE(page.findChild<QWidget*>(QStringLiteral("idleSummary")), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);

    // The informative text lists only web, so confirming stops pid 4001 alone.
    page.findChild<QPushButton*>(QStringLiteral("stopAllIdle"))->click();
    EXPECT_EQ(page.confirmation()->box()->informativeText(), "web :3000,5173");
    confirm(page.confirmation());
    ASSERT_EQ(rig.stoppedServers.size(), 1u);
    EXPECT_EQ(rig.stoppedServers[0].first, 4001);
    EXPECT_TRUE(page.stopped().startsWith("1 server stopped.")) << page.stopped().toStdString();
}

TEST_F(DevServersViewTest, OneStopReportsItsOutcomeAndTheLastServerLeavesTheEmptyState)
{
    DevServersView page(*rig.model, {&rig.machine.clock, {}, {}});
    // servers[1] is api on port 8080.
    page.askToStop(rig.model->projects()[0].servers[1]);
    confirm(page.confirmation());
    EXPECT_TRUE(page.stopped().endsWith("and port 8080 is free.")) << page.stopped().toStdString();

    page.askToStop(rig.model->projects()[0].servers[0]);
    confirm(page.confirmation());
    EXPECT_TRUE(rig.model->projects().isEmpty());
    // Widgets released with deleteLater stay children until the deferred deletes run; without this
    // step the old idle summary would still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("idleSummary")), nullptr);
    // The outcome of the last stop stays on the page next to the empty state.
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("stopResult")), nullptr);
}

TEST_F(DevServersViewTest, ScansOfTheSameServersChangeTheirFiguresInPlace)
{
    DevServersView page(*rig.model, {&rig.machine.clock, {}, {}});
    auto* menuButton = page.findChild<QToolButton*>(QStringLiteral("serverMenu"));
    ASSERT_NE(menuButton, nullptr);
    // The menu button needs an accessible name, since it shows no text.
    EXPECT_FALSE(menuButton->accessibleName().isEmpty());
    const QList<DevProject> before = rig.model->projects();
    struct Scan {
        const char* what;
        std::function<void(DevServer&)> change;
        bool samePage;
    };
    const Scan scans[] = {
        {"nothing changed", [](DevServer&) {}, true},
        {"more memory", [](DevServer& s) { s.memory = 512ull << 20; }, true},
        {"another port", [](DevServer& s) { s.ports.append(9229); }, false},
        {"another server", [](DevServer& s) { s.pid = 4100; }, false},
    };
    for (const Scan& scan : scans) {
        QList<DevProject> projects = before;
        // Every scan changes only api, the second server.
        scan.change(projects[0].servers[1]);
        // A page that stays keeps its rows, so an open menu on one of them stays open.
        const QPointer<QToolButton> kept = page.findChildren<QToolButton*>(QStringLiteral("serverMenu")).value(1);
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
        tick.projects = projects;
        rig.model->apply(tick);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A memory change keeps api's row, while a new port or pid must replace it.
        EXPECT_EQ(!kept.isNull() && kept->isVisibleTo(&page), scan.samePage) << scan.what;
        const QString memory = Format::memory(double(projects[0].servers[1].memory));
        const auto labels = page.findChildren<QLabel*>(QStringLiteral("memory"));
        // Whether or not the row was kept, some memory label shows the new figure.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == memory; }))
            << scan.what;
        // Restores the first projects so each scan starts from the same page.
        tick.projects = before;
        rig.model->apply(tick);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace orvalis

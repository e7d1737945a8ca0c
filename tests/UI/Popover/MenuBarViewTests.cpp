/*
 * Drives the popover widget through a fixture that hands it the test's editable state and a fake
 * clock. The fixture records every page, quit, stop, URL, wake, termination and settings request
 * the widget makes. Tests click tiles, rows and buttons, send key presses and window events, and
 * then check the recorded requests, the visible rows and sections, the confirmation dialogs, and
 * the panel's height on a range of screen areas. The view is built on first use, so a test can
 * fill the state or set the update callback first, and refresh() makes the view read the state
 * again.
 */
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Popover/MenuBarHeader.h"
#include "app/UI/Popover/MenuBarRows.h"
#include "app/UI/Popover/MenuBarTileView.h"
#include "app/UI/Popover/MenuBarView.h"
#include "app/UI/Popover/MetricPicker.h"
#include "app/UI/Popover/PopoverPlacement.h"
#include "platform/fake/FakeClock.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvalis {
namespace {

// Returns the first button in the box with the given role, or null if no button has it.
QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) return button;
    return nullptr;
}

// A server named after its pid, with port 3000 unless other ports are given.
DevServer server(qint32 pid, quint64 memory, Date lastActive, QList<int> ports = {3000})
{
    DevServer s;
    s.pid = pid;
    s.name = QStringLiteral("srv%1").arg(pid);
    s.memory = memory;
    s.ports = std::move(ports);
    s.lastActive = lastActive;
    return s;
}

// A popover over a state the test edits, recording every action it takes.
class MenuBarViewTest : public testing::Test {
protected:
    MenuBarViewTest()
    {
        // Animations are switched off before any view exists, and the fake clock starts at now so
        // elapsed times are predictable.
        Animations::setEnabled(false);
        clock.setNow(now);
        state.snapshot = SystemSnapshot::empty(now);
    }

    MenuBarView& view()
    {
        if (!view_) {
            MenuBarView::Environment env;
            // The lambda returns the fixture's state by value on each call, so edits made after
            // construction reach the view on its next refresh.
            env.state = [this] { return state; };
            env.clock = &clock;
            env.wake = [this] { ++wakes; };
            env.show = [this](SidebarItem item) { shown.append(item); };
            env.quit = [this](const AppUsage& app, bool force) { quits.append({app.id, force}); };
            env.stop = [this](const DevServer& s) { stopped.append(s.pid); };
            env.openUrl = [this](const QUrl& url) { opened.append(url); };
            env.terminate = [this] { ++terminations; };
            // The std::function is copied when the view is built, so a callback set after the
            // first view() has no effect.
            env.checkForUpdates = checkForUpdates;
            env.openSettings = [this] { ++settingsOpened; };
            view_ = std::make_unique<MenuBarView>(std::move(env));
        }
        return *view_;
    }

    const Date now = Date::fromSecondsSince1970(1'800'000'000);
    FakeClock clock;
    MenuBarView::State state;
    int wakes = 0;
    int terminations = 0;
    int settingsOpened = 0;
    // Set before the first view() for a popover that offers an update check.
    std::function<void()> checkForUpdates;
    QList<SidebarItem> shown;
    QList<std::pair<QString, bool>> quits;
    QList<qint32> stopped;
    QList<QUrl> opened;
    std::unique_ptr<MenuBarView> view_;
};

TEST_F(MenuBarViewTest, ClicksOpenTheirPages)
{
    // Tiles are clicked in their on-screen order, which must match the eight pages in turn.
    for (MenuBarTileView* tile : view().tileViews()) tile->click();
    EXPECT_EQ(shown, (QList<SidebarItem>{SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                         SidebarItem::gpu, SidebarItem::energy, SidebarItem::sensors, SidebarItem::aiUsage}));
    shown.clear();
    view().header()->click();
    view().show();
    QTest::mouseClick(view().openButton(), Qt::LeftButton);
    // The header click and the open button both lead to the overview.
    EXPECT_EQ(shown, (QList<SidebarItem>{SidebarItem::overview, SidebarItem::overview}));
    // Opening a page puts the panel away.
    EXPECT_FALSE(view().isVisible());
    EXPECT_EQ(view().openButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // The quit button ends the application through terminate, not through an app quit.
    QTest::mouseClick(view().quitButton(), Qt::LeftButton);
    EXPECT_EQ(terminations, 1);
}

TEST_F(MenuBarViewTest, WakesTheModelEachTimeItComesOnScreen)
{
    EXPECT_EQ(wakes, 0);
    // Each show, including one after a hide, wakes the model once.
    view().show();
    EXPECT_EQ(wakes, 1);
    view().hide();
    view().show();
    EXPECT_EQ(wakes, 2);
}

TEST_F(MenuBarViewTest, TrayClicksToggleThePanel)
{
    // A toggle at the tray icon's rect opens the panel and wakes the model; a second toggle closes
    // it.
    view().toggle(QRect(100, 0, 24, 24));
    EXPECT_TRUE(view().isVisible());
    EXPECT_EQ(wakes, 1);
    view().toggle(QRect(100, 0, 24, 24));
    EXPECT_FALSE(view().isVisible());

    // Clicking the tray icon while the panel is open first takes its focus, which closes it;
    // that same click must not open it again. A later click does.
    view().toggle(QRect());
    // The deactivation stands in for the loss of focus that the tray click causes.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&view(), &deactivate);
    EXPECT_FALSE(view().isVisible());
    view().toggle(QRect());
    EXPECT_FALSE(view().isVisible());
    view().toggle(QRect());
    EXPECT_TRUE(view().isVisible());
}

TEST_F(MenuBarViewTest, HeaderShowsTheFirstInsightOrTheAllClear)
{
    state.score = 62;
    state.scoreLabel = "Fair";
    // Until an insight is set, the header shows the all-clear even though a score is present.
    EXPECT_EQ(view().header()->insightText(), "Nothing needs your attention");
    state.firstInsight = QString("Memory is under pressure and swap keeps growing; ").repeated(6);
    view().refresh();
    EXPECT_EQ(view().header()->score(), 62);
    EXPECT_EQ(view().header()->label(), "Fair");
    // The insight, repeated six times, is too long for one line, and the header reports two lines
    // for it.
    EXPECT_EQ(view().header()->insightLines(), 2);
}

TEST_F(MenuBarViewTest, TopAppsFollowThePicker)
{
    auto app = [](const QString& id, quint64 memory, double power) {
        ProcessUsage process;
        process.memory = memory;
        process.power = power;
        return AppUsage{id, id, std::nullopt, std::nullopt, {process}};
    };
    // The platform entry has by far the most memory and power but is never listed, so two rows
    // remain.
    state.snapshot.apps = {app("macOS", 1 << 30, 50), app("big", 900, 1), app("hungry", 100, 9)};
    EXPECT_EQ(view().metric(), Metric::memory);
    QList<TopAppRowView*> rows = view().visibleAppRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->row().app.id, "big");

    MetricPicker* picker = view().picker();
    // A fixed width gives the picker known segments; segment 2 is energy, third after cpu and
    // memory.
    picker->resize(328, picker->height());
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center()); // energy
    EXPECT_EQ(view().metric(), Metric::energy);
    rows = view().visibleAppRows();
    EXPECT_EQ(rows[0]->row().app.id, "hungry");
    EXPECT_EQ(rows[0]->toolTip(), "Right-click to quit");

    // The menu quits the app it was opened on, after confirmation.
    std::unique_ptr<QMenu> menu(rows[0]->makeMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Force Quit hungry\u2026"));
    menu->actions()[1]->trigger();
    // The force quit waits for confirmation, and nothing is sent until the destructive button is
    // pressed.
    ASSERT_TRUE(view().quitConfirmation().pending());
    EXPECT_EQ(view().quitConfirmation().pending()->title, "Force quit hungry?");
    EXPECT_TRUE(quits.isEmpty());
    buttonWithRole(view().quitConfirmation().box(), QMessageBox::DestructiveRole)->click();
    EXPECT_EQ(quits, (QList<std::pair<QString, bool>>{{"hungry", true}}));
}

TEST_F(MenuBarViewTest, TakesTheFocusWhenItOpensAndItsTilesAndRowsAnswerKeys)
{
    state.projects = {{"web", {server(1, 400, now)}}};
    // Popping up activates the window and gives the header the focus; an empty snapshot scores
    // 100.
    view().popUp(QRect());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    EXPECT_EQ(QApplication::focusWidget(), view().header());
    EXPECT_TRUE(view().header()->accessibleName().startsWith(QStringLiteral("Health score 100")))
        << qPrintable(view().header()->accessibleName());

    struct Press {
        QWidget* target;
        Qt::Key key;
        const char* what;
    };
    const Press presses[] = {
        {view().tileViews()[0], Qt::Key_Return, "Return on the first tile"},
        {view().tileViews()[1], Qt::Key_Space, "Space on the second tile"},
        {view().header(), Qt::Key_Enter, "Enter on the header"},
        {view().visibleServerRows()[0], Qt::Key_Space, "Space on a server row"},
    };
    for (const Press& press : presses) {
        // Each press starts from a freshly popped-up panel, since a handled press can close it.
        view().popUp(QRect());
        press.target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(press.target, press.key);
        // Return and Enter press the button for a moment before they let go.
        QDeadlineTimer deadline(5000);
        // The loop stops as soon as the panel hides or a URL opens, and gives up after five
        // seconds.
        while (view().isVisible() && opened.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The server row opens its URL instead of a page, so only three pages are recorded.
    EXPECT_EQ(shown, (QList<SidebarItem>{SidebarItem::cpu, SidebarItem::memory, SidebarItem::overview}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://localhost:3000")});
}

TEST_F(MenuBarViewTest, DevServersShowThreeAndLinkToTheRest)
{
    // With no projects the whole section stays hidden.
    EXPECT_TRUE(view().devServersSection()->isHidden());

    state.projects = {{"web", {server(1, 400, now), server(2, 300, now), server(3, 200, now, {})}}};
    view().refresh();
    EXPECT_FALSE(view().devServersSection()->isHidden());
    // Three servers fill the list, and none is idle, so neither the more link nor the stop button
    // appears.
    EXPECT_EQ(view().visibleServerRows().size(), 3);
    EXPECT_TRUE(view().moreServersButton()->isHidden());
    EXPECT_TRUE(view().stopIdleButton()->isHidden());

    // A fourth server, idle for an hour, is one past the shown three and is the only idle server.
    state.projects.append({"api", {server(4, 100, now.addingSeconds(-3600))}});
    view().refresh();
    EXPECT_FALSE(view().moreServersButton()->isHidden());
    EXPECT_EQ(view().moreServersButton()->text(), "and 1 more");
    EXPECT_EQ(view().stopIdleButton()->text(), QStringLiteral("Stop 1 idle\u2026"));
    QTest::mouseClick(view().moreServersButton(), Qt::LeftButton);
    EXPECT_EQ(shown, QList<SidebarItem>{SidebarItem::devServers});

    // A row opens its first port; one without ports does nothing.
    const QList<DevServerRowView*> rows = view().visibleServerRows();
    // Rows are sorted by memory, so rows[2] is server 3, which has no ports.
    rows[0]->click();
    rows[2]->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://localhost:3000")});
    EXPECT_EQ(rows[2]->toolTip(), "Open localhost:");
}

TEST_F(MenuBarViewTest, StopAllStopsTheServersCapturedWhenAsked)
{
    const Date longAgo = now.addingSeconds(-4000);
    state.projects = {{"web", {server(1, 400, now), server(2, 300, longAgo), server(3, 200, longAgo)}}};
    view().show();

    view().stopIdleButton()->click();
    // The two servers last active 4000 s ago are captured as idle when the button opens the alert.
    ASSERT_TRUE(view().stopIdle());
    QMessageBox* box = view().stopIdleBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Stop 2 idle servers?");
    EXPECT_EQ(box->informativeText(), "srv2 :3000\nsrv3 :3000");

    // The list changes under the open alert; the captured one is what gets stopped.
    state.projects = {{"web", {server(1, 400, longAgo)}}};
    view().refresh();
    buttonWithRole(box, QMessageBox::DestructiveRole)->click();
    EXPECT_EQ(stopped, (QList<qint32>{2, 3}));
    // Once the alert is answered, the pending stop is cleared.
    EXPECT_FALSE(view().stopIdle());

    view().stopIdleButton()->click();
    // Cancelling stops nothing more.
    buttonWithRole(view().stopIdleBox(), QMessageBox::RejectRole)->click();
    EXPECT_EQ(stopped, (QList<qint32>{2, 3}));
    EXPECT_FALSE(view().stopIdle());
}

TEST_F(MenuBarViewTest, RecentAlertsShowTheNewestTwoWithLiveTimes)
{
    EXPECT_TRUE(view().alertsSection()->isHidden());
    state.alerts = {{"Newest", std::nullopt, std::nullopt, now.addingSeconds(-300)},
                    {"Older", QString("Editor"), std::nullopt, now.addingSeconds(-7200)},
                    {"Oldest", QString("Shell"), std::nullopt, now.addingSeconds(-9000)}};
    view().refresh();
    // Only the first two alerts are shown, in the order given.
    const QList<AlertRowView*> rows = view().visibleAlertRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->alert().title, "Newest");
    EXPECT_EQ(rows[1]->alert().title, "Older");
    EXPECT_EQ(rows[0]->elapsedText(), "5 min");
    // Advancing the fake clock by 600 s changes the elapsed text without a refresh: 300 + 600 =
    // 900 s reads 15 min.
    clock.advance(600);
    EXPECT_EQ(rows[0]->elapsedText(), "15 min");
}

TEST_F(MenuBarViewTest, HeightNeverExceedsTheScreensFreeAreaAndTheFooterStaysInReach)
{
    // A full panel: five apps, four servers, alerts.
    for (int i = 0; i < 6; ++i) {
        ProcessUsage process;
        process.memory = quint64(100 + i) << 20;
        state.snapshot.apps.append(AppUsage{QString::number(i), QStringLiteral("App %1").arg(i), std::nullopt, std::nullopt, {process}});
    }
    state.projects = {{"web", {server(1, 400, now), server(2, 300, now), server(3, 200, now), server(4, 100, now)}}};
    state.alerts = {{"Newest", std::nullopt, std::nullopt, now}, {"Older", std::nullopt, std::nullopt, now}};
    // Measured as shown: showing settles the parts' sizes.
    view().show();
    view().hide();
    // Six apps were added, one more than the list shows. The natural height is read after a show
    // and a hide, before any fitting.
    const int natural = view().height();

    // A laptop screen under a top panel, the same at double scale, one that hardly fits the
    // header and footer, and a tall one.
    for (const QRect& available : {QRect(0, 27, 1366, 741), QRect(0, 14, 683, 370), QRect(0, 0, 800, 120),
                                   QRect(0, 0, 1920, 2160)}) {
        view().fitInto(available);
        // The limit leaves a gap above and below but never drops below the minimum panel height.
        // On the 120-pixel screen the minimum applies whenever it exceeds 120 - 2 * gap.
        const int limit = std::max(MenuBarView::minimumPanelHeight, available.height() - 2 * PopoverPlacement::gap);
        EXPECT_EQ(view().height(), std::min(natural, limit)) << available.height();
        view().show();
        QCoreApplication::processEvents();
        // The footer is laid out inside the panel, and whatever was cut can be scrolled to.
        const QRect footer = view().openButton()->geometry().translated(view().openButton()->parentWidget()->pos());
        EXPECT_LE(footer.bottom(), view().height() - MenuBarView::padding) << available.height();
        // A scroll range exists exactly when the natural height had to be cut.
        EXPECT_EQ(view().scroller()->verticalScrollBar()->maximum() > 0, natural > limit) << available.height();
        view().hide();
    }

    // Opening on a screen sizes the panel to that screen.
    view().popUp(QRect());
    const QScreen* screen = view().screen();
    ASSERT_TRUE(screen);
    EXPECT_LE(view().frameGeometry().height(), screen->availableGeometry().height());
    // The whole frame, not just the content, must fit in the screen's available area.
    EXPECT_TRUE(screen->availableGeometry().contains(view().frameGeometry())) << screen->availableGeometry().height();
}

TEST_F(MenuBarViewTest, WithoutAnUpdateCheckTheSettingsButtonOpensTheSettings)
{
    // Without an update callback there is no action and no menu, and the button opens the settings
    // directly.
    EXPECT_EQ(view().checkForUpdatesAction(), nullptr);
    EXPECT_EQ(view().settingsButton()->menu(), nullptr);
    EXPECT_EQ(view().settingsButton()->toolTip(), "Settings");
    view().settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MenuBarViewTest, CheckForUpdatesFollowsTheUpdater)
{
    int checks = 0;
    // The callback is set before the first view(), so the view is built with it.
    checkForUpdates = [&checks] { ++checks; };
    ASSERT_NE(view().checkForUpdatesAction(), nullptr);
    // The action stays disabled until the state allows a check.
    EXPECT_FALSE(view().checkForUpdatesAction()->isEnabled());
    state.canCheckForUpdates = true;
    view().refresh();
    EXPECT_TRUE(view().checkForUpdatesAction()->isEnabled());
    view().checkForUpdatesAction()->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(view().settingsButton()->toolTip(), "Settings and updates");
    // The panel keeps its fixed width with the menu in place.
    EXPECT_EQ(view().width(), MenuBarView::panelWidth);
}

} // namespace
} // namespace orvalis

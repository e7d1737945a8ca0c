/*
 * Checks the settings window and its helper-service section against fakes. These are a login item
 * that counts writes and can be told to fail, a SettingsEnvironment of fixed strings whose
 * callbacks each test fills in, and HelperControls whose status lambdas read local variables, so a
 * test can change the state and then call refresh. Results that arrive through the Qt event loop
 * are awaited with waitUntil, which keeps processing events until a condition holds.
 */
#include "app/UI/Settings/SettingsView.h"
#include "app/UI/Settings/SystemProcessesSection.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>

#include <future>

namespace orvalis {
namespace {

using Button = SystemProcessesSection::Button;

// Processes events in slices of up to 20 ms until the condition holds or 30 seconds pass. It
// returns the condition's final value, so a timeout shows up as a failed assertion instead of a
// hang.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// writes counts every setEnabled call, failed ones included. When broken is set, a call returns
// the error text and leaves enabled as it was.
class FakeLoginItem final : public LoginItem {
public:
    bool enabled = false;
    bool broken = false;
    int writes = 0;
    bool isEnabled() override { return enabled; }
    std::optional<QString> setEnabled(bool value) override
    {
        ++writes;
        if (broken) return QStringLiteral("Permission denied");
        enabled = value;
        return std::nullopt;
    }
};

// A baseline environment whose helper always reports notRegistered; any other callback stays unset
// unless a test assigns it.
SettingsEnvironment environment()
{
    SettingsEnvironment env;
    env.historyPath = QStringLiteral("/home/u/.local/share/Orvalis/history.sqlite");
    env.claudeCommand = QStringLiteral("claude mcp add orvalis -- /x mcp");
    env.mcpEntry = QStringLiteral("{}");
    env.helper.status = [] { return HelperServiceStatus::notRegistered; };
    return env;
}

// The static row() maps each status to a title and a button list. The built section then shows
// that openLoginItems is never created, even for requiresApproval where row() lists it, while the
// disable button exists exactly when the list has it.
TEST(SettingsHelperSection, StatusDecidesTitleAndButtons)
{
    struct Case {
        HelperServiceStatus status;
        const char* title;
        QList<Button> buttons;
    };
    const Case cases[] = {
        {HelperServiceStatus::enabled, "Enabled", {Button::disable}},
        {HelperServiceStatus::requiresApproval, "Waiting for an administrator to approve the helper",
         {Button::openLoginItems, Button::disable}},
        {HelperServiceStatus::notFound, "Helper missing from this copy of Orvalis", {Button::enable}},
        {HelperServiceStatus::notRegistered, "Not enabled", {Button::enable}},
    };
    for (const Case& c : cases) {
        const auto row = SystemProcessesSection::row(c.status);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.buttons, c.buttons) << c.title;
        // The login-items panel is the Mac's; it is never offered here.
        HelperControls helper;
        helper.status = [&] { return c.status; };
        helper.trusted = true;
        SystemProcessesSection section(helper, {});
        EXPECT_EQ(section.button(Button::openLoginItems), nullptr);
        EXPECT_EQ(section.button(Button::disable) != nullptr, c.buttons.contains(Button::disable));
    }
}

// For an untrusted copy the section has a label named "untrustedNotice" and an enable button that
// exists but is disabled. After the status turns to enabled and refresh runs, the disable button
// is usable whether or not the copy is trusted.
TEST(SettingsHelperSection, UntrustedCopyShowsTheNoticeAndCannotEnable)
{
    for (bool trusted : {false, true}) {
        HelperServiceStatus status = HelperServiceStatus::notRegistered;
        HelperControls helper;
        helper.status = [&] { return status; };
        helper.trusted = trusted;
        SystemProcessesSection section(helper, {});
        EXPECT_EQ(section.findChild<QLabel*>("untrustedNotice") != nullptr, !trusted);
        ASSERT_NE(section.button(Button::enable), nullptr);
        EXPECT_EQ(section.button(Button::enable)->isEnabled(), trusted);

        status = HelperServiceStatus::enabled;
        section.refresh();
        ASSERT_NE(section.button(Button::disable), nullptr);
        EXPECT_TRUE(section.button(Button::disable)->isEnabled());
    }
}

// The first enable fails: its error is shown, the status text is unchanged, and statusChanged
// still fires once. The second enable succeeds: the error label hides and the count reaches 2.
TEST(SettingsHelperSection, ButtonsShowErrorsUntilASuccessAndRefresh)
{
    HelperServiceStatus status = HelperServiceStatus::notRegistered;
    std::optional<QString> nextError = QStringLiteral("Not authorized");
    int notified = 0;
    HelperControls helper;
    helper.status = [&] { return status; };
    helper.trusted = true;
    helper.enable = [&]() -> std::optional<QString> {
        if (nextError) return nextError;
        status = HelperServiceStatus::enabled;
        return std::nullopt;
    };
    helper.statusChanged = [&] { ++notified; };
    // The executor given here runs each job at once on the calling thread.
    SystemProcessesSection section(helper, [](std::function<void()> work) { work(); });
    auto* error = section.findChild<QLabel*>("helperError");

    section.button(Button::enable)->click();
    ASSERT_TRUE(waitUntil([&] { return section.error().has_value(); }));
    EXPECT_EQ(error->text(), "Not authorized");
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(section.statusText(), "Not enabled");
    EXPECT_EQ(notified, 1);

    nextError.reset();
    section.button(Button::enable)->click();
    ASSERT_TRUE(waitUntil([&] { return section.statusText() == "Enabled"; }));
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(notified, 2);
}

// The toggle's start state comes from isEnabled without any write. A failed change sets the toggle
// back and shows a single-line error, and the next successful change hides that error again.
TEST(SettingsView, LoginToggleFollowsTheRealState)
{
    FakeLoginItem login;
    login.enabled = true;
    SettingsEnvironment env = environment();
    env.loginItem = &login;
    SettingsView view(env);
    EXPECT_TRUE(view.loginToggle()->isChecked());
    EXPECT_EQ(login.writes, 0); // showing the window writes nothing

    view.loginToggle()->click();
    EXPECT_FALSE(login.enabled);
    view.loginToggle()->click();
    EXPECT_TRUE(login.enabled);
    EXPECT_EQ(login.writes, 2);
    EXPECT_TRUE(view.loginError()->isHidden());

    // A failed change puts the toggle back and says why in one line.
    login.broken = true;
    view.loginToggle()->click();
    EXPECT_TRUE(view.loginToggle()->isChecked());
    EXPECT_FALSE(view.loginError()->isHidden());
    EXPECT_TRUE(view.loginError()->text().startsWith("Could not change Open at login: Permission denied"));
    EXPECT_FALSE(view.loginError()->text().contains('\n'));

    login.broken = false;
    view.loginToggle()->click();
    EXPECT_FALSE(view.loginToggle()->isChecked());
    EXPECT_TRUE(view.loginError()->isHidden());
}

TEST(SettingsView, InstallRunsOnAWorkerAndCannotBeStartedTwice)
{
    std::promise<void> release;
    // The shared future is copied into the tool callback so the worker can block on it while the
    // test keeps the promise and decides when to let it finish.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs = 0;
    SettingsEnvironment env = environment();
    // The run count is atomic because the callback runs on a worker thread.
    env.installTool = [&runs, released] {
        ++runs;
        released.wait();
        return QStringLiteral("Installed. Open a new terminal window and run orvalis --help.");
    };
    SettingsView view(env);
    view.installButton()->click();
    // While the tool runs, the button is disabled and relabelled. The direct install() call below
    // is the second start that must be ignored, which the final count of 1 confirms.
    EXPECT_FALSE(view.installButton()->isEnabled());
    EXPECT_EQ(view.installButton()->text(), "Installing…");
    view.install(); // a second press while the first runs does nothing
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return view.installButton()->isEnabled(); }));
    EXPECT_EQ(view.installButton()->text(), "Install");
    EXPECT_EQ(view.installMessage()->text(), "Installed. Open a new terminal window and run orvalis --help.");
    EXPECT_FALSE(view.installMessage()->isHidden());
    EXPECT_EQ(runs, 1);
}

TEST(SettingsView, PickerUpdatesAndCopyReachTheirActions)
{
    std::optional<MenuBarStyle> stored;
    std::optional<bool> checks;
    QStringList copied;
    SettingsEnvironment env = environment();
    env.menuBarStyle = [] { return MenuBarStyle::score; };
    env.setMenuBarStyle = [&](MenuBarStyle style) { stored = style; };
    env.automaticallyChecks = [] { return true; };
    env.setAutomaticallyChecks = [&](bool on) { checks = on; };
    env.copy = [&](const QString& text) { copied.append(text); };
    SettingsView view(env);

    EXPECT_EQ(view.menuBarPicker()->currentText(), title(MenuBarStyle::score));
    const int graphs = view.menuBarPicker()->findData(rawValue(MenuBarStyle::graphs));
    // Changing the index from code does not emit QComboBox::activated, which Qt emits only for
    // user choices, so the test emits it itself to reach setMenuBarStyle.
    view.menuBarPicker()->setCurrentIndex(graphs);
    emit view.menuBarPicker()->activated(graphs);
    EXPECT_EQ(stored, MenuBarStyle::graphs);

    EXPECT_TRUE(view.updatesToggle()->isChecked());
    view.updatesToggle()->click();
    EXPECT_EQ(checks, false);

    // Both copy buttons share the object name "copy"; the copied texts are expected in the order
    // findChildren returns the buttons.
    const auto copyButtons = view.findChildren<QPushButton*>("copy");
    ASSERT_EQ(copyButtons.size(), 2);
    for (QPushButton* button : copyButtons) button->click();
    EXPECT_EQ(copied, (QStringList{env.claudeCommand, env.mcpEntry}));
    EXPECT_EQ(view.findChild<QLabel*>("historyPath")->text(), env.historyPath);
}

} // namespace
} // namespace orvalis

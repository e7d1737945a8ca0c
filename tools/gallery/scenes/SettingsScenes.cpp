// Scenes of the Settings window at the size it opens at: the helper off in an untrusted copy with
// a message from the installer, the helper on with a failed login-item change, and a short screen.
#include "app/App/Shell/SettingsWindow.h"
#include "app/App/Wiring/MachineParts.h"
#include "app/Core/CommandLine/CommandLineTool.h"
#include "app/UI/Settings/SettingsView.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QCheckBox>
#include <QLabel>

namespace orvalis::gallery {
namespace {

class StillLoginItem final : public LoginItem {
public:
    explicit StillLoginItem(bool enabled) : enabled_(enabled) {}
    bool isEnabled() override { return enabled_; }
    std::optional<QString> setEnabled(bool) override { return QStringLiteral("Permission denied"); }

private:
    bool enabled_;
};

std::unique_ptr<QWidget> settings(bool helperOn, QSize screen = {2560, 1440})
{
    static StillLoginItem on(true);
    static StillLoginItem off(false);
    const QString tool = QStringLiteral("/usr/libexec/orvalis/orvalis");
    SettingsEnvironment env;
    env.menuBarStyle = [helperOn] { return helperOn ? MenuBarStyle::graphs : MenuBarStyle::icon; };
    env.loginItem = helperOn ? &on : &off;
    env.automaticallyChecks = [] { return true; };
    env.historyPath = QStringLiteral("/home/robin/.local/share/Orvalis/history.sqlite");
    env.helper.status = [helperOn] {
        return helperOn ? HelperServiceStatus::enabled : HelperServiceStatus::notRegistered;
    };
    env.helper.trusted = helperOn;
    env.installTool = [] { return QString(); };
    env.claudeCommand = CommandLineTool::claudeCommand(tool);
    env.mcpEntry = CommandLineTool::mcpEntry(tool);
    auto view = std::make_unique<SettingsView>(std::move(env));
    if (helperOn) {
        // A login-item change the system refused.
        view->loginToggle()->click();
    } else {
        view->installMessage()->setText(CommandLineTool::install(
            {QStringLiteral("/nonexistent/orvalis"), QStringLiteral("/nonexistent/link"), QString(), {}},
            machineFileLinks()));
        view->installMessage()->show();
    }
    return SettingsWindow::make(std::move(view), QRect(QPoint(), screen));
}

const Registration settingsScenes{{
    {QStringLiteral("settings-window"), {}, [] { return settings(false); }},
    {QStringLiteral("settings-window-helper-on"), {}, [] { return settings(true); }},
    // A 768-px screen at double scale: the window is cut to the screen and scrolls.
    {QStringLiteral("settings-window-short-screen"), {}, [] { return settings(false, {1366, 384}); }},
}};

} // namespace
} // namespace orvalis::gallery

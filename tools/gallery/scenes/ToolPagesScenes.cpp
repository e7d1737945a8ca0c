// Scenes of the Startup Items and Dev Servers pages, with and without entries.
#include "app/Model/AppModel.h"
#include "app/UI/DevServers/DevServersView.h"
#include "app/UI/Startup/StartupItemsView.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QCoreApplication>
#include <QDir>

namespace orvalis::gallery {
namespace {

class StillTimer final : public SamplingTimer {
public:
    // Ignores its arguments, so these models change only through apply.
    void schedule(double, double, double) override {}
};

FakeClock& clock()
{
    // A fixed time, so the idle times and start times below are relative to a known now.
    static FakeClock fixed(Date::fromSecondsSince1970(1'765'000'000));
    return fixed;
}

// A model that never samples; `filled` decides whether it carries servers and startup items.
AppModel& model(bool filled)
{
    // Shared by both models.
    static ManualExecutor main;
    static const QString folder =
        gallery::scratchFolder(QStringLiteral("tools"));
    // Each model gets its own settings and history files, named after it, so the empty and full
    // models share no stored state.
    auto make = [](bool withData, const QString& name) {
        // Holds every Settings so it outlives the model that stores a pointer to it.
        static QList<Settings*> keep;
        auto* settings = new Settings(folder + QLatin1Char('/') + name + QStringLiteral(".conf"));
        keep.append(settings);
        AppModel::Environment env;
        env.settings = settings;
        env.clock = &clock();
        env.mainExecutor = &main;
        env.historyPath = folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<StillTimer>(); };
        env.windowVisible = [] { return true; };
        env.runUserInitiated = [](std::function<void()> work) { work(); };
        auto* made = new AppModel(std::move(env));
        // The empty model is returned before any tick is applied.
        if (!withData) return made;

        const Date now = clock().now();
        // Every server lives under /home/ada/src/shop/<name>. It started 3 × 3600 + 120 = 10,920 s
        // before now and was last active `idle` seconds before now.
        auto server = [now](qint32 pid, const char* name, QList<int> ports, double idle, double cpu, quint64 memory) {
            DevServer s;
            s.pid = pid;
            s.name = QString::fromUtf8(name);
            s.runtime = QStringLiteral("node");
            s.directory = QStringLiteral("/home/ada/src/shop/") + s.name;
            s.ports = std::move(ports);
            s.cpu = cpu;
            s.memory = memory;
            s.startedAt = now.addingSeconds(-3 * 3600 - 120);
            s.lastActive = now.addingSeconds(-idle);
            return s;
        };
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(now);
        tick.projects = QList<DevProject>{
            DevProject{QStringLiteral("shop"),
                       {server(4101, "web", {3000, 5173}, 45 * 60, 0.2, 412'000'000),
                        server(4102, "api", {8080}, 20, 12.5, 168'000'000)}},
            DevProject{QStringLiteral("a-project-with-a-rather-long-folder-name"),
                       {server(4201, "docs", {4321}, 3 * 3600, 0, 96'000'000)}}};
        // Four items across the user, allUsers and system scopes; the third has no program path.
        tick.startupItems = QList<StartupItem>{
            {QStringLiteral("old-sync-helper"), QStringLiteral("/home/ada/.config/autostart/old-sync-helper.desktop"),
             QStringLiteral("/opt/removed/sync-helper"), StartupItem::Scope::user, true, false, true},
            {QStringLiteral("backup-agent.service"), QStringLiteral("/home/ada/.config/systemd/user/backup-agent.service"),
             QStringLiteral("/usr/bin/env"), StartupItem::Scope::user, true, true, true},
            {QStringLiteral("im-launch"), QStringLiteral("/etc/xdg/autostart/im-launch.desktop"), std::nullopt,
             StartupItem::Scope::allUsers, true, false, false},
            {QStringLiteral("cups.service"), QStringLiteral("/lib/systemd/system/cups.service"),
             QStringLiteral("/usr/sbin/cupsd"), StartupItem::Scope::system, true, true, true},
        };
        made->apply(tick);
        return made;
    };
    // Both statics are initialised on the first call whatever `filled` is, empty first and then
    // full.
    static AppModel* empty = make(false, QStringLiteral("empty"));
    static AppModel* full = make(true, QStringLiteral("full"));
    return filled ? *full : *empty;
}

std::unique_ptr<QWidget> devServers(bool filled)
{
    // Gets the same fixed clock as the model's data.
    return std::make_unique<DevServersView>(model(filled), DevServersView::Environment{&clock(), {}, {}});
}

std::unique_ptr<QWidget> startup(bool filled)
{
    return std::make_unique<StartupItemsView>(model(filled));
}

const Registration tools{{
    {QStringLiteral("page-dev-servers"), {820, 560}, [] { return devServers(true); }},
    {QStringLiteral("page-dev-servers-empty"), {820, 360}, [] { return devServers(false); }},
    {QStringLiteral("page-startup-items"), {820, 560}, [] { return startup(true); }},
    {QStringLiteral("page-startup-items-empty"), {820, 300}, [] { return startup(false); }},
}};

} // namespace
} // namespace orvalis::gallery

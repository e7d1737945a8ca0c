// Scenes of the live app list: a busy desktop with long names, an open app with more
// processes than it shows, and a list of 200 apps.
#include "app/UI/AppList/AppListView.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/scenes/SceneModel.h"

#include <QScrollArea>

#include <cmath>

namespace orvalis::gallery {
namespace {

// A fixed date so the pictures do not change from run to run.
const Date sceneDate = Date::fromSecondsSince1970(1'700'000'300);

// The id is the bundle path when there is one, else the bare name for the system owner key, else
// "proc:" plus the name; so node becomes proc:node, the id app-list-cpu opens.
AppUsage app(const QString& name, std::optional<QString> bundle, QList<ProcessUsage> processes)
{
    const QString id = bundle ? *bundle : (name == AppUsage::systemOwnerKey ? name : QStringLiteral("proc:") + name);
    return AppUsage{id, name, std::move(bundle), std::nullopt, std::move(processes)};
}

QList<AppUsage> desktopApps()
{
    constexpr quint64 MiB = 1ull << 20;
    QList<ProcessUsage> browser;
    // Thirty-four browser processes, the first plainly named and the rest with long renderer
    // command lines; CPU falls from 24 by 0.7 a process to 0.9 at the last, memory from 300 MiB to
    // 102 MiB.
    for (int i = 0; i < 34; ++i)
        browser.append(sceneProcess(4000 + i, i == 0 ? QStringLiteral("browser") : QStringLiteral("browser --type=renderer --lang=en-US --field-trial-handle=%1").arg(i),
                               std::max(0.0, 24.0 - i * 0.7), (300 - i * 6) * MiB));
    QList<ProcessUsage> system;
    for (int i = 0; i < 6; ++i) system.append(sceneProcess(200 + i, QStringLiteral("kworker/%1:1").arg(i), 1.5, 8 * MiB));
    // Covers a large multi-process app, an app with no bundle, a long name that must be cut, and a
    // name and command holding markup tags.
    return {
        app(QStringLiteral("Web Browser"), QStringLiteral("/usr/share/applications/org.example.Browser.desktop"), browser),
        app(QStringLiteral("macOS"), std::nullopt, system),
        app(QStringLiteral("node"), std::nullopt,
            {sceneProcess(5100, "node", 12.5, 420 * MiB, 0, {3000, 5173}), sceneProcess(5101, "esbuild", 3.1, 60 * MiB)}),
        app(QStringLiteral("A Remarkably Long Application Name That Keeps Going On And On"),
            QStringLiteral("/usr/share/applications/long.desktop"), {sceneProcess(6000, "longname", 4.0, 90 * MiB)}),
        app(QStringLiteral("Terminal"), QStringLiteral("/usr/share/applications/org.example.Terminal.desktop"),
            {sceneProcess(7000, "terminal", 0.8, 70 * MiB), sceneProcess(7001, "bash", 0, 5 * MiB)}),
        app(QStringLiteral("<b>not bold</b>"), std::nullopt, {sceneProcess(7100, "<i>plain</i>", 0.2, 4 * MiB)}),
    };
}

QList<AppUsage> manyApps()
{
    // Program 000 to Program 199, zero-padded to three digits, each with 1 to 4 helpers whose CPU
    // decays as 30·e^(−a/25): about 11 per helper at Program 025, under 0.01 by Program 199.
    QList<AppUsage> apps;
    for (int a = 0; a < 200; ++a) {
        QList<ProcessUsage> processes;
        for (int p = 0; p < 1 + a % 4; ++p)
            processes.append(sceneProcess(10000 + a * 10 + p, QStringLiteral("helper%1").arg(p), 30.0 * std::exp(-a / 25.0), 20ull << 20));
        apps.append(app(QStringLiteral("Program %1").arg(a, 3, 10, QLatin1Char('0')), std::nullopt, processes));
    }
    return apps;
}

// Feeds one tick holding only these apps into a SceneHost dated sceneDate, then shows an
// AppListView inside a frameless scroll area as the host's page; ids in open are toggled on the
// list model before the first paint.
std::unique_ptr<QWidget> list(QList<AppUsage> apps, Metric metric, QStringList open)
{
    auto host = std::make_unique<SceneHost>(sceneDate);
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(sceneDate);
    tick.snapshot.apps = std::move(apps);
    host->model().apply(tick);
    // Parented to the host, and the view passes to the scroll area on setWidget, so destroying the
    // host frees both.
    auto* scroll = new QScrollArea(host.get());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* view = new AppListView(host->model(), metric);
    view->setContentsMargins(16, 16, 16, 16);
    for (const QString& id : open) view->listModel().toggle(id);
    scroll->setWidget(view);
    host->setPage(scroll);
    return host;
}

// The CPU scene opens the browser by its bundle path and node by its proc: id; the memory scene
// opens the entry named macOS.
const Registration appListScenes{{
    {QStringLiteral("app-list-cpu"), {720, 900},
     [] {
         return list(desktopApps(), Metric::cpu,
                     {QStringLiteral("/usr/share/applications/org.example.Browser.desktop"), QStringLiteral("proc:node")});
     }},
    {QStringLiteral("app-list-memory"), {720, 420}, [] { return list(desktopApps(), Metric::memory, {QStringLiteral("macOS")}); }},
    {QStringLiteral("app-list-200"), {720, 900}, [] { return list(manyApps(), Metric::cpu, {}); }},
}};

} // namespace
} // namespace orvalis::gallery

#include "app/App/TrayPopover/TrayPopover.h"

#include "app/App/Wiring/MachineParts.h"
#include "app/Model/AIUsageStore.h"
#include "app/Model/AppModel.h"
#include "app/App/Shell/MainWindow.h"
#include "app/App/Shell/SettingsWindow.h"
#include "app/App/Shell/TrayItem.h"
#include "app/App/Shell/Updater.h"

#include <QCoreApplication>
#include <QTimer>

namespace orvalis {

MenuBarView::State TrayPopover::state(const AppModel& model, const Updater& updater, const HealthReport& report,
                                      const AIUsageSummary& ai)
{
    MenuBarView::State state;
    state.snapshot = model.snapshot();
    state.sensors = model.sensors();
    state.score = report.score;
    state.scoreLabel = report.label();
    state.firstInsight = report.insights.isEmpty() ? report.checkingText() : report.insights.first().title;
    state.live = model.live();
    state.projects = model.projects();
    for (const HealthAlert& alert : model.alerts()) {
        state.alerts.append({alert.title, alert.appName, alert.bundlePath, alert.date});
        // The popover lists only the newest few.
        if (state.alerts.size() == MenuBarLists::shownAlertCount) break;
    }
    state.ai = ai;
    state.canCheckForUpdates = updater.canCheck();
    return state;
}

TrayPopover::TrayPopover(AppModel& model, Updater& updater, ReportSource report, SummarySource ai, QObject* parent)
    : QObject(parent), model_(model), updater_(updater), report_(std::move(report)), ai_(std::move(ai))
{
    if (!report_) report_ = [this] { return model_.report(); };
    if (!ai_) {
        const AIUsageStore& store = sharedAIUsageStore();
        ai_ = [&store] { return store.summary(); };
        connect(&store, &AIUsageStore::summaryChanged, this, &TrayPopover::scheduleRefresh);
    }
    MenuBarView::Environment env;
    env.state = [this] { return state(model_, updater_, report_(), ai_()); };
    env.wake = [this] { model_.wake(); };
    env.show = [](SidebarItem item) { MainWindow::shared().show(item); };
    env.quit = [this](const AppUsage& app, bool force) { model_.quit(app, force); };
    env.stop = [this](const DevServer& server) { model_.stop(server); };
    env.openSettings = [] { SettingsWindow::show(); };
    // No update check: the package manager brings the app's updates on Linux.
    // Queued, so the click that asked for it finishes before the app winds down.
    env.terminate = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    view_ = std::make_unique<MenuBarView>(std::move(env));

    for (auto signal : {&AppModel::snapshotChanged, &AppModel::sensorsChanged, &AppModel::projectsChanged,
                        &AppModel::alertsChanged, &AppModel::liveChanged, &AppModel::reportChanged})
        connect(&model_, signal, this, &TrayPopover::scheduleRefresh);
    connect(&updater_, &Updater::canCheckChanged, this, &TrayPopover::scheduleRefresh);
}

TrayPopover::~TrayPopover() = default;

void TrayPopover::attach(TrayItem& tray)
{
    tray.setPrimaryAction([this](const QRect& anchor) { view_->toggle(anchor); });
}

void TrayPopover::scheduleRefresh()
{
    // One pass changes several published values at once; the panel redraws once for all of
    // them, and not at all while it is closed (it re-reads everything when it opens).
    if (refreshQueued_ || !view_->isVisible()) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        if (view_->isVisible()) view_->refresh();
    });
}

} // namespace orvalis

#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in; it needs
// none of them to generate the signals.
#ifndef Q_MOC_RUN
#include "app/Core/Alerts/HealthAlert.h"
#include "app/Core/DevServers/DevServer.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Health/HealthReport.h"
#include "app/Core/History/HistoryPoint.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/Startup/CachedLeftoverCount.h"
#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/Model/MenuBarState.h"
#include "app/Model/Sampler.h"
#include "app/Model/SamplerParts.h"
#include "app/Model/SamplingTimer.h"
#include "app/Model/Tick.h"
#include "app/Model/Totals.h"
#include "app/Model/WindowVisibility.h"
#include "platform/ProcessControl.h"
#include "platform/ThermalState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainExecutor.h"
#include "platform/runtime/Settings.h"
#endif

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orvalis {

class AIUsageStore;

// The one state object every view reads. A timer drives sampling passes on the sampler queue
// (every 2 s while a window is on screen, every 10 s otherwise); each pass's Tick is applied
// here on the main thread, which derives the health report, feeds the menu-bar label and the
// widget, and hands the score back to the sampler. Every published property has its own change
// signal. Also owns the user's actions that change the machine: quitting apps, stopping
// development servers, removing startup items.
class AppModel final : public QObject {
    Q_OBJECT
public:
    // What the model is built from. The composition root (app/App/Wiring) passes this machine's
    // parts; `settings` is required, other empty members take neutral defaults (no readers, a
    // calm machine, a control that refuses every signal) and empty actions do nothing.
    struct Environment {
        Settings* settings = nullptr;
        const Clock* clock = nullptr;
        MainExecutor* mainExecutor = nullptr;
        std::optional<QString> historyPath;
        std::function<SamplerParts()> samplerParts;
        SamplingTimer::Factory timer;
        VisibilityProbe windowVisible;
        ProcessControl* processControl = nullptr;
        const ThermalStateSource* thermal = nullptr;
        std::function<void(const HealthReport&, const SystemSnapshot&, HistoryStore&)> publishWidgets;
        std::function<QList<StartupItem>()> scanStartupItems;
        std::function<void(const StartupItem&)> removeStartupItem;
        std::function<DevServerScanner::StopResult(const DevServer&)> stopDevServer;
        // Runs blocking work the user asked for off the main thread.
        std::function<void(std::function<void()>)> runUserInitiated;
        // Shows a file or folder selected in the desktop's file manager.
        std::function<void(const QString&)> revealInFileManager;
        // The coding assistants' usage store: the model routes its plan-limit alerts into
        // `alerts` and starts its refresh timer. None leaves it alone.
        AIUsageStore* aiUsage = nullptr;
    };

    explicit AppModel(Environment environment, QObject* parent = nullptr);
    ~AppModel() override;

    // Published state.
    const SystemSnapshot& snapshot() const { return snapshot_; }
    const std::optional<SensorsSnapshot>& sensors() const { return sensors_; }
    const QList<PeripheralBattery>& peripherals() const { return peripherals_; }
    const QList<DevProject>& projects() const { return projects_; }
    const QList<StartupItem>& startupItems() const { return startupItems_; }
    // Newest first.
    const QList<HealthAlert>& alerts() const { return alerts_; }
    // Score 100 without insights until the second applied pass.
    const HealthReport& report() const { return report_; }
    // The last 300 s of each metric, one point per applied pass.
    const QHash<Metric, QList<HistoryPoint>>& live() const { return live_; }
    const Totals& totals() const { return totals_; }
    const std::optional<SidebarItem>& selection() const { return selection_; }
    // True from the second applied pass on: before it rates and processor figures are zero.
    bool hasSample() const { return hasSample_; }
    // Each app's figure for `metric` in the snapshot, in its order (figures(snapshot().apps,
    // metric)): summed once per pass on first request, however many views list or rank the apps.
    const QList<double>& appFigures(Metric metric) const;

    // Views may set these two directly (the sidebar and links; the Alerts page's clear).
    void setSelection(std::optional<SidebarItem> selection);
    void setAlerts(QList<HealthAlert> alerts);

    HistoryStore& history() { return *history_; }
    MenuBarState& menuBar() { return *menuBar_; }
    // The parts the model was built with, for the pages that show or change the same facts.
    const Clock& clock() const { return *env_.clock; }
    Settings& settings() const { return *env_.settings; }
    // The thermal state the last health report was scored with (read afresh before the first).
    // Views show this rather than reading the source themselves: the source reports throttling
    // that happened since its previous reading, and a second reader would take that from the
    // report.
    ThermalState thermalState() const;

    // Back to the 2-s cadence at once, when a window or the popover opens.
    void wake();
    // Quits (or force-quits) an app after the user confirmed it.
    void quit(const AppUsage& app, bool force);
    // Who `pid` was in the last applied pass; none when that pass did not list it.
    std::optional<ProcessIdentity> identity(qint32 pid) const;
    // Stops (SIGTERM) or kills (SIGKILL) the one process the user chose, but only while it is
    // still the process the user saw: `seen` is its identity when the choice was offered. Nothing
    // is sent when the identity is unknown or a later pass found another process under the pid;
    // the process control checks the start time once more when it signals. True when sent.
    bool signalProcess(qint32 pid, const ProcessIdentity& seen, bool force);
    // Shows a file or an app's entry selected in the file manager.
    void reveal(const QString& path);
    // Asks the running application with this bundle path to quit; nothing when none runs.
    void quitBundlePath(const QString& bundlePath);
    // Stops a development server and, unless the stop was refused, drops it from projects at
    // once. Says what became of the process.
    DevServerScanner::StopResult stop(const DevServer& server);
    void rescanStartupItems();
    void remove(const StartupItem& item);

    // Where the assistant-usage store delivers its alerts: inserted at the front, never trimmed.
    void insertAlert(const HealthAlert& alert);
    // The same as a function that does nothing once the model is gone.
    std::function<void(const HealthAlert&)> alertHook();

    // Applies one pass; the sampling loop calls it on the main thread.
    void apply(const Tick& tick);

    Sampler& sampler() { return *sampler_; }
    int ticks() const { return ticks_; }
    bool isWatched() const { return watched_; }
    // True while a pass is applied: its change signals are going out, and passApplied follows.
    bool isApplying() const { return applying_; }

    static constexpr int maximumAlerts = 100;
    static constexpr double liveWindowSeconds = 300;

signals:
    void snapshotChanged();
    void sensorsChanged();
    void peripheralsChanged();
    void projectsChanged();
    void startupItemsChanged();
    void alertsChanged();
    // When the report or the thermal state it was scored with changed.
    void reportChanged();
    void liveChanged();
    void totalsChanged();
    void selectionChanged();
    void hasSampleChanged();
    // A pass was applied: every change signal of it has gone out. A view that gathers a pass's
    // changes into one read reads there, without a trip through the event loop.
    void passApplied();

private:
    void updateVisibility();
    void appendLivePoints(const SystemSnapshot& snapshot);
    void publishStartupItems(QList<StartupItem> items);
    std::optional<RunningApplication> runningApplication(const QString& bundlePath) const;

    // Published, in order.
    SystemSnapshot snapshot_;
    std::optional<SensorsSnapshot> sensors_;
    QList<PeripheralBattery> peripherals_;
    QList<DevProject> projects_;
    QList<StartupItem> startupItems_;
    QList<HealthAlert> alerts_;
    HealthReport report_;
    // The thermal state report_ was scored with; none before the first report.
    std::optional<ThermalState> reportedThermal_;
    QHash<Metric, QList<HistoryPoint>> live_;
    // Whether the live points' dates ascend, as they do unless the wall clock stepped back.
    bool liveInOrder_ = true;
    Totals totals_;
    std::optional<SidebarItem> selection_ = SidebarItem::overview;
    bool hasSample_ = false;
    // snapshot_'s app figures by metric, each summed when first asked for.
    mutable std::array<std::optional<QList<double>>, 6> appFigures_;

    Environment env_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<MenuBarState> menuBar_;
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<SamplingTimer> timer_;
    class RememberedThermal;
    std::unique_ptr<RememberedThermal> thermal_;
    std::unique_ptr<CachedLeftoverCount> leftovers_;
    std::unique_ptr<HealthReport::Machine> reportMachine_;
    int ticks_ = 0;
    bool applying_ = false;
    bool watched_ = true;
    // The processes of the last applied pass, so quits reach exactly the processes shown.
    ProcessHandles processes_;
};

} // namespace orvalis

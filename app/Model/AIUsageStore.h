#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/AIUsage/AIUsageRecords.h"
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/Alerts/HealthAlert.h"
#include "platform/Notifications.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainExecutor.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/runtime/Settings.h"
#endif

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace orvalis {

// The app's one owner of the coding assistants' usage: runs the log reader and its cache on the
// serial queue "Orvalis.aiUsage", on a five-minute timer and on demand, publishes the last 30
// days on the main thread, and warns once per window when a Codex plan window is 80 % used.
// Lives on the main thread; `summary` and `isScanning` change only there.
class AIUsageStore final : public QObject {
    Q_OBJECT
public:
    // The log reader's two calls. Opened once, on the main thread, at the first refresh; used
    // afterwards only on the store's queue.
    struct Reader {
        std::function<AIScanStats(Date now)> refresh;
        std::function<AIUsageSummary(int days, Date now)> summary;
    };

    struct Environment {
        // Opens the reader over this user's logs and the cache beside the history.
        std::function<Reader()> open;
        // Where the alerted windows are remembered and the alert switch is read; required.
        Settings* settings = nullptr;
        // The desktop's notifications; without them no alert is shown or handed on.
        NotificationCenter* notifications = nullptr;
        const Clock* clock = nullptr;
        MainExecutor* mainExecutor = nullptr;
    };

    static constexpr int summaryDays = 30;
    static constexpr double firstRefreshDelay = 5;
    static constexpr double refreshInterval = 300;
    static constexpr double alertPercent = 80;

    explicit AIUsageStore(Environment environment, QObject* parent = nullptr);
    // Waits for a running scan; its summary is no longer published.
    ~AIUsageStore() override;

    const AIUsageSummary& summary() const { return summary_; }
    bool isScanning() const { return isScanning_; }

    // Called with every plan-limit alert the desktop was shown; replaces an earlier hook.
    void setOnAlert(std::function<void(const HealthAlert&)> onAlert);
    // Starts the refresh timer (first refresh after 5 s, then every 300 s); later calls do
    // nothing.
    void start();
    bool isStarted() const { return timer_ != nullptr; }
    // Starts a scan unless one is running; a request during a scan is dropped, not queued.
    void refresh();

    // The settings key remembering the last alerted reset of windows this long.
    static QString lastResetKey(qint64 windowMinutes);
    // "Codex weekly limit at 83%": the share truncated to a whole number, within 0...100.
    static QString alertTitle(const AIPlanLimit& limit);
    // "Resets Friday 3:45 PM." in the user's locale.
    static QString alertDetail(const AIPlanLimit& limit);

signals:
    void summaryChanged();
    void isScanningChanged();

private:
    void publish(AIUsageSummary summary);
    void checkPlanLimits();

    Environment environment_;
    AIUsageSummary summary_;
    bool isScanning_ = false;
    std::function<void(const HealthAlert&)> onAlert_;
    QTimer* timer_ = nullptr;
    // Shared with the scans in flight; opened at the first refresh.
    std::shared_ptr<const Reader> reader_;
    // Last, so it is joined first: a running scan finishes before the rest goes.
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace orvalis

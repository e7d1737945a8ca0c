#pragma once

#include "app/Core/Alerts/HealthAlert.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/Notifications.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Date.h"
#include "platform/runtime/Settings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// Watches the stream of samples for conditions worth a notification: an app that keeps the
// processor busy, grows its memory for an hour, hammers the disk or the network, a nearly full
// first volume, critical memory pressure. Keeps about an hour of per-app samples in memory and a
// one-hour cooldown per condition.
//
// evaluate() and the engine's state belong to the sampler queue; isEnabled() and post() keep no
// state and may be called from any thread.
class AlertEngine {
public:
    // `wallClock` times cooldowns and raised alerts; sample dates come from the snapshots.
    AlertEngine(const Clock& wallClock, Settings& settings, NotificationCenter& notifications);

    // Records the snapshot's apps (at most every 10 s) and checks the conditions (at most every
    // 30 s); returns the alerts raised by this call, in the order raised, each already posted.
    QList<HealthAlert> evaluate(const SystemSnapshot& snapshot);
    // Whether an app's network alert may be coming, by the machine's figures of a pass: network
    // alerts are on and the machine moves more than one app may before it is named. Only then
    // do the apps' network figures matter while no window shows them.
    bool networkAlertPossible(const SystemSnapshot& machine) const;

    // The kind's switch; anything but a stored Bool counts as on.
    static bool isEnabled(HealthAlert::Kind kind, const Settings& settings);
    // Shows the alert as a desktop notification when its kind is on; returns whether it did.
    static bool post(const HealthAlert& alert, const Settings& settings, NotificationCenter& notifications);

private:
    struct Sample {
        Date date;
        double cpu = 0;     // percent of the whole machine
        double memory = 0;  // bytes
        double disk = 0;    // bytes per second, read plus written
        double network = 0; // bytes per second, in plus out
    };
    struct AppName {
        QString name;
        std::optional<QString> bundlePath;
    };
    struct Raised {
        HealthAlert::Kind kind;
        QString key;
        std::optional<QString> appName;
        std::optional<QString> bundlePath;
        QString title;
        QString detail;
    };

    void record(const SystemSnapshot& snapshot, Date now);
    void checkApp(const QString& ownerKey, const QList<Sample>& window, Date now, QList<HealthAlert>& raised);
    void checkMachine(const SystemSnapshot& snapshot, QList<HealthAlert>& raised);
    void raise(Raised candidate, QList<HealthAlert>& raised);

    static Sample sampleOf(const AppUsage& app, Date date);
    // Mean of one field over the samples of the last `minutes`; none until the window reaches
    // back far enough to cover that period.
    static std::optional<double> windowMean(const QList<Sample>& window, Date now, int minutes,
                                            double Sample::*field);

    const Clock& wallClock_;
    Settings& settings_;
    NotificationCenter& notifications_;

    QHash<QString, QList<Sample>> windows_;
    // Owner keys of the windows in the order the apps came in the last recorded snapshot, so
    // evaluation walks them deterministically.
    QList<QString> windowOrder_;
    QHash<QString, AppName> names_;
    QHash<QString, Date> lastFired_;
    Date lastRecorded_ = Date::distantPast();
    Date lastEvaluated_ = Date::distantPast();
};

} // namespace orvalis

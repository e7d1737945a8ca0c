#pragma once

#include "app/Core/Alerts/HealthAlert.h"
#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/Model/Totals.h"
#include "platform/ProcessSource.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// Who a listed process was in the pass, so a later signal reaches that very process and not a
// newcomer that got its pid.
struct ProcessIdentity {
    quint64 startTime = 0; // nanoseconds since boot; 0 when unknown (never signalled)
    QString path;

    bool operator==(const ProcessIdentity&) const = default;
};

// What the main thread needs to act on the processes of one pass.
struct ProcessHandles {
    QHash<qint32, ProcessIdentity> identities;
    // Running applications, oldest first.
    QList<RunningApplication> runningApplications;
};

// The result of one sampling pass, handed by value from the sampler queue to the main thread.
// Optional parts are present only when their step ran in this pass.
struct Tick {
    SystemSnapshot snapshot;
    std::optional<SensorsSnapshot> sensors;
    std::optional<QList<PeripheralBattery>> peripherals;
    std::optional<QList<DevProject>> projects;
    QList<HealthAlert> alerts;
    std::optional<QList<StartupItem>> startupItems;
    std::optional<Totals> totals;
    // None until the history covers enough of the last ten minutes.
    std::optional<double> cpuTenMinuteAverage;
    ProcessHandles processes;
};

} // namespace orvalis

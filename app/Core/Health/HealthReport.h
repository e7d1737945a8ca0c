#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Health/Insight.h"
#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/ThermalState.h"
#include "platform/runtime/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvalis {

// One sample of the machine turned into a score from 0 to 100 and a short list of insights,
// most severe first.
struct HealthReport {
    int score = 100;
    QList<Insight> insights;

    // What the report reads at the moment it is made besides its arguments.
    struct Machine {
        // now() for the idle rule, uptime() for the uptime rule.
        const Clock& clock;
        const ThermalStateSource& thermal;
        // How many startup entries are leftovers; by default each one is looked up on disk.
        std::function<int(const QList<StartupItem>&)> countLeftovers = [](const QList<StartupItem>& items) {
            return StartupLeftover::leftoverCount(items);
        };
    };

    // A pure computation apart from the machine facts it reads; never fails.
    static HealthReport make(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors,
                             double cpuTenMinuteAverage, const QList<DevProject>& projects,
                             const QList<StartupItem>& startup, const Machine& machine);

    // "Excellent" from 90, "Good" from 75, "Fair" from 50, otherwise "Needs attention".
    QString label() const;

    bool operator==(const HealthReport&) const = default;
};

} // namespace orvalis

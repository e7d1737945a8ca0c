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
    // The processor is busy now but its ten-minute average is not known yet (too little
    // history): the score leaves the load out, and no view may call the machine clear.
    bool checking = false;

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

    // A pure computation apart from the machine facts it reads; never fails. No average means
    // the history does not cover enough of the last ten minutes yet.
    static HealthReport make(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors,
                             std::optional<double> cpuTenMinuteAverage, const QList<DevProject>& projects,
                             const QList<StartupItem>& startup, const Machine& machine);

    // "Stopping them frees 300 MB and ports 5173, 8080.", worded for one server or port: the
    // idle-servers insight and the dev servers page say the same.
    static QString idleServersDetail(const QList<DevServer>& idle);

    // "Excellent" from 90, "Good" from 75, "Fair" from 50, otherwise "Needs attention";
    // "Checking…" while the report is checking.
    QString label() const;
    // While checking, what is being checked, in the words the views show in place of an
    // all-clear; empty otherwise.
    QString checkingText() const;

    bool operator==(const HealthReport&) const = default;
};

} // namespace orvalis

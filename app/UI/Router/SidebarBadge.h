#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// The model's current values a sidebar badge is drawn from.
struct BadgeInputs {
    const SystemSnapshot& snapshot;
    int score = 100;
    const std::optional<SensorsSnapshot>& sensors;
    const QList<DevProject>& projects;
    qsizetype startupItems = 0;
    qsizetype alerts = 0;
    // False for the first raw sample: no score, processor share or rates yet.
    bool hasRates = true;
};

// The small live figure beside a page's name; empty shows nothing.
QString sidebarBadge(SidebarItem item, const BadgeInputs& inputs);

} // namespace orvalis

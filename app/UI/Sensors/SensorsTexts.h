#pragma once

#include "app/Core/Values/Sensors.h"
#include "app/UI/Kit/Style.h"
#include "platform/ThermalState.h"

#include <QString>

#include <optional>

namespace orvalis {

// A temperature truncated toward zero with a degree sign, "54°"; a missing reading, or one that
// is no finite number, shows an en dash.
QString temperatureText(std::optional<double> celsius);
// Red above 90 °C, orange above 75 °C; none (the primary text colour) otherwise and when missing.
std::optional<Style::NamedColor> temperatureTint(std::optional<double> celsius);

// "Normal", "Warm", "Throttling", "Critical".
QString thermalStateText(ThermalState state);

// A readable label for a raw sensor name: a known prefix becomes its label, and whatever
// followed it stays; other names are shown unchanged.
QString friendlyName(const QString& rawName);

// "2180 rpm" while the fan turns, "Off" when it stands, an en dash for a speed that is no number.
QString fanSpeedText(double rpm);
// The fan's speed against its maximum: 0 without a positive maximum or a readable speed.
double fanFraction(const FanReading& fan);
bool fanTurns(double rpm);

// A device's battery meter: green from 20 %, red below.
Style::NamedColor deviceBatteryColor(int percent);

} // namespace orvalis

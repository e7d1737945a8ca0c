#pragma once

#include "app/Core/Values/RawValue.h"
#include "platform/runtime/Settings.h"

#include <QString>

namespace orvalis {

// What the menu-bar label shows; the raw value is the case name.
enum class MenuBarStyle { icon, score, cpuAndMemory, graphs };

// The settings key the chosen style is stored under, as its raw value.
inline const QString menuBarStyleKey = QStringLiteral("menuBarStyle");

QString rawValue(MenuBarStyle style);
template <>
std::optional<MenuBarStyle> fromRawValue<MenuBarStyle>(QStringView raw);
template <>
QList<MenuBarStyle> allCases<MenuBarStyle>();
// Localized name for the Settings picker.
QString title(MenuBarStyle style);

// The stored style; a missing or unrecognised value means icon.
MenuBarStyle storedMenuBarStyle(const Settings& settings);

} // namespace orvalis

/*
 * Maps MenuBarStyle to its stored string and its localized picker title, and back from the string,
 * with icon as the fallback wherever a value is unknown or absent.
 */
#include "app/Model/MenuBarStyle.h"

#include "app/Core/Values/L10n.h"

namespace orvalis {

QString rawValue(MenuBarStyle style)
{
    switch (style) {
    case MenuBarStyle::icon: return QStringLiteral("icon");
    case MenuBarStyle::score: return QStringLiteral("score");
    case MenuBarStyle::cpuAndMemory: return QStringLiteral("cpuAndMemory");
    case MenuBarStyle::graphs: return QStringLiteral("graphs");
    }
    // Reached only for a value outside the enum's cases, such as one cast from an integer.
    return QStringLiteral("icon");
}

template <>
std::optional<MenuBarStyle> fromRawValue<MenuBarStyle>(QStringView raw)
{
    // Compares against each case's raw value in turn, so only an exact, case-sensitive spelling
    // such as "graphs" matches; anything else yields nullopt.
    for (MenuBarStyle style : allCases<MenuBarStyle>()) {
        if (raw == rawValue(style)) return style;
    }
    return std::nullopt;
}

template <>
QList<MenuBarStyle> allCases<MenuBarStyle>()
{
    return {MenuBarStyle::icon, MenuBarStyle::score, MenuBarStyle::cpuAndMemory, MenuBarStyle::graphs};
}

QString title(MenuBarStyle style)
{
    switch (style) {
    case MenuBarStyle::icon: return L10n::tr("Icon only");
    case MenuBarStyle::score: return L10n::tr("Health score");
    case MenuBarStyle::cpuAndMemory: return L10n::tr("CPU and memory");
    case MenuBarStyle::graphs: return L10n::tr("Mini graphs");
    }
    return {};
}

MenuBarStyle storedMenuBarStyle(const Settings& settings)
{
    const auto stored = settings.stringValue(menuBarStyleKey);
    if (!stored) return MenuBarStyle::icon;
    return fromRawValue<MenuBarStyle>(*stored).value_or(MenuBarStyle::icon);
}

} // namespace orvalis

/*
 * Maps each widget family to its registry name, its command-line short name and its fixed size
 * through one three-row table, so lookups in either direction read the same rows. Name lookups
 * give no family for text that matches no row exactly. Lookups by family fall back to the first
 * row. The widget's chooser texts and supported families are defined alongside.
 */
#include "OrvalisWidget/Views/WidgetFamily.h"

#include "app/Core/Values/L10n.h"

#include <array>

namespace orvalis {
namespace {

struct FamilyEntry {
    WidgetFamily family;
    const char* raw;
    const char* shortName;
    QSizeF size;
};

const std::array<FamilyEntry, 3> families{{
    {WidgetFamily::systemSmall, "systemSmall", "small", {170, 170}},
    {WidgetFamily::systemMedium, "systemMedium", "medium", {364, 170}},
    {WidgetFamily::systemLarge, "systemLarge", "large", {364, 382}},
}};

// This is a linear search over the three rows. A family value outside the table gets the small
// row, so rawValue and widgetSize always return something.
const FamilyEntry& entry(WidgetFamily family)
{
    for (const FamilyEntry& e : families) {
        if (e.family == family) return e;
    }
    return families.front();
}

} // namespace

QString rawValue(WidgetFamily family)
{
    return QString::fromLatin1(entry(family).raw);
}

std::optional<WidgetFamily> widgetFamilyFrom(QStringView raw)
{
    for (const FamilyEntry& e : families) {
        // The match is exact and case-sensitive, so "SystemSmall" or "small" gives no family here.
        if (raw == QLatin1String(e.raw)) return e.family;
    }
    return std::nullopt;
}

std::optional<WidgetFamily> widgetFamilyFromShortName(QStringView name)
{
    for (const FamilyEntry& e : families) {
        if (name == QLatin1String(e.shortName)) return e.family;
    }
    return std::nullopt;
}

QSizeF widgetSize(WidgetFamily family)
{
    return entry(family).size;
}

QString OrvalisWidget::displayName()
{
    return L10n::tr("Orvalis");
}

QString OrvalisWidget::description()
{
    return L10n::tr("Your health score, what to fix, and live CPU, memory, disk and network.");
}

QList<WidgetFamily> OrvalisWidget::supportedFamilies()
{
    return {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};
}

} // namespace orvalis

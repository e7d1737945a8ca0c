#include "app/UI/Kit/Style.h"

namespace orvalis::Style {

QColor namedColor(QStringView name, const QPalette& palette)
{
    return color(namedColorFrom(name).value_or(NamedColor::gray), palette);
}

QColor sidebarColor(SidebarItem item, const QPalette& palette)
{
    return namedColor(colorName(item), palette);
}

QColor metricColor(Metric metric, const QPalette& palette)
{
    for (const SidebarItem item : allCases<SidebarItem>()) {
        if (orvalis::metric(item) == metric) return sidebarColor(item, palette);
    }
    return color(NamedColor::gray, palette);
}

} // namespace orvalis::Style

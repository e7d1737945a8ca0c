#include "app/UI/Kit/Style.h"

#include <QHash>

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
    // Worked out once from the pages that chart each metric: lists ask for it on every row.
    static const auto colors = [] {
        QHash<Metric, NamedColor> found;
        for (const SidebarItem item : allCases<SidebarItem>()) {
            if (const std::optional<Metric> charted = orvalis::metric(item); charted && !found.contains(*charted))
                found.insert(*charted, namedColorFrom(colorName(item)).value_or(NamedColor::gray));
        }
        return found;
    }();
    return color(colors.value(metric, NamedColor::gray), palette);
}

} // namespace orvalis::Style

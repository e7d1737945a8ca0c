#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvalis {

// The three sizes of the desktop widget.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

// "systemSmall", "systemMedium", "systemLarge": the names the widget registry keeps.
QString rawValue(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyFrom(QStringView raw);
// "small", "medium", "large", as the host's command line takes them.
std::optional<WidgetFamily> widgetFamilyFromShortName(QStringView name);

// The fixed size of a widget of the family, in device-independent pixels.
QSizeF widgetSize(WidgetFamily family);

// The one widget: its kind, the texts the chooser shows, and the sizes it comes in.
struct OrvalisWidget {
    static constexpr const char* kind = "OrvalisWidget";
    static QString displayName();
    static QString description();
    static QList<WidgetFamily> supportedFamilies();
};

} // namespace orvalis

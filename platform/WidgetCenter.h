#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvalis {

// One widget the widget host shows: which of our widgets it is and at what size.
struct WidgetConfiguration {
    QString kind;
    QString family;

    bool operator==(const WidgetConfiguration&) const = default;
};

// Where the desktop widgets live: which of them are on screen, and a way to make them re-read
// the snapshot file before their own refresh comes due.
class WidgetCenter {
public:
    // The installed widgets, or no value when they could not be found out.
    using ConfigurationsHandler = std::function<void(std::optional<QList<WidgetConfiguration>>)>;

    virtual ~WidgetCenter() = default;

    // Returns at once; the handler runs later, on any thread, exactly once.
    virtual void getCurrentConfigurations(ConfigurationsHandler handler) = 0;
    // Fire and forget: nothing happens when no widget host is listening.
    virtual void reloadAllTimelines() = 0;
};

} // namespace orvalis

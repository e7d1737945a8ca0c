#pragma once

#include "platform/WidgetCenter.h"
#include "platform/linux/widgetcenter/WidgetRegistry.h"
#include "platform/runtime/SerialQueue.h"

#include <QByteArray>
#include <QDBusConnection>

namespace orvalis {

// The widget host keeps a registry of the widgets it shows (a JSON list of {kind, family}) and
// listens on the session bus for a reload signal. The registry is read on a queue of its own,
// so a slow disk never holds up the caller; the signal goes out on the given connection.
class LinuxWidgetCenter final : public WidgetCenter {
public:
    static constexpr const char* reloadPath = "/com/tolvanero/Orvalis/Widget";
    static constexpr const char* reloadInterface = "com.tolvanero.Orvalis.Widget";
    static constexpr const char* reloadSignal = "ReloadAllTimelines";
    // A registry is a short list; anything larger is not the host's.
    static constexpr std::size_t maxRegistryBytes = WidgetRegistry::maxBytes;

    LinuxWidgetCenter(QString registryPath, QDBusConnection connection);

    void getCurrentConfigurations(ConfigurationsHandler handler) override;
    void reloadAllTimelines() override;

    // <Orvalis data folder>/Widget/instances.json; working it out creates nothing.
    static QString registryURL();
    // A missing file is an empty registry; an unreadable or malformed one gives no value.
    static std::optional<QList<WidgetConfiguration>> readRegistry(const QString& path);
    static std::optional<QList<WidgetConfiguration>> parseRegistry(const QByteArray& json);

private:
    const QString path_;
    QDBusConnection connection_;
    // Last, so it finishes the reads already asked for before the rest goes.
    SerialQueue queue_{"Orvalis.widgetCenter"};
};

} // namespace orvalis

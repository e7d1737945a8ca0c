/*
 * Connects the WidgetCenter interface to the widget host's registry file and its reload signal.
 * getCurrentConfigurations reads the registry on queue_ and passes only the configurations to the
 * handler. reloadAllTimelines broadcasts a D-Bus signal on the stored connection.
 */
#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"

#include "platform/linux/widgetcenter/WidgetRegistry.h"

#include <QDBusMessage>

namespace orvalis {

LinuxWidgetCenter::LinuxWidgetCenter(QString registryPath, QDBusConnection connection)
    : path_(std::move(registryPath)), connection_(std::move(connection))
{
}

QString LinuxWidgetCenter::registryURL()
{
    return WidgetRegistry::path();
}

namespace {

// Drops positions and keeps entry order; an absent registry stays absent rather than becoming an
// empty list.
std::optional<QList<WidgetConfiguration>> configurations(const std::optional<QList<RegisteredWidget>>& widgets)
{
    if (!widgets) return std::nullopt;
    QList<WidgetConfiguration> list;
    for (const RegisteredWidget& widget : *widgets) list.append(widget.configuration);
    return list;
}

} // namespace

std::optional<QList<WidgetConfiguration>> LinuxWidgetCenter::parseRegistry(const QByteArray& json)
{
    return configurations(WidgetRegistry::parse(json));
}

std::optional<QList<WidgetConfiguration>> LinuxWidgetCenter::readRegistry(const QString& path)
{
    return configurations(WidgetRegistry::read(path));
}

void LinuxWidgetCenter::getCurrentConfigurations(ConfigurationsHandler handler)
{
    // The task captures a copy of the path and not this, and the handler is called from inside the
    // queued task.
    queue_.async([path = path_, handler = std::move(handler)] { handler(readRegistry(path)); });
}

void LinuxWidgetCenter::reloadAllTimelines()
{
    // On a disconnected bus the reload is skipped silently.
    if (!connection_.isConnected()) return;
    connection_.send(QDBusMessage::createSignal(QString::fromLatin1(reloadPath), QString::fromLatin1(reloadInterface),
                                                QString::fromLatin1(reloadSignal)));
}

} // namespace orvalis

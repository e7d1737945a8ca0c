#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"

#include "Helper/Shared/Files/SmallFile.h"
#include "platform/Paths.h"

#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <sys/stat.h>

namespace orvalis {

LinuxWidgetCenter::LinuxWidgetCenter(QString registryPath, QDBusConnection connection)
    : path_(std::move(registryPath)), connection_(std::move(connection))
{
}

QString LinuxWidgetCenter::registryURL()
{
    return Paths::applicationSupport() + QStringLiteral("/Orvalis/Widget/instances.json");
}

std::optional<QList<WidgetConfiguration>> LinuxWidgetCenter::parseRegistry(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<WidgetConfiguration> configurations;
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue kind = entry[QLatin1String("kind")];
        const QJsonValue family = entry[QLatin1String("family")];
        if (!entry.isObject() || !kind.isString() || !family.isString()) return std::nullopt;
        configurations.append({kind.toString(), family.toString()});
    }
    return configurations;
}

std::optional<QList<WidgetConfiguration>> LinuxWidgetCenter::readRegistry(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat status {};
    // Only a registry that is not there means "no widgets"; one we cannot read is a failure.
    if (::stat(name.c_str(), &status) != 0) {
        if (errno == ENOENT) return QList<WidgetConfiguration>{};
        return std::nullopt;
    }
    const auto contents = SmallFile::readUserFile(name.c_str(), maxRegistryBytes);
    if (!contents) return std::nullopt;
    return parseRegistry(QByteArray::fromStdString(*contents));
}

void LinuxWidgetCenter::getCurrentConfigurations(ConfigurationsHandler handler)
{
    queue_.async([path = path_, handler = std::move(handler)] { handler(readRegistry(path)); });
}

void LinuxWidgetCenter::reloadAllTimelines()
{
    if (!connection_.isConnected()) return;
    connection_.send(QDBusMessage::createSignal(QString::fromLatin1(reloadPath), QString::fromLatin1(reloadInterface),
                                                QString::fromLatin1(reloadSignal)));
}

WidgetCenter& WidgetCenter::shared()
{
    static LinuxWidgetCenter center(LinuxWidgetCenter::registryURL(), QDBusConnection::sessionBus());
    return center;
}

} // namespace orvalis

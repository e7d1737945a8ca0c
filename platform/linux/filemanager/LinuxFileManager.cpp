#include "platform/linux/filemanager/LinuxFileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace orvalis {

LinuxFileManager::LinuxFileManager(QDBusConnection connection) : connection_(std::move(connection)) {}

LinuxFileManager& LinuxFileManager::system()
{
    static LinuxFileManager manager(QDBusConnection::sessionBus());
    return manager;
}

QStringList LinuxFileManager::fileUris(const QStringList& paths)
{
    QStringList uris;
    for (const QString& path : paths) {
        if (!path.startsWith(QLatin1Char('/'))) continue;
        uris.append(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    }
    return uris;
}

bool LinuxFileManager::reveal(const QStringList& paths)
{
    const QStringList uris = fileUris(paths);
    if (uris.isEmpty() || !connection_.isConnected()) return false;
    // Sent to nobody, the call would vanish without a word: a desktop without a file manager
    // on the bus is told apart here, so the caller can open the folder another way.
    if (QDBusConnectionInterface* bus = connection_.interface()) {
        const QString name = QString::fromLatin1(service);
        if (!bus->isServiceRegistered(name).value() && !bus->activatableServiceNames().value().contains(name))
            return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    // The second argument is a startup-notification id; none is known here.
    call << uris << QString();
    return connection_.send(call);
}

} // namespace orvalis

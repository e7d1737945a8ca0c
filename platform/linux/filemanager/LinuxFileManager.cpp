#include "platform/linux/filemanager/LinuxFileManager.h"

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
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    // The second argument is a startup-notification id; none is known here.
    call << uris << QString();
    return connection_.send(call);
}

} // namespace orvalis

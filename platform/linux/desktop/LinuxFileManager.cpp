#include "platform/linux/desktop/LinuxFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace orvalis {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that is being started by the bus gets this long before the folder opens instead.
constexpr int kReplyTimeoutMs = 5000;

} // namespace

LinuxFileManager::LinuxFileManager(FolderOpener openFolder, QDBusConnection connection)
    : openFolder_(std::move(openFolder)), connection_(std::move(connection))
{
}

QString LinuxFileManager::parentFolder(const QString& path)
{
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    return parent.isEmpty() || parent == QStringLiteral(".") ? path : parent;
}

void LinuxFileManager::reveal(const QString& path)
{
    if (path.isEmpty()) return;
    const QString folder = parentFolder(path);
    const FolderOpener fallback = openFolder_;
    const auto openFolder = [fallback, folder] {
        if (fallback) fallback(folder);
    };
    if (!connection_.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    // The path travels as a file URL, an argument of the call: never part of a command.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, kReplyTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError()) openFolder();
        w->deleteLater();
    });
}

} // namespace orvalis

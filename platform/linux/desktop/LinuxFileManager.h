#pragma once

#include "platform/FileManager.h"

#include <QDBusConnection>

#include <functional>

namespace orvalis {

// Reveals through the freedesktop file-manager interface on the session bus
// (org.freedesktop.FileManager1.ShowItems). When no file manager answers, the parent folder is
// opened instead through `openFolder`, which the caller supplies (the desktop's URL opener).
class LinuxFileManager final : public FileManager {
public:
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit LinuxFileManager(FolderOpener openFolder, QDBusConnection connection = QDBusConnection::sessionBus());

    void reveal(const QString& path) override;

    // The folder opened when the file manager cannot be asked: the path's parent, or the path
    // itself when it has none.
    static QString parentFolder(const QString& path);

private:
    FolderOpener openFolder_;
    QDBusConnection connection_;
};

} // namespace orvalis

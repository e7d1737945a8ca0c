#pragma once

#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QStringList>

namespace orvalis {

// Reveals files through the desktop's file-manager service on the session bus
// (org.freedesktop.FileManager1.ShowItems), which every common file manager offers and the bus
// starts on demand. The call is sent without waiting for an answer, once the bus has said that a
// file manager is there or can be started.
class LinuxFileManager final : public FileManager {
public:
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";

    explicit LinuxFileManager(QDBusConnection connection);

    // On this user's session bus.
    static LinuxFileManager& system();

    bool reveal(const QStringList& paths) override;

    // file:// URIs of the absolute paths, percent-encoded; relative paths are left out.
    static QStringList fileUris(const QStringList& paths);

private:
    QDBusConnection connection_;
};

} // namespace orvalis

#pragma once

#include "app/Core/Storage/StoragePlaces.h"
#include "platform/FileTree.h"
#include "platform/TrashCan.h"
#include "platform/runtime/Clock.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis {

// Everything a scan reaches outside the process. The app builds one over this machine's file
// tree and command runner; tests build one over temporary homes with scripted commands.
struct StorageEnvironment {
    using Runner = std::function<QString(const QString& path, const QStringList& arguments, double timeout)>;

    StoragePlaces places;
    const FileTree* files = nullptr;
    // Where clean-ups move files; nothing is moved or deleted without one.
    TrashCan* trash = nullptr;
    // Runs an external program by absolute path (the machine's command runner in the app).
    Runner run;
    const Clock* clock = nullptr;
    unsigned userId = 0;
    // DOCKER_HOST as the app found it: the engine docker talks to unless a context says else.
    QString dockerHost;

    Date now() const { return clock ? clock->now() : Clock::system().now(); }
};

} // namespace orvalis

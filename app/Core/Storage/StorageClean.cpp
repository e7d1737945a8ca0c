#include "app/Core/Storage/StorageScan.h"

namespace orvalis::StorageScan {
namespace {

// The freedesktop Trash folder that holds files/ and info/ (or the one Trash folder elsewhere).
QByteArray trashRoot(const StoragePlaces& places)
{
    return places.trashInfo.isEmpty() ? places.trashFiles : parentPath(places.trashFiles);
}

} // namespace

QByteArray cleanPath(const QByteArray& path)
{
    QByteArrayList parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

bool isMovable(const QByteArray& path, const StoragePlaces& places)
{
    if (!path.startsWith('/') || path.contains('\0') || cleanPath(path) != path) return false;
    if (path == "/" || path == cleanPath(places.home)) return false;
    return !isInside(path, cleanPath(trashRoot(places)));
}

void removeItems(const QList<StorageFile>& files, const QByteArray& folder, const StorageEnvironment& environment,
                 std::stop_token stop)
{
    if (!environment.trash) return;
    const QByteArray inside = cleanPath(folder);
    if (inside != cleanPath(environment.places.trashFiles)) return;
    for (const StorageFile& file : files) {
        if (stop.stop_requested()) return;
        if (!file.path.startsWith('/')) continue;
        const QByteArray path = cleanPath(file.path);
        if (path == inside || parentPath(path) != inside) continue;
        environment.trash->removeEntry(lastComponent(path), file.identity);
    }
}

void perform(const StorageAction& action, const QList<StorageItem>& items, const StorageEnvironment& environment,
             std::stop_token stop)
{
    switch (action.type) {
    case StorageAction::Type::command:
        if (environment.run && action.path.startsWith(QLatin1Char('/')))
            environment.run(action.path, action.arguments, action.timeout);
        return;
    case StorageAction::Type::emptyTrash: {
        QList<StorageFile> files;
        for (const StorageItem& item : items) files += item.urls;
        removeItems(files, environment.places.trashFiles, environment, stop);
        return;
    }
    case StorageAction::Type::trash:
        if (!environment.trash) return;
        for (const StorageItem& item : items) {
            for (const StorageFile& file : item.urls) {
                if (stop.stop_requested()) return;
                if (isMovable(file.path, environment.places)) environment.trash->moveToTrash(file.path, file.identity);
            }
        }
        return;
    }
}

} // namespace orvalis::StorageScan

#pragma once

#include "app/Core/Storage/StorageKind.h"
#include "platform/FileTree.h"
#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// What cleaning a category's chosen items means.
struct StorageAction {
    enum class Type { command, trash, emptyTrash };
    Type type = Type::trash;
    // For a command: the absolute program path, its arguments and the time limit in seconds.
    QString path;
    QStringList arguments;
    double timeout = 0;

    static StorageAction command(QString path, QStringList arguments, double timeout)
    {
        return {Type::command, std::move(path), std::move(arguments), timeout};
    }
    static StorageAction trash() { return {Type::trash, {}, {}, 0}; }
    static StorageAction emptyTrash() { return {Type::emptyTrash, {}, {}, 0}; }

    bool operator==(const StorageAction&) const = default;
};

// One path an item stands for, with the object it named when it was measured.
struct StorageFile {
    QByteArray path;
    FileIdentity identity;

    bool operator==(const StorageFile&) const = default;
};

// One removable thing found by a scan.
struct StorageItem {
    // The path for file items (see storageItemId), or a fixed name for command items.
    QString id;
    StorageKind kind = StorageKind::derivedData;
    QString title;
    std::optional<QString> detail;
    qint64 bytes = 0;
    QList<StorageFile> urls;
    std::optional<Date> date;

    bool operator==(const StorageItem&) const = default;
};

// The findings of one kind; a result holds at most one per kind.
struct StorageCategory {
    StorageKind kind = StorageKind::derivedData;
    qint64 bytes = 0;
    // Largest first.
    QList<StorageItem> items;
    StorageAction action;
    std::optional<QString> note;

    bool operator==(const StorageCategory&) const = default;
};

struct StorageScanResult {
    // In catalogue order.
    QList<StorageCategory> categories;
    // When the latest category arrived.
    Date date;

    bool operator==(const StorageScanResult&) const = default;
};

// Why the clean-up cannot take a file to the Trash, or did not.
enum class StorageObstacle {
    // Gone, or no longer the object that was measured.
    changed,
    // The way to it from the trusted folder passes through a symbolic link.
    linked,
    // It lies on another drive than the Trash.
    otherDrive,
    // A drive is mounted inside it.
    holdsMount,
    // It lies outside the folders the clean-up trusts.
    outside,
    // The system refused (permissions, a busy file).
    failed,
};

// A file a clean-up left where it was, or a place a scan left out.
struct StorageLeft {
    QByteArray path;
    StorageObstacle why = StorageObstacle::failed;

    bool operator==(const StorageLeft&) const = default;
};

// What one clean-up did: the bytes of the items it moved to the Trash (measured in the Trash
// right after each move) and of the Trash entries it deleted (counted as they left the disk),
// and the files it left.
struct StorageCleanReport {
    qint64 moved = 0;
    qint64 removed = 0;
    QList<StorageLeft> left;

    bool operator==(const StorageCleanReport&) const = default;
};

// The id of a file item: the path itself when it is valid UTF-8, else "%" and the
// percent-encoded bytes. Two paths never share an id (an absolute path starts with "/").
QString storageItemId(const QByteArray& path);
// A native path for showing: invalid UTF-8 is shown with replacement characters.
QString displayPath(const QByteArray& path);

} // namespace orvalis

#pragma once

#include "platform/TrashCan.h"

namespace orvalis {

// The freedesktop home trash at `trashRoot` ($XDG_DATA_HOME/Trash): entries in files/, one
// info/NAME.trashinfo record each (Path= percent-encoded, DeletionDate= local time). The data
// folder that holds the Trash is trusted as it is; the Trash and its two folders must be real
// folders owned by `userId`, and are made (mode 0700) when missing. Moves are renames on one
// file system: a file elsewhere stays where it is. `mountTable` is the mountinfo file that says
// where drives are mounted.
class LinuxTrashCan final : public TrashCan {
public:
    LinuxTrashCan(QByteArray trashRoot, unsigned userId, QByteArray mountTable = QByteArrayLiteral("/proc/self/mountinfo"));

    TrashMove moveToTrash(const QByteArray& start, const QByteArray& path, const FileIdentity& expected) override;
    qint64 removeEntry(const QByteArray& name, const FileIdentity& expected) override;
    int removeOrphanRecords(double minimumAge) override;

    // The record written for a file moved from `path` at the local time `deletionDate`
    // ("yyyy-MM-ddTHH:mm:ss").
    static QByteArray trashInfo(const QByteArray& path, const QByteArray& deletionDate);
    // The mount points listed in a mountinfo text, with their octal escapes decoded.
    static QByteArrayList mountPoints(const QByteArray& mountInfo);

private:
    bool holdsMount(int parent, const QByteArray& name) const;

    QByteArray root_;
    unsigned userId_;
    QByteArray mountTable_;
};

} // namespace orvalis

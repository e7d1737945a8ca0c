#pragma once

#include "platform/TrashCan.h"

namespace orvalis {

// The freedesktop home trash at `trashRoot` ($XDG_DATA_HOME/Trash): entries in files/, one
// info/NAME.trashinfo record each (Path= percent-encoded, DeletionDate= local time). The Trash
// and its two folders must be real folders owned by `userId`; they are made (mode 0700) when
// missing. Moves are renames on one file system: a file elsewhere stays where it is.
class LinuxTrashCan final : public TrashCan {
public:
    LinuxTrashCan(QByteArray trashRoot, unsigned userId);

    bool moveToTrash(const QByteArray& path, const FileIdentity& expected) override;
    bool removeEntry(const QByteArray& name, const FileIdentity& expected) override;

    // The record written for a file moved from `path` at the local time `deletionDate`
    // ("yyyy-MM-ddTHH:mm:ss").
    static QByteArray trashInfo(const QByteArray& path, const QByteArray& deletionDate);

private:
    QByteArray root_;
    unsigned userId_;
};

} // namespace orvalis

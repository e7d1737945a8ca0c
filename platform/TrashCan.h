#pragma once

#include "platform/FileTree.h"

#include <QByteArray>

namespace orvalis {

// Why a move into the Trash left a file where it was.
enum class TrashRefusal {
    // The path no longer names the object that was measured (gone, replaced or restored).
    changed,
    // A folder between the trusted start and the file is a symbolic link.
    linked,
    // The file lies on another file system than the Trash: a rename cannot take it.
    otherDrive,
    // A drive or a bound folder is mounted somewhere inside the folder.
    holdsMount,
    // Anything else the system refused (permissions, a full disk, a busy file).
    failed,
};

// The outcome of one move: the name the object got in the Trash's files/ folder, or why it
// stayed.
struct TrashMove {
    std::optional<QByteArray> entry;
    TrashRefusal refusal = TrashRefusal::failed;
};

// The user's Trash: moves into it and deletion of its own entries. Nothing here falls back to
// deleting for good when a move cannot be made, copies across file systems, or follows a
// symbolic link below a trusted start. Every call is safe from any thread.
class TrashCan {
public:
    virtual ~TrashCan() = default;

    // Moves the object at the absolute `path` into the Trash with a record of where it came
    // from, when it is still the object `expected` names. `start` is a folder the caller
    // trusts (the resolved home, say) that holds `path`: links on the way to it are followed,
    // none below it is. An entry of the same name already in the Trash is never replaced, and
    // the folder the object leaves keeps its modification time.
    virtual TrashMove moveToTrash(const QByteArray& start, const QByteArray& path, const FileIdentity& expected) = 0;
    // Deletes for good the Trash entry `name` (a single path component) with its record, when it
    // is still the object `expected` names; a folder is removed with its contents, a link by
    // itself. Returns the bytes that left the disk (blocks of objects whose last link went).
    virtual qint64 removeEntry(const QByteArray& name, const FileIdentity& expected) = 0;
    // Deletes the deletion records at least `minimumAge` seconds old whose entry is missing (a
    // mover or an emptier killed half-way leaves them). Returns how many went.
    virtual int removeOrphanRecords(double minimumAge) = 0;
};

} // namespace orvalis

#pragma once

#include "platform/FileTree.h"

#include <QByteArray>

namespace orvalis {

// The user's Trash: moves into it and deletion of its own entries. Nothing here falls back to
// deleting for good when a move cannot be made, copies across file systems, or follows a
// symbolic link. Every call is safe from any thread.
class TrashCan {
public:
    virtual ~TrashCan() = default;

    // Moves the object at the absolute `path` into the Trash with a record of where it came
    // from, when it is still the object `expected` names and no folder of its path is a link.
    // An entry of the same name already in the Trash is never replaced. False when nothing moved.
    virtual bool moveToTrash(const QByteArray& path, const FileIdentity& expected) = 0;
    // Deletes for good the Trash entry `name` (a single path component) with its record, when it
    // is still the object `expected` names; a folder is removed with its contents, a link by
    // itself. False when it was not removed.
    virtual bool removeEntry(const QByteArray& name, const FileIdentity& expected) = 0;
};

} // namespace orvalis

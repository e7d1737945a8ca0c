#pragma once

#include "platform/FileTree.h"

namespace orvalis {

// The file tree over openat/statx: folders are opened relative to their parent's descriptor
// with O_NOFOLLOW, every entry is looked at with AT_SYMLINK_NOFOLLOW, and a walk never leaves
// the root's device. Paths are absolute native byte strings.
class LinuxFileTree final : public FileTree {
public:
    std::optional<FileStat> stat(const QByteArray& path) const override;
    std::optional<QList<DirectoryEntry>> list(const QByteArray& path) const override;
    void walk(const QByteArray& root, const Visitor& visitor, std::stop_token stop) const override;
    std::optional<QByteArray> resolve(const QByteArray& path) const override;
    bool isExecutableFile(const QByteArray& path) const override;

    // Folders nested deeper than this below a walk's root are not entered, so a hostile tree
    // cannot exhaust the process's descriptors (one is held per level).
    static constexpr int maximumWalkDepth = 256;
};

} // namespace orvalis

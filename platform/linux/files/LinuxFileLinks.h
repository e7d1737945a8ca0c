/*
 * Linux implementation of FileLinks over POSIX file calls; it keeps no state, and its changing
 * methods return errno text on failure.
 */
#pragma once

#include "platform/FileLinks.h"

namespace orvalis {

class LinuxFileLinks final : public FileLinks {
public:
    bool isExecutableFile(const QString& path) override;
    Occupant occupant(const QString& path) override;
    std::optional<QString> makeFolders(const QString& path) override;
    std::optional<QString> removeLink(const QString& path) override;
    std::optional<QString> makeLink(const QString& path, const QString& target) override;
};

} // namespace orvalis

#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// The few file-system facts and actions the command-line installer needs. Every action returns
// the system's description of what went wrong, or nothing when it succeeded.
class FileLinks {
public:
    enum class Occupant { nothing, link, other };

    virtual ~FileLinks() = default;

    // A regular file (links followed) that this user may execute.
    virtual bool isExecutableFile(const QString& path) = 0;
    // What sits at `path` itself, without following a link there.
    virtual Occupant occupant(const QString& path) = 0;
    // Creates `path` and any missing folders above it; an existing folder is fine.
    virtual std::optional<QString> makeFolders(const QString& path) = 0;
    virtual std::optional<QString> removeLink(const QString& path) = 0;
    virtual std::optional<QString> makeLink(const QString& path, const QString& target) = 0;
};

} // namespace orvalis

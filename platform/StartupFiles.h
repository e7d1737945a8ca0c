#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// File access of the startup-item scanner. Startup folders can be written by other programs,
// so their entries are read defensively: only regular files, never blocking on a FIFO or a
// device that carries an expected name, and only up to a small size.
namespace StartupFiles {

inline constexpr qsizetype maximumFileBytes = 1024 * 1024;

// The whole file when it is a regular file of at most `limit` bytes; absent otherwise
// (missing, unreadable, a directory, FIFO, socket or device, or larger than the limit).
// Symbolic links are followed; the target has to pass the same checks.
std::optional<QByteArray> readRegular(const QString& path, qsizetype limit = maximumFileBytes);

// The entry names of a folder in the order the file system returns them, without "." and
// ".."; empty when the folder is missing or cannot be listed.
QStringList entryNames(const QString& folder);

// Moves a file (or the link itself, for a symbolic link) to the user's Trash.
bool moveToTrash(const QString& path);

// The process's real user id.
unsigned realUserId();

} // namespace StartupFiles
} // namespace orvalis

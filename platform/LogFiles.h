#pragma once

#include "platform/runtime/Date.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace orvalis {

// File access of the assistant log reader. The logs are written by other programs into the
// user's home, so they are read defensively: symbolic links are neither followed nor listed,
// and nothing but a regular file is ever opened, never blocking on a FIFO or a device.
namespace LogFiles {

struct Entry {
    QString path;
    int64_t size = 0;
    Date modified;

    bool operator==(const Entry&) const = default;
};

// The regular files below `root`, at any depth, whose name ends in "." + `extension`
// (case-sensitive). Folders reached through a symbolic link are not entered. A root that cannot
// be listed gives an empty list; unreadable subfolders are left out.
QList<Entry> list(const QString& root, const QString& extension);
// The same files handed to `found` one by one as the walk finds them, so their reading can start
// before the walk ends.
void visit(const QString& root, const QString& extension, const std::function<void(const Entry&)>& found);

// One open log file for positional reads; closed when destroyed.
class Reader {
public:
    // Opens `path` without following a symbolic link in its last component; isOpen() is false
    // for anything but a regular file.
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Up to `size` bytes at `offset`; 0 at end of file, −1 on an error.
    int64_t read(char* buffer, int64_t size, int64_t offset) const;

private:
    int fd_ = -1;
};

// Processor time of the calling thread, in seconds.
double threadCpuSeconds();

} // namespace LogFiles
} // namespace orvalis

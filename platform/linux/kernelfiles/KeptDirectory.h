#pragma once

#include "Helper/Shared/Files/DirectoryEntries.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace orvalis {

// A /sys or /proc directory listed on every pass. Its descriptor stays open and each listing
// reads it again from the start, where the kernel lists what is there now: no path lookup,
// open, stat and close per pass. A directory that cannot be opened, or that was removed (it
// lists nothing and has no links left; one may be made again under its name), is opened
// afresh at the next listing.
class KeptDirectory {
public:
    explicit KeptDirectory(const QString& path);
    ~KeptDirectory();
    KeptDirectory(const KeptDirectory&) = delete;
    KeptDirectory& operator=(const KeptDirectory&) = delete;

    // Calls `visit(name)` for every entry but "." and "..", in the kernel's order.
    template <class Visit>
    void forEach(Visit&& visit)
    {
        if (!open()) return;
        bool any = false;
        forEachDirectoryEntry(fd_, [&](std::string_view name) {
            any = true;
            visit(name);
        });
        if (!any && removed()) close();
    }

private:
    bool open();
    bool removed() const;
    void close();

    QByteArray path_;
    int fd_ = -1;
};

} // namespace orvalis

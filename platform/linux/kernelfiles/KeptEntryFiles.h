#pragma once

#include "platform/linux/kernelfiles/KeptDirectory.h"
#include "platform/linux/kernelfiles/KeptFile.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// Files kept open inside the entries of a directory listed on every pass, such as each zram
// device's mm_stat under /sys/block or each card's counters under /sys/class/drm. An entry's
// files are opened when it is first listed and closed when it is listed no longer, so a pass
// costs one listing and one read per file.
class KeptEntryFiles {
public:
    using Files = std::span<const std::unique_ptr<KeptFile>>;

    // `files` are paths inside each entry, all of files the kernel makes in one go.
    KeptEntryFiles(const QString& folder, std::vector<QString> files);
    ~KeptEntryFiles();
    KeptEntryFiles(const KeptEntryFiles&) = delete;
    KeptEntryFiles& operator=(const KeptEntryFiles&) = delete;

    // Lists the folder and calls `visit` for each entry `wanted` accepts, in name order, with
    // its files in the order they were given.
    void forEach(const std::function<bool(std::string_view name)>& wanted, const std::function<void(Files files)>& visit);

private:
    QString folder_;
    std::vector<QString> files_;
    KeptDirectory directory_;
    std::map<std::string, std::vector<std::unique_ptr<KeptFile>>, std::less<>> entries_;
};

} // namespace orvalis

#include "app/Core/Storage/StorageScan.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>

namespace orvalis::StorageScan {

qint64 size(const QByteArray& path, const FileTree& files, std::stop_token stop)
{
    const std::optional<FileStat> top = files.stat(path);
    if (!top) return 0;
    if (top->type == FileType::regular) return top->linkCount >= 2 ? 0 : top->allocatedBytes;
    if (top->type != FileType::directory) return 0;

    qint64 total = 0;
    qint64 counted = 0;
    files.walk(
        path,
        [&](const WalkEntry& entry) {
            if (++counted % cancellationInterval == 0 && stop.stop_requested()) return WalkStep::stop;
            if (entry.stat.type == FileType::regular && entry.stat.linkCount < 2)
                total = saturatingAdd(int64_t{total}, int64_t{entry.stat.allocatedBytes});
            return WalkStep::descend;
        },
        // The walk itself is not stopped here: the count above decides when to look.
        std::stop_token{});
    return total;
}

std::optional<StorageItem> fileItem(StorageKind kind, const QByteArray& path, QString title,
                                    std::optional<QString> detail, std::optional<Date> date,
                                    const StorageEnvironment& environment, std::stop_token stop)
{
    const std::optional<FileStat> stat = environment.files->stat(path);
    if (!stat || stat->type == FileType::symlink) return std::nullopt;
    const qint64 bytes = size(path, *environment.files, stop);
    if (bytes <= 0) return std::nullopt;
    return StorageItem{storageItemId(path), kind, std::move(title), std::move(detail), bytes,
                       {StorageFile{path, stat->identity()}}, date};
}

std::optional<StorageCategory> category(StorageKind kind, QList<StorageItem> items)
{
    if (items.isEmpty()) return std::nullopt;
    std::stable_sort(items.begin(), items.end(),
                     [](const StorageItem& a, const StorageItem& b) { return a.bytes > b.bytes; });
    qint64 total = 0;
    for (const StorageItem& item : items) total = saturatingAdd(int64_t{total}, int64_t{item.bytes});
    return StorageCategory{kind, total, std::move(items), StorageAction::trash(), std::nullopt};
}

std::optional<QByteArray> executable(const QByteArrayList& paths, const FileTree& files)
{
    for (const QByteArray& path : paths)
        if (path.startsWith('/') && files.isExecutableFile(path)) return path;
    return std::nullopt;
}

std::optional<StorageCategory> scan(StorageKind kind, const StorageEnvironment& environment, std::stop_token stop)
{
    if (!environment.files) return std::nullopt;
    switch (kind) {
    case StorageKind::derivedData: return derivedData(environment, stop);
    case StorageKind::deviceSupport: return deviceSupport(environment, stop);
    case StorageKind::archives: return archives(environment, stop);
    case StorageKind::simulatorDevices:
        return unavailableSimulators(environment.places.simulator + "/Devices", environment, stop);
    case StorageKind::simulatorCaches: return simulatorCaches(environment, stop);
    case StorageKind::nodeModules:
        return category(kind, staleNodeModules(std::nullopt, environment.now(), environment, stop));
    case StorageKind::homebrew: return homebrew(environment, stop);
    case StorageKind::docker: return docker(environment, stop);
    case StorageKind::appCaches: return appCaches(environment, stop);
    case StorageKind::trash: return trash(environment, stop);
    case StorageKind::downloads:
        return category(kind, largeOldDownloads(environment.places.downloads, largeDownloadMinimum,
                                                environment.now(), environment, stop));
    default: return packageCache(kind, environment, stop);
    }
}

} // namespace orvalis::StorageScan

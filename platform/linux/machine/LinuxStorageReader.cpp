/*
 * Reads disk traffic counters and mounted volume sizes. diskCounters parses the kept
 * /proc/diskstats text and keeps names that are neither stacked nor memory devices and have a
 * sysfs device entry, caching that answer per name in hasDevice_. mountedVolumes parses mountinfo
 * into device-backed mounts, moves "/" first, and keeps the first mount of each device number.
 * Each kept volume is named through by-label links and sized with statvfs. The unescape helpers
 * undo mountinfo's and udev's escaping.
 */
#include "platform/linux/machine/LinuxStorageReader.h"

#include "platform/linux/kernelfiles/SysFiles.h"

#include <QFile>
#include <QSet>

#include <sys/statvfs.h>

namespace orvalis {

namespace {

constexpr uint64_t sectorBytes = 512;

uint64_t sectorsToBytes(uint64_t sectors)
{
    // Saturates: more than UINT64_MAX / 512 sectors reports UINT64_MAX rather than wrapping.
    return sectors > UINT64_MAX / sectorBytes ? UINT64_MAX : sectors * sectorBytes;
}

// Stacked and memory-backed devices whose traffic is already counted on a real disk, or is
// no disk traffic at all.
bool isVirtualDisk(QByteArrayView name)
{
    return name.startsWith("loop") || name.startsWith("ram") || name.startsWith("zram")
        || name.startsWith("dm-") || name.startsWith("md");
}

bool isUnder(const QString& path, QLatin1StringView prefix)
{
    // Matches the prefix itself or anything below it: /boot and /boot/efi match, /bootx does not.
    // at() is reached only when the path is longer than the prefix.
    return path == prefix || (path.startsWith(prefix) && path.at(prefix.size()) == u'/');
}

bool isHiddenMount(const QString& path)
{
    for (QLatin1StringView prefix : {QLatin1StringView("/boot"), QLatin1StringView("/efi"),
                                     QLatin1StringView("/snap"), QLatin1StringView("/var/lib/docker")})
        if (isUnder(path, prefix)) return true;
    return false;
}

uint64_t blocksToBytes(uint64_t blocks, uint64_t blockSize)
{
    uint64_t bytes = 0;
    // The builtin reports overflow of blocks × block size, and an overflow saturates to
    // UINT64_MAX.
    return __builtin_mul_overflow(blocks, blockSize, &bytes) ? UINT64_MAX : bytes;
}

// A mount point that climbs out of the tree it was found in is not followed.
bool climbsOut(const QString& path)
{
    // A ".." component anywhere in the path counts.
    return path.split(u'/').contains(QLatin1String(".."));
}

// One kept mount line; source is empty when its path climbs out.
struct Mount {
    QByteArray device; // "major:minor"
    QString path;
    QString source;
};

} // namespace

LinuxStorageReader::LinuxStorageReader(QString root)
    : root_(std::move(root)), diskstats_(root_ + QLatin1String("/proc/diskstats")),
      mountinfo_(root_ + QLatin1String("/proc/self/mountinfo"))
{
}

QList<DiskCounters> LinuxStorageReader::diskCounters()
{
    QList<DiskCounters> disks;
    const std::optional<QByteArrayView> stats = diskstats_.read();
    if (!stats) return disks;
    SysFiles::forEachLine(*stats, [&](QByteArrayView line) {
        // major minor name reads merged sectorsRead msRead writes merged sectorsWritten ...
        const QList<QByteArrayView> parts = SysFiles::fields(line);
        // Needs the tenth field, the sectors written.
        if (parts.size() < 10) return;
        const QByteArrayView name = parts[2];
        // The cheap name test runs first, so virtual devices never touch sysfs or the cache.
        if (isVirtualDisk(name) || !hasDevice(name)) return;
        const auto major = SysFiles::parseUnsigned(parts[0]);
        const auto minor = SysFiles::parseUnsigned(parts[1]);
        const auto sectorsRead = SysFiles::parseUnsigned(parts[5]);
        const auto sectorsWritten = SysFiles::parseUnsigned(parts[9]);
        if (!major || !minor || !sectorsRead || !sectorsWritten) return;
        // Major goes in the high 32 bits and minor in the low 32: 8:16 becomes 0x800000010.
        disks.append({(*major << 32) | (*minor & 0xffffffffu), sectorsToBytes(*sectorsRead),
                      sectorsToBytes(*sectorsWritten)});
    });
    return disks;
}

bool LinuxStorageReader::hasDevice(QByteArrayView name)
{
    const QByteArray key = name.toByteArray();
    // Cached answers, false ones included, skip the sysfs lookup.
    if (const auto known = hasDevice_.constFind(key); known != hasDevice_.cend()) return *known;
    // Clearing the whole map once it passes 4096 names bounds its size; dropped names are looked
    // up again.
    if (hasDevice_.size() > 4096) hasDevice_.clear(); // names come and go; keep the map small
    bool found = false;
    // Names containing ".." are never looked up and are cached as false.
    if (!name.contains("..")) {
        // sysfs spells the '/' of names such as "cciss/c0d0" as '!'.
        QByteArray sysName = key;
        sysName.replace('/', '!');
        found = SysFiles::exists(root_ + QLatin1String("/sys/block/") + QFile::decodeName(sysName) + QLatin1String("/device"));
    }
    hasDevice_.insert(key, found);
    return found;
}

QByteArray LinuxStorageReader::unescapeMountField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash needs three characters after it; one too near the end is copied as is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArrayView digits = field.sliced(i + 1, 3);
            bool octal = true;
            int value = 0;
            for (char c : digits) {
                octal = octal && c >= '0' && c <= '7';
                // value is used only when all three characters were octal digits.
                value = value * 8 + (c - '0');
            }
            // Three octal digits can reach 511, and only byte values are decoded: \040 is 32, a
            // space, while \777 stays literal.
            if (octal && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

QString LinuxStorageReader::unescapeLabel(const QString& name)
{
    QByteArray encoded = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // Needs "\x" plus two more characters; a valid pair decodes, so "\x2f" becomes '/', and
        // anything else is copied.
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
            bool ok = false;
            const int value = encoded.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(encoded[i]);
    }
    // The decoded bytes are read as UTF-8, so an escaped multi-byte label comes back whole.
    return QString::fromUtf8(out);
}

QHash<QString, QString> LinuxStorageReader::labelsByDevice() const
{
    QHash<QString, QString> labels;
    const QString directory = root_ + QLatin1String("/dev/disk/by-label");
    for (const QString& entry : SysFiles::entries(directory)) {
        // Keys are the link target's name, such as sda1, the same form mountedVolumes looks up.
        if (const auto device = SysFiles::linkTargetName(directory + QLatin1Char('/') + entry))
            labels.insert(*device, unescapeLabel(entry));
    }
    return labels;
}

std::optional<QList<MountedVolume>> LinuxStorageReader::mountedVolumes()
{
    const std::optional<QByteArrayView> text = mountinfo_.read();
    if (!text) return std::nullopt;

    QList<Mount> mounts;
    SysFiles::forEachLine(*text, [&](QByteArrayView line) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArrayView> parts = SysFiles::fields(line);
        const qsizetype separator = parts.indexOf(QByteArrayView("-"));
        // The separator must follow the six fixed fields and be followed by both the fstype and
        // the source; shorter lines are skipped.
        if (parts.size() < 5 || separator < 6 || separator + 2 >= parts.size()) return;
        const QByteArray source = unescapeMountField(parts[separator + 2]);
        // Block-backed file systems are mounted from a device node; proc, tmpfs, overlay and
        // network mounts are not.
        const QString path = QFile::decodeName(unescapeMountField(parts[4]));
        // Only mounts from a /dev node, at an absolute path that does not climb out, are kept.
        if (!source.startsWith("/dev/") || !path.startsWith(u'/') || climbsOut(path)) return;
        const QString sourcePath = QFile::decodeName(source);
        // A source that climbs out becomes empty, so no device link is followed for it.
        mounts.append({parts[2].toByteArray(), path, climbsOut(sourcePath) ? QString() : sourcePath});
    });

    // The root first, then one mount per device in table order (bind mounts and btrfs
    // subvolumes repeat a device).
    std::stable_partition(mounts.begin(), mounts.end(), [](const Mount& m) { return m.path == u"/"; });
    const QHash<QString, QString> labels = labelsByDevice();
    QSet<QByteArray> seen;
    QList<MountedVolume> volumes;
    for (const Mount& mount : mounts) {
        // Device number decides: a second mount of 8:2 at another path is dropped.
        if (seen.contains(mount.device)) continue;
        seen.insert(mount.device);

        MountedVolume volume;
        volume.path = mount.path;
        volume.hidden = isHiddenMount(mount.path);
        // /dev/mapper names and /dev/disk/by-* paths are links to the kernel's device name.
        const QString device = mount.source.isEmpty()
            ? QString()
            : SysFiles::linkTargetName(root_ + mount.source).value_or(mount.source.section(u'/', -1));
        if (const auto label = labels.constFind(device); label != labels.cend()) volume.name = *label;

        struct statvfs info {};
        // Under another root the mount is sized inside that tree, while the volume keeps
        // mountinfo's path.
        const QString mountPath = root_ == u"/" ? mount.path : root_ + mount.path;
        // A failed statvfs leaves both capacities unset but still lists the volume.
        if (::statvfs(QFile::encodeName(mountPath).constData(), &info) == 0) {
            volume.totalCapacity = blocksToBytes(info.f_blocks, info.f_frsize);
            volume.availableCapacity = blocksToBytes(info.f_bavail, info.f_frsize);
        }
        volumes.append(volume);
    }
    return volumes;
}

} // namespace orvalis

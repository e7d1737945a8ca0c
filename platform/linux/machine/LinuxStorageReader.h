#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptFile.h"

#include <QHash>

namespace orvalis {

// Disks and mounted volumes under `root`.
// - Disks: the whole disks of /proc/diskstats that have a device behind them (partitions,
//   loop, ram, zram, device-mapper and md devices are views of other disks and would count
//   the same bytes twice); bytes are sectors × 512; the id is the device number.
// - Volumes: the block-backed mounts of /proc/self/mountinfo, one per device, "/" first, sized
//   with statvfs; mounts under /boot, /efi, /snap and /var/lib/docker are hidden; names come
//   from /dev/disk/by-label.
class LinuxStorageReader final : public StorageSource {
public:
    explicit LinuxStorageReader(QString root = QStringLiteral("/"));

    QList<DiskCounters> diskCounters() override;
    std::optional<QList<MountedVolume>> mountedVolumes() override;

    // Undoes mountinfo's octal escapes ("\040" is a space).
    static QByteArray unescapeMountField(QByteArrayView field);
    // Undoes udev's label escapes ("\x20" is a space).
    static QString unescapeLabel(const QString& name);

private:
    // Device name ("sda1", "dm-0") → its label.
    QHash<QString, QString> labelsByDevice() const;
    bool hasDevice(QByteArrayView name);

    QString root_;
    KeptFile diskstats_;
    KeptFile mountinfo_;
    // Whether each disk name has a device behind it: a name is a whole disk or not for good.
    QHash<QByteArray, bool> hasDevice_;
};

} // namespace orvalis

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace orvalis {

// A /proc or /sys file read on every pass. Its descriptor stays open and each read starts again
// at offset 0 (pread), where the kernel makes the contents afresh: no path lookup, open and close
// per pass. A read that fails (a device gone) closes it; it is opened again at once, and on the
// next read should that fail too.
class KeptFile {
public:
    // How the kernel hands the file out. A file made in one go (one record: sysfs attributes,
    // /proc/stat, meminfo, loadavg, pressure) comes whole in one read whenever the buffer holds
    // it, so a read that leaves room is the whole file and the read that would say so is saved.
    // A file of many records (/proc/diskstats, net/dev, mountinfo) may stop short at a page and
    // is read until a read gives nothing.
    enum class Records { many, one };

    explicit KeptFile(const QString& path, qsizetype limit = 4 * 1024 * 1024, Records records = Records::many);
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The whole file as it is now, cut at the limit; the view lasts until the next read. Absent
    // when the file cannot be opened or read.
    std::optional<QByteArrayView> read();

private:
    std::optional<qsizetype> readAll();
    void close();

    QByteArray path_;
    qsizetype limit_;
    Records records_;
    int fd_ = -1;
    QByteArray buffer_;
};

} // namespace orvalis

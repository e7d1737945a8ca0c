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
    explicit KeptFile(const QString& path, qsizetype limit = 4 * 1024 * 1024);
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
    int fd_ = -1;
    QByteArray buffer_;
};

} // namespace orvalis

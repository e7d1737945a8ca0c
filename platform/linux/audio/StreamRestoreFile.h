#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace orvalis {

// A stream whose volume we changed, with what it had before.
struct ChangedStream {
    std::uint32_t index = 0;
    std::int32_t pid = 0;
    bool muted = false;
    std::vector<std::uint32_t> volumes; // one per channel

    bool operator==(const ChangedStream&) const = default;
};

// The list of streams whose volume we changed, kept in the user's runtime folder so that the
// next start can give back what a crashed run took. The file is rewritten whole on each change.
class StreamRestoreFile {
public:
    // `directory` holds the file; "" disables it.
    explicit StreamRestoreFile(QString directory);

    // "<XDG_RUNTIME_DIR>/orvalis", or "" when the session has no runtime folder.
    static QString defaultDirectory();

    QString path() const;
    // An empty list removes the file.
    void write(const std::vector<ChangedStream>& streams) const;
    // What the file lists; malformed lines are skipped.
    std::vector<ChangedStream> read() const;
    void remove() const;

    // The text form, one stream a line: "<index> <pid> <muted 0|1> <volume>...".
    static QByteArray encode(const std::vector<ChangedStream>& streams);
    static std::vector<ChangedStream> decode(const QByteArray& text);

private:
    QString directory_;
};

} // namespace orvalis

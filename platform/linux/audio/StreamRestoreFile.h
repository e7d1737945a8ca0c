#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalis {

// A stream's volume (one per channel) and mute.
struct StreamLevel {
    bool muted = false;
    std::vector<std::uint32_t> volumes;

    bool operator==(const StreamLevel&) const = default;
};

// A stream whose volume we changed: its own level and the one we set last.
struct ChangedStream {
    std::uint32_t index = 0;
    std::int32_t pid = 0;
    QString restoreKey;                 // what the server remembers the stream's app by
    StreamLevel base;                   // the stream's own level
    std::optional<StreamLevel> written; // absent in files of earlier versions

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
    // A list with no written level removes the file.
    void write(const std::vector<ChangedStream>& streams) const;
    // What the file lists; malformed lines are skipped.
    std::vector<ChangedStream> read() const;
    void remove() const;

    // The text form, one stream a line: "stream <index> <pid> <key> <base> <written>", the key
    // percent-encoded ("-" when there is none), a level as "<muted 0|1>:<volume>,<volume>...".
    // Lines of earlier versions, "<index> <pid> <muted 0|1> <volume>...", read as streams with
    // no written level.
    static QByteArray encode(const std::vector<ChangedStream>& streams);
    static std::vector<ChangedStream> decode(const QByteArray& text);

private:
    QString directory_;
};

} // namespace orvalis

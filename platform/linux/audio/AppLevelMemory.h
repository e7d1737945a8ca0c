#pragma once

#include "platform/linux/audio/PulseConnection.h"
#include "platform/linux/audio/StreamRestoreFile.h"

#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace orvalis {

// A stream's level as the server reports it.
StreamLevel levelOf(const PulseStream& stream);
// Whether `now` is `expected`, give or take what the server's own volume arithmetic rounds.
// Levels of different channel counts compare by their loudest channel.
bool holds(const StreamLevel& now, const StreamLevel& expected);
// `level` for a stream of `stream`'s channels: as it is when they match, else the stream's own
// balance at the level's loudest channel.
StreamLevel fitted(const StreamLevel& level, const PulseStream& stream);
// `base` times a linear gain; gain 0 also mutes.
StreamLevel scaled(const StreamLevel& base, float gain);
pa_cvolume volumeOf(const StreamLevel& level);
// The name of an app's entry in the server's stream memory ("name:Player" is
// "sink-input-by-application-name:Player").
QByteArray rememberedName(const QString& key);

// What we last set for each app's streams and the app's own level each value stands for. The
// server remembers a stream's volume by its app and hands it to the app's next stream, so a
// stream that shows up with one of these values has the app's own level, not this one.
class AppLevelMemory {
public:
    // Notes that a stream remembered by `key` was set to `written` over its own level `base`.
    void wrote(const QString& key, const StreamLevel& written, const StreamLevel& base);
    // The own level behind `now` when it is a value we set for `key`.
    std::optional<StreamLevel> ownLevel(const QString& key, const StreamLevel& now) const;
    // The server now remembers something else for `key` (our own level given back, or a value
    // someone else set), so none of our values can come back.
    void forget(const QString& key) { levels_.erase(key); }

    // Per app, the values we set and the own level of the latest.
    struct App {
        QString key;
        std::vector<StreamLevel> written;
        StreamLevel base;
    };
    std::vector<App> apps() const;

private:
    struct Pair {
        StreamLevel written;
        StreamLevel base;
    };
    // A few per app, the latest first: a stream can show an older one while the server is still
    // handing it what it remembered.
    static constexpr std::size_t kept = 4;
    std::map<QString, std::deque<Pair>> levels_;
};

} // namespace orvalis

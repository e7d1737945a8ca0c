#include "platform/linux/audio/PulseAudioHal.h"

#include <algorithm>

// Giving streams and the server's memory their own level back: on a tap's end, on quit and at
// the start after a crash.
namespace orvalis {

PulseAudioHal::Recovery PulseAudioHal::recover(PulseConnection& connection,
                                               const std::vector<ChangedStream>& streams, bool byKey)
{
    Recovery result;
    if (streams.empty()) return result;
    std::optional<std::vector<PulseStream>> live;
    if (byKey) {
        live = connection.streams();
        if (!live) {
            result.unanswered = streams;
            return result;
        }
    }
    std::set<std::uint32_t> done;
    auto giveBack = [&](const ChangedStream& entry, const PulseStream& now) {
        // Only a stream that holds what we set; a file of an earlier version did not say.
        if (entry.written && !holds(levelOf(now), *entry.written)) return true;
        if (!done.insert(now.index).second) return true;
        if (!connection.setStream(now.index, volumeOf(fitted(entry.base, now)), entry.base.muted))
            return false;
        result.givenBack.insert(now.restoreKey);
        return true;
    };
    for (const ChangedStream& entry : streams) {
        if (entry.base.volumes.empty()) continue;
        bool answered = true;
        if (byKey) {
            for (const PulseStream& now : *live) {
                // Indexes are reused after a server restart: the same stream of the same process,
                // or a stream of the same app that was handed what we set.
                const bool same = now.index == entry.index && now.pid == entry.pid;
                const bool sameApp =
                    entry.written && !entry.restoreKey.isEmpty() && now.restoreKey == entry.restoreKey;
                if (same || sameApp) answered = giveBack(entry, now) && answered;
            }
        } else {
            const std::optional<std::optional<PulseStream>> now = connection.stream(entry.index);
            answered = now.has_value();
            if (now && *now && (*now)->pid == entry.pid) answered = giveBack(entry, **now);
        }
        if (!answered) result.unanswered.push_back(entry);
    }
    return result;
}

void PulseAudioHal::restoreAfterCrash(const QString& server, const QString& runtimeDirectory)
{
    const StreamRestoreFile file(runtimeDirectory);
    const std::vector<ChangedStream> streams = file.read();
    if (streams.empty()) return;
    PulseConnection connection(server);
    // What gets no answer is kept for the next start.
    const Recovery recovery = recover(connection, streams, true);
    file.write(recovery.unanswered);
    // The apps that had no stream left to give back to: what the server remembers for them, if
    // it shows it is still our value.
    AppLevelMemory left;
    for (const ChangedStream& stream : streams)
        if (stream.written && !recovery.givenBack.count(stream.restoreKey))
            left.wrote(stream.restoreKey, *stream.written, stream.base);
    forgetOurValues(connection, left.apps(), true);
}

void PulseAudioHal::forgetOurValues(PulseConnection& connection, const std::vector<AppLevelMemory::App>& apps,
                                    bool listedOnly)
{
    if (apps.empty()) return;
    const std::optional<std::vector<RememberedLevel>> remembered = connection.rememberedLevels();
    if (!remembered) return;
    for (const AppLevelMemory::App& app : apps) {
        const QByteArray name = rememberedName(app.key);
        if (name.isEmpty() || app.base.volumes.empty()) continue;
        const auto found = std::find_if(remembered->begin(), remembered->end(),
                                        [&](const RememberedLevel& level) { return level.name == name; });
        RememberedLevel level{name, {}, {}, app.base.muted, {}};
        StreamLevel own = app.base;
        if (found != remembered->end()) {
            // Only our own value: what someone else set since stays.
            PulseStream entry;
            entry.volume = found->volume;
            entry.muted = found->muted;
            const StreamLevel now = levelOf(entry);
            if (std::none_of(app.written.begin(), app.written.end(),
                             [&](const StreamLevel& written) { return holds(now, written); }))
                continue;
            level.channels = found->channels;
            level.device = found->device;
            own = fitted(app.base, entry);
        } else {
            // PipeWire does not list the apps it remembers; what it remembers is what we set last.
            if (listedOnly) continue;
            pa_channel_map_init_extend(&level.channels, std::uint8_t(own.volumes.size()),
                                       PA_CHANNEL_MAP_DEFAULT);
        }
        level.volume = volumeOf(own);
        connection.remember(level);
    }
}

} // namespace orvalis

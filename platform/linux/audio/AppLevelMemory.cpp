/*
 * Turns the server's per-channel volumes into StreamLevel values and back, compares them within a
 * rounding tolerance, and remembers, per app key, which levels were written over which own level.
 * wrote() keeps up to `kept` pairs per key, newest first, and replaces any pair whose written
 * value the new one matches. ownLevel() walks those pairs newest first and answers the base of the
 * first written value that the stream's current level holds. fitted() and scaled() build the
 * values that get written, volumeOf() turns them back into a channel volume, and rememberedName()
 * maps a key to its entry in the server's stream memory.
 */
#include "platform/linux/audio/AppLevelMemory.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvalis {

namespace {

// The servers keep volumes as floats or scale them across channel maps; a round trip moves a
// value by a unit or two, far below any step a mixer or a slider makes (655 units a percent).
constexpr std::int64_t tolerance = 64;

// An empty level counts as 0. holds() never reaches this with one, but fitted() then scales the
// stream's volume to 0.
std::uint32_t loudest(const StreamLevel& level)
{
    return level.volumes.empty() ? 0 : *std::max_element(level.volumes.begin(), level.volumes.end());
}

bool near(std::uint32_t a, std::uint32_t b)
{
    // Widening to signed 64 bits keeps the difference from wrapping. For example, 100 and 164
    // differ by 64 and count as near; 100 and 165 do not.
    return std::abs(std::int64_t(a) - std::int64_t(b)) <= tolerance;
}

} // namespace

StreamLevel levelOf(const PulseStream& stream)
{
    StreamLevel level{stream.muted, {}};
    for (std::uint8_t c = 0; c < stream.volume.channels; ++c)
        level.volumes.push_back(stream.volume.values[c]);
    return level;
}

bool holds(const StreamLevel& now, const StreamLevel& expected)
{
    if (now.muted != expected.muted || now.volumes.empty() || expected.volumes.empty()) return false;
    // For example, a stereo {65536, 32768} against a mono {65500} compares 65536 with 65500; the
    // difference is 36, so it holds.
    if (now.volumes.size() != expected.volumes.size()) return near(loudest(now), loudest(expected));
    for (std::size_t c = 0; c < now.volumes.size(); ++c)
        if (!near(now.volumes[c], expected.volumes[c])) return false;
    return true;
}

StreamLevel fitted(const StreamLevel& level, const PulseStream& stream)
{
    if (level.volumes.size() == stream.volume.channels || stream.volume.channels == 0) return level;
    pa_cvolume volume = stream.volume;
    // pa_cvolume_scale keeps the ratios between channels, and an all-zero volume has none. Raising
    // it to a flat norm first gives every channel the loudest value.
    if (pa_cvolume_max(&volume) == PA_VOLUME_MUTED) pa_cvolume_set(&volume, volume.channels, PA_VOLUME_NORM);
    // For example, a stream at {65536, 32768} and a mono level {49152} give {49152, 24576}.
    pa_cvolume_scale(&volume, loudest(level));
    StreamLevel result{level.muted, {}};
    for (std::uint8_t c = 0; c < volume.channels; ++c)
        result.volumes.push_back(volume.values[c]);
    return result;
}

StreamLevel scaled(const StreamLevel& base, float gain)
{
    const pa_volume_t factor = pa_sw_volume_from_linear(gain);
    // A gain of zero or below mutes, as does a muted base; the volumes are scaled all the same.
    StreamLevel level{gain <= 0.0f || base.muted, {}};
    // The multiplication is done on the server's software volume scale and capped at
    // PA_VOLUME_MAX, so a gain above 1 cannot leave the valid range.
    for (const std::uint32_t volume : base.volumes)
        level.volumes.push_back(std::min<pa_volume_t>(pa_sw_volume_multiply(volume, factor), PA_VOLUME_MAX));
    return level;
}

pa_cvolume volumeOf(const StreamLevel& level)
{
    pa_cvolume volume{};
    // Channels beyond PA_CHANNELS_MAX are dropped.
    volume.channels = std::uint8_t(std::min<std::size_t>(level.volumes.size(), PA_CHANNELS_MAX));
    for (std::uint8_t c = 0; c < volume.channels; ++c)
        volume.values[c] = level.volumes[c];
    return volume;
}

QByteArray rememberedName(const QString& key)
{
    // The prefixes PulseConnection gives a stream's key, in the server's own words.
    const std::pair<const char*, const char*> names[] = {{"role:", "sink-input-by-media-role:"},
                                                         {"id:", "sink-input-by-application-id:"},
                                                         {"name:", "sink-input-by-application-name:"},
                                                         {"media:", "sink-input-by-media-name:"}};
    // The first matching prefix wins. A key with none of these prefixes gives an empty name.
    for (const auto& [prefix, name] : names)
        if (key.startsWith(QLatin1String(prefix)))
            return name + key.mid(qsizetype(std::strlen(prefix))).toUtf8();
    return QByteArray();
}

std::vector<AppLevelMemory::App> AppLevelMemory::apps() const
{
    std::vector<App> apps;
    for (const auto& [key, pairs] : levels_) {
        // wrote() never leaves a key with no pairs, and forget() removes a key whole, so front()
        // exists; it is the latest pair.
        App app{key, {}, pairs.front().base};
        for (const Pair& pair : pairs)
            app.written.push_back(pair.written);
        apps.push_back(std::move(app));
    }
    return apps;
}

void AppLevelMemory::wrote(const QString& key, const StreamLevel& written, const StreamLevel& base)
{
    if (key.isEmpty()) return;
    std::deque<Pair>& pairs = levels_[key];
    // Any older pair with the same written value goes, so one value never stands for two own
    // levels.
    std::erase_if(pairs, [&](const Pair& pair) { return holds(pair.written, written); });
    pairs.push_front(Pair{written, base});
    // With more than `kept` (4) pairs, the oldest goes.
    if (pairs.size() > kept) pairs.pop_back();
}

std::optional<StreamLevel> AppLevelMemory::ownLevel(const QString& key, const StreamLevel& now) const
{
    const auto found = levels_.find(key);
    if (key.isEmpty() || found == levels_.end()) return std::nullopt;
    // The search runs newest first, so when two written values both hold, the latest base wins.
    for (const Pair& pair : found->second)
        if (holds(now, pair.written)) return pair.base;
    return std::nullopt;
}

} // namespace orvalis

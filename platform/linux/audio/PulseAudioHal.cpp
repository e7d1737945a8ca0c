#include "platform/linux/audio/PulseAudioHal.h"

#include "platform/SerialQueue.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace orvalis {

namespace {

using namespace std::chrono_literals;

// Streams, sinks and taps are named by their server index plus one: the index 0 is valid on
// the server, the id 0 names nothing here.
AudioObjectID idOf(std::uint32_t index) { return index == PA_INVALID_INDEX ? 0 : index + 1; }
std::optional<std::uint32_t> indexOf(AudioObjectID id)
{
    if (id == 0) return std::nullopt;
    return id - 1;
}

pa_cvolume volumeOf(const std::vector<std::uint32_t>& volumes)
{
    pa_cvolume volume{};
    volume.channels = std::uint8_t(std::min<std::size_t>(volumes.size(), PA_CHANNELS_MAX));
    for (std::uint8_t c = 0; c < volume.channels; ++c) volume.values[c] = volumes[c];
    return volume;
}

} // namespace

PulseAudioHal::PulseAudioHal(QString server, QString runtimeDirectory)
    : connection_(std::move(server)), restoreFile_(std::move(runtimeDirectory))
{
    connection_.setEventHandler([this](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index) {
        onEvent(context, type, index);
    });
    connection_.setConnectedHandler([this] { onConnected(); });
    prober_ = std::thread([this] { probeLoop(); });
}

PulseAudioHal::~PulseAudioHal()
{
    connection_.setEventHandler(nullptr);
    std::vector<ChangedStream> changed;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const auto& [id, tap] : taps_) changed.insert(changed.end(), tap.originals.begin(), tap.originals.end());
        taps_.clear();
        aggregates_.clear();
    }
    wake_.notify_all();
    prober_.join();
    if (!changed.empty()) restore(connection_, changed);
    restoreFile_.remove();
}

void PulseAudioHal::restore(PulseConnection& connection, const std::vector<ChangedStream>& streams)
{
    for (const ChangedStream& original : streams) {
        // Only the same stream of the same process: indexes are reused after a server restart.
        const std::optional<PulseStream> now = connection.stream(original.index);
        if (!now || now->pid != original.pid || original.volumes.empty()) continue;
        connection.setStream(original.index, volumeOf(original.volumes), original.muted);
    }
}

void PulseAudioHal::restoreAfterCrash(const QString& server, const QString& runtimeDirectory)
{
    const StreamRestoreFile file(runtimeDirectory);
    const std::vector<ChangedStream> streams = file.read();
    if (streams.empty()) return;
    PulseConnection connection(server);
    if (!connection.ensureConnected()) return; // kept for the next start
    restore(connection, streams);
    file.remove();
}

void PulseAudioHal::onConnected()
{
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = std::exchange(firstConnection_, false);
    }
    if (first) {
        // What a crashed run left changed comes back before we change anything ourselves.
        restore(connection_, restoreFile_.read());
        restoreFile_.remove();
    }
    const std::optional<QString> sink = connection_.defaultSinkName();
    {
        std::lock_guard lock(defaultSinkMutex_);
        defaultSink_ = sink.value_or(QString());
    }
    if (!first) {
        notify(AudioPropertyChange::processObjectList);
        notify(AudioPropertyChange::defaultOutputDevice);
    }
}

void PulseAudioHal::onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            notify(AudioPropertyChange::processObjectList);
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SERVER && facility != PA_SUBSCRIPTION_EVENT_SINK) return;
    // On the event thread a request may only be started; its answer tells whether the default
    // sink changed.
    auto* operation = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseAudioHal*>(data);
            const QString sink = info && info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
            bool changed = false;
            {
                std::lock_guard lock(self->defaultSinkMutex_);
                changed = sink != self->defaultSink_;
                self->defaultSink_ = sink;
            }
            if (changed) self->notify(AudioPropertyChange::defaultOutputDevice);
        },
        this);
    if (operation) pa_operation_unref(operation);
}

void PulseAudioHal::notify(AudioPropertyChange property)
{
    std::lock_guard lock(listenersMutex_);
    for (const Listener& listener : listeners_)
        if (listener.property == property) listener.queue->async(listener.call);
}

int PulseAudioHal::addListener(AudioPropertyChange property, SerialQueue& queue, std::function<void()> listener)
{
    std::lock_guard lock(listenersMutex_);
    listeners_.push_back(Listener{nextListener_, property, &queue, std::move(listener)});
    return nextListener_++;
}

void PulseAudioHal::removeListener(int id)
{
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
}

QList<AudioObjectID> PulseAudioHal::processObjects()
{
    streams_.clear();
    QList<AudioObjectID> objects;
    for (const PulseStream& stream : connection_.streams().value_or(std::vector<PulseStream>{})) {
        streams_[stream.index] = stream;
        objects.append(idOf(stream.index));
    }
    return objects;
}

std::optional<std::int32_t> PulseAudioHal::processPID(AudioObjectID process)
{
    const auto index = indexOf(process);
    const auto found = index ? streams_.find(*index) : streams_.end();
    return found == streams_.end() ? std::nullopt : found->second.pid;
}

std::optional<QString> PulseAudioHal::processBundleID(AudioObjectID process)
{
    const auto index = indexOf(process);
    const auto found = index ? streams_.find(*index) : streams_.end();
    return found == streams_.end() ? std::nullopt : found->second.appID;
}

std::optional<bool> PulseAudioHal::processIsRunningOutput(AudioObjectID process)
{
    const auto index = indexOf(process);
    const auto found = index ? streams_.find(*index) : streams_.end();
    if (found == streams_.end()) return std::nullopt;
    return !found->second.corked;
}

std::optional<AudioObjectID> PulseAudioHal::defaultOutputDevice()
{
    const std::optional<QString> name = connection_.defaultSinkName();
    if (!name) return std::nullopt;
    const std::optional<std::uint32_t> index = connection_.sinkIndex(*name);
    if (!index) return std::nullopt;
    return idOf(*index);
}

std::optional<QString> PulseAudioHal::deviceUID(AudioObjectID device)
{
    const auto index = indexOf(device);
    return index ? connection_.sinkName(*index) : std::nullopt;
}

AudioStatus PulseAudioHal::createProcessTap(const AudioTapDescription& description, AudioObjectID& tap)
{
    Tap made;
    made.uid = description.uuid.toString(QUuid::WithoutBraces).toUpper();
    for (const AudioObjectID process : description.processes) {
        const auto index = indexOf(process);
        const std::optional<PulseStream> stream = index ? connection_.stream(*index) : std::nullopt;
        if (!stream || !stream->pid) continue;
        ChangedStream original{stream->index, *stream->pid, stream->muted, {}};
        for (std::uint8_t c = 0; c < stream->volume.channels; ++c) original.volumes.push_back(stream->volume.values[c]);
        made.originals.push_back(std::move(original));
    }
    if (made.originals.empty()) return audioBadObject;
    std::lock_guard lock(mutex_);
    tap = nextObject_++;
    taps_[tap] = std::move(made);
    saveChangedStreamsLocked();
    return audioOK;
}

AudioStatus PulseAudioHal::createAggregateDevice(const AudioAggregateDescription& description, AudioObjectID& device)
{
    if (description.taps.size() != 1 || !connection_.sinkIndex(description.mainDeviceUID)) return audioBadObject;
    std::lock_guard lock(mutex_);
    const auto tap = std::find_if(taps_.begin(), taps_.end(),
                                  [&](const auto& entry) { return entry.second.uid == description.taps[0].uid; });
    if (tap == taps_.end()) return audioBadObject;
    device = nextObject_++;
    aggregates_[device].tap = tap->first;
    return audioOK;
}

std::optional<std::uint32_t> PulseAudioHal::tapChannelCount(AudioObjectID tap)
{
    std::lock_guard lock(mutex_);
    if (!taps_.count(tap)) return std::nullopt;
    return probeChannels;
}

AudioStatus PulseAudioHal::createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc)
{
    std::lock_guard lock(mutex_);
    const auto found = aggregates_.find(device);
    if (found == aggregates_.end()) return audioBadObject;
    found->second.block = std::move(block);
    proc = device;
    return audioOK;
}

AudioStatus PulseAudioHal::startDevice(AudioObjectID device, AudioIOProcID)
{
    {
        std::lock_guard lock(mutex_);
        const auto found = aggregates_.find(device);
        if (found == aggregates_.end() || !found->second.block) return audioBadObject;
        found->second.running = true;
    }
    wake_.notify_all();
    return audioOK;
}

AudioStatus PulseAudioHal::stopDevice(AudioObjectID device, AudioIOProcID)
{
    // The probe thread holds the lock for a whole probe, so none runs once this returns.
    std::lock_guard lock(mutex_);
    const auto found = aggregates_.find(device);
    if (found == aggregates_.end()) return audioBadObject;
    found->second.running = false;
    return audioOK;
}

AudioStatus PulseAudioHal::destroyIOProc(AudioObjectID device, AudioIOProcID)
{
    std::lock_guard lock(mutex_);
    const auto found = aggregates_.find(device);
    if (found == aggregates_.end()) return audioBadObject;
    found->second.running = false;
    found->second.block = nullptr;
    return audioOK;
}

AudioStatus PulseAudioHal::destroyAggregateDevice(AudioObjectID device)
{
    std::lock_guard lock(mutex_);
    return aggregates_.erase(device) ? audioOK : audioBadObject;
}

AudioStatus PulseAudioHal::destroyProcessTap(AudioObjectID tap)
{
    std::vector<ChangedStream> originals;
    {
        std::lock_guard lock(mutex_);
        const auto found = taps_.find(tap);
        if (found == taps_.end()) return audioBadObject;
        originals = std::move(found->second.originals);
        taps_.erase(found);
        std::erase_if(aggregates_, [tap](const auto& entry) { return entry.second.tap == tap; });
    }
    restore(connection_, originals);
    std::lock_guard lock(mutex_);
    saveChangedStreamsLocked();
    return audioOK;
}

void PulseAudioHal::saveChangedStreamsLocked()
{
    std::vector<ChangedStream> changed;
    for (const auto& [id, tap] : taps_) changed.insert(changed.end(), tap.originals.begin(), tap.originals.end());
    restoreFile_.write(changed);
}

void PulseAudioHal::probeLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        bool ramping = false;
        bool running = false;
        for (auto& [id, aggregate] : aggregates_) {
            if (!aggregate.running || !aggregate.block) continue;
            running = true;
            probeLocked(aggregate);
            ramping = ramping || !aggregate.pending.empty();
        }
        if (!running)
            wake_.wait(lock);
        else
            wake_.wait_for(lock, ramping ? 10ms : 40ms);
    }
}

void PulseAudioHal::probeLocked(Aggregate& aggregate)
{
    if (aggregate.pending.empty()) {
        // One cycle over a few frames of full-scale input: each output frame is the gain of
        // that frame of the ramp.
        aggregate.input.fill(1.0f);
        aggregate.output.fill(0.0f);
        const AudioBuffer input{probeChannels, std::uint32_t(sizeof aggregate.input), aggregate.input.data()};
        const AudioBuffer output{probeChannels, std::uint32_t(sizeof aggregate.output), aggregate.output.data()};
        aggregate.block(std::span(&input, 1), std::span(&output, 1));
        const float last = aggregate.output[(probeFrames - 1) * probeChannels];
        if (!aggregate.applied) {
            aggregate.pending.push_back(last); // a new tap starts at its gain
        } else if (last != *aggregate.applied) {
            for (std::size_t f = 0; f < probeFrames; ++f) aggregate.pending.push_back(aggregate.output[f * probeChannels]);
        }
    }
    if (aggregate.pending.empty()) return;
    const float gain = aggregate.pending.front();
    aggregate.pending.pop_front();
    if (!std::isfinite(gain) || gain < 0.0f) return;
    applyGainLocked(aggregate, gain);
    aggregate.applied = gain;
}

void PulseAudioHal::applyGainLocked(const Aggregate& aggregate, float gain)
{
    const auto tap = taps_.find(aggregate.tap);
    if (tap == taps_.end()) return;
    const pa_volume_t factor = pa_sw_volume_from_linear(gain);
    for (const ChangedStream& original : tap->second.originals) {
        pa_cvolume volume = volumeOf(original.volumes);
        for (std::uint8_t c = 0; c < volume.channels; ++c)
            volume.values[c] = std::min<pa_volume_t>(pa_sw_volume_multiply(volume.values[c], factor), PA_VOLUME_MAX);
        connection_.sendStream(original.index, volume, gain <= 0.0f || original.muted);
    }
}

} // namespace orvalis

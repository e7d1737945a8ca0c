/*
 * Implements the audio layer on a PulseAudio connection: stream indexes become process ids, sinks
 * become devices, and a tap with its aggregate device turns the gain of an I/O block into stream
 * volumes. The probe thread runs probeLoop() and holds mutex_ except while it waits or reads the
 * server. It renders each running aggregate's block, queues ramp steps, and writes base times gain
 * to the tapped streams, recording final values in ownLevels_ and the restore file. Server events
 * only mark streams in changed_; the prober reads those streams later to tell apart our own
 * writes, late values the server handed back, and changes made by others. Destroying a tap,
 * reconnecting and destruction all run recover(), keeping whatever got no answer in unrestored_
 * and on file.
 */
#include "platform/linux/audio/PulseAudioHal.h"

#include "platform/runtime/SerialQueue.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace orvalis {

namespace {

using namespace std::chrono_literals;

// Streams, sinks and taps are named by their server index plus one: the index 0 is valid on
// the server, the id 0 names nothing here.
AudioObjectID idOf(std::uint32_t index)
{
    // For example, server index 0 is id 1, and id 1 is index 0. PA_INVALID_INDEX maps to 0, which
    // indexOf() turns into no index.
    return index == PA_INVALID_INDEX ? 0 : index + 1;
}
std::optional<std::uint32_t> indexOf(AudioObjectID id)
{
    if (id == 0) return std::nullopt;
    return id - 1;
}

} // namespace

PulseAudioHal::PulseAudioHal(QString server, QString runtimeDirectory)
    : connection_(std::move(server)), restoreFile_(std::move(runtimeDirectory))
{
    connection_.setEventHandler([this](pa_context* context, pa_subscription_event_type_t type,
                                       std::uint32_t index) { onEvent(context, type, index); });
    connection_.setConnectedHandler([this] { onConnected(); });
    // Both handlers are set before the prober starts. aggregates_ is still empty, so after one
    // look at changed streams the prober waits until it is woken.
    prober_ = std::thread([this] { probeLoop(); });
}

PulseAudioHal::~PulseAudioHal()
{
    connection_.setEventHandler(nullptr);
    connection_.setConnectedHandler(nullptr);
    std::vector<ChangedStream> changed;
    {
        std::lock_guard lock(mutex_);
        // This is set under mutex_ so that the prober, which checks it only while holding the
        // lock, sees it once woken.
        stopping_ = true;
        for (const auto& [id, tap] : taps_)
            changed.insert(changed.end(), tap.streams.begin(), tap.streams.end());
        // Every tapped stream and every stream not yet given back is restored below, after the
        // prober has stopped.
        changed.insert(changed.end(), unrestored_.begin(), unrestored_.end());
        // A crashed run's streams stay on file when the server never answered.
        if (firstConnection_) {
            const std::vector<ChangedStream> crashed = restoreFile_.read();
            changed.insert(changed.end(), crashed.begin(), crashed.end());
        }
        taps_.clear();
        aggregates_.clear();
    }
    wake_.notify_all();
    // The prober is joined before recover() so that no probe writes a volume after it has been
    // given back.
    prober_.join();
    // What gets no answer in time stays on file for the next start.
    const Recovery recovery = recover(connection_, changed, false);
    // The file is written with only the streams that got no answer.
    restoreFile_.write(recovery.unanswered);
    // Apps whose streams were gone still have our value remembered for their next stream.
    for (const QString& key : recovery.givenBack)
        ownLevels_.forget(key);
    // This runs after the forgets above, so only apps whose streams never got their level back are
    // handled.
    forgetOurValues(connection_, ownLevels_.apps(), false);
}

void PulseAudioHal::onConnected()
{
    bool first = false;
    std::vector<ChangedStream> left;
    {
        std::lock_guard lock(mutex_);
        // Only the first connection reads the crash file. Later connections restore only what the
        // previous connection left in unrestored_.
        first = std::exchange(firstConnection_, false);
        left = std::exchange(unrestored_, {});
    }
    // What a crashed run left changed comes back before we change anything ourselves, and so
    // does what a lost server kept from its own level.
    const std::vector<ChangedStream> crashed = first ? restoreFile_.read() : std::vector<ChangedStream>{};
    if (!left.empty() || !crashed.empty()) {
        // With byKey true, the crashed run's list also reaches other streams of the same app that
        // hold a value it lists; our own leftovers are matched by stream only.
        Recovery recovery = recover(connection_, crashed, true);
        const Recovery ours = recover(connection_, left, false);
        recovery.unanswered.insert(recovery.unanswered.end(), ours.unanswered.begin(), ours.unanswered.end());
        recovery.givenBack.insert(ours.givenBack.begin(), ours.givenBack.end());
        // recover() talks to the server without mutex_ held; its results are merged under the
        // lock.
        std::lock_guard lock(mutex_);
        for (const QString& key : recovery.givenBack)
            ownLevels_.forget(key);
        unrestored_.insert(unrestored_.end(), recovery.unanswered.begin(), recovery.unanswered.end());
        // Rewriting the file drops the crashed run's streams that were given back.
        saveChangedStreamsLocked();
    }
    const std::optional<QString> sink = connection_.defaultSinkName();
    {
        std::lock_guard lock(defaultSinkMutex_);
        defaultSink_ = sink.value_or(QString());
    }
    // Only a reconnect notifies, because the streams and the default sink may have changed while
    // the server was gone.
    if (!first) {
        notify(AudioPropertyChange::processObjectList);
        notify(AudioPropertyChange::defaultOutputDevice);
    }
}

void PulseAudioHal::onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index)
{
    // The event type packs the facility (the kind of object) and the event kind (new, change,
    // remove) into one value; the masks split them apart.
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            notify(AudioPropertyChange::processObjectList);
        // New and changed streams are queued for the prober. A removed stream has nothing left to
        // read.
        if (kind != PA_SUBSCRIPTION_EVENT_REMOVE) {
            // The prober reads it at its next look: the server may have handed it a value we
            // set, or someone else may have set it.
            std::lock_guard lock(changesMutex_);
            changed_.insert(index);
        }
        return;
    }
    // Server and sink events may mean a new default sink; events from other facilities are
    // ignored.
    if (facility != PA_SUBSCRIPTION_EVENT_SERVER && facility != PA_SUBSCRIPTION_EVENT_SINK) return;
    // On the event thread a request may only be started; its answer tells whether the default
    // sink changed.
    auto* operation = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseAudioHal*>(data);
            const QString sink =
                info && info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
            bool changed = false;
            {
                std::lock_guard lock(self->defaultSinkMutex_);
                // Comparing with the cached name keeps repeated server or sink events from
                // notifying while the default stays the same.
                changed = sink != self->defaultSink_;
                self->defaultSink_ = sink;
            }
            if (changed) self->notify(AudioPropertyChange::defaultOutputDevice);
        },
        this);
    // Dropping our reference does not cancel the operation; the callback still runs with `this`.
    if (operation) pa_operation_unref(operation);
}

void PulseAudioHal::notify(AudioPropertyChange property)
{
    std::lock_guard lock(listenersMutex_);
    // Only listeners for this property are called, each through its own queue's async().
    for (const Listener& listener : listeners_)
        if (listener.property == property) listener.queue->async(listener.call);
}

int PulseAudioHal::addListener(AudioPropertyChange property, SerialQueue& queue,
                               std::function<void()> listener)
{
    std::lock_guard lock(listenersMutex_);
    listeners_.push_back(Listener{nextListener_, property, &queue, std::move(listener)});
    // Ids start at 1 and only grow, so removeListener() removes just the one registration.
    return nextListener_++;
}

void PulseAudioHal::removeListener(int id)
{
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
}

QList<AudioObjectID> PulseAudioHal::processObjects()
{
    // The map is rebuilt on every call, so process lookups see only the streams of the latest
    // list.
    streams_.clear();
    QList<AudioObjectID> objects;
    const std::optional<std::vector<PulseStream>> streams = connection_.streams();
    // With no answer from the server, the list is empty and isAvailable() reports false until a
    // later call gets an answer.
    available_ = streams.has_value();
    for (const PulseStream& stream : streams.value_or(std::vector<PulseStream>{})) {
        streams_[stream.index] = stream;
        objects.append(idOf(stream.index));
    }
    return objects;
}

std::optional<std::int32_t> PulseAudioHal::processPID(AudioObjectID process)
{
    const auto index = indexOf(process);
    const auto found = index ? streams_.find(*index) : streams_.end();
    // An id of 0, or an index not in the last list, answers nothing; so does a stream without a
    // pid.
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
    // A stream counts as running while it is not corked.
    return !found->second.corked;
}

std::optional<AudioObjectID> PulseAudioHal::defaultOutputDevice()
{
    // This is asked of the server each time rather than read from defaultSink_.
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
    std::vector<PulseStream> streams;
    for (const AudioObjectID process : description.processes) {
        const auto index = indexOf(process);
        const std::optional<std::optional<PulseStream>> stream =
            index ? connection_.stream(*index) : std::nullopt;
        // Only streams read with both optional layers present and with a pid are tapped; the rest
        // are skipped without an error.
        if (stream && *stream && (*stream)->pid) streams.push_back(**stream);
    }
    // This fails only when none of the processes gave a usable stream.
    if (streams.empty()) return audioBadObject;
    Tap made;
    // createAggregateDevice() matches this string exactly, so the aggregate's tap uid must be
    // uppercase and without braces.
    made.uid = description.uuid.toString(QUuid::WithoutBraces).toUpper();
    std::lock_guard lock(mutex_);
    // Each stream starts with nothing written. Its base is its own level, or, if it now holds a
    // value we set for its app, the level behind that value.
    for (const PulseStream& stream : streams)
        made.streams.push_back(
            ChangedStream{stream.index, *stream.pid, stream.restoreKey, ownLevelLocked(stream), {}});
    // Taps and aggregate devices draw ids from one counter, so they never share an id.
    tap = nextObject_++;
    taps_[tap] = std::move(made);
    return audioOK;
}

StreamLevel PulseAudioHal::ownLevelLocked(const PulseStream& stream) const
{
    const StreamLevel now = levelOf(stream);
    const std::optional<StreamLevel> own = ownLevels_.ownLevel(stream.restoreKey, now);
    // For example, a stream showing a value that was written over base B for its app gets B fitted
    // to its channels; any other reading is taken as its own level.
    return own ? fitted(*own, stream) : now;
}

AudioStatus PulseAudioHal::createAggregateDevice(const AudioAggregateDescription& description,
                                                 AudioObjectID& device)
{
    // Exactly one tap is accepted, and the main device must name a sink the server knows; the sink
    // is not used after this check.
    if (description.taps.size() != 1 || !connection_.sinkIndex(description.mainDeviceUID))
        return audioBadObject;
    std::lock_guard lock(mutex_);
    const auto tap = std::find_if(taps_.begin(), taps_.end(), [&](const auto& entry) {
        return entry.second.uid == description.taps[0].uid;
    });
    if (tap == taps_.end()) return audioBadObject;
    device = nextObject_++;
    // More than one aggregate can point at the same tap; each of them then probes and writes that
    // tap's streams.
    aggregates_[device].tap = tap->first;
    return audioOK;
}

std::optional<std::uint32_t> PulseAudioHal::tapChannelCount(AudioObjectID tap)
{
    std::lock_guard lock(mutex_);
    if (!taps_.count(tap)) return std::nullopt;
    // Any known tap reports the probe's 2 channels, whatever the streams carry.
    return probeChannels;
}

AudioStatus PulseAudioHal::createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc)
{
    std::lock_guard lock(mutex_);
    const auto found = aggregates_.find(device);
    if (found == aggregates_.end()) return audioBadObject;
    found->second.block = std::move(block);
    // The proc id is the device id, and a second call replaces the block.
    proc = device;
    return audioOK;
}

AudioStatus PulseAudioHal::startDevice(AudioObjectID device, AudioIOProcID)
{
    {
        std::lock_guard lock(mutex_);
        const auto found = aggregates_.find(device);
        if (found == aggregates_.end() || !found->second.block) return audioBadObject;
        // A block from createIOProc() is required. The pending steps and applied gain from an
        // earlier run are kept, so the ramp resumes where it stopped.
        found->second.running = true;
    }
    // This wakes the prober from its untimed wait so that probing starts now.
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
    // Without a block, startDevice() refuses the device until createIOProc() supplies a new one.
    found->second.block = nullptr;
    return audioOK;
}

AudioStatus PulseAudioHal::destroyAggregateDevice(AudioObjectID device)
{
    std::lock_guard lock(mutex_);
    // The device's tap and its streams stay; only destroyProcessTap() gives levels back.
    return aggregates_.erase(device) ? audioOK : audioBadObject;
}

AudioStatus PulseAudioHal::destroyProcessTap(AudioObjectID tap)
{
    std::vector<ChangedStream> streams;
    {
        std::lock_guard lock(mutex_);
        const auto found = taps_.find(tap);
        if (found == taps_.end()) return audioBadObject;
        // The tap and every aggregate on it are removed under the lock, so once the lock is
        // released the prober no longer writes these streams.
        streams = std::move(found->second.streams);
        taps_.erase(found);
        std::erase_if(aggregates_, [tap](const auto& entry) { return entry.second.tap == tap; });
    }
    // recover() runs without mutex_ so that the prober and engine calls go on during the server
    // round trips.
    const Recovery recovery = recover(connection_, streams, false);
    std::lock_guard lock(mutex_);
    // The server remembers the app's own level again.
    for (const QString& key : recovery.givenBack)
        ownLevels_.forget(key);
    unrestored_.insert(unrestored_.end(), recovery.unanswered.begin(), recovery.unanswered.end());
    saveChangedStreamsLocked();
    return audioOK;
}

// The caller must hold mutex_. Each call writes the whole list: streams kept from their level plus
// every tapped stream.
void PulseAudioHal::saveChangedStreamsLocked()
{
    std::vector<ChangedStream> changed = unrestored_;
    for (const auto& [id, tap] : taps_)
        changed.insert(changed.end(), tap.streams.begin(), tap.streams.end());
    restoreFile_.write(changed);
}

void PulseAudioHal::probeLoop()
{
    // The lock is held throughout, except in waits and while lookAtChangedStreams() reads the
    // server.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lookAtChangedStreams(lock);
        // lookAtChangedStreams() may have dropped the lock, so stopping_ is checked again before
        // probing.
        if (stopping_) break;
        bool ramping = false;
        bool running = false;
        for (auto& [id, aggregate] : aggregates_) {
            if (!aggregate.running || !aggregate.block) continue;
            running = true;
            probeLocked(aggregate);
            ramping = ramping || !aggregate.pending.empty();
        }
        // The wait is 10 ms between steps while any ramp is pending and 40 ms between probes
        // otherwise. With no running device, the prober waits until startDevice() or the
        // destructor wakes it; events alone do not end that wait.
        if (running)
            wake_.wait_for(lock, ramping ? 10ms : 40ms);
        else
            wake_.wait(lock);
    }
}

void PulseAudioHal::lookAtChangedStreams(std::unique_lock<std::mutex>& lock)
{
    std::set<std::uint32_t> changed;
    {
        std::lock_guard changes(changesMutex_);
        // Swapping empties the shared set in one step, so events arriving during the read below
        // wait for the next look. With no taps, the swapped-out events are dropped;
        // createProcessTap() reads its streams fresh.
        changed.swap(changed_);
    }
    // Only the streams we set matter.
    if (changed.empty() || taps_.empty()) return;
    // Read without the lock, so the engine's calls go on meanwhile. Only this thread sets tapped
    // streams, so each reading already holds whatever we set before it.
    lock.unlock();
    std::vector<PulseStream> readings;
    for (const std::uint32_t index : changed)
        if (const auto stream = connection_.stream(index); stream && *stream) readings.push_back(**stream);
    lock.lock();
    for (const PulseStream& now : readings)
        noticeLocked(now);
}

void PulseAudioHal::noticeLocked(const PulseStream& now)
{
    const StreamLevel level = levelOf(now);
    const std::optional<StreamLevel> own = ownLevels_.ownLevel(now.restoreKey, level);
    for (auto& [id, tap] : taps_) {
        for (ChangedStream& stream : tap.streams) {
            // Matching the pid as well ignores a different stream that has the same index.
            if (stream.index != now.index || stream.pid != now.pid) continue;
            // A reading that holds what we last wrote is our own write coming back.
            if (stream.written && holds(level, *stream.written)) return;
            const auto aggregate = std::find_if(aggregates_.begin(), aggregates_.end(),
                                                [id](const auto& entry) { return entry.second.tap == id; });
            if (own) {
                // The server handed it, late, a value we set for its app.
                stream.base = fitted(*own, now);
                // When the aggregate has a gain, it is written again over the corrected base as a
                // finished ramp, which also records the value in ownLevels_ again.
                if (aggregate != aggregates_.end() && aggregate->second.applied)
                    writeLocked(stream, *aggregate->second.applied, true);
                return;
            }
            if (!stream.written) {
                // Changed before we set anything: what it has is its own.
                stream.base = level;
                return;
            }
            // Someone else set it: that level is its own now, and what the server remembers.
            if (level.muted != stream.written->muted) stream.base.muted = level.muted;
            stream.base.volumes = level.volumes;
            // With nothing written, the stream keeps this value until the gain changes, and the
            // next write scales from it.
            stream.written.reset();
            ownLevels_.forget(now.restoreKey);
            // Saving here makes the file list the new own level.
            saveChangedStreamsLocked();
            return;
        }
    }
}

void PulseAudioHal::probeLocked(Aggregate& aggregate)
{
    // A new probe is rendered only once the previous ramp has been fully applied.
    if (aggregate.pending.empty()) {
        // One cycle over a few frames of full-scale input: each output frame is the gain of
        // that frame of the ramp.
        aggregate.input.fill(1.0f);
        aggregate.output.fill(0.0f);
        // Each buffer is 2 channels × 8 frames = 16 floats, or 64 bytes.
        const AudioBuffer input{probeChannels, std::uint32_t(sizeof aggregate.input), aggregate.input.data()};
        const AudioBuffer output{probeChannels, std::uint32_t(sizeof aggregate.output),
                                 aggregate.output.data()};
        aggregate.block(std::span(&input, 1), std::span(&output, 1));
        // This reads channel 0 of the last frame, at index (8 − 1) × 2 = 14.
        const float last = aggregate.output[(probeFrames - 1) * probeChannels];
        if (!aggregate.applied) {
            aggregate.pending.push_back(last); // a new tap starts at its gain
        } else if (std::abs(last - *aggregate.applied) > gainResolution) {
            // Each new step once: a ramp's sum of float steps misses its target by a rounding,
            // and the next cycle's flat gain must not count as another ramp.
            float previous = *aggregate.applied;
            // For example, with applied 1.0, frames 0.9, 0.8 … 0.2 queue eight steps, and eight
            // frames all at 0.5 queue one. A last frame within 1e-5 of 1.0 queues nothing, even if
            // earlier frames moved.
            for (std::size_t f = 0; f < probeFrames; ++f) {
                const float gain = aggregate.output[f * probeChannels];
                if (std::abs(gain - previous) <= gainResolution) continue;
                aggregate.pending.push_back(gain);
                previous = gain;
            }
        }
    }
    if (aggregate.pending.empty()) return;
    // Only one step is applied per probe, so with 10 ms waits an eight-step ramp takes about 80
    // ms.
    const float gain = aggregate.pending.front();
    aggregate.pending.pop_front();
    // A NaN, infinite or negative gain is dropped, and `applied` stays as it was.
    if (!std::isfinite(gain) || gain < 0.0f) return;
    // rampDone is true on the last step of a ramp, and also on a single step.
    applyGainLocked(aggregate, gain, aggregate.pending.empty());
    aggregate.applied = gain;
}

void PulseAudioHal::applyGainLocked(const Aggregate& aggregate, float gain, bool rampDone)
{
    const auto tap = taps_.find(aggregate.tap);
    // An aggregate whose tap is gone writes nothing.
    if (tap == taps_.end()) return;
    for (ChangedStream& stream : tap->second.streams)
        writeLocked(stream, gain, rampDone);
    // The file lists what the streams hold once a ramp is done, not each of its steps.
    if (rampDone) saveChangedStreamsLocked();
}

void PulseAudioHal::writeLocked(ChangedStream& stream, float gain, bool rampDone)
{
    // The new value is always computed from the own level, never from the stream's current volume,
    // so steps do not compound: gain 0.5 followed by gain 0.25 gives base × 0.25.
    const StreamLevel level = scaled(stream.base, gain);
    connection_.sendStream(stream.index, volumeOf(level), level.muted);
    // The written value is kept so that noticeLocked() recognises it when the server reports it
    // back.
    stream.written = level;
    // What the server remembers for the app once the ramp is done.
    if (rampDone) ownLevels_.wrote(stream.restoreKey, level, stream.base);
}

} // namespace orvalis

/*
 * Simulates the audio hardware layer in memory for tests. Processes, taps and aggregate devices
 * live in maps keyed by object id, and taps and aggregates take their ids from one counter.
 * Property listeners are kept in a list and fired by hand, runCycle drives an aggregate's IO block
 * directly, and capture-permission requests wait until the test answers them. Several create and
 * start calls can be made to fail by name, and calls are recorded as text so tests can check their
 * order.
 */
#include "platform/fake/audio/FakeAudioHal.h"

#include "platform/runtime/SerialQueue.h"

namespace orvalis {

void FakeAudioHal::addProcess(AudioObjectID object, std::int32_t pid, std::optional<QString> bundleID, bool running)
{
    // A process added again keeps its first place in order while its data is replaced.
    if (!order.contains(object)) order.append(object);
    processes.insert(object, Process{pid, std::move(bundleID), running});
}

void FakeAudioHal::removeProcess(AudioObjectID object)
{
    order.removeAll(object);
    processes.remove(object);
}

void FakeAudioHal::fire(AudioPropertyChange property)
{
    // Each matching listener is posted to its own queue, not run inline, so it runs only when that
    // queue does.
    for (const Listener& listener : listeners_)
        if (listener.property == property) listener.queue->async(listener.call);
}

bool FakeAudioHal::runCycle(AudioObjectID aggregate, std::span<const AudioBuffer> input,
                            std::span<const AudioBuffer> output)
{
    const auto found = aggregates.find(aggregate);
    // Runs only for an aggregate that exists, has been started and still has an IO block;
    // otherwise false.
    if (found == aggregates.end() || !found->second.running || !found->second.block) return false;
    found->second.block(input, output);
    return true;
}

QStringList FakeAudioHal::tapCalls() const
{
    QStringList tapCalls;
    // Leaves out deviceUID lookups, so only the other recorded calls remain.
    for (const QString& call : calls)
        if (!call.startsWith(QLatin1String("deviceUID"))) tapCalls.append(call);
    return tapCalls;
}

std::optional<std::int32_t> FakeAudioHal::processPID(AudioObjectID process)
{
    const auto found = processes.constFind(process);
    return found == processes.cend() ? std::nullopt : found->pid;
}

std::optional<QString> FakeAudioHal::processBundleID(AudioObjectID process)
{
    const auto found = processes.constFind(process);
    // An unknown process and a known one without a bundle ID both give no value.
    return found == processes.cend() ? std::nullopt : found->bundleID;
}

std::optional<bool> FakeAudioHal::processIsRunningOutput(AudioObjectID process)
{
    const auto found = processes.constFind(process);
    return found == processes.cend() ? std::nullopt : found->runningOutput;
}

std::optional<QString> FakeAudioHal::deviceUID(AudioObjectID device)
{
    // Logged before the lookup, so lookups of unknown devices are recorded too.
    log("deviceUID", device);
    const auto found = deviceUIDs.constFind(device);
    if (found == deviceUIDs.cend()) return std::nullopt;
    return *found;
}

int FakeAudioHal::addListener(AudioPropertyChange property, SerialQueue& queue, std::function<void()> listener)
{
    // Listener ids only grow and are never reused. The queue is kept by pointer, so it must
    // outlive the listener.
    listeners_.push_back(Listener{nextListener_, property, &queue, std::move(listener)});
    return nextListener_++;
}

void FakeAudioHal::removeListener(int id)
{
    // An unknown id removes nothing.
    std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
}

AudioStatus FakeAudioHal::createProcessTap(const AudioTapDescription& description, AudioObjectID& tap)
{
    // An injected failure is checked before anything is created, so no id is used up.
    if (const AudioStatus status = failure(QStringLiteral("createTap"))) {
        calls.append(QStringLiteral("createTap failed"));
        return status;
    }
    // Taps and aggregates share nextObject_, so their ids never collide.
    tap = nextObject_++;
    taps[tap] = Tap{description};
    log("createTap", tap);
    return audioOK;
}

AudioStatus FakeAudioHal::createAggregateDevice(const AudioAggregateDescription& description, AudioObjectID& device)
{
    if (const AudioStatus status = failure(QStringLiteral("createAggregate"))) {
        calls.append(QStringLiteral("createAggregate failed"));
        return status;
    }
    device = nextObject_++;
    // A new aggregate has no IO block and is not running.
    aggregates[device] = Aggregate{description, {}, false};
    log("createAggregate", device);
    return audioOK;
}

std::optional<std::uint32_t> FakeAudioHal::tapChannelCount(AudioObjectID tap)
{
    if (!taps.count(tap)) return std::nullopt;
    // Every known tap reports the same channel count, tapChannels.
    return tapChannels;
}

AudioStatus FakeAudioHal::createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc)
{
    if (const AudioStatus status = failure(QStringLiteral("createIOProc"))) {
        calls.append(QStringLiteral("createIOProc failed"));
        return status;
    }
    const auto found = aggregates.find(device);
    // An unknown device returns audioBadObject without being logged; the IO proc id is the device
    // id itself.
    if (found == aggregates.end()) return audioBadObject;
    found->second.block = std::move(block);
    proc = device;
    log("createIOProc", device);
    return audioOK;
}

AudioStatus FakeAudioHal::startDevice(AudioObjectID device, AudioIOProcID)
{
    if (const AudioStatus status = failure(QStringLiteral("start"))) {
        calls.append(QStringLiteral("start failed"));
        return status;
    }
    const auto found = aggregates.find(device);
    if (found == aggregates.end()) return audioBadObject;
    // Starting does not need an IO block, but runCycle still returns false until one is set.
    found->second.running = true;
    log("start", device);
    return audioOK;
}

AudioStatus FakeAudioHal::stopDevice(AudioObjectID device, AudioIOProcID)
{
    // Stop and the destroy calls cannot be made to fail and are logged even for unknown objects.
    log("stop", device);
    const auto found = aggregates.find(device);
    if (found == aggregates.end()) return audioBadObject;
    found->second.running = false;
    return audioOK;
}

AudioStatus FakeAudioHal::destroyIOProc(AudioObjectID device, AudioIOProcID)
{
    log("destroyIOProc", device);
    const auto found = aggregates.find(device);
    if (found == aggregates.end()) return audioBadObject;
    // Without a block, runCycle returns false even while the device is still marked running.
    found->second.block = nullptr;
    return audioOK;
}

AudioStatus FakeAudioHal::destroyAggregateDevice(AudioObjectID device)
{
    log("destroyAggregate", device);
    return aggregates.erase(device) ? audioOK : audioBadObject;
}

AudioStatus FakeAudioHal::destroyProcessTap(AudioObjectID tap)
{
    log("destroyTap", tap);
    return taps.erase(tap) ? audioOK : audioBadObject;
}

void FakeAudioHal::requestCapturePermission(std::function<void(bool granted)> completion)
{
    // The completion is only stored; it runs when the test calls it from pendingRequests.
    pendingRequests.push_back(std::move(completion));
}

} // namespace orvalis

#pragma once

#include "platform/AudioHal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace orvalis {

// A simulated audio layer the test scripts: a process table, devices, listeners it fires on
// demand, and taps whose I/O cycles run synchronously over buffers the test hands in. Any call
// can be made to fail with a chosen status. Every tap call is logged by name and object.
class FakeAudioHal final : public AudioHal {
public:
    struct Process {
        std::optional<std::int32_t> pid;
        std::optional<QString> bundleID;
        std::optional<bool> runningOutput;
    };
    struct Tap {
        AudioTapDescription description;
    };
    struct Aggregate {
        AudioAggregateDescription description;
        AudioIOBlock block;
        bool running = false;
    };

    // The process table, in the layer's order.
    QList<AudioObjectID> order;
    QHash<AudioObjectID, Process> processes;
    std::optional<AudioObjectID> defaultDevice;
    QHash<AudioObjectID, QString> deviceUIDs;
    // Channels of every tap's stream; absent = the format cannot be read.
    std::optional<std::uint32_t> tapChannels = 2;
    // Calls by name ("createTap", "createAggregate", "createIOProc", "start") that fail with
    // the status given.
    QHash<QString, AudioStatus> failures;
    // The log: "createTap 1", "createAggregate 2", "createIOProc 2", "start 2", "stop 2",
    // "destroyIOProc 2", "destroyAggregate 2", "destroyTap 1", "deviceUID 7".
    QStringList calls;

    // Whether the simulated sound service answers.
    bool available = true;
    std::optional<std::int32_t> preflight;
    bool canRequest = false;
    std::vector<std::function<void(bool)>> pendingRequests;

    std::map<AudioObjectID, Tap> taps;
    std::map<AudioObjectID, Aggregate> aggregates;

    void addProcess(AudioObjectID object, std::int32_t pid, std::optional<QString> bundleID, bool running);
    void removeProcess(AudioObjectID object);
    // Calls the listeners of the property on their queues.
    void fire(AudioPropertyChange property);
    // Runs one I/O cycle of a running aggregate device; false when it is not running.
    bool runCycle(AudioObjectID aggregate, std::span<const AudioBuffer> input, std::span<const AudioBuffer> output);
    // The tap calls only, without the device lookups.
    QStringList tapCalls() const;

    QList<AudioObjectID> processObjects() override { return order; }
    std::optional<std::int32_t> processPID(AudioObjectID process) override;
    std::optional<QString> processBundleID(AudioObjectID process) override;
    std::optional<bool> processIsRunningOutput(AudioObjectID process) override;
    std::optional<AudioObjectID> defaultOutputDevice() override { return defaultDevice; }
    std::optional<QString> deviceUID(AudioObjectID device) override;
    int addListener(AudioPropertyChange property, SerialQueue& queue, std::function<void()> listener) override;
    void removeListener(int id) override;
    std::size_t listenerCount() const { return listeners_.size(); }
    AudioStatus createProcessTap(const AudioTapDescription& description, AudioObjectID& tap) override;
    AudioStatus createAggregateDevice(const AudioAggregateDescription& description, AudioObjectID& device) override;
    std::optional<std::uint32_t> tapChannelCount(AudioObjectID tap) override;
    AudioStatus createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc) override;
    AudioStatus startDevice(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus stopDevice(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus destroyIOProc(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus destroyAggregateDevice(AudioObjectID device) override;
    AudioStatus destroyProcessTap(AudioObjectID tap) override;
    std::optional<std::int32_t> capturePermissionPreflight() override { return preflight; }
    bool hasPermissionRequest() override { return canRequest; }
    void requestCapturePermission(std::function<void(bool granted)> completion) override;
    bool isAvailable() override { return available; }

private:
    struct Listener {
        int id;
        AudioPropertyChange property;
        SerialQueue* queue;
        std::function<void()> call;
    };

    AudioStatus failure(const QString& call) const { return failures.value(call, audioOK); }
    void log(const char* call, AudioObjectID object) { calls.append(QStringLiteral("%1 %2").arg(QLatin1String(call)).arg(object)); }

    std::vector<Listener> listeners_;
    AudioObjectID nextObject_ = 1000;
    int nextListener_ = 1;
};

} // namespace orvalis

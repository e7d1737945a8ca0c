#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace orvalis {

class SerialQueue;

// Objects of the audio layer (process objects, devices, taps) are named by 32-bit ids; 0 names
// nothing. Every call answers a status: 0 for success, anything else is the layer's own code.
using AudioObjectID = std::uint32_t;
using AudioStatus = std::int32_t;
using AudioIOProcID = std::uint64_t;

constexpr AudioStatus audioOK = 0;
// The answer of a call on an object the layer does not know.
constexpr AudioStatus audioBadObject = -50;

// One buffer of interleaved 32-bit float samples: frame f of channel c at index f·channels + c.
// A null `data` is a buffer the cycle does not use.
struct AudioBuffer {
    std::uint32_t channels = 0;
    std::uint32_t byteSize = 0;
    float* data = nullptr;
};

// Called once per I/O cycle on the layer's real-time thread.
using AudioIOBlock = std::function<void(std::span<const AudioBuffer> input, std::span<const AudioBuffer> output)>;

// What the layer tells about by calling a listener.
enum class AudioPropertyChange { defaultOutputDevice, processObjectList };

// A private tap on some processes' output: their mix, folded to stereo.
struct AudioTapDescription {
    QList<AudioObjectID> processes;
    QUuid uuid;
    QString name;
    // While the tap is read, the tapped processes' own output is silenced.
    bool mutedWhenTapped = true;
    bool isPrivate = true;
    bool stereoMixdown = true;
};

// A private device that plays through `mainDeviceUID` and takes one tap as its input.
struct AudioAggregateDescription {
    struct Tap {
        bool driftCompensation = true;
        QString uid;
    };

    QString name;
    QString uid;
    QString mainDeviceUID;
    bool isPrivate = true;
    bool stacked = false;
    bool tapAutoStart = true;
    QList<QString> subdeviceUIDs;
    QList<Tap> taps;
};

// The machine's audio: the processes that play or could play, the default output device, and
// taps that route one app's output through our own gain. All calls come from one queue.
class AudioHal {
public:
    virtual ~AudioHal() = default;

    // The process objects, in the layer's order; empty when unreadable.
    virtual QList<AudioObjectID> processObjects() = 0;
    // Facts of one process object; absent when unreadable.
    virtual std::optional<std::int32_t> processPID(AudioObjectID process) = 0;
    virtual std::optional<QString> processBundleID(AudioObjectID process) = 0;
    virtual std::optional<bool> processIsRunningOutput(AudioObjectID process) = 0;

    virtual std::optional<AudioObjectID> defaultOutputDevice() = 0;
    virtual std::optional<QString> deviceUID(AudioObjectID device) = 0;

    // Calls `listener` on `queue` whenever that property changes, until the listener is
    // removed with the id this answers. Removing waits for a call that is being queued.
    virtual int addListener(AudioPropertyChange property, SerialQueue& queue, std::function<void()> listener) = 0;
    virtual void removeListener(int id) = 0;

    virtual AudioStatus createProcessTap(const AudioTapDescription& description, AudioObjectID& tap) = 0;
    virtual AudioStatus createAggregateDevice(const AudioAggregateDescription& description,
                                              AudioObjectID& device) = 0;
    // Channels per frame of the tap's stream; absent when unreadable.
    virtual std::optional<std::uint32_t> tapChannelCount(AudioObjectID tap) = 0;
    virtual AudioStatus createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc) = 0;
    virtual AudioStatus startDevice(AudioObjectID device, AudioIOProcID proc) = 0;
    virtual AudioStatus stopDevice(AudioObjectID device, AudioIOProcID proc) = 0;
    virtual AudioStatus destroyIOProc(AudioObjectID device, AudioIOProcID proc) = 0;
    virtual AudioStatus destroyAggregateDevice(AudioObjectID device) = 0;
    virtual AudioStatus destroyProcessTap(AudioObjectID tap) = 0;

    // The system's audio-capture permission. The preflight answers 0 granted, 1 denied, other
    // values undetermined; absent when the system has no such check. A layer without a request
    // call answers `hasPermissionRequest` false.
    virtual std::optional<std::int32_t> capturePermissionPreflight() = 0;
    virtual bool hasPermissionRequest() = 0;
    // The completion may run on any thread.
    virtual void requestCapturePermission(std::function<void(bool granted)> completion) = 0;

    // Whether the system's sound service answered the last listing of process objects; a layer
    // that is always there says true.
    virtual bool isAvailable() { return true; }
    // Calls from any thread, those under way included, give up at `deadline` at the latest
    // (quitting bounds its last calls so).
    virtual void giveUpBy(std::chrono::steady_clock::time_point) {}
};

} // namespace orvalis

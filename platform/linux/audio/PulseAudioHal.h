#pragma once

#include "platform/AudioHal.h"
#include "platform/linux/audio/PulseConnection.h"
#include "platform/linux/audio/StreamRestoreFile.h"

#include <QUuid>

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orvalis {

// The audio layer over a sound server that speaks the PulseAudio protocol. Its playback
// streams are the audio processes (pid from application.process.id, app id from
// application.id, running while not corked); the default sink is the default output device,
// its name the device's UID. A tap of some streams changes their volumes: while a tap runs, a
// probe thread renders the tap's I/O block over a few probe frames and sets the streams'
// volumes to their own volume times the rendered gain, one frame every 10 ms while the gain
// ramps. Destroying the tap gives each stream its own volume and mute back. Streams we changed
// are listed in a runtime file, so a crashed run's volumes are given back at the next start.
class PulseAudioHal final : public AudioHal {
public:
    // `server` as in PulseConnection; `runtimeDirectory` holds the file of changed streams.
    explicit PulseAudioHal(QString server = QString(),
                           QString runtimeDirectory = StreamRestoreFile::defaultDirectory());
    ~PulseAudioHal() override;

    // Gives back the volumes a crashed run left changed, if its file lists any.
    static void restoreAfterCrash(const QString& server = QString(),
                                  const QString& runtimeDirectory = StreamRestoreFile::defaultDirectory());

    QList<AudioObjectID> processObjects() override;
    std::optional<std::int32_t> processPID(AudioObjectID process) override;
    std::optional<QString> processBundleID(AudioObjectID process) override;
    std::optional<bool> processIsRunningOutput(AudioObjectID process) override;
    std::optional<AudioObjectID> defaultOutputDevice() override;
    std::optional<QString> deviceUID(AudioObjectID device) override;
    int addListener(AudioPropertyChange property, SerialQueue& queue, std::function<void()> listener) override;
    void removeListener(int id) override;
    AudioStatus createProcessTap(const AudioTapDescription& description, AudioObjectID& tap) override;
    AudioStatus createAggregateDevice(const AudioAggregateDescription& description, AudioObjectID& device) override;
    std::optional<std::uint32_t> tapChannelCount(AudioObjectID tap) override;
    AudioStatus createIOProc(AudioObjectID device, AudioIOBlock block, AudioIOProcID& proc) override;
    AudioStatus startDevice(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus stopDevice(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus destroyIOProc(AudioObjectID device, AudioIOProcID proc) override;
    AudioStatus destroyAggregateDevice(AudioObjectID device) override;
    AudioStatus destroyProcessTap(AudioObjectID tap) override;
    // A sound server asks no permission to change stream volumes.
    std::optional<std::int32_t> capturePermissionPreflight() override { return std::nullopt; }
    bool hasPermissionRequest() override { return false; }
    void requestCapturePermission(std::function<void(bool)> completion) override { completion(true); }

private:
    static constexpr std::uint32_t probeChannels = 2;
    static constexpr std::size_t probeFrames = 8;

    struct Tap {
        QString uid;
        std::vector<ChangedStream> originals;
    };
    struct Aggregate {
        AudioObjectID tap = 0;
        AudioIOBlock block;
        bool running = false;
        std::deque<float> pending;     // ramp frames still to be applied
        std::optional<float> applied;  // the gain the streams have now
        std::array<float, probeChannels * probeFrames> input{};
        std::array<float, probeChannels * probeFrames> output{};
    };
    struct Listener {
        int id;
        AudioPropertyChange property;
        SerialQueue* queue;
        std::function<void()> call;
    };

    void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index);
    void onConnected();
    void notify(AudioPropertyChange property);
    void saveChangedStreamsLocked();
    void probeLoop();
    void probeLocked(Aggregate& aggregate);
    void applyGainLocked(const Aggregate& aggregate, float gain);
    static void restore(PulseConnection& connection, const std::vector<ChangedStream>& streams);

    PulseConnection connection_;
    StreamRestoreFile restoreFile_;

    // The last stream list, read on the engine's queue only.
    std::map<std::uint32_t, PulseStream> streams_;

    std::mutex listenersMutex_;
    std::vector<Listener> listeners_;
    int nextListener_ = 1;

    std::mutex defaultSinkMutex_;
    QString defaultSink_;

    // Taps and devices, shared with the probe thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<AudioObjectID, Tap> taps_;
    std::map<AudioObjectID, Aggregate> aggregates_;
    AudioObjectID nextObject_ = 1;
    bool firstConnection_ = true;
    bool stopping_ = false;
    std::thread prober_;
};

} // namespace orvalis

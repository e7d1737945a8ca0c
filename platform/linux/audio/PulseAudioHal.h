#pragma once

#include "platform/AudioHal.h"
#include "platform/linux/audio/AppLevelMemory.h"
#include "platform/linux/audio/PulseConnection.h"
#include "platform/linux/audio/StreamRestoreFile.h"

#include <QUuid>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orvalis {

// The audio layer over a sound server that speaks the PulseAudio protocol. Its playback
// streams are the audio processes (pid from application.process.id, app id from
// application.id, running while not corked); the default sink is the default output device,
// its name the device's UID. A tap of some streams changes their volumes: while a tap runs, a
// probe thread renders the tap's I/O block over a few probe frames and sets the streams'
// volumes to their own level times the rendered gain, one frame every 10 ms while the gain
// ramps.
//
// A stream's own level is what it had before we set it. The server remembers each app's last
// volume and gives it to the app's next stream, so a stream that shows up (or is handed, late)
// a value we set for its app gets back the level that value stood for. A stream someone else
// changes keeps that level, which becomes its own; destroying the tap gives its own level back
// only to streams that still hold what we set. Streams we set are listed in a runtime file with
// both levels, so a start after a crash gives them back; so does the file hold what a quit
// could not give back in time.
class PulseAudioHal final : public AudioHal {
public:
    // `server` as in PulseConnection; `runtimeDirectory` holds the file of changed streams.
    explicit PulseAudioHal(QString server = QString(),
                           QString runtimeDirectory = StreamRestoreFile::defaultDirectory());
    ~PulseAudioHal() override;

    // Gives back the volumes a crashed run left changed, if its file lists any: to the streams
    // it lists and to any other stream of the same app that holds a value it lists as set.
    static void restoreAfterCrash(const QString& server = QString(),
                                  const QString& runtimeDirectory = StreamRestoreFile::defaultDirectory());

    QList<AudioObjectID> processObjects() override;
    std::optional<std::int32_t> processPID(AudioObjectID process) override;
    std::optional<QString> processBundleID(AudioObjectID process) override;
    std::optional<bool> processIsRunningOutput(AudioObjectID process) override;
    std::optional<AudioObjectID> defaultOutputDevice() override;
    std::optional<QString> deviceUID(AudioObjectID device) override;
    int addListener(AudioPropertyChange property, SerialQueue& queue,
                    std::function<void()> listener) override;
    void removeListener(int id) override;
    AudioStatus createProcessTap(const AudioTapDescription& description, AudioObjectID& tap) override;
    AudioStatus createAggregateDevice(const AudioAggregateDescription& description,
                                      AudioObjectID& device) override;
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
    bool isAvailable() override { return available_; }
    void giveUpBy(std::chrono::steady_clock::time_point deadline) override { connection_.giveUpBy(deadline); }

private:
    static constexpr std::uint32_t probeChannels = 2;
    static constexpr std::size_t probeFrames = 8;
    // Gains closer than this are the same volume on the server (its unit is about 1/65536).
    static constexpr float gainResolution = 1e-5f;

    struct Tap {
        QString uid;
        std::vector<ChangedStream> streams; // `written` absent until set, and once someone else set it
    };
    struct Aggregate {
        AudioObjectID tap = 0;
        AudioIOBlock block;
        bool running = false;
        std::deque<float> pending;    // ramp frames still to be applied
        std::optional<float> applied; // the gain the streams have now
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
    void applyGainLocked(const Aggregate& aggregate, float gain, bool rampDone);
    void writeLocked(ChangedStream& stream, float gain, bool rampDone);
    // Reads the streams with events since the last look and sorts out who changed them.
    void lookAtChangedStreams(std::unique_lock<std::mutex>& lock);
    void noticeLocked(const PulseStream& now);
    // The own level of a stream as read now.
    StreamLevel ownLevelLocked(const PulseStream& stream) const;
    // Gives each stream that still holds what we set its own level back (with `byKey`, also any
    // stream of the same app that does). Answers what got no answer and the apps whose streams
    // got their level back.
    struct Recovery {
        std::vector<ChangedStream> unanswered;
        std::set<QString> givenBack;
    };
    static Recovery recover(PulseConnection& connection, const std::vector<ChangedStream>& streams,
                            bool byKey);
    // Puts the own level back in the server's memory of each app, where that holds a value we
    // set (with `listedOnly` false, also where the server does not list what it remembers).
    static void forgetOurValues(PulseConnection& connection, const std::vector<AppLevelMemory::App>& apps,
                                bool listedOnly);
    PulseConnection connection_;
    StreamRestoreFile restoreFile_;

    // The last stream list, read on the engine's queue only, and whether the server answered.
    std::map<std::uint32_t, PulseStream> streams_;
    std::atomic<bool> available_ = true;

    // Streams with events since the prober last looked; taken without any other lock held.
    std::mutex changesMutex_;
    std::set<std::uint32_t> changed_;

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
    AppLevelMemory ownLevels_;
    // Streams a quit or a lost server kept from their own level, for the file.
    std::vector<ChangedStream> unrestored_;
    bool firstConnection_ = true;
    bool stopping_ = false;
    std::thread prober_;
};

} // namespace orvalis

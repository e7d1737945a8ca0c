#pragma once

#include "app/Audio/GainState.h"
#include "platform/AudioHal.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <variant>

namespace orvalis {

// Why a tap could not be started: the failing call with its status.
struct ProcessTapError {
    enum class Kind { createTap, createAggregate, createIOProc, start, noOutputDevice };

    Kind kind = Kind::noOutputDevice;
    AudioStatus status = 0; // not used by noOutputDevice

    // "createTap(-50)", or "noOutputDevice".
    QString text() const;

    bool operator==(const ProcessTapError&) const = default;
};

// Plays one app through our own gain: a private tap on the app's process objects (the app's
// own output silenced while it is read), an aggregate device on the output device taking the
// tap as input, and an I/O procedure copying the tap to the output times the gain.
// Not copied; destroying it tears everything down.
class ProcessTap {
public:
    using Result = std::variant<std::unique_ptr<ProcessTap>, ProcessTapError>;

    // Makes and starts a tap; on failure whatever was created is torn down again.
    static Result create(AudioHal& hal, QSet<AudioObjectID> processObjects, AudioObjectID outputDevice, float gain,
                         const QString& name);

    ~ProcessTap();
    ProcessTap(const ProcessTap&) = delete;
    ProcessTap& operator=(const ProcessTap&) = delete;

    // Stops and destroys in the reverse order of creation. Calling it again does nothing.
    void invalidate();

    const QSet<AudioObjectID>& processObjects() const { return processObjects_; }
    AudioObjectID outputDevice() const { return outputDevice_; }
    GainState& state() { return *state_; }
    AudioObjectID tapID() const { return tapID_; }
    AudioObjectID aggregateID() const { return aggregateID_; }

    // The descriptions start() hands the audio layer.
    static AudioTapDescription tapDescription(const QSet<AudioObjectID>& processObjects, const QString& name);
    static AudioAggregateDescription aggregateDescription(const QString& name, const QString& deviceUID,
                                                          const QUuid& tapUUID);

    // One I/O cycle: the last `tapChannels` input channels (after the device's own) go to the
    // output channels times a gain ramped linearly from `current` to the target across the
    // buffer. Real-time safe: no allocation, no lock, no logging.
    static void render(std::span<const AudioBuffer> input, std::span<const AudioBuffer> output,
                       std::uint32_t tapChannels, GainState& state) noexcept;

private:
    ProcessTap(AudioHal& hal, QSet<AudioObjectID> processObjects, AudioObjectID outputDevice, float gain);
    std::optional<ProcessTapError> start(const QString& name);

    AudioHal& hal_;
    QSet<AudioObjectID> processObjects_;
    AudioObjectID outputDevice_ = 0;
    std::shared_ptr<GainState> state_;
    AudioObjectID tapID_ = 0;
    AudioObjectID aggregateID_ = 0;
    std::optional<AudioIOProcID> procID_;
};

} // namespace orvalis

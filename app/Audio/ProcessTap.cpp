/*
 * Builds and tears down the chain that plays one app through a gain. create() constructs the tap,
 * and start() makes the process tap, then an aggregate device on the output device, then an I/O
 * procedure, and starts it. Each ID is recorded as soon as it exists, so invalidate() can undo
 * exactly what was made, in reverse order. The I/O block captures only the shared GainState and
 * the channel count, so render() reads whatever target the engine later sets through state().
 */
#include "app/Audio/ProcessTap.h"

#include <algorithm>

namespace orvalis {

QString ProcessTapError::text() const
{
    // The bare name is returned only for noOutputDevice, which carries no status; every other kind
    // appends its status, e.g. createAggregate with status -10 gives "createAggregate(-10)".
    const char* name = "noOutputDevice";
    switch (kind) {
    case Kind::createTap: name = "createTap"; break;
    case Kind::createAggregate: name = "createAggregate"; break;
    case Kind::createIOProc: name = "createIOProc"; break;
    case Kind::start: name = "start"; break;
    case Kind::noOutputDevice: return QString::fromLatin1(name);
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(status);
}

ProcessTap::ProcessTap(AudioHal& hal, QSet<AudioObjectID> processObjects, AudioObjectID outputDevice, float gain)
    : hal_(hal)
    , processObjects_(std::move(processObjects))
    , outputDevice_(outputDevice)
    , state_(std::make_shared<GainState>(gain))
{
}

ProcessTap::~ProcessTap()
{
    invalidate();
}

ProcessTap::Result ProcessTap::create(AudioHal& hal, QSet<AudioObjectID> processObjects, AudioObjectID outputDevice,
                                      float gain, const QString& name)
{
    // The constructor is private, so create() is the only way in, and the tap is owned before
    // start() runs.
    std::unique_ptr<ProcessTap> tap(new ProcessTap(hal, std::move(processObjects), outputDevice, gain));
    if (const std::optional<ProcessTapError> error = tap->start(name)) {
        // start() returns at the first failing call with the earlier IDs already recorded, so this
        // tears those down. The destructor's own invalidate() then finds every ID zeroed and does
        // nothing.
        tap->invalidate();
        return *error;
    }
    return tap;
}

AudioTapDescription ProcessTap::tapDescription(const QSet<AudioObjectID>& processObjects, const QString& name)
{
    AudioTapDescription description;
    // Sorted so the description lists the processes in a fixed order, whatever the set's iteration
    // order.
    description.processes = QList<AudioObjectID>(processObjects.cbegin(), processObjects.cend());
    std::sort(description.processes.begin(), description.processes.end());
    // A fresh UUID for each tap; aggregateDescription() names this UUID so the aggregate device
    // takes this tap as its input.
    description.uuid = QUuid::createUuid();
    description.name = QStringLiteral("Orvalis ") + name;
    // The app's own output is silenced while tapped, so only the gained copy from the I/O
    // procedure is heard.
    description.mutedWhenTapped = true;
    description.isPrivate = true;
    description.stereoMixdown = true;
    return description;
}

AudioAggregateDescription ProcessTap::aggregateDescription(const QString& name, const QString& deviceUID,
                                                           const QUuid& tapUUID)
{
    AudioAggregateDescription description;
    description.name = QStringLiteral("Orvalis Volume ") + name;
    // A fresh upper-case UUID makes each aggregate device's uid distinct, even for two taps with
    // the same name.
    description.uid = QStringLiteral("com.tolvanero.Orvalis.volume.") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    description.mainDeviceUID = deviceUID;
    description.isPrivate = true;
    description.stacked = false;
    description.tapAutoStart = true;
    description.subdeviceUIDs = {deviceUID};
    description.taps = {AudioAggregateDescription::Tap{true, tapUUID.toString(QUuid::WithoutBraces).toUpper()}};
    return description;
}

std::optional<ProcessTapError> ProcessTap::start(const QString& name)
{
    using Kind = ProcessTapError::Kind;
    const std::optional<QString> deviceUID = hal_.deviceUID(outputDevice_);
    // Checked before anything is created, so this failure leaves nothing to tear down; its status
    // is 0.
    if (!deviceUID || deviceUID->isEmpty()) return ProcessTapError{Kind::noOutputDevice, 0};

    const AudioTapDescription tap = tapDescription(processObjects_, name);
    // tapID_ is filled in by the call itself, so a later failure still lets invalidate() destroy
    // the tap.
    if (const AudioStatus status = hal_.createProcessTap(tap, tapID_); status != audioOK)
        return ProcessTapError{Kind::createTap, status};

    const AudioAggregateDescription aggregate = aggregateDescription(name, *deviceUID, tap.uuid);
    if (const AudioStatus status = hal_.createAggregateDevice(aggregate, aggregateID_); status != audioOK)
        return ProcessTapError{Kind::createAggregate, status};

    // An unreadable or zero channel count is taken as 1, so render() always takes at least one tap
    // channel.
    const std::uint32_t channels = std::max<std::uint32_t>(hal_.tapChannelCount(tapID_).value_or(1), 1);

    // The block holds the gain state, not the tap: it may outlive neither, but owns only that.
    AudioIOBlock block = [state = state_, channels](std::span<const AudioBuffer> input,
                                                    std::span<const AudioBuffer> output) {
        render(input, output, channels, *state);
    };
    AudioIOProcID proc = 0;
    if (const AudioStatus status = hal_.createIOProc(aggregateID_, std::move(block), proc); status != audioOK)
        return ProcessTapError{Kind::createIOProc, status};
    // procID_ is set only once the procedure exists, so invalidate() never stops or destroys one
    // that was not made.
    procID_ = proc;

    // A failed start leaves procID_ set, so the procedure is still stopped and destroyed on
    // teardown.
    if (const AudioStatus status = hal_.startDevice(aggregateID_, proc); status != audioOK)
        return ProcessTapError{Kind::start, status};
    return std::nullopt;
}

void ProcessTap::invalidate()
{
    // The procedure lives inside the aggregate, so it is stopped and destroyed first. The
    // aggregate goes before the tap it takes as input.
    if (aggregateID_ != 0) {
        if (procID_) {
            hal_.stopDevice(aggregateID_, *procID_);
            hal_.destroyIOProc(aggregateID_, *procID_);
        }
        hal_.destroyAggregateDevice(aggregateID_);
    }
    if (tapID_ != 0) hal_.destroyProcessTap(tapID_);
    // Zeroing the IDs is what makes a second call do nothing.
    tapID_ = 0;
    aggregateID_ = 0;
    procID_.reset();
}

} // namespace orvalis

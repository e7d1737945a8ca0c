/*
 * Turns each process object the audio layer lists into one AudioProcess, in the layer's order. A
 * field the layer cannot read falls back to a default: pid -1, no bundle id, or not running
 * output.
 */
#include "app/Audio/AudioProcess.h"

namespace orvalis {

QList<AudioProcess> allAudioProcesses(AudioHal& hal)
{
    QList<AudioProcess> processes;
    const QList<AudioObjectID> objects = hal.processObjects();
    processes.reserve(objects.size());
    for (const AudioObjectID object : objects) {
        AudioProcess process;
        process.objectID = object;
        process.pid = hal.processPID(object).value_or(-1);
        process.bundleID = hal.processBundleID(object);
        // An empty bundle id is stored as none, so callers test only for presence.
        if (process.bundleID && process.bundleID->isEmpty()) process.bundleID.reset();
        process.isRunningOutput = hal.processIsRunningOutput(object).value_or(false);
        processes.append(process);
    }
    return processes;
}

} // namespace orvalis

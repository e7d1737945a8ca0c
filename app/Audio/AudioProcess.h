#pragma once

#include "platform/AudioHal.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalis {

// One process object of the audio layer.
struct AudioProcess {
    AudioObjectID objectID = 0;
    std::int32_t pid = -1;            // -1 when the layer cannot say
    std::optional<QString> bundleID;  // absent when unreadable or empty
    bool isRunningOutput = false;     // sending audio to an output right now

    bool operator==(const AudioProcess&) const = default;
};

// Every process object, in the layer's order. Nothing is filtered: callers skip pids below 1.
QList<AudioProcess> allAudioProcesses(AudioHal& hal);

} // namespace orvalis

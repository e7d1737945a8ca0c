#pragma once

#include "platform/AudioHal.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace orvalis {

// The system's permission to capture other apps' audio, which a tap needs.
namespace AudioCapturePermission {

// 0 granted, 1 denied, anything else undetermined; absent when the system has no check (the
// engine then proceeds as if granted).
std::optional<std::int32_t> preflight(AudioHal& hal);

// Asks the user. Without a request call on this system the answer is "granted", at once and
// on the calling thread; otherwise the completion may come on any thread.
void request(AudioHal& hal, std::function<void(bool granted)> completion);

} // namespace AudioCapturePermission
} // namespace orvalis

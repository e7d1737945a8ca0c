/*
 * Passes the capture-permission check and request straight to the audio HAL, answering "granted"
 * at once when the HAL has no request call.
 */
#include "app/Audio/AudioCapturePermission.h"

namespace orvalis::AudioCapturePermission {

std::optional<std::int32_t> preflight(AudioHal& hal)
{
    return hal.capturePermissionPreflight();
}

void request(AudioHal& hal, std::function<void(bool granted)> completion)
{
    if (!hal.hasPermissionRequest()) {
        completion(true);
        return;
    }
    hal.requestCapturePermission(std::move(completion));
}

} // namespace orvalis::AudioCapturePermission

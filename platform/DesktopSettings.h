#pragma once

namespace orvalis {

// The desktop's own settings panels, for fixes the user makes there rather than in this app.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;

    // Whether this desktop has a power (battery) settings panel we know how to open.
    virtual bool canOpenPowerSettings() const = 0;
    // Opens it without waiting for it; false when there is none or it could not be started.
    virtual bool openPowerSettings() = 0;
};

} // namespace orvalis

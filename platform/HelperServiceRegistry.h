#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// Where the privileged helper's service stands with the system's service manager.
enum class HelperServiceStatus {
    notRegistered,    // known but not switched on
    enabled,          // the helper may be asked
    requiresApproval, // waiting for the user's approval (never on Linux)
    notFound,         // no such service, or no service manager to ask
};

// Registers and unregisters the helper's service. Errors come back as text fit to show to the
// user; no value means success.
class HelperServiceRegistry {
public:
    virtual ~HelperServiceRegistry() = default;

    // Bounded to a fraction of a second: callers read it on the sampler's queue.
    virtual HelperServiceStatus status() = 0;
    // May wait for the user to authorize the change.
    virtual std::optional<QString> registerService() = 0;
    virtual std::optional<QString> unregisterService() = 0;
};

} // namespace orvalis

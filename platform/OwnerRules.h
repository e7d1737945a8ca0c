#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// The platform's answer to "which app does this executable belong to?". The process sampler
// keeps the grouping algorithm (responsible process, owner cache, "proc:" names, the system
// owner); a strategy only says what a bundle and a system path are on this platform.
class OwnerRules {
public:
    struct Bundle {
        QString path;       // the owner key and bundle path of the app
        QString name;       // display name
        bool system = false; // a bundle that is part of the operating system
    };

    virtual ~OwnerRules() = default;

    // Something about the process that decides its app besides its executable path (on Linux:
    // the app it was launched as). "" when only the path counts. Part of the owner cache key.
    virtual QString launchContext(qint32 pid) = 0;
    // The bundle that the executable at `path`, launched in `context`, belongs to.
    virtual std::optional<Bundle> bundle(const QString& path, const QString& context) = 0;
    // Executables of the operating system itself.
    virtual bool isSystemPath(const QString& path) const = 0;
};

} // namespace orvalis

#pragma once

#include "platform/OwnerRules.h"

#include <functional>

namespace orvalis {

// Owner rules for systems whose apps are ".app" folders: a process belongs to the outermost
// ".app" bundle in its executable path; bundles under /System/Library/ (except the file
// viewer) and the system's own program folders belong to the system.
class BundleOwnerRules final : public OwnerRules {
public:
    // Reads a string value of a bundle's info dictionary; "" when absent or not a string.
    using InfoValue = std::function<QString(const QString& bundlePath, const QString& key)>;

    explicit BundleOwnerRules(InfoValue infoValue = {});

    QString launchContext(qint32 pid) override;
    std::optional<Bundle> bundle(const QString& path, const QString& context) override;
    bool isSystemPath(const QString& path) const override;

private:
    InfoValue infoValue_;
};

} // namespace orvalis

/*
 * Decides which ".app" bundle owns an executable path and whether a path belongs to the system;
 * bundle() cuts the path at its first ".app/", names the bundle from its info dictionary or its
 * folder, and marks system bundles, while launchContext() gives an empty context for every pid.
 */
#include "app/Core/Processes/BundleOwnerRules.h"

#include <QFileInfo>

namespace orvalis {

BundleOwnerRules::BundleOwnerRules(InfoValue infoValue) : infoValue_(std::move(infoValue)) {}

QString BundleOwnerRules::launchContext(qint32)
{
    return {};
}

std::optional<OwnerRules::Bundle> BundleOwnerRules::bundle(const QString& path, const QString&)
{
    // The first ".app/" is the outermost bundle: helpers nested inside an app, and apps nested
    // inside another app, belong to the outer one.
    const qsizetype marker = path.indexOf(QLatin1String(".app/"));
    if (marker < 0) return std::nullopt;
    Bundle bundle;
    bundle.path = path.left(marker) + QLatin1String(".app");
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        // Without an info reader neither key is read, and the folder name is used instead.
        if (!infoValue_) break;
        bundle.name = infoValue_(bundle.path, QString::fromLatin1(key));
        if (!bundle.name.isEmpty()) break;
    }
    // completeBaseName drops the ".app" suffix, so "/Applications/Foo.app" is named "Foo".
    if (bundle.name.isEmpty()) bundle.name = QFileInfo(bundle.path).completeBaseName();
    bundle.system = bundle.path.startsWith(QLatin1String("/System/Library/"))
        && !bundle.path.startsWith(QLatin1String("/System/Library/CoreServices/Finder.app"));
    return bundle;
}

bool BundleOwnerRules::isSystemPath(const QString& path) const
{
    // Checked before the "/usr/" prefix below, so programs under /usr/local/ are not counted as
    // system ones.
    if (path.startsWith(QLatin1String("/usr/local/"))) return false;
    for (const char* prefix : {"/System/", "/usr/", "/sbin/", "/bin/", "/Library/Apple/", "/private/preboot/"})
        if (path.startsWith(QLatin1String(prefix))) return true;
    return false;
}

} // namespace orvalis

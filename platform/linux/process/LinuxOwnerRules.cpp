/*
 * Maps processes to desktop entries for the owner rules, through the process source's launch
 * context and its desktop entries.
 */
#include "platform/linux/process/LinuxOwnerRules.h"

namespace orvalis {

QString LinuxOwnerRules::launchContext(qint32 pid)
{
    return source_.launchedEntryID(pid);
}

std::optional<OwnerRules::Bundle> LinuxOwnerRules::bundle(const QString& path, const QString& context)
{
    DesktopEntries* entries = source_.desktopEntries();
    if (!entries) return std::nullopt;
    // The launch context, a desktop id from the process's unit, is tried first. The executable is
    // tried only when there is no context or the context names no entry.
    const DesktopEntry* entry = context.isEmpty() ? nullptr : entries->byID(context);
    if (!entry && !path.isEmpty()) entry = entries->byExecutable(path);
    if (!entry) return std::nullopt;
    return Bundle{entry->path, entry->name, false};
}

bool LinuxOwnerRules::isSystemPath(const QString& path) const
{
    for (const char* prefix : {"/usr/sbin/", "/sbin/", "/usr/libexec/"})
        if (path.startsWith(QLatin1String(prefix))) return true;
    // /usr/lib, /usr/lib64, /lib32, ...: the first folder below / or /usr starts with "lib".
    for (const char* parent : {"/usr/lib", "/lib"}) {
        if (!path.startsWith(QLatin1String(parent))) continue;
        // The search looks for a slash after the parent. "/usr/lib64/foo" has one, at index 10, so
        // it is a system path. "/lib" alone has none, so it is not.
        const qsizetype slash = path.indexOf(QLatin1Char('/'), qsizetype(qstrlen(parent)));
        if (slash > 0) return true;
    }
    return false;
}

} // namespace orvalis

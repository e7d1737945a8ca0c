/*
 * Reads the Icon key from the main group of a .desktop file; any other path, or an unreadable
 * file, gives empty text.
 */
#include "platform/linux/freedesktop/DesktopEntryIcons.h"

#include "platform/linux/freedesktop/DesktopEntryFile.h"

namespace orvalis {

QString DesktopEntryIcons::iconName(const QString& bundlePath)
{
    if (!bundlePath.endsWith(QLatin1String(".desktop"))) return {};
    const std::optional<DesktopEntryFile> entry = DesktopEntryFile::read(bundlePath);
    return entry ? entry->text(QStringLiteral("Icon")) : QString();
}

} // namespace orvalis

#pragma once

#include "app/UI/Kit/IconCache.h"

#include <QString>

#include <optional>

namespace orvalis {

// Icons on a Linux desktop: an app's bundle path is its desktop entry, whose Icon= key names
// a theme icon or an icon file; anything else (an executable, a missing path) gets the file
// icon the desktop would show for it, so every path has an icon.
class DesktopIconProvider : public IconProvider {
public:
    QIcon iconForPath(const QString& path) override;

    // The icon a desktop entry names (a theme icon or an icon file), or none for a path that is
    // no desktop entry or whose icon cannot be found.
    static std::optional<QIcon> entryIcon(const QString& path);
    // The Icon= value of the desktop entry's [Desktop Entry] group, empty when there is none.
    static QString desktopEntryIconName(const QString& desktopFilePath);
};

} // namespace orvalis

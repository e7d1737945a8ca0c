#pragma once

#include "app/UI/Kit/IconCache.h"

#include <QString>

namespace orvalis {

// Icons on a Linux desktop: an app's bundle path is its desktop entry, whose Icon= key names
// a theme icon or an icon file; anything else (an executable, a missing path) gets the file
// icon the desktop would show for it, so every path has an icon.
class DesktopIconProvider : public IconProvider {
public:
    QIcon iconForPath(const QString& path) override;

    // The Icon= value of the desktop entry's [Desktop Entry] group, empty when there is none.
    static QString desktopEntryIconName(const QString& desktopFilePath);
};

} // namespace orvalis

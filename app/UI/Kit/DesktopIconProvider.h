#pragma once

#include "app/UI/Kit/IconCache.h"
#include "platform/AppIconNames.h"

#include <QString>

#include <optional>

namespace orvalis {

// Icons on a Linux desktop: an app's bundle path is its desktop entry, whose Icon= key names
// a theme icon or an icon file (`names` reads it). Anything else (an executable, a missing path,
// an icon the theme lacks) gets a null icon, on which AppIcon draws its fallback symbol.
class DesktopIconProvider : public IconProvider {
public:
    explicit DesktopIconProvider(AppIconNames* names = nullptr) : names_(names) {}

    QIcon iconForPath(const QString& path) override;
    // The icon the app's own entry names; none when the path is no app or its icon is missing.
    std::optional<QIcon> entryIcon(const QString& path) const;

private:
    AppIconNames* names_;
};

} // namespace orvalis

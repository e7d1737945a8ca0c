#pragma once

#include "platform/AppIconNames.h"

namespace orvalis {

// App icons on a Linux desktop: an app is a desktop entry, and its Icon= key names a theme icon
// or an icon file.
class DesktopEntryIcons final : public AppIconNames {
public:
    QString iconName(const QString& bundlePath) override;
};

} // namespace orvalis

#pragma once

#include <QString>

namespace orvalis {

// The icon an app names for itself, found from the app's bundle path (on Linux the path of its
// desktop entry).
class AppIconNames {
public:
    virtual ~AppIconNames() = default;

    // An absolute icon file or the name of an icon in the desktop's icon theme; empty when the
    // path is no app or the app names no icon.
    virtual QString iconName(const QString& bundlePath) = 0;
};

} // namespace orvalis

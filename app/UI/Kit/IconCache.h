#pragma once

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

namespace orvalis {

// Answers every path; a null icon stands for "no picture of its own" (AppIcon then draws its
// fallback symbol).
class IconProvider {
public:
    virtual ~IconProvider() = default;
    virtual QIcon iconForPath(const QString& path) = 0;
};

// App icons by bundle path, fetched from the provider at most once per path until the whole
// cache is emptied (when the main window closes). GUI thread only; no lock.
namespace IconCache {

// No path: no icon, and nothing is asked or stored.
std::optional<QIcon> icon(const std::optional<QString>& bundlePath);
void clear();
// Replaces the provider (tests); the cache is emptied with it.
void setProvider(std::unique_ptr<IconProvider> provider);

} // namespace IconCache

} // namespace orvalis

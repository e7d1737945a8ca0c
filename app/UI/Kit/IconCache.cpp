/*
 * Holds one shared provider and a map of icons by path, created on first use with a desktop
 * provider. icon() looks in the map before asking the provider, and clear() and setProvider() both
 * empty the map so that later lookups fetch again.
 */
#include "app/UI/Kit/IconCache.h"

#include "app/UI/Kit/DesktopIconProvider.h"

#include <QHash>

namespace orvalis::IconCache {
namespace {

struct State {
    std::unique_ptr<IconProvider> provider;
    QHash<QString, QIcon> icons;
};

State& state()
{
    static State shared{std::make_unique<DesktopIconProvider>(), {}};
    return shared;
}

} // namespace

std::optional<QIcon> icon(const std::optional<QString>& bundlePath)
{
    if (!bundlePath) return std::nullopt;
    State& s = state();
    auto it = s.icons.constFind(*bundlePath);
    if (it != s.icons.constEnd()) return it.value();
    const QIcon fetched = s.provider->iconForPath(*bundlePath);
    // Null icons are stored too, so the provider is asked only once about a path that has no
    // picture.
    s.icons.insert(*bundlePath, fetched);
    return fetched;
}

void clear()
{
    state().icons = {};
}

void setProvider(std::unique_ptr<IconProvider> provider)
{
    State& s = state();
    s.provider = provider ? std::move(provider) : std::make_unique<DesktopIconProvider>();
    s.icons = {};
}

} // namespace orvalis::IconCache

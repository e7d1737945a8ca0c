/*
 * Holds every sidebar page's fixed data in one table, one row per SidebarItem, and answers each
 * per-item query (raw value, title, symbol, colour, metric) by reading that item's row. allCases
 * and fromRawValue walk the same table, so sidebar order and parsing follow it too.
 */
#include "app/Core/Values/SidebarItem.h"

#include "app/Core/Values/L10n.h"

namespace orvalis {

namespace {

// One row of the table. Raw, symbol and colour are UTF-16 literals, turned into a QString on each
// call.
struct Page {
    SidebarItem item;
    const char16_t* raw;
    const char* title;      // English key; "CPU" and "GPU" are never translated
    // False keeps the English title as written and skips the translation lookup.
    bool localized;
    const char16_t* symbol;
    const char16_t* color;
    std::optional<Metric> metric;
};

// In sidebar order.
constexpr Page pages[] = {
    {SidebarItem::overview, u"overview", "Health", true, u"heart.fill", u"red", std::nullopt},
    {SidebarItem::cpu, u"cpu", "CPU", false, u"cpu.fill", u"blue", Metric::cpu},
    {SidebarItem::memory, u"memory", "Memory", true, u"memorychip.fill", u"purple", Metric::memory},
    {SidebarItem::disk, u"disk", "Disk", true, u"internaldrive.fill", u"orange", Metric::disk},
    {SidebarItem::network, u"network", "Network", true, u"network", u"teal", Metric::network},
    {SidebarItem::gpu, u"gpu", "GPU", false, u"square.stack.3d.up.fill", u"pink", Metric::gpu},
    {SidebarItem::energy, u"energy", "Battery", true, u"bolt.fill", u"green", Metric::energy},
    {SidebarItem::storage, u"storage", "Free Up Space", true, u"sparkles", u"mint", std::nullopt},
    {SidebarItem::aiUsage, u"aiUsage", "AI Usage", true, u"brain.head.profile", u"purple",
     std::nullopt},
    {SidebarItem::devServers, u"devServers", "Dev Servers", true,
     u"chevron.left.forwardslash.chevron.right", u"gray", std::nullopt},
    {SidebarItem::sound, u"sound", "Sound", true, u"speaker.wave.2.fill", u"indigo", std::nullopt},
    {SidebarItem::sensors, u"sensors", "Sensors", true, u"thermometer.medium", u"cyan",
     std::nullopt},
    {SidebarItem::startup, u"startup", "Startup Items", true, u"power", u"brown", std::nullopt},
    {SidebarItem::alerts, u"alerts", "Alerts", true, u"bell.fill", u"yellow", std::nullopt},
};

const Page& page(SidebarItem item)
{
    // Indexes by the enumerator's value, so the table must list the items in the enum's
    // declaration order with none missing: row 6 must be energy for page(SidebarItem::energy) to
    // find it.
    return pages[static_cast<int>(item)];
}

} // namespace

QString rawValue(SidebarItem item)
{
    return QString::fromUtf16(page(item).raw);
}

template <>
QList<SidebarItem> allCases<SidebarItem>()
{
    QList<SidebarItem> items;
    items.reserve(std::size(pages));
    for (const Page& p : pages) items.append(p.item);
    return items;
}

template <>
std::optional<SidebarItem> fromRawValue<SidebarItem>(QStringView raw)
{
    for (const Page& p : pages) {
        // An exact, case-sensitive match in table order; "Overview" or an unknown name gives none.
        if (raw == QStringView(p.raw)) return p.item;
    }
    return std::nullopt;
}

QString title(SidebarItem item)
{
    const Page& p = page(item);
    // The energy page's key is "Battery", so its title differs from title(Metric::energy).
    return p.localized ? L10n::tr(p.title) : QString::fromLatin1(p.title);
}

QString symbol(SidebarItem item)
{
    return QString::fromUtf16(page(item).symbol);
}

QString colorName(SidebarItem item)
{
    return QString::fromUtf16(page(item).color);
}

std::optional<Metric> metric(SidebarItem item)
{
    return page(item).metric;
}

} // namespace orvalis

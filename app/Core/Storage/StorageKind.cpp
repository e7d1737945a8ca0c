/*
 * Maps each storage kind and group to fixed attributes through two constant tables indexed by enum
 * value, and turns raw strings back into enum values by linear search. Titles, group headings and
 * safety labels go through L10n::tr, except Docker's title and the group names marked as not
 * localized, which come back verbatim. Explanations are written per kind in a switch whose default
 * branch covers the package-manager caches.
 */
#include "app/Core/Storage/StorageKind.h"

#include "app/Core/Values/L10n.h"

#include <array>

namespace orvalis {
namespace {

// One row per kind: the raw string used for storage, the untranslated title, its heading, its
// safety level, a symbol name and a colour name.
struct KindRow {
    StorageKind kind;
    const char* raw;
    const char* title;
    StorageGroup group;
    StorageSafety safety;
    const char* symbol;
    const char* color;
};

constexpr const char* kPackageIcon = "cube.box.fill";

// Rows must stay in exactly the order of StorageKind, because row() indexes by the enum's integer
// value and allCases() and position() depend on that same order. A new kind needs its row at the
// matching place and a new array size.
constexpr std::array<KindRow, 20> kKinds{{
    {StorageKind::derivedData, "derivedData", "Xcode DerivedData", StorageGroup::xcode, StorageSafety::safe, "hammer.fill", "blue"},
    {StorageKind::deviceSupport, "deviceSupport", "Device support files", StorageGroup::xcode, StorageSafety::safe, "iphone", "blue"},
    {StorageKind::archives, "archives", "Xcode Archives", StorageGroup::xcode, StorageSafety::keep, "archivebox.fill", "blue"},
    {StorageKind::simulatorDevices, "simulatorDevices", "Unavailable simulators", StorageGroup::xcode, StorageSafety::safe, "rectangle.stack.fill", "blue"},
    {StorageKind::simulatorCaches, "simulatorCaches", "Simulator caches", StorageGroup::xcode, StorageSafety::safe, "internaldrive.fill", "blue"},
    {StorageKind::nodeModules, "nodeModules", "node_modules in old projects", StorageGroup::projects, StorageSafety::safe, "shippingbox.fill", "green"},
    {StorageKind::homebrew, "homebrew", "Homebrew downloads", StorageGroup::packages, StorageSafety::safe, "mug.fill", "orange"},
    {StorageKind::npm, "npm", "npm cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::pnpm, "pnpm", "pnpm store", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::yarn, "yarn", "Yarn cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::pip, "pip", "pip cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::uv, "uv", "uv cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::cargo, "cargo", "Cargo registry", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::go, "go", "Go build cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::cocoapods, "cocoapods", "CocoaPods cache", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::gradle, "gradle", "Gradle caches", StorageGroup::packages, StorageSafety::safe, kPackageIcon, "orange"},
    {StorageKind::docker, "docker", "Docker", StorageGroup::docker, StorageSafety::checkFirst, "server.rack", "cyan"},
    {StorageKind::appCaches, "appCaches", "App caches", StorageGroup::mac, StorageSafety::checkFirst, "tray.full.fill", "purple"},
    {StorageKind::trash, "trash", "Trash", StorageGroup::mac, StorageSafety::checkFirst, "trash.fill", "gray"},
    {StorageKind::downloads, "downloads", "Large old downloads", StorageGroup::mac, StorageSafety::checkFirst, "arrow.down.circle.fill", "indigo"},
}};

// Expects one of the twenty declared kinds, because the lookup is a direct index with no range
// check.
const KindRow& row(StorageKind kind)
{
    return kKinds[size_t(kind)];
}

struct GroupRow {
    StorageGroup group;
    const char* raw;
    bool localized;
};

// Indexed by StorageGroup's integer value, so the rows follow the enum's order. `raw` is both the
// stored raw value and the title source, and `localized` tells title() whether to translate it.
constexpr std::array<GroupRow, 5> kGroups{{
    {StorageGroup::xcode, "Xcode", false},
    {StorageGroup::projects, "Projects", true},
    {StorageGroup::packages, "Package managers", true},
    {StorageGroup::docker, "Docker", false},
    {StorageGroup::mac, "Your computer", true},
}};

} // namespace

QString rawValue(StorageKind kind)
{
    return QString::fromLatin1(row(kind).raw);
}

// Exact, case-sensitive match against each row's raw string: "npm" finds StorageKind::npm, but
// "NPM" or an unknown string gives nullopt.
template <>
std::optional<StorageKind> fromRawValue<StorageKind>(QStringView raw)
{
    for (const KindRow& candidate : kKinds)
        if (raw == QLatin1StringView(candidate.raw)) return candidate.kind;
    return std::nullopt;
}

// Follows table order, which equals enum order, so the list runs from derivedData to downloads.
template <>
QList<StorageKind> allCases<StorageKind>()
{
    QList<StorageKind> kinds;
    for (const KindRow& candidate : kKinds) kinds.append(candidate.kind);
    return kinds;
}

QString title(StorageKind kind)
{
    // Returned as a fixed literal, so this kind's row title never reaches the translator.
    if (kind == StorageKind::docker) return QStringLiteral("Docker");
    return L10n::tr(row(kind).title);
}

QString explanation(StorageKind kind)
{
    switch (kind) {
    case StorageKind::derivedData:
        return L10n::tr("Build products and indexes. Xcode rebuilds them the next time you build a project.");
    case StorageKind::deviceSupport:
        return L10n::tr("Debug symbols copied from each device and system version you connected. Xcode copies them again when that device connects.");
    case StorageKind::archives:
        return L10n::tr("Builds you archived for distribution. You need them to read crash reports from those versions.");
    case StorageKind::simulatorDevices:
        return L10n::tr("Simulators for OS versions that are no longer installed. They can never boot again.");
    case StorageKind::simulatorCaches: return L10n::tr("Shared caches the Simulator rebuilds when it starts.");
    case StorageKind::nodeModules:
        return L10n::tr("Dependencies of projects you have not touched for 30 days. Run npm, pnpm or yarn install to get them back.");
    case StorageKind::homebrew: return L10n::tr("Installers Homebrew already used, plus old versions of what you installed.");
    case StorageKind::docker: return L10n::tr("Stopped containers, unused networks, dangling images and build cache.");
    case StorageKind::appCaches:
        return L10n::tr("Files apps keep in ~/.cache. Apps rebuild them, but some may sign you out or download content again.");
    case StorageKind::trash: return L10n::tr("Files you already deleted. Emptying the Trash is permanent.");
    case StorageKind::downloads: return L10n::tr("Files over 500 MB in Downloads that you added more than 30 days ago.");
    // Reached by npm through gradle, the nine package caches, which share this one sentence.
    default: return L10n::tr("Downloaded packages kept to make installs faster. They are downloaded again when needed.");
    }
}

QString symbol(StorageKind kind)
{
    return QString::fromLatin1(row(kind).symbol);
}

QString colorName(StorageKind kind)
{
    return QString::fromLatin1(row(kind).color);
}

StorageGroup group(StorageKind kind)
{
    return row(kind).group;
}

StorageSafety safety(StorageKind kind)
{
    return row(kind).safety;
}

// Equals the index in allCases() only because the table and the enum share one order; for example,
// trash gives 18.
int position(StorageKind kind)
{
    return int(kind);
}

const QSet<StorageKind>& privacyProtectedKinds()
{
    // Built once on first use; every caller gets a reference to this same static set.
    static const QSet<StorageKind> kinds{StorageKind::trash, StorageKind::downloads};
    return kinds;
}

bool isPackageCache(StorageKind kind)
{
    // Relies on npm through gradle being contiguous in the enum (values 7 to 15), so homebrew at 6
    // and docker at 16 fall outside. Inserting a kind between them would change the answer.
    return int(kind) >= int(StorageKind::npm) && int(kind) <= int(StorageKind::gradle);
}

QString rawValue(StorageGroup group)
{
    return QString::fromLatin1(kGroups[size_t(group)].raw);
}

template <>
std::optional<StorageGroup> fromRawValue<StorageGroup>(QStringView raw)
{
    for (const GroupRow& candidate : kGroups)
        if (raw == QLatin1StringView(candidate.raw)) return candidate.group;
    return std::nullopt;
}

template <>
QList<StorageGroup> allCases<StorageGroup>()
{
    QList<StorageGroup> groups;
    for (const GroupRow& candidate : kGroups) groups.append(candidate.group);
    return groups;
}

QString title(StorageGroup group)
{
    const GroupRow& entry = kGroups[size_t(group)];
    // Xcode and Docker are returned untranslated, and the other three headings go through
    // L10n::tr.
    return entry.localized ? L10n::tr(entry.raw) : QString::fromLatin1(entry.raw);
}

QString label(StorageSafety safety)
{
    switch (safety) {
    case StorageSafety::safe: return L10n::tr("Safe to remove");
    case StorageSafety::checkFirst: return L10n::tr("Check first");
    case StorageSafety::keep: return L10n::tr("Keep unless you are sure");
    }
    // Reached only for a value outside the three declared ones, and gives an empty string.
    return {};
}

} // namespace orvalis

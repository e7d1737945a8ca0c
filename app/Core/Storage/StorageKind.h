#pragma once

#include "app/Core/Values/RawValue.h"

#include <QList>
#include <QSet>
#include <QString>

namespace orvalis {

// The headings under which the page lists the kinds, in page order.
enum class StorageGroup { xcode, projects, packages, docker, mac };

// How careful the user should be before removing a kind.
enum class StorageSafety { safe, checkFirst, keep };

// The twenty kinds of reclaimable storage, in the order a full scan measures them.
enum class StorageKind {
    derivedData,
    deviceSupport,
    archives,
    simulatorDevices,
    simulatorCaches,
    nodeModules,
    homebrew,
    npm,
    pnpm,
    yarn,
    pip,
    uv,
    cargo,
    go,
    cocoapods,
    gradle,
    docker,
    appCaches,
    trash,
    downloads,
};

QString rawValue(StorageKind kind);
template <>
std::optional<StorageKind> fromRawValue<StorageKind>(QStringView raw);
template <>
QList<StorageKind> allCases<StorageKind>();

// Localized, except "Docker".
QString title(StorageKind kind);
// Localized: what the kind holds and what removing it costs.
QString explanation(StorageKind kind);
// The symbol name drawn with the kind.
QString symbol(StorageKind kind);
// The standard colour name ("blue", "green", …).
QString colorName(StorageKind kind);
StorageGroup group(StorageKind kind);
StorageSafety safety(StorageKind kind);
// Position in allCases.
int position(StorageKind kind);
// The kinds whose folders a system may guard with an access prompt of its own.
const QSet<StorageKind>& privacyProtectedKinds();
// The nine package-manager download caches.
bool isPackageCache(StorageKind kind);

QString rawValue(StorageGroup group);
template <>
std::optional<StorageGroup> fromRawValue<StorageGroup>(QStringView raw);
template <>
QList<StorageGroup> allCases<StorageGroup>();
QString title(StorageGroup group);

// Localized.
QString label(StorageSafety safety);

} // namespace orvalis

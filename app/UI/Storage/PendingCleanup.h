#pragma once

#include "app/Core/Storage/StorageItem.h"
#include "app/Core/Storage/StoragePlaces.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace orvalis {

// A clean-up waiting for the user's confirmation, with the texts of its alert. Identified by
// `id`, fresh for every confirmation.
struct PendingCleanup {
    QUuid id;
    QList<StorageItem> items;
    // The result's categories of the items' kinds, in result order.
    QList<StorageCategory> categories;

    static PendingCleanup make(QList<StorageItem> items, const StorageScanResult& result);

    // "Free %@?" when anything is deleted for good, else "Move %@ to the Trash?".
    QString title() const;
    // "Delete Permanently" or "Move to Trash".
    QString button() const;
    // One block per category saying what happens to its items; paths inside `home` start "~".
    QString message(const StoragePlaces& places) const;
    // The actions the alert described, which the clean-up must still find.
    QHash<StorageKind, StorageAction> confirmedActions() const;

    bool operator==(const PendingCleanup& other) const { return id == other.id; }

private:
    bool deletesForGood() const;
    qint64 bytes(std::optional<StorageKind> kind = std::nullopt) const;
};

} // namespace orvalis

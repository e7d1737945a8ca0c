/*
 * Describes a clean-up that is waiting for the user's confirmation, and writes the texts of its
 * alert. make keeps only the scan's categories that the chosen items belong to, in the scan's
 * order. title and button read those categories' actions: the alert speaks of permanent deletion
 * as soon as any category does not move files to the Trash. message writes one block per category,
 * and confirmedActions hands back the same actions the blocks described.
 */
#include "app/UI/Storage/PendingCleanup.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"


namespace orvalis {
namespace {

// Each Trash category names at most this many paths; the rest are only counted.
constexpr qsizetype kListedPaths = 4;

// Shows a command as the last component of its program path followed by its arguments. For
// example, path "/opt/homebrew/bin/brew" with arguments {"cleanup"} gives "brew cleanup". A path
// without '/' is used whole.
QString commandLine(const StorageAction& action)
{
    QStringList words{action.path.section(QLatin1Char('/'), -1)};
    words += action.arguments;
    return words.join(QLatin1Char(' '));
}

} // namespace

PendingCleanup PendingCleanup::make(QList<StorageItem> items, const StorageScanResult& result)
{
    // Kinds are gathered in a set, so ten items of one kind still keep a single category.
    // Categories whose kind has no item are dropped, and an item whose kind the result has no
    // category for adds none.
    QSet<StorageKind> kinds;
    for (const StorageItem& item : items) kinds.insert(item.kind);
    QList<StorageCategory> categories;
    for (const StorageCategory& category : result.categories)
        if (kinds.contains(category.kind)) categories.append(category);
    // A new random id each time, so two requests for the same items still compare unequal under
    // operator==.
    return PendingCleanup{QUuid::createUuid(), std::move(items), std::move(categories)};
}

bool PendingCleanup::deletesForGood() const
{
    // A single category that empties the Trash or runs a command is enough to make the whole alert
    // permanent. With no categories the answer is false.
    for (const StorageCategory& category : categories)
        if (category.action.type != StorageAction::Type::trash) return true;
    return false;
}

qint64 PendingCleanup::bytes(std::optional<StorageKind> kind) const
{
    qint64 total = 0;
    for (const StorageItem& item : items)
        if (!kind || item.kind == *kind) total = saturatingAdd(int64_t{total}, int64_t{item.bytes});
    return total;
}

QString PendingCleanup::title() const
{
    const QString size = Format::bytes(double(bytes()));
    return deletesForGood() ? L10n::format("Free %@?", size) : L10n::format("Move %@ to the Trash?", size);
}

QString PendingCleanup::button() const
{
    return deletesForGood() ? L10n::tr("Delete Permanently") : L10n::tr("Move to Trash");
}

QHash<StorageKind, StorageAction> PendingCleanup::confirmedActions() const
{
    QHash<StorageKind, StorageAction> actions;
    // One action per kind. insert replaces, so if the result listed a kind twice, the later
    // category's action is kept.
    for (const StorageCategory& category : categories) actions.insert(category.kind, category.action);
    return actions;
}

QString PendingCleanup::message(const StoragePlaces& places) const
{
    QStringList blocks;
    for (const StorageCategory& category : categories) {
        QList<StorageItem> ofKind;
        // Items are picked out per category, so an item whose kind has no category appears in no
        // block, although title still counts its bytes.
        for (const StorageItem& item : items)
            if (item.kind == category.kind) ofKind.append(item);
        QString block = orvalis::title(category.kind) + QStringLiteral(", ") + Format::bytes(double(bytes(category.kind)))
                        + QLatin1Char('\n');
        const StorageAction& action = category.action;
        // In command blocks, the first item's title stands for the whole kind. A category without
        // items falls back to the generic wording.
        const QString firstTitle = ofKind.isEmpty() ? QString() : ofKind.constFirst().title;
        switch (action.type) {
        case StorageAction::Type::emptyTrash:
            block += L10n::tr("Permanently deletes everything in your Trash. This cannot be undone.");
            break;
        case StorageAction::Type::command:
            if (category.kind == StorageKind::simulatorDevices) {
                block += L10n::format("Runs \"xcrun simctl delete unavailable\". Permanently deletes %@ for OS versions "
                                      "that are no longer installed, with their apps and data. This cannot be undone.",
                                      ofKind.isEmpty() ? L10n::tr("the simulators") : firstTitle);
            } else if (category.kind == StorageKind::homebrew) {
                block += L10n::format("Runs \"%@\". Permanently deletes the downloads in %@ and old versions of what "
                                      "you installed. This cannot be undone.",
                                      commandLine(action), ofKind.isEmpty() ? L10n::tr("the Homebrew cache") : firstTitle);
            } else if (category.kind == StorageKind::docker) {
                block += L10n::format("Runs \"%@\". Permanently deletes every stopped container, networks no container "
                                      "uses, dangling images and unused build cache. Tagged images and volumes are "
                                      "kept. Stopped containers cannot be recovered.",
                                      commandLine(action));
            } else {
                block += L10n::format("Runs \"%@\". This cannot be undone.", commandLine(action));
            }
            break;
        case StorageAction::Type::trash: {
            QStringList lines{L10n::tr("Moves to the Trash:")};
            // Names up to four items, each by the home-relative path of its first URL, or by its
            // title when it has no URL. For example, six items give four lines and then "and 2
            // more".
            for (qsizetype i = 0; i < std::min(kListedPaths, ofKind.size()); ++i) {
                const StorageItem& item = ofKind[i];
                lines << (item.urls.isEmpty() ? item.title : places.homeRelative(item.urls.constFirst().path));
            }
            if (ofKind.size() > kListedPaths) lines << L10n::format("and %lld more", qint64(ofKind.size() - kListedPaths));
            // The singular is used only for exactly one item; a category with zero items also gets
            // "them".
            lines << (ofKind.size() == 1 ? L10n::tr("You can put it back from the Trash.")
                                         : L10n::tr("You can put them back from the Trash."));
            block += lines.join(QLatin1Char('\n'));
            break;
        }
        }
        blocks << block;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace orvalis

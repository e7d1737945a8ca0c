/*
 * Presents the sidebar as a flat list: the overview, a Resources header with six metric pages,
 * then a Tools header with seven tool pages. titles_ and badges_ run parallel to rows_, one entry
 * per row. App model signals mark the badges they feed as stale in a bit mask. The stale badges
 * are recomputed once at the end of a pass, or at once outside a pass. Only rows whose badge text
 * actually changed are announced, in runs of neighbouring rows.
 */
#include "app/UI/Router/SidebarModel.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Router/SidebarBadge.h"

#include <utility>

namespace orvalis {

const QList<SidebarItem>& SidebarModel::resources()
{
    // This order is the order of the rows under the Resources header.
    static const QList<SidebarItem> items{SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk,
                                          SidebarItem::network, SidebarItem::gpu, SidebarItem::energy};
    return items;
}

const QList<SidebarItem>& SidebarModel::tools()
{
    static const QList<SidebarItem> items{SidebarItem::storage, SidebarItem::aiUsage, SidebarItem::devServers,
                                          SidebarItem::sound,   SidebarItem::sensors, SidebarItem::startup,
                                          SidebarItem::alerts};
    return items;
}

const QList<int>& SidebarModel::badgeRoles()
{
    // One static list, so each badge update reuses it instead of building a new one.
    static const QList<int> roles{BadgeRole};
    return roles;
}

SidebarModel::SidebarModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model)
{
    // Header rows carry no item, only their text. Rows end up as: 0 overview, 1 Resources, 2–7
    // resources, 8 Tools, 9–15 tools.
    rows_.append({SidebarItem::overview, nullptr});
    rows_.append({std::nullopt, "Resources"});
    for (SidebarItem item : resources()) rows_.append({item, nullptr});
    rows_.append({std::nullopt, "Tools"});
    for (SidebarItem item : tools()) rows_.append({item, nullptr});

    // A pass sends several of these; each marks the badges drawn from what it names, and the
    // pass's end refreshes them together, so a pass announces its changed rows once.
    const auto follow = [this](void (AppModel::*signal)(), std::initializer_list<SidebarItem> items) {
        quint32 mask = 0;
        // For snapshotChanged, the six metric items' bits are ORed into one mask.
        for (SidebarItem item : items) mask |= itemBit(item);
        connect(&model_, signal, this, [this, mask] { markBadges(mask); });
    };
    follow(&AppModel::snapshotChanged, {SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                        SidebarItem::gpu, SidebarItem::energy});
    follow(&AppModel::reportChanged, {SidebarItem::overview});
    follow(&AppModel::sensorsChanged, {SidebarItem::sensors});
    follow(&AppModel::projectsChanged, {SidebarItem::devServers});
    follow(&AppModel::startupItemsChanged, {SidebarItem::startup});
    follow(&AppModel::alertsChanged, {SidebarItem::alerts});
    connect(&model_, &AppModel::passApplied, this, [this] { refreshBadges(); });
    // Badges are filled before any view asks, so the first paint shows values; header rows keep an
    // empty string.
    badges_.resize(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].item) badges_[i] = badge(*rows_[i].item);
    }
    // retranslate indexes titles_, so it must be sized first; as every entry starts empty, the
    // first call fills every row.
    titles_.resize(rows_.size());
    retranslate();
}

void SidebarModel::retranslate()
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        QString text = row.item ? title(*row.item) : L10n::tr(row.header);
        // An unchanged title emits nothing, so retranslating to the same language repaints no row.
        if (text == titles_[i]) continue;
        titles_[i] = std::move(text);
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    // A header row answers only its text and HeaderRole.
    if (!row.item) {
        if (role == Qt::DisplayRole) return titles_.value(index.row());
        if (role == HeaderRole) return true;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return titles_.value(index.row());
    case ItemRole: return static_cast<int>(*row.item);
    case SymbolRole: return symbol(*row.item);
    case ColorNameRole: return colorName(*row.item);
    case BadgeRole: return badges_.value(index.row());
    // A screen reader reads the row's badge with its title.
    case Qt::AccessibleTextRole: return spoken({titles_.value(index.row()), badges_.value(index.row())});
    case HeaderRole: return false;
    default: return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    // Header rows are neither enabled nor selectable, so the view does not select them.
    if (!index.isValid() || index.row() >= rows_.size() || !rows_[index.row()].item) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

std::optional<SidebarItem> SidebarModel::itemAt(int row) const
{
    // Out of range gives no item, and so does a header row through its empty item.
    if (row < 0 || row >= rows_.size()) return std::nullopt;
    return rows_[row].item;
}

int SidebarModel::rowOf(SidebarItem item) const
{
    for (int row = 0; row < rows_.size(); ++row) {
        if (rows_[row].item == item) return row;
    }
    // No row for the item: selectRow then leaves the selection as it is.
    return -1;
}

QString SidebarModel::badge(SidebarItem item, AppModel& model)
{
    // hasSample serves as hasRates, so before the first sample the rate-based badges read as not
    // measured.
    return sidebarBadge(item, BadgeInputs{model.snapshot(), model.report().score, model.sensors(), model.projects(),
                                          model.startupItems().size(), model.alerts().size(), model.hasSample()});
}

quint32 SidebarModel::itemBit(SidebarItem item)
{
    // The shift below needs each item's value under 32; a shift of 32 or more would be undefined.
    static_assert(static_cast<int>(SidebarItem::alerts) < 32, "one bit per item");
    return quint32(1) << static_cast<int>(item);
}

void SidebarModel::markBadges(quint32 items)
{
    // Bits accumulate across signals; a snapshot change and a sensors change in one pass leave
    // seven bits, refreshed once.
    staleBadges_ |= items;
    // Within a pass its end refreshes them; a change outside one shows at once.
    if (!model_.isApplying()) refreshBadges();
}

void SidebarModel::refreshBadges()
{
    // The mask is cleared before the badges are recomputed, and nothing stale means no work at
    // all.
    const quint32 stale = std::exchange(staleBadges_, 0);
    if (stale == 0) return;
    // Only rows whose text changed are repainted; most badges hold still between two samples.
    // Neighbouring changed rows go out as one range, so the list repaints them in one go.
    qsizetype run = -1; // the first row of the changed rows before `i`
    const auto endRun = [&](qsizetype end) {
        if (run < 0) return;
        // Announces rows run to end - 1 as one range.
        emit dataChanged(index(static_cast<int>(run)), index(static_cast<int>(end - 1)), badgeRoles());
        run = -1;
    };
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        bool changed = false;
        if (rows_[i].item && (stale & itemBit(*rows_[i].item))) {
            QString text = badge(*rows_[i].item);
            changed = text != badges_[i];
            if (changed) badges_[i] = std::move(text);
        }
        // If rows 2, 3 and 4 changed and row 5 did not, one signal for rows 2–4 goes out when row
        // 5 is reached.
        if (!changed) endRun(i);
        else if (run < 0) run = i;
    }
    // Flushes a run that reaches the last row.
    endRun(rows_.size());
}

} // namespace orvalis

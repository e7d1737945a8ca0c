#include "app/UI/AppList/AppListModel.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Spoken.h"

#include <QCoreApplication>
#include <QVarLengthArray>

#include <algorithm>

namespace orvalis {

AppListModel::AppListModel(Metric metric, std::optional<int> limit, QObject* parent)
    : QAbstractListModel(parent), metric_(metric), limit_(limit)
{
}

void AppListModel::setApps(QList<AppUsage> apps)
{
    QList<double> appFigures = figures(apps, metric_);
    rebuild(std::move(apps), std::move(appFigures));
}

void AppListModel::setApps(QList<AppUsage> apps, QList<double> figures)
{
    rebuild(std::move(apps), std::move(figures));
}

void AppListModel::setSearch(const QString& search)
{
    if (search == search_) return;
    search_ = search;
    rebuild(apps_, figures_);
}

void AppListModel::toggle(const QString& appId)
{
    if (!expanded_.remove(appId)) expanded_.insert(appId);
    rebuild(apps_, figures_);
    // The app's chevron turns even when it has no process rows to show or hide.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).kind == Kind::app && rows_.at(i).appId == appId) emit dataChanged(index(i), index(i));
    }
}

namespace {

// The app a row refers to in `apps`; none for a "more" row or a place out of range.
const AppUsage* appAt(const QList<AppUsage>& apps, const AppListModel::Row& row)
{
    if (row.kind == AppListModel::Kind::more || row.app < 0 || row.app >= apps.size()) return nullptr;
    return &apps[row.app];
}

const QList<int>& portsOf(const AppUsage& app, const AppListModel::Row& row)
{
    static const QList<int> none;
    return row.process >= 0 && row.process < app.processes.size() ? app.processes[row.process].ports : none;
}

// Two apps show the same icon: a picture found by their entry, or this app's window icon, or
// the stand-in symbol for their name.
bool sameIcon(const AppUsage& one, const AppUsage& other)
{
    const QString& self = QCoreApplication::applicationName();
    return one.bundlePath == other.bundlePath && (one.name == self) == (other.name == self)
           && appIconFallbackSymbol(one.name) == appIconFallbackSymbol(other.name);
}

// The ids met so far while the rows are built, in a flat table sized for them: each id is
// hashed once and compared only with ids of the same hash, so a pass of distinct ids (the usual
// case) costs one hash each, and a list of up to a hundred apps allocates nothing.
class SeenIds {
public:
    explicit SeenIds(qsizetype count)
    {
        qsizetype capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        slots_.resize(capacity);
    }

    // False when `id` was met before; `id` must outlive the table.
    bool insert(const QString& id)
    {
        const size_t hash = qHash(id, seed_);
        const size_t mask = size_t(slots_.size()) - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[qsizetype(i)];
            if (!slot.id) {
                slot = {hash, &id};
                return true;
            }
            if (slot.hash == hash && *slot.id == id) return false;
        }
    }

private:
    struct Slot {
        size_t hash = 0;
        const QString* id = nullptr;
    };
    QVarLengthArray<Slot, 256> slots_;
    size_t seed_ = QHashSeed::globalSeed();
};

} // namespace

AppListModel::Change AppListModel::changeBetween(const Row& before, const QList<AppUsage>& beforeApps,
                                                 double beforeScale, const Row& after) const
{
    const AppUsage* was = appAt(beforeApps, before);
    const AppUsage* is = appAt(apps_, after);
    // Most places keep their row, name and counts; what only another row could change is
    // looked at after those. Each text is compared once: a list compares every place on
    // every pass.
    const bool appRows = was && is && before.kind == Kind::app && after.kind == Kind::app;
    const bool sameRow = before.kind == after.kind && before.pid == after.pid && before.appId == after.appId;
    const bool sameName = sameRow && before.name == after.name;
    // Only asked for below while the row and its shown name are the same. A row's name is its
    // app's shown name, which is the app's own name but for the system's entry.
    const bool sameAppName = !(appRows && sameName) || !was->isSystem() || was->name == is->name;
    if (appRows && (!sameName || !sameAppName || was->processes.size() != is->processes.size())
        && before.lastOfApp == after.lastOfApp && isExpanded(before.appId) == isExpanded(after.appId)
        && sameIcon(*was, *is))
        return Change::label;
    if (!sameName || before.lastOfApp != after.lastOfApp || before.hidden != after.hidden) return Change::whole;
    if (!was != !is) return Change::whole;
    // Compared as values, so a figure that is not a number counts as moved on every pass.
    bool figureMoved = !(before.figure == after.figure);
    if (was && after.kind == Kind::app) {
        if (was->processes.size() != is->processes.size() || was->bundlePath != is->bundlePath || !sameAppName)
            return Change::whole;
        figureMoved = figureMoved
                      || !(AppListing::barFill(before.figure, beforeScale) == AppListing::barFill(after.figure, scale_));
    } else if (was && portsOf(*was, before) != portsOf(*is, after)) {
        return Change::whole;
    }
    return figureMoved ? Change::figure : Change::none;
}

void AppListModel::announceChanges(const QList<Row>& before, const QList<AppUsage>& beforeApps, double beforeScale)
{
    // Runs of places changed alike, each one signal. The roles are made once: most passes
    // announce a few runs.
    static const QList<int> figureRoles{FigureRole};
    static const QList<int> labelRoles{LabelRole};
    const int count = int(rows_.size());
    const auto changeAt = [&](int i) {
        return i < before.size() ? changeBetween(before[i], beforeApps, beforeScale, rows_.at(i)) : Change::whole;
    };
    Change next = count > 0 ? changeAt(0) : Change::none;
    for (int begin = 0; begin < count;) {
        const Change change = next;
        int end = begin;
        while (end + 1 < count && (next = changeAt(end + 1)) == change) ++end;
        if (end + 1 >= count) next = Change::none;
        if (change == Change::figure) emit dataChanged(index(begin), index(end), figureRoles);
        else if (change == Change::label) emit dataChanged(index(begin), index(end), labelRoles);
        else if (change == Change::whole) emit dataChanged(index(begin), index(end));
        begin = end + 1;
    }
}

QList<AppListModel::Row> AppListModel::build(const QList<AppUsage>& apps, const QList<double>& figures) const
{
    const QList<qsizetype> listed = AppListing::listed(apps, figures, search_, limit_);
    QList<Row> rows;
    rows.reserve(listed.size());
    // Ids identify rows, so a repeated id or pid (which a pass should never hold) is listed once.
    SeenIds seenApps(listed.size());
    for (const qsizetype index : listed) {
        const AppUsage& app = apps[index];
        if (!seenApps.insert(app.id)) continue;
        rows.append(Row{Kind::app, app.id, 0, index, 0, 0, figures[index], app.displayName(), true});
        if (!expanded_.contains(app.id)) continue;
        const QList<qsizetype> order = AppListing::processOrder(app, metric_);
        const qsizetype shown = std::min<qsizetype>(order.size(), AppListing::maximumProcessRows);
        QSet<qint32> seenPids;
        seenPids.reserve(shown);
        for (qsizetype i = 0; i < shown; ++i) {
            const ProcessUsage& process = app.processes[order[i]];
            const qsizetype pidsSeen = seenPids.size();
            seenPids.insert(process.pid);
            if (seenPids.size() == pidsSeen) continue;
            rows.append(Row{Kind::process, app.id, process.pid, index, order[i], 0, process.value(metric_), process.name, false});
        }
        if (order.size() > shown) rows.append(Row{Kind::more, app.id, 0, index, 0, order.size() - shown, 0, {}, false});
        // The divider closes the whole group.
        for (qsizetype i = rows.size() - 1; i >= 0 && rows[i].appId == app.id; --i) rows[i].lastOfApp = false;
        rows.last().lastOfApp = true;
    }
    return rows;
}

void AppListModel::rebuild(QList<AppUsage> apps, QList<double> figures)
{
    // Rows refer into `apps` only once they are on record; until then the rows on record still
    // describe the previous pass, and data() answers from the rows alone. The rows and apps on
    // record are kept (shared, not copied) to tell what each place showed before.
    QList<Row> next = build(apps, figures);
    const QList<Row> before = rows_;
    const QList<AppUsage> beforeApps = apps_;
    const double beforeScale = scale_;
    std::optional<double> first;
    for (const Row& row : std::as_const(next)) {
        if (row.kind == Kind::app) {
            first = row.figure;
            break;
        }
    }
    scale_ = AppListing::barScale(first);
    if (!reorderInPlace(next, apps)) reshape(next, apps);
    figures_ = std::move(figures);
    announceChanges(before, beforeApps, beforeScale);
}

bool AppListModel::reorderInPlace(QList<Row>& next, QList<AppUsage>& apps)
{
    // rows_ is read through at() here and in reshape(): the caller shares it with the rows it
    // keeps from before, and a write access would copy every row.
    if (next.size() != rows_.size()) return false;
    for (int i = 0; i < next.size(); ++i)
        if (next.at(i).kind != rows_.at(i).kind) return false;
    // Every place keeps its kind (so its height): the view's rows stay laid out as they are, and
    // only indexes held on to move. A row that left hands its place to one that came (the list
    // keeps its length), and indexes held on to it lapse, as they would with the row removed.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    if (!from.isEmpty()) {
        QHash<Key, int> nextRow;
        nextRow.reserve(next.size());
        for (int i = 0; i < next.size(); ++i) nextRow.insert(keyOf(next[i]), i);
        to.reserve(from.size());
        for (const QModelIndex& held : from) {
            const auto found = nextRow.constFind(keyOf(rows_.at(held.row())));
            to.append(found == nextRow.cend() ? QModelIndex() : index(*found, held.column()));
        }
    }
    apps_ = std::move(apps);
    rows_ = std::move(next);
    if (from != to) changePersistentIndexList(from, to);
    return true;
}

void AppListModel::reshape(QList<Row>& next, QList<AppUsage>& apps)
{
    QHash<Key, int> nextRow;
    nextRow.reserve(next.size());
    for (int i = 0; i < next.size(); ++i) nextRow.insert(keyOf(next[i]), i);
    // Where each row on record goes (-1: it leaves) and which coming rows are on record, each
    // key looked up once.
    QList<int> target(rows_.size());
    QList<bool> onRecord(next.size(), false);
    for (int i = 0; i < rows_.size(); ++i) {
        const auto found = nextRow.constFind(keyOf(rows_.at(i)));
        target[i] = found == nextRow.cend() ? -1 : *found;
        if (target[i] >= 0) onRecord[target[i]] = true;
    }

    // 1. Rows that left, removed bottom-up in runs so each run is one signal.
    for (int end = int(rows_.size()) - 1; end >= 0;) {
        if (target[end] >= 0) {
            --end;
            continue;
        }
        int begin = end;
        while (begin > 0 && target[begin - 1] < 0) --begin;
        beginRemoveRows({}, begin, end);
        rows_.remove(begin, end - begin + 1);
        target.remove(begin, end - begin + 1);
        endRemoveRows();
        end = begin - 1;
    }

    // 2. Rows that came, appended at the end in one block; step 3 puts them in place.
    QList<Row> added;
    for (int i = 0; i < next.size(); ++i) {
        if (onRecord[i]) continue;
        added.append(next[i]);
        target.append(i);
    }
    if (!added.isEmpty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + added.size()) - 1);
        rows_.append(added);
        endInsertRows();
    }

    // 3. The new order, moving persistent indexes with their rows.
    bool reordered = false;
    for (int i = 0; i < target.size() && !reordered; ++i) reordered = target[i] != i;
    if (reordered) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) to.append(this->index(target[index.row()], index.column()));
        apps_ = std::move(apps);
        rows_ = std::move(next);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        apps_ = std::move(apps);
        rows_ = std::move(next);
    }
}

QString AppListModel::spokenRow(const Row& row) const
{
    // What the row shows, for a screen reader: the painted row has no text of its own.
    switch (row.kind) {
    case Kind::app:
        return spoken({row.name, Format::value(row.figure, metric_),
                       L10n::plural(appOf(row).processes.size(), "%lld process", "%lld processes")});
    case Kind::process: {
        const ProcessUsage& process = appOf(row).processes[row.process];
        return spoken({row.name, L10n::format("PID %lld", qint64(process.pid)), AppListing::portsText(process.ports),
                       Format::value(row.figure, metric_)});
    }
    case Kind::more: return L10n::format("and %lld more", qint64(row.hidden));
    }
    return {};
}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    if (role == FigureRole) return row.kind == Kind::more ? QVariant() : QVariant(row.figure);
    if (role == Qt::AccessibleTextRole) return spokenRow(row);
    if (role != Qt::DisplayRole) return {};
    return row.kind == Kind::more ? QVariant(row.hidden) : QVariant(row.name);
}

} // namespace orvalis

/*
 * Runs storage scans and clean-ups on jthreads kept in workers_, and posts every result back
 * through the main executor. A posted result is applied only while alive_ is true, and a scan's
 * result only while its generation is still current. scan bumps the generation and resets the
 * published state. Its worker then measures the kinds in order, publishing the growing list after
 * each one, and finishScan ends the scan. clean filters the confirmed items and runs their actions
 * on a worker, then measures the touched kinds again. finish splices those fresh categories into
 * the result, trims the selection and logs the freed bytes.
 */
#include "app/Model/StorageScanner.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Storage/StorageLog.h"
#include "app/Core/Storage/StorageReach.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>

namespace orvalis {

// Built on the main thread in clean and filled by the worker's copy. before and actions snapshot
// every category of the result, not only the cleaned ones. rescanned is the set of cleaned kinds,
// plus the Trash kind when any action was a move to the Trash.
struct StorageScanner::CleanOutcome {
    QSet<StorageKind> cleaned;
    QHash<StorageKind, StorageAction> actions;
    QSet<StorageKind> rescanned;
    QHash<StorageKind, StorageCategory> after;
    QHash<StorageKind, qint64> before;
    // What the moves and Trash deletions reported, summed over the actions.
    StorageCleanReport report;
};

StorageScanner::StorageScanner(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    Q_ASSERT(environment_.settings);
    // settings must be given; the clock and the executor fall back to the shared system ones.
    if (!environment_.clock) environment_.clock = &Clock::system();
    if (!environment_.mainExecutor) environment_.mainExecutor = &MainExecutor::application();
    // Seeded from the stored log, so freedTotalChanged fires only when a clean-up really changes
    // the total.
    freedTotal_ = StorageLog::total(*environment_.settings);
}

StorageScanner::~StorageScanner()
{
    *alive_ = false;
    // alive_ is cleared first so that callbacks already queued on the main executor do nothing.
    // The scan worker also watches scanStop_, not only its jthread's token.
    scanStop_.request_stop();
    // Each jthread asks its work to stop and is joined here.
    workers_.clear();
}

std::optional<qint64> StorageScanner::reclaimableBytes() const
{
    // A result with no safe category gives 0, not nullopt.
    if (!result_) return std::nullopt;
    qint64 total = 0;
    for (const StorageCategory& category : result_->categories)
        if (safety(category.kind) == StorageSafety::safe) total = saturatingAdd(int64_t{total}, int64_t{category.bytes});
    return total;
}

void StorageScanner::startWorker(std::function<void(std::stop_token)> work)
{
    // Entries whose work has returned are pruned before a new one is added. Destroying their
    // jthread only joins a thread that has already left work.
    workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{done, std::jthread([work = std::move(work), done](std::stop_token stop) {
                                  work(stop);
                                  done->store(true);
                              })});
}

void StorageScanner::scan(const QList<StorageKind>& kinds)
{
    scanStop_.request_stop();
    // A fresh source is needed because a stopped source stays stopped, and the new worker must not
    // see the old request.
    scanStop_ = std::stop_source();
    // Posts from the superseded worker still carry the old generation, so the publish methods drop
    // them.
    const int generation = ++generation_;

    isScanning_ = true;
    emit isScanningChanged();
    progress_ = 0;
    emit progressChanged();
    step_.clear();
    emit stepChanged();
    setResult(std::nullopt);
    selection_.clear();
    emit selectionChanged();

    // Copied into locals so the worker reads nothing from environment_ off the main thread; this
    // is used only inside the posted callbacks.
    MainExecutor* executor = environment_.mainExecutor;
    const Clock* clock = environment_.clock;
    auto measure = environment_.measure;
    const std::stop_token scanStop = scanStop_.get_token();
    startWorker([=, this, alive = alive_](std::stop_token workerStop) {
        // True after cancel, after a newer scan, or when the scanner's destruction stops the
        // jthread.
        const auto stopped = [&] { return scanStop.stop_requested() || workerStop.stop_requested(); };
        QList<StorageCategory> found;
        const int count = int(kinds.size());
        for (int i = 0; i < count; ++i) {
            if (stopped()) return;
            const StorageKind kind = kinds[i];
            // Progress is posted before the kind is measured: with 3 kinds, i = 1 shows 1/3 ≈ 0.33
            // and the second kind's title.
            executor->post([=, this] {
                if (*alive) publishProgress(generation, double(i) / double(count), title(kind));
            });
            // Merges both stop requests into the one token measure takes. A stop_callback runs at
            // once if its token is already stopped, and both callbacks end with the iteration.
            std::stop_source combined;
            std::stop_callback forwardScan(scanStop, [&] { combined.request_stop(); });
            std::stop_callback forwardWorker(workerStop, [&] { combined.request_stop(); });
            // Without a measure function, or when measuring fails, the kind is skipped and the
            // next one is tried.
            std::optional<StorageCategory> category = measure ? measure(kind, combined.get_token()) : std::nullopt;
            if (!category) continue;
            found.append(std::move(*category));
            // Each post carries the whole list found so far, so the main thread replaces the
            // result instead of merging into it.
            StorageScanResult partial{found, clock->now()};
            executor->post([=, this, partial = std::move(partial)]() mutable {
                if (*alive) publishCategory(generation, std::move(partial));
            });
        }
        // Reached only when no stop was seen at the top of each turn; a stopped loop returns
        // without this post, and cancel has already cleared isScanning_.
        executor->post([=, this] {
            if (*alive) finishScan(generation);
        });
    });
}

void StorageScanner::publishProgress(int generation, double progress, const QString& step)
{
    if (generation != generation_) return;
    progress_ = progress;
    emit progressChanged();
    step_ = step;
    emit stepChanged();
}

void StorageScanner::publishCategory(int generation, StorageScanResult result)
{
    if (generation != generation_ || result.categories.isEmpty()) return;
    // Ids from the earlier partial results of this scan. An item the user already saw keeps its
    // choice, even when it was left unchosen.
    QSet<QString> known;
    if (result_)
        for (const StorageCategory& category : result_->categories)
            for (const StorageItem& item : category.items) known.insert(item.id);
    // The last category is the one this post just added.
    const StorageCategory newest = result.categories.constLast();
    setResult(std::move(result));
    // Only safe kinds that go to the Trash start chosen; an id seen earlier keeps its choice.
    if (safety(newest.kind) != StorageSafety::safe || newest.action.type != StorageAction::Type::trash) return;
    bool changed = false;
    for (const StorageItem& item : newest.items) {
        if (known.contains(item.id) || selection_.contains(item.id)) continue;
        selection_.insert(item.id);
        changed = true;
    }
    if (changed) emit selectionChanged();
}

void StorageScanner::finishScan(int generation)
{
    if (generation != generation_) return;
    isScanning_ = false;
    emit isScanningChanged();
    progress_ = 1;
    emit progressChanged();
    step_.clear();
    emit stepChanged();
}

void StorageScanner::cancel()
{
    // Only a running scan is cancelled. The result and selection already published stay, while the
    // bumped generation drops this worker's later posts.
    if (!isScanning_) return;
    scanStop_.request_stop();
    ++generation_;
    isScanning_ = false;
    emit isScanningChanged();
}

void StorageScanner::setSelection(const QSet<QString>& selection)
{
    // Setting an equal selection emits nothing.
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

void StorageScanner::setResult(std::optional<StorageScanResult> result)
{
    result_ = std::move(result);
    emit resultChanged();
}

void StorageScanner::clean(const QList<StorageItem>& items, const QHash<StorageKind, StorageAction>& confirmedActions)
{
    if (!result_ || items.isEmpty()) return;
    // Ends any running scan, so none of its late posts can replace the result the items were
    // checked against.
    cancel();

    // Only what the user confirmed and the current result still holds, under its own kind.
    QHash<StorageKind, QList<StorageItem>> chosen;
    for (const StorageItem& item : items) {
        const auto category = std::find_if(result_->categories.cbegin(), result_->categories.cend(),
                                           [&](const StorageCategory& found) { return found.kind == item.kind; });
        // The item must still be listed under its own kind's category in the current result.
        if (category == result_->categories.cend() || !category->items.contains(item)) continue;
        // For example, a kind confirmed as a Trash move whose category now carries a different
        // action is skipped entirely.
        if (!confirmedActions.contains(item.kind) || confirmedActions.value(item.kind) != category->action) continue;
        chosen[item.kind].append(item);
    }
    if (chosen.isEmpty()) return;

    CleanOutcome outcome;
    QList<std::pair<StorageAction, QList<StorageItem>>> work;
    for (const StorageCategory& category : result_->categories) {
        outcome.before.insert(category.kind, category.bytes);
        outcome.actions.insert(category.kind, category.action);
        if (!chosen.contains(category.kind)) continue;
        outcome.cleaned.insert(category.kind);
        work.append({category.action, chosen.value(category.kind)});
        // A move to the Trash grows the Trash, so the Trash kind is measured again as well.
        if (category.action.type == StorageAction::Type::trash) outcome.rescanned.insert(StorageKind::trash);
    }
    outcome.rescanned.unite(outcome.cleaned);

    // Kinds are marked as working until finish subtracts them; unite keeps the marks of an earlier
    // clean-up that has not finished.
    working_.unite(outcome.cleaned);
    emit workingChanged();
    feedback_.reset();
    emit feedbackChanged();

    MainExecutor* executor = environment_.mainExecutor;
    auto measure = environment_.measure;
    auto perform = environment_.perform;
    // mutable lets the worker fill its own copy of outcome and work.
    startWorker([=, this, alive = alive_](std::stop_token stop) mutable {
        for (const auto& [action, chosenItems] : work) {
            // Without a perform function nothing is done, and the report stays at zero.
            if (!perform) continue;
            const StorageCleanReport done = perform(action, chosenItems, stop);
            outcome.report.moved = saturatingAdd(int64_t{outcome.report.moved}, int64_t{done.moved});
            outcome.report.removed = saturatingAdd(int64_t{outcome.report.removed}, int64_t{done.removed});
            outcome.report.left += done.left;
        }
        // Measured in catalogue order, whatever order the set keeps.
        for (StorageKind kind : allCases<StorageKind>()) {
            if (!outcome.rescanned.contains(kind) || !measure) continue;
            // A kind whose new measurement fails has no entry in after, so finish drops that
            // category from the result.
            if (std::optional<StorageCategory> category = measure(kind, stop)) outcome.after.insert(kind, *category);
        }
        executor->post([=, this] {
            if (*alive) finish(outcome);
        });
    });
}

void StorageScanner::finish(const CleanOutcome& outcome)
{
    // Runs even when a newer scan began meanwhile; that scan cleared result_, so only the working
    // marks are undone.
    working_.subtract(outcome.cleaned);
    emit workingChanged();
    if (!result_) return;

    StorageScanResult result = *result_;
    for (StorageKind kind : allCases<StorageKind>()) {
        if (!outcome.rescanned.contains(kind)) continue;
        // Each rescanned kind's old category is removed and replaced by its fresh measurement, if
        // there is one.
        result.categories.removeIf([kind](const StorageCategory& category) { return category.kind == kind; });
        if (outcome.after.contains(kind)) result.categories.append(outcome.after.value(kind));
    }
    // Replacements were appended at the end, so a stable sort by position restores catalogue
    // order.
    std::stable_sort(result.categories.begin(), result.categories.end(),
                     [](const StorageCategory& a, const StorageCategory& b) { return position(a.kind) < position(b.kind); });
    QSet<QString> ids;
    for (const StorageCategory& category : result.categories)
        for (const StorageItem& item : category.items) ids.insert(item.id);
    setResult(std::move(result));
    // Ids that vanished with the clean-up leave the selection.
    setSelection(selection_ & ids);

    // Moves and deletions count what they took; a whole kind measured again would also count
    // what others wrote or restored meanwhile. A command reports nothing, so its kind's
    // shrinking is what it freed.
    const qint64 moved = outcome.report.moved;
    const qint64 emptied = outcome.report.removed;
    qint64 freed = 0;
    // Only command actions, or kinds without a recorded action, count how much their category
    // shrank.
    for (StorageKind kind : outcome.cleaned) {
        const auto action = outcome.actions.constFind(kind);
        if (action != outcome.actions.cend() && action->type != StorageAction::Type::command) continue;
        const qint64 after = outcome.after.contains(kind) ? outcome.after.value(kind).bytes : 0;
        // Clamped at zero: before 500 and after 120 adds 380, while a kind that grew adds 0. A
        // kind with no new measurement counts all of its earlier bytes.
        freed = saturatingAdd(int64_t{freed}, int64_t{std::max<qint64>(0, outcome.before.value(kind, 0) - after)});
    }
    // Emptied bytes were counted when they were moved to the Trash.
    StorageLog::record(saturatingAdd(int64_t{moved}, int64_t{freed}), environment_.clock->now(), *environment_.settings);
    // Read back from the log and compared, so the signal fires only on a real change.
    const qint64 total = StorageLog::total(*environment_.settings);
    if (total != freedTotal_) {
        freedTotal_ = total;
        emit freedTotalChanged();
    }
    feedback_ = feedbackText(moved, emptied, freed, leftBehindText(outcome.report.left, environment_.places));
    emit feedbackChanged();
}

QString StorageScanner::feedbackText(qint64 moved, qint64 emptied, qint64 freed, const QString& left)
{
    QStringList parts;
    // Bytes freed by commands and bytes removed by emptying the Trash appear together in the one
    // "Freed" sentence.
    const qint64 gone = saturatingAdd(int64_t{freed}, int64_t{emptied});
    if (gone >= 1) parts << L10n::format("Freed %@.", Format::bytes(double(gone)));
    if (moved >= 1)
        parts << L10n::format("Moved %@ to the Trash. Empty the Trash to get the space back.", Format::bytes(double(moved)));
    // When nothing was freed or moved and nothing was left behind, a fixed sentence is returned.
    // Otherwise the parts are joined with spaces in this order: freed, moved, left.
    if (parts.isEmpty() && left.isEmpty()) return L10n::tr("Nothing changed. The files may be in use or protected.");
    if (!left.isEmpty()) parts << left;
    return parts.join(QLatin1Char(' '));
}

} // namespace orvalis

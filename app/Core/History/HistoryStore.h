#pragma once

#include "app/Core/History/AppNames.h"
#include "app/Core/History/AppRowsUpgrade.h"
#include "app/Core/History/AppTotal.h"
#include "app/Core/History/HistoryColumn.h"
#include "app/Core/History/HistoryPoint.h"
#include "app/Core/History/HistoryRange.h"
#include "app/Core/History/HourlySummaries.h"
#include "app/Core/History/MinuteAccumulator.h"
#include "app/Core/History/SqliteDatabase.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/SerialQueue.h"

#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace orvalis {

// Thirty days of per-minute means of the machine, its health score and its heaviest apps, in
// an SQLite database. Samples are summed in memory as they are recorded; each finished minute
// is written in one transaction. The database is used on the store's own queue only: record()
// posts a finished minute and returns, the queries wait for their answer and must not be
// called from that queue.
class HistoryStore {
public:
    // How long a write waits for another connection's lock before giving the minute up.
    static constexpr int busyTimeoutMs = 250;
    static constexpr int64_t retentionSeconds = 2'592'000; // thirty days

    // Opens the database on the queue without waiting; `clock` must outlive the store. Without
    // `hourlySummaries` every range is read from the minutes (the baseline the summaries are
    // measured against).
    explicit HistoryStore(const Clock& clock = Clock::system(), QString databasePath = url(),
                          bool hourlySummaries = true);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // history.sqlite in the Orvalis data folder, worked out once per process.
    static QString url();

    // Adds one sample to the minute in progress; safe from any thread but the store's queue.
    void record(const SystemSnapshot& snapshot, std::optional<int> score);

    // Bucket means over the range's window, oldest first; missing values read as 0.
    QList<HistoryPoint> series(Metric metric, HistoryRange range);
    // The values of the minutes stored in the last `minutes` minutes, oldest first.
    QList<double> recent(Metric metric, int minutes);
    // Per-app means over the window, largest first; a minute where an app was not written
    // counts as 0 for it.
    QList<AppTotal> topApps(Metric metric, HistoryRange range, int limit);
    // Bytes written or moved since `since`.
    double totalBytes(HistoryTotal total, Date since);
    // Mean stored health score since `since`; absent when no minute since then has one.
    std::optional<double> averageScore(Date since);
    // Mean of a metric since `since`; absent while no minute, or fewer than `minimumMinutes`, is
    // stored, so a figure without history reads as unknown rather than 0.
    std::optional<double> average(Metric metric, Date since, int minimumMinutes);

    // Why minutes are not being saved (a sentence naming the file and the reason), or nothing
    // while they are. Set when the file cannot be opened or a minute cannot be written, cleared
    // by the next minute written; the first problem is also said once on stderr.
    std::optional<QString> problem() const;

    // True once the hourly summaries cover the file (a file from before them is summarised in
    // the background after opening, a day per step).
    bool summariesBuilt();
    // True while app rows of a file from before the app_names table are still being moved
    // (in the background after opening, a day per step).
    bool upgradePending();

private:
    void openDatabase();
    void setProblem(std::optional<QString> problem);
    void write(const MinuteRecord& minute);
    bool writeRows(const MinuteRecord& minute);
    void applyRetention();
    int64_t nowSeconds() const;
    int64_t windowStart(HistoryRange range) const;
    std::optional<int64_t> minutesStoredSince(int64_t start);
    std::optional<int64_t> minutesStoredBetween(int64_t start, int64_t end);
    void upgradeStep();
    void afterUpgrade();
    void vacuumIfSparse();
    void buildSummariesStep();
    bool readsSummaries() const { return useSummaries_ && summaries_.isBuilt(); }

    const Clock& clock_;
    const QString path_;
    SqliteDatabase db_;
    const bool useSummaries_;
    HourlySummaries summaries_{db_};
    AppNames names_{db_};
    AppRowsUpgrade upgrade_{db_};
    // Set when the store goes: the background steps stop re-posting themselves, so closing waits
    // for one step, not the rest of the upgrade or the summaries (the next opening goes on).
    std::atomic<bool> closing_ = false;
    std::mutex accumulatorMutex_;
    MinuteAccumulator accumulator_; // guarded by accumulatorMutex_
    mutable std::mutex problemMutex_; // read from any thread
    std::optional<QString> problem_;
    bool problemSaid_ = false;
    // Last, so it is stopped (running what was posted) before the state its tasks use goes.
    SerialQueue queue_{"Orvalis.history"};
};

} // namespace orvalis

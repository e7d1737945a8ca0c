#pragma once

#include "app/Core/AIUsage/AIUsageRecords.h"
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/AIUsage/MessageKeySet.h"
#include "app/Core/History/SqliteDatabase.h"
#include "platform/Date.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace orvalis {

// The log reader's memory, "ai-usage.sqlite" beside the history: how far each log file was read,
// token totals per local day, tool, model and project, the Claude Code messages already counted
// and the latest Codex plan limits. One scan is one transaction. When any part of it fails (the
// database busy beyond the timeout, a statement or the commit failing) the transaction is rolled
// back and the in-memory offsets, limits and totals return to their state before the scan, so
// the next scan reads the same bytes again instead of losing their tokens.
// Not thread-safe: the usage store runs it on its own queue.
class AIUsageCache {
public:
    // One `files` row.
    struct FileState {
        qint64 offset = 0;    // bytes consumed, always the start of a line
        qint64 lastTotal = 0; // Codex running total last counted
        QString model;        // model currently in use in the file
        QString project;      // project of the file's current working folder

        bool operator==(const FileState&) const = default;
    };

    // The key of one `usage` row.
    struct Bucket {
        QString day; // "yyyy-MM-dd", local
        AITool tool = AITool::claude;
        QString model;
        QString project;

        bool operator==(const Bucket&) const = default;
    };

    // The counts of one `usage` row.
    struct Counts {
        qint64 input = 0;
        qint64 output = 0;
        qint64 cacheWrite = 0;   // every cache write
        qint64 cacheWrite1h = 0; // the one-hour part of cacheWrite
        qint64 cacheRead = 0;

        Counts& operator+=(const Counts& other); // saturating
        bool operator==(const Counts&) const = default;
    };

    // Opens (creating when missing) the database and loads the file states and limits. A file
    // that cannot be opened leaves a cache that stores nothing and summarises to empty.
    explicit AIUsageCache(const QString& path, const QTimeZone& zone = QTimeZone::systemTimeZone(),
                          int busyTimeoutMs = 5000);
    AIUsageCache(const AIUsageCache&) = delete;
    AIUsageCache& operator=(const AIUsageCache&) = delete;

    // "ai-usage.sqlite" in the folder that holds the history database.
    static QString defaultURL();
    // 64-bit FNV-1a over the bytes, as the signed integer of the same bits.
    static qint64 fnv1a(QByteArrayView bytes);
    // "yyyy-MM-dd" of the local day holding `date`; empty when the calendar cannot say.
    static QString dayText(Date date, const QTimeZone& zone);
    // The local start of a "yyyy-MM-dd" day; absent for any other text.
    static std::optional<Date> dayStart(QStringView text, const QTimeZone& zone);

    bool isOpen() const { return db_.isOpen(); }
    const QTimeZone& zone() const { return zone_; }

    // Starts a scan's transaction, remembering the state to return to. False when the database
    // is closed or another writer holds it beyond the busy timeout; the scan must not run then.
    bool begin(const QString& scanDay);
    // Writes the totals and limits and commits; on any failure rolls back and restores the
    // state noted by begin(). True when the scan was stored.
    bool commit();

    const FileState* file(const QString& path) const;
    // Keeps the file's state and writes its row.
    void storeFile(const QString& path, const FileState& state);
    // Records a message key; true when it was not counted before.
    bool isFirstSighting(QByteArrayView key) { return isFirstSighting(fnv1a(key)); }
    // The same for a key already hashed with fnv1a().
    bool isFirstSighting(qint64 keyHash);
    // Writes the bulk of the keys first met so far in this scan, leaving less for the commit.
    // Worth calling while waiting for something else.
    void writeNewKeys() { writeNewKeys(false); }
    // Adds to the scan's pending totals; counts without a single token are dropped.
    void add(const Bucket& bucket, const Counts& counts);
    const std::optional<AICodexLimits>& latestLimits() const { return latestLimits_; }
    void setLatestLimits(const AICodexLimits& limits) { latestLimits_ = limits; }

    // The priced rows of the last `days` local days.
    AIUsageSummary summary(int days, Date now);

private:
    void load();
    void syncSeen();
    void flush();
    // Writes the new keys, all of them or only whole multi-row inserts' worth.
    void writeNewKeys(bool all);
    void fail() { scanFailed_ = true; }

    SqliteDatabase db_;
    QTimeZone zone_;
    QHash<QString, FileState> files_;
    QHash<Bucket, Counts> pending_;
    // The row the last add() went to; any other change of `pending_` forgets it.
    Bucket lastBucket_;
    Counts* lastAdded_ = nullptr;
    std::optional<AICodexLimits> latestLimits_;
    QString scanDay_;
    bool scanFailed_ = false;

    // Message keys are checked in memory: `seen_` mirrors the `seen` table as of the connection's
    // last look (reloaded when another connection has written since) plus the keys first met in
    // this scan, which `seenNew_` lists until they are written in sorted multi-row inserts, while
    // the scan waits or at commit. A scan that is not stored leaves `seen_` to be reloaded.
    MessageKeySet seen_;
    std::vector<int64_t> seenNew_;
    std::optional<int64_t> seenVersion_;

    // What begin() found, restored when the scan cannot be stored.
    QHash<QString, FileState> filesBefore_;
    QHash<Bucket, Counts> pendingBefore_;
    std::optional<AICodexLimits> limitsBefore_;
};

size_t qHash(const AIUsageCache::Bucket& bucket, size_t seed = 0);

} // namespace orvalis

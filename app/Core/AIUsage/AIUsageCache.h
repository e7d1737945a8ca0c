#pragma once

#include "app/Core/AIUsage/AIUsageRecords.h"
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/AIUsage/MessageKeyMap.h"
#include "app/Core/History/SqliteDatabase.h"
#include "platform/runtime/Date.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

namespace orvalis {

// The log reader's memory, "ai-usage.sqlite" beside the history: how far each log file was read,
// token totals per local day, tool, model and project, what each Claude Code message and Codex
// session was counted with so far, and the latest Codex plan limits. One scan is one
// transaction. When any part of it fails (the database busy beyond the timeout, a statement or
// the commit failing) the transaction is rolled back and the in-memory offsets, limits and totals
// return to their state before the scan, so the next scan reads the same bytes again instead of
// losing their tokens.
//
// Everything here can be rebuilt from the logs. A file that cannot be used as this database (no
// database, damaged, read-only, not a regular file) is moved aside to "ai-usage.sqlite.corrupt"
// with one line on stderr and a new one is made, which the next scan fills from the logs; so is
// a database of an older layout, without the line. Until a usable database is in place and
// filled the summaries say the store cannot be read.
// Not thread-safe: the usage store runs it on its own queue.
class AIUsageCache {
public:
    // One `files` row.
    struct FileState {
        qint64 offset = 0;    // bytes consumed, always the start of a line
        qint64 lastTotal = 0; // Codex running total last counted
        QString model;        // model currently in use in the file
        QString project;      // project of the file's current working folder
        QString session;      // Codex: the session of the file's latest session meta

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
    using Counts = AIUsageCounts;

    // The layout this code writes, kept in the database's user_version.
    static constexpr int schemaVersion = 1;

    // Opens (creating when missing) the database and loads the file states and limits.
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

    // A database is open and nothing has shown it unusable.
    bool isUsable() const { return db_ && db_->isOpen() && !damage_; }
    const QTimeZone& zone() const { return zone_; }

    // Starts a scan's transaction, remembering the state to return to. A database found unusable
    // is first moved aside and made anew (which forgets every file state). False when no usable
    // database is open or another writer holds it beyond the busy timeout; the scan must not run
    // then.
    bool begin(const QString& scanDay);
    // Writes the totals and limits and commits; on any failure rolls back and restores the
    // state noted by begin(). True when the scan was stored.
    bool commit();
    // The last scan failed because the database cannot be used: the next begin() replaces it.
    bool needsReplacing() const { return damage_.has_value(); }

    const FileState* file(const QString& path) const;
    // Keeps the file's state and writes its row.
    void storeFile(const QString& path, const FileState& state);
    // Records the counts of a line of a message: what it adds to what the message was counted
    // with before (per count, the part above the largest seen so far), which becomes counted.
    // Absent when the message was counted before and the line adds nothing.
    std::optional<Counts> countMessage(QByteArrayView key, const Counts& counts)
    {
        return countMessage(fnv1a(key), counts);
    }
    // The same for a key already hashed with fnv1a().
    std::optional<Counts> countMessage(qint64 keyHash, const Counts& counts);
    // Records a running total of a Codex session; true when it is above every total counted for
    // the session before, in any file.
    bool countSessionTotal(const QString& session, qint64 total);
    // Writes the bulk of the message counts changed so far in this scan, leaving less for the
    // commit. Worth calling while waiting for something else.
    void writeChangedKeys() { writeChangedKeys(false); }
    // Adds to the scan's pending totals; counts without a single token are dropped.
    void add(const Bucket& bucket, const Counts& counts);
    const std::optional<AICodexLimits>& latestLimits() const { return latestLimits_; }
    void setLatestLimits(const AICodexLimits& limits) { latestLimits_ = limits; }

    // The priced rows of the last `days` local days; `storeUnreadable` without a usable database.
    AIUsageSummary summary(int days, Date now);

private:
    // Opens the file and readies its tables; false when it cannot be used, with `damage_` set.
    bool open();
    // Opens the file, and when it cannot be used moves it aside and opens a new one. False when
    // no usable database could be had.
    bool openOrReplace();
    // Moves the file and its journals to ".corrupt"; false when the file stays in the way.
    bool moveAside();
    // Prepares the tables and loads what they hold; a failure that says the file is unusable
    // sets `damage_`.
    void readyTables();
    // Creates the tables, or drops and creates them when they have another layout; SQLite's
    // result code.
    int prepareTables();
    void load();
    void syncCounted();
    void flush();
    // Writes the changed message counts, all of them or only whole multi-row inserts' worth.
    void writeChangedKeys(bool all);
    // Notes a failed statement; a failure that says the file is unusable marks it for replacing.
    void noteFailure();
    void fail()
    {
        scanFailed_ = true;
        noteFailure();
    }
    void sayOnce(const QString& problem);

    QString path_;
    int busyTimeoutMs_;
    std::unique_ptr<SqliteDatabase> db_;
    QTimeZone zone_;
    std::optional<QString> damage_; // why the open database cannot be used
    bool tablesReady_ = false;
    bool awaitsRebuild_ = false; // a damaged file was replaced and no scan has been stored since
    bool problemSaid_ = false;
    QHash<QString, FileState> files_;
    QHash<Bucket, Counts> pending_;
    // The row the last add() went to; any other change of `pending_` forgets it.
    Bucket lastBucket_;
    Counts* lastAdded_ = nullptr;
    std::optional<AICodexLimits> latestLimits_;
    QString scanDay_;
    bool scanFailed_ = false;

    // Message counts and session totals are checked in memory: `seen_` and `sessions_` mirror
    // their tables as of the connection's last look (reloaded when another connection has
    // written since) plus this scan's changes, which `seenChanged_` and `sessionsChanged_` list
    // until they are written, message counts in sorted multi-row upserts while the scan waits or
    // at commit. A scan that is not stored leaves both to be reloaded.
    MessageKeyMap seen_;
    std::vector<int64_t> seenChanged_;
    QHash<QString, qint64> sessions_;
    QSet<QString> sessionsChanged_;
    std::optional<int64_t> countedVersion_;

    // What begin() found, restored when the scan cannot be stored.
    QHash<QString, FileState> filesBefore_;
    QHash<Bucket, Counts> pendingBefore_;
    std::optional<AICodexLimits> limitsBefore_;
};

size_t qHash(const AIUsageCache::Bucket& bucket, size_t seed = 0);

} // namespace orvalis

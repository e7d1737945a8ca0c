/*
 * Keeps AI token-usage totals in a SQLite file built up from log files. begin() opens a scan.
 * During it, storeFile() records each log's read position, and countMessage() and
 * countSessionTotal() turn re-read lines into growth only. add() gathers counts per day, tool,
 * model and project in memory. commit() writes everything in one transaction, or restores the
 * in-memory state on failure. A file that cannot serve as a database is moved aside and rebuilt
 * from the logs, and summary() reads rows back and prices them.
 */
#include "app/Core/AIUsage/AIUsageCache.h"

#include "app/Core/AIUsage/AIPricing.h"
#include "app/Core/History/HistoryStore.h"
#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvalis {

namespace {

// With a write-ahead log, NORMAL syncs at checkpoints rather than at every commit. A crash can
// then lose the last scan, but whole: its offsets go with its totals, so those bytes are read
// and counted again, never twice.
constexpr const char* journal = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
// Tables of another layout are dropped and the logs read again from the start: they are all
// the totals are made from.
constexpr const char* dropTables = "DROP TABLE IF EXISTS files; DROP TABLE IF EXISTS usage; DROP TABLE IF EXISTS seen;"
                                   " DROP TABLE IF EXISTS sessions; DROP TABLE IF EXISTS kv;";
// IF NOT EXISTS lets this run on every open to restore a missing table. usage is keyed by day,
// tool, model and project so its upsert can add to a row.
constexpr const char* createTables =
    "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, offset INTEGER, last_total INTEGER,"
    " model TEXT, project TEXT, session TEXT);"
    "CREATE TABLE IF NOT EXISTS usage(day TEXT, tool TEXT, model TEXT, project TEXT, input INTEGER,"
    " output INTEGER, cache_write INTEGER, cache_write_1h INTEGER, cache_read INTEGER,"
    " PRIMARY KEY(day, tool, model, project)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS seen(hash INTEGER PRIMARY KEY, day TEXT, input INTEGER, output INTEGER,"
    " cache_write INTEGER, cache_write_1h INTEGER, cache_read INTEGER);"
    "CREATE TABLE IF NOT EXISTS sessions(id TEXT PRIMARY KEY, total INTEGER, day TEXT) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value BLOB);";
// Runs each time the tables are prepared, keeping about forty days of rows in usage, seen and
// sessions.
constexpr const char* retention = "DELETE FROM usage WHERE day < date('now', '-40 days');"
                                  "DELETE FROM seen WHERE day < date('now', '-40 days');"
                                  "DELETE FROM sessions WHERE day < date('now', '-40 days');";

const std::string selectVersion = "PRAGMA user_version";
const std::string selectFiles = "SELECT path, offset, last_total, model, project, session FROM files";
const std::string selectLimits = "SELECT value FROM kv WHERE key = 'codex_limits'";
const std::string selectSeen = "SELECT hash, input, output, cache_write, cache_write_1h, cache_read FROM seen";
const std::string selectSessions = "SELECT id, total FROM sessions";
const std::string dataVersion = "PRAGMA data_version";
// Changed message counts go in many rows per statement: the day is ?1, then each row's hash and
// five counts. A count never goes down, also when another connection stored a larger one.
constexpr size_t seenRowsPerUpsert = 256;
constexpr int seenValues = 6;
// Builds an upsert for `rows` rows sharing the day in ?1. For two rows this gives "(?2, ?1, ?3,
// ?4, ?5, ?6, ?7),(?8, ?1, ?9, ?10, ?11, ?12, ?13)", so 256 rows use parameters ?1 to ?1537.
std::string seenUpsert(size_t rows)
{
    std::string sql = "INSERT INTO seen(hash, day, input, output, cache_write, cache_write_1h, cache_read) VALUES";
    for (size_t row = 0; row < rows; ++row) {
        const int first = int(row) * seenValues + 2;
        sql += (row == 0 ? "(?" : ",(?") + std::to_string(first) + ", ?1";
        for (int value = 1; value < seenValues; ++value) sql += ", ?" + std::to_string(first + value);
        sql += ")";
    }
    return sql + " ON CONFLICT(hash) DO UPDATE SET day = excluded.day, input = max(input, excluded.input),"
                 " output = max(output, excluded.output), cache_write = max(cache_write, excluded.cache_write),"
                 " cache_write_1h = max(cache_write_1h, excluded.cache_write_1h),"
                 " cache_read = max(cache_read, excluded.cache_read)";
}
// The batch form serves full groups of 256 changed hashes, and the single-row form the remainder.
const std::string upsertSeenRows = seenUpsert(seenRowsPerUpsert);
const std::string upsertSeen = seenUpsert(1);
const std::string upsertSession = "INSERT INTO sessions VALUES(?, ?, ?) ON CONFLICT(id) DO UPDATE SET"
                                  " total = max(total, excluded.total), day = excluded.day";
const std::string replaceFile = "INSERT OR REPLACE INTO files VALUES(?, ?, ?, ?, ?, ?)";
// Counts are added to the stored ones, because each scan hands over only the growth it found.
const std::string upsertUsage =
    "INSERT INTO usage VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(day, tool, model, project) DO UPDATE SET"
    " input = input + excluded.input, output = output + excluded.output,"
    " cache_write = cache_write + excluded.cache_write, cache_write_1h = cache_write_1h + excluded.cache_write_1h,"
    " cache_read = cache_read + excluded.cache_read";
const std::string replaceLimits = "INSERT OR REPLACE INTO kv VALUES('codex_limits', ?)";
const std::string selectUsage = "SELECT day, tool, model, project, input, output, cache_write, cache_write_1h,"
                                " cache_read FROM usage WHERE day >= ?";

// Failures that say the file itself cannot serve as the database, as opposed to another writer
// holding it or a statement that does not fit.
bool isUnusableFile(int code)
{
    switch (code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

size_t qHash(const AIUsageCache::Bucket& bucket, size_t seed)
{
    // Combines the same four fields a bucket is keyed on, with the tool as its integer value.
    return qHashMulti(seed, bucket.day, int(bucket.tool), bucket.model, bucket.project);
}

AIUsageCache::AIUsageCache(const QString& path, const QTimeZone& zone, int busyTimeoutMs)
    : path_(path), busyTimeoutMs_(busyTimeoutMs), zone_(zone)
{
    // The cache starts usable, or with a damaged file already moved aside and a new one made.
    openOrReplace();
}

QString AIUsageCache::defaultURL()
{
    // The cache lives in the same directory as the history store's file.
    return QFileInfo(HistoryStore::url()).absolutePath() + QStringLiteral("/ai-usage.sqlite");
}

qint64 AIUsageCache::fnv1a(QByteArrayView bytes)
{
    // FNV-1a over the bytes: each byte is xored in, then the hash is multiplied, wrapping at 64
    // bits.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        hash ^= uint8_t(byte);
        hash *= 0x100000001b3ull;
    }
    return qint64(hash); // the same bits, read as signed
}

QString AIUsageCache::dayText(Date date, const QTimeZone& zone)
{
    // The time is floored to whole milliseconds; when the conversion gives no integer, the day
    // text is empty.
    const auto milliseconds = checkedInteger<qint64>(std::floor(date.secondsSince1970 * 1000));
    if (!milliseconds) return {};
    const QDate day = QDateTime::fromMSecsSinceEpoch(*milliseconds, zone).date();
    // Only four-digit years pass, so every day text is fixed-width "YYYY-MM-DD" and string
    // comparison orders days, as selectUsage relies on.
    if (!day.isValid() || day.year() < 0 || day.year() > 9999) return {};
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<Date> AIUsageCache::dayStart(QStringView text, const QTimeZone& zone)
{
    // Only exact "YYYY-MM-DD" text parses. A day past its month's end passes the digit check but
    // fails QDate, giving none.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    int fields[3] = {};
    const std::pair<int, int> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        for (const QChar c : text.mid(spans[i].first, spans[i].second)) {
            if (c < u'0' || c > u'9') return std::nullopt;
            fields[i] = fields[i] * 10 + (c.unicode() - u'0');
        }
    }
    const QDate day(fields[0], fields[1], fields[2]);
    if (!day.isValid()) return std::nullopt;
    // A day with no valid start in the zone yields none.
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid()) return std::nullopt;
    return Date::fromSecondsSince1970(double(start.toMSecsSinceEpoch()) / 1000);
}

bool AIUsageCache::open()
{
    // Every in-memory field tied to a connection is reset, so nothing from an earlier file carries
    // into the new one.
    db_ = std::make_unique<SqliteDatabase>();
    damage_.reset();
    tablesReady_ = false;
    files_.clear();
    pending_.clear();
    lastAdded_ = nullptr;
    latestLimits_.reset();
    countedVersion_.reset();
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // SQLite would try to read a FIFO or a device as a database file.
    struct stat status {};
    if (::stat(QFile::encodeName(path_).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        damage_ = QStringLiteral("not a regular file");
        return false;
    }
    // Every false return sets damage_, which openOrReplace() reads.
    if (!db_->open(path_, busyTimeoutMs_)) {
        damage_ = db_->errorMessage();
        return false;
    }
    readyTables();
    return !damage_;
}

void AIUsageCache::readyTables()
{
    // Another writer holding the database beyond the timeout leaves the tables for the next scan.
    const int code = prepareTables();
    // A busy database sets no damage: tablesReady_ stays false and begin() prepares the tables
    // again.
    if (code != SQLITE_OK) {
        if (isUnusableFile(code)) damage_ = db_->errorMessage();
        return;
    }
    tablesReady_ = true;
    load();
}

int AIUsageCache::prepareTables()
{
    if (!db_->exec(journal)) return db_->errorCode();
    const auto version = db_->query(selectVersion).singleInteger();
    if (!version) return db_->errorCode();
    // A different schema version is rebuilt in one immediate transaction that drops the tables,
    // creates them and sets the version together.
    if (*version != schemaVersion) {
        const std::string rebuild = std::string("BEGIN IMMEDIATE;") + dropTables + createTables
                                    + "PRAGMA user_version = " + std::to_string(schemaVersion) + "; COMMIT;";
        if (!db_->exec(rebuild.c_str())) {
            // The error code is taken before ROLLBACK, which would replace it.
            const int code = db_->errorCode();
            db_->exec("ROLLBACK");
            return code;
        }
    }
    // A table dropped behind our back comes back empty.
    if (!db_->exec(createTables) || !db_->exec(retention)) return db_->errorCode();
    return SQLITE_OK;
}

bool AIUsageCache::openOrReplace()
{
    if (open()) return true;
    // open() only fails with damage_ set, so the problem text is there to report.
    const QString problem = *damage_;
    db_.reset(); // SQLite lets go of the file before it moves
    if (!moveAside()) return false;
    sayOnce(QStringLiteral("the AI usage cache %1 cannot be used (%2); moved it to %1.corrupt and rebuilding it "
                           "from the logs").arg(path_, problem));
    problemSaid_ = false; // a new database that fails too is worth its own line
    // Until a scan commits into the new file, summary() reports the store as unreadable rather
    // than showing partial totals.
    awaitsRebuild_ = true;
    if (open()) return true;
    sayOnce(QStringLiteral("the AI usage cache %1 cannot be made (%2); AI usage is not counted").arg(path_, *damage_));
    return false;
}

bool AIUsageCache::moveAside()
{
    const QString aside = path_ + QStringLiteral(".corrupt");
    // The database and its two journal files are moved together, each under the same suffix after
    // ".corrupt".
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString from = path_ + QLatin1String(suffix);
        const QString to = aside + QLatin1String(suffix);
        // Only the latest damaged file is kept.
        if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink())
            QDir(to).removeRecursively();
        else
            QFile::remove(to);
        // A file that does not exist counts as moved.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || errno == ENOENT)
            continue;
        const QString error = systemError(errno);
        // Only a failure to move the database itself stops; a journal that cannot move is deleted
        // instead.
        if (suffix[0] == 0) {
            sayOnce(QStringLiteral("the AI usage cache %1 cannot be used (%2) nor moved aside (%3); AI usage is not "
                                   "counted").arg(path_, damage_.value_or(QString()), error));
            return false;
        }
        // A journal of the damaged file must not meet the new one.
        QFile::remove(from);
    }
    return true;
}

void AIUsageCache::sayOnce(const QString& problem)
{
    if (problemSaid_) return;
    problemSaid_ = true;
    std::fprintf(stderr, "Orvalis: %s\n", qPrintable(problem));
}

void AIUsageCache::noteFailure()
{
    // Only unusable-file codes turn into damage; a busy or statement error leaves the file in use.
    if (db_ && isUnusableFile(db_->errorCode())) damage_ = db_->errorMessage();
}

void AIUsageCache::load()
{
    // The per-file offsets and the latest limits are loaded once per open; the counts maps are
    // loaded by syncCounted().
    for (auto rows = db_->query(selectFiles); rows.next();)
        files_.insert(rows.text(0), FileState{rows.integer(1), rows.integer(2), rows.text(3), rows.text(4), rows.text(5)});
    auto limits = db_->query(selectLimits);
    if (limits.next() && !limits.isNull(0)) latestLimits_ = decodeCodexLimits(limits.blob(0));
}

bool AIUsageCache::begin(const QString& scanDay)
{
    // Tables left unprepared by an earlier busy open are retried before the scan.
    if (isUsable() && !tablesReady_) readyTables();
    if (!isUsable() && !openOrReplace()) return false;
    if (!tablesReady_) return false;
    // IMMEDIATE takes the write lock now, waiting out the busy timeout, so no write of the scan
    // can fall outside the transaction.
    if (!db_->exec("BEGIN IMMEDIATE")) {
        noteFailure();
        // A damaged file is replaced and the transaction tried once more. A busy failure returns
        // false with no scan begun.
        if (!damage_ || !openOrReplace() || !tablesReady_ || !db_->exec("BEGIN IMMEDIATE")) return false;
    }
    scanDay_ = scanDay;
    scanFailed_ = false;
    // Snapshots taken here are what commit() restores when the scan does not reach the tables.
    filesBefore_ = files_;
    pendingBefore_ = pending_; // shares the table: a write now copies it, so no old pointer into it is kept
    lastAdded_ = nullptr;
    limitsBefore_ = latestLimits_;
    seenChanged_.clear();
    sessionsChanged_.clear();
    // Done under the write lock, so the counts maps match the tables the scan will write to.
    syncCounted();
    return true;
}

void AIUsageCache::syncCounted()
{
    // The version moves only when another connection commits, so our own scans keep the maps.
    const auto version = db_->query(dataVersion).singleInteger();
    // A missing version never matches, so the maps are reloaded.
    if (version && version == countedVersion_) return;
    countedVersion_ = version;
    seen_.clear();
    for (auto rows = db_->query(selectSeen); rows.next();)
        *seen_.insert(rows.integer(0)).first = Counts{rows.integer(1), rows.integer(2), rows.integer(3), rows.integer(4),
                                                      rows.integer(5)};
    sessions_.clear();
    for (auto rows = db_->query(selectSessions); rows.next();) sessions_.insert(rows.text(0), rows.integer(1));
}

bool AIUsageCache::commit()
{
    // Everything gathered in memory is written inside the scan's transaction before COMMIT.
    flush();
    // A scan marked failed is never committed, even if its last writes succeeded.
    if (!scanFailed_ && db_->exec("COMMIT")) {
        seenChanged_.clear();
        sessionsChanged_.clear();
        awaitsRebuild_ = false;
        return true;
    }
    noteFailure();
    db_->exec("ROLLBACK");
    seenChanged_.clear();
    sessionsChanged_.clear();
    countedVersion_.reset(); // this scan's counts are in memory but not in the tables
    // The file offsets, pending counts and limits go back to their state at begin(), so the next
    // scan reads the same bytes again.
    files_ = filesBefore_;
    pending_ = pendingBefore_;
    lastAdded_ = nullptr;
    latestLimits_ = limitsBefore_;
    return false;
}

const AIUsageCache::FileState* AIUsageCache::file(const QString& path) const
{
    const auto found = files_.constFind(path);
    // The pointer stays valid only until files_ next changes.
    return found == files_.constEnd() ? nullptr : &*found;
}

void AIUsageCache::storeFile(const QString& path, const FileState& state)
{
    files_.insert(path, state);
    auto row = db_->query(replaceFile);
    row.bind(1, path).bind(2, int64_t(state.offset)).bind(3, int64_t(state.lastTotal));
    row.bind(4, state.model).bind(5, state.project).bind(6, state.session);
    if (!row.run()) fail();
}

std::optional<AIUsageCache::Counts> AIUsageCache::countMessage(qint64 hash, const Counts& counts)
{
    // A known hash whose counts did not grow gives none, so a re-read line adds nothing. A new
    // hash is recorded even with no growth.
    const auto [counted, added] = seen_.insert(hash);
    const Counts growth = counted->raiseTo(counts);
    if (!added && growth.isZero()) return std::nullopt;
    seenChanged_.push_back(hash);
    return growth;
}

bool AIUsageCache::countSessionTotal(const QString& session, qint64 total)
{
    // A new session starts at 0, so its first positive total counts.
    qint64& counted = sessions_[session];
    // Totals only rise: a session stored at 500 ignores a later 400.
    if (total <= counted) return false;
    counted = total;
    sessionsChanged_.insert(session);
    return true;
}

void AIUsageCache::add(const Bucket& bucket, const Counts& counts)
{
    // cacheWrite1h is not added, since it is part of cacheWrite. Counts with no tokens are
    // dropped, and the sum saturates instead of overflowing.
    const qint64 tokens = saturatingAdd(saturatingAdd(int64_t(counts.input), int64_t(counts.output)),
                                        saturatingAdd(int64_t(counts.cacheWrite), int64_t(counts.cacheRead)));
    if (tokens < 1) return;
    // Lines in a row mostly share their day, model and project.
    if (!lastAdded_ || !(bucket == lastBucket_)) {
        // The cached pointer into pending_ is reset wherever pending_ changes.
        lastAdded_ = &pending_[bucket];
        lastBucket_ = bucket;
    }
    *lastAdded_ += counts;
}

void AIUsageCache::writeChangedKeys(bool all)
{
    // Ascending keys append to the table's tree instead of splitting pages all over it.
    std::vector<int64_t>& keys = seenChanged_;
    // Between flushes only whole batches are written, so the multi-row statement is always full.
    if (!all && keys.size() < seenRowsPerUpsert) return;
    std::sort(keys.begin(), keys.end());
    // A hash counted several times in one scan is written once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const auto bindRow = [this](SqliteQuery& query, int first, int64_t key) {
        // The row carries the hash's full counts from seen_, not the growth, and the upsert keeps
        // the larger of stored and new.
        const Counts& counts = *seen_.find(key);
        query.bind(first, key).bind(first + 1, int64_t(counts.input)).bind(first + 2, int64_t(counts.output));
        query.bind(first + 3, int64_t(counts.cacheWrite)).bind(first + 4, int64_t(counts.cacheWrite1h));
        query.bind(first + 5, int64_t(counts.cacheRead));
    };
    size_t next = 0;
    // With 600 changed keys, two statements write 512 rows; the other 88 are kept for later, or
    // written one by one when `all` is set.
    for (; next + seenRowsPerUpsert <= keys.size(); next += seenRowsPerUpsert) {
        auto rows = db_->query(upsertSeenRows);
        rows.bind(1, scanDay_);
        for (size_t row = 0; row < seenRowsPerUpsert; ++row) bindRow(rows, int(row) * seenValues + 2, keys[next + row]);
        if (!rows.run()) fail();
    }
    if (!all) {
        keys.erase(keys.begin(), keys.begin() + ptrdiff_t(next));
        return;
    }
    for (; next < keys.size(); ++next) {
        auto row = db_->query(upsertSeen);
        row.bind(1, scanDay_);
        bindRow(row, 2, keys[next]);
        if (!row.run()) fail();
    }
    keys.clear();
}

void AIUsageCache::flush()
{
    writeChangedKeys(true);
    // Each changed session's current total is written under the scan's day.
    for (const QString& session : std::as_const(sessionsChanged_)) {
        auto row = db_->query(upsertSession);
        row.bind(1, session).bind(2, int64_t(sessions_.value(session))).bind(3, scanDay_);
        if (!row.run()) fail();
    }
    // Each pending bucket's counts are added to its usage row.
    for (auto entry = pending_.constBegin(); entry != pending_.constEnd(); ++entry) {
        const Bucket& bucket = entry.key();
        const Counts& counts = entry.value();
        auto row = db_->query(upsertUsage);
        row.bind(1, bucket.day).bind(2, rawValue(bucket.tool)).bind(3, bucket.model).bind(4, bucket.project);
        row.bind(5, int64_t(counts.input)).bind(6, int64_t(counts.output)).bind(7, int64_t(counts.cacheWrite));
        row.bind(8, int64_t(counts.cacheWrite1h)).bind(9, int64_t(counts.cacheRead));
        if (!row.run()) fail();
    }
    pending_.clear();
    lastAdded_ = nullptr;
    // The limits are stored only when present and encodable.
    if (!latestLimits_) return;
    const auto json = encodeCodexLimits(*latestLimits_);
    if (!json) return;
    auto row = db_->query(replaceLimits);
    row.bindBlob(1, *json);
    if (!row.run()) fail();
}

AIUsageSummary AIUsageCache::summary(int days, Date now)
{
    AIUsageSummary summary;
    summary.updatedAt = now;
    // An unusable store or one awaiting its rebuild gives no rows, only the unreadable flag.
    if (!isUsable() || awaitsRebuild_) {
        summary.storeUnreadable = true;
        return summary;
    }
    summary.codexLimits = latestLimits_;
    // The period's first day as text; the fixed-width format makes the day >= comparison match
    // calendar order.
    const QString since = dayText(AIUsageSummary::startOfPeriod(days, now, zone_), zone_);
    auto rows = db_->query(selectUsage);
    rows.bind(1, since);
    while (rows.next()) {
        const auto day = dayStart(rows.text(0), zone_);
        const auto tool = fromRawValue<AITool>(rows.text(1));
        // Rows with an unparsable day or an unknown tool are skipped.
        if (!day || !tool) continue;
        const QString model = rows.text(2);
        const int64_t input = rows.integer(4), output = rows.integer(5), cacheWrite = rows.integer(6);
        const int64_t cacheWrite1h = rows.integer(7), cacheRead = rows.integer(8);
        std::optional<double> cost;
        // A model with no price row gets no cost rather than zero.
        if (const auto price = AIPricing::price(model))
            cost = AIPricing::cost(*price, input, output, cacheWrite, cacheWrite1h, cacheRead);
        summary.rows.append(AIUsageRow{*day, *tool, model, rows.text(3), {input, output, cacheWrite, cacheRead}, cost});
    }
    // A read that ended on an unusable-file error marks the store damaged.
    noteFailure();
    if (damage_) {
        // Rows read before the failure are no total; the next scan replaces the file.
        summary = AIUsageSummary{};
        summary.updatedAt = now;
        summary.storeUnreadable = true;
        return summary;
    }
    // The stable sort orders rows by day and keeps the table's order within each day.
    std::stable_sort(summary.rows.begin(), summary.rows.end(),
                     [](const AIUsageRow& a, const AIUsageRow& b) { return a.day < b.day; });
    return summary;
}

} // namespace orvalis

#include "app/Core/AIUsage/AIUsageCache.h"

#include "app/Core/AIUsage/AIPricing.h"
#include "app/Core/History/HistoryStore.h"
#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace orvalis {

namespace {

// With a write-ahead log, NORMAL syncs at checkpoints rather than at every commit. A crash can
// then lose the last scan, but whole: its offsets go with its totals, so those bytes are read
// and counted again, never twice.
constexpr const char* schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS files(path TEXT PRIMARY KEY, offset INTEGER, last_total INTEGER,"
    " model TEXT, project TEXT);"
    "CREATE TABLE IF NOT EXISTS usage(day TEXT, tool TEXT, model TEXT, project TEXT, input INTEGER,"
    " output INTEGER, cache_write INTEGER, cache_write_1h INTEGER, cache_read INTEGER,"
    " PRIMARY KEY(day, tool, model, project)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS seen(hash INTEGER PRIMARY KEY, day TEXT);"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value BLOB);"
    "DELETE FROM usage WHERE day < date('now', '-40 days');"
    "DELETE FROM seen WHERE day < date('now', '-40 days');";

const std::string selectFiles = "SELECT path, offset, last_total, model, project FROM files";
const std::string selectLimits = "SELECT value FROM kv WHERE key = 'codex_limits'";
const std::string selectSeen = "SELECT hash FROM seen";
const std::string dataVersion = "PRAGMA data_version";
const std::string insertSeen = "INSERT OR IGNORE INTO seen(hash, day) VALUES(?, ?)";
// New message keys go in many rows per statement: the day is ?1, the keys ?2 onwards.
constexpr size_t seenRowsPerInsert = 256;
const std::string insertSeenRows = [] {
    std::string sql = "INSERT OR IGNORE INTO seen(hash, day) VALUES";
    for (size_t row = 0; row < seenRowsPerInsert; ++row) sql += row == 0 ? "(?2, ?1)" : ",(?" + std::to_string(row + 2) + ", ?1)";
    return sql;
}();
const std::string replaceFile = "INSERT OR REPLACE INTO files VALUES(?, ?, ?, ?, ?)";
const std::string upsertUsage =
    "INSERT INTO usage VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(day, tool, model, project) DO UPDATE SET"
    " input = input + excluded.input, output = output + excluded.output,"
    " cache_write = cache_write + excluded.cache_write, cache_write_1h = cache_write_1h + excluded.cache_write_1h,"
    " cache_read = cache_read + excluded.cache_read";
const std::string replaceLimits = "INSERT OR REPLACE INTO kv VALUES('codex_limits', ?)";
const std::string selectUsage = "SELECT day, tool, model, project, input, output, cache_write, cache_write_1h,"
                                " cache_read FROM usage WHERE day >= ?";

} // namespace

AIUsageCache::Counts& AIUsageCache::Counts::operator+=(const Counts& other)
{
    input = saturatingAdd(int64_t(input), int64_t(other.input));
    output = saturatingAdd(int64_t(output), int64_t(other.output));
    cacheWrite = saturatingAdd(int64_t(cacheWrite), int64_t(other.cacheWrite));
    cacheWrite1h = saturatingAdd(int64_t(cacheWrite1h), int64_t(other.cacheWrite1h));
    cacheRead = saturatingAdd(int64_t(cacheRead), int64_t(other.cacheRead));
    return *this;
}

size_t qHash(const AIUsageCache::Bucket& bucket, size_t seed)
{
    return qHashMulti(seed, bucket.day, int(bucket.tool), bucket.model, bucket.project);
}

AIUsageCache::AIUsageCache(const QString& path, const QTimeZone& zone, int busyTimeoutMs) : zone_(zone)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!db_.open(path, busyTimeoutMs)) return;
    db_.exec(schema);
    load();
}

QString AIUsageCache::defaultURL()
{
    return QFileInfo(HistoryStore::url()).absolutePath() + QStringLiteral("/ai-usage.sqlite");
}

qint64 AIUsageCache::fnv1a(QByteArrayView bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        hash ^= uint8_t(byte);
        hash *= 0x100000001b3ull;
    }
    return qint64(hash); // the same bits, read as signed
}

QString AIUsageCache::dayText(Date date, const QTimeZone& zone)
{
    const auto milliseconds = checkedInteger<qint64>(std::floor(date.secondsSince1970 * 1000));
    if (!milliseconds) return {};
    const QDate day = QDateTime::fromMSecsSinceEpoch(*milliseconds, zone).date();
    if (!day.isValid() || day.year() < 0 || day.year() > 9999) return {};
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<Date> AIUsageCache::dayStart(QStringView text, const QTimeZone& zone)
{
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
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid()) return std::nullopt;
    return Date::fromSecondsSince1970(double(start.toMSecsSinceEpoch()) / 1000);
}

void AIUsageCache::load()
{
    for (auto rows = db_.query(selectFiles); rows.next();)
        files_.insert(rows.text(0), FileState{rows.integer(1), rows.integer(2), rows.text(3), rows.text(4)});
    auto limits = db_.query(selectLimits);
    if (limits.next() && !limits.isNull(0)) latestLimits_ = decodeCodexLimits(limits.blob(0));
}

bool AIUsageCache::begin(const QString& scanDay)
{
    // IMMEDIATE takes the write lock now, waiting out the busy timeout, so no write of the scan
    // can fall outside the transaction.
    if (!db_.exec("BEGIN IMMEDIATE")) return false;
    scanDay_ = scanDay;
    scanFailed_ = false;
    filesBefore_ = files_;
    pendingBefore_ = pending_; // shares the table: a write now copies it, so no old pointer into it is kept
    lastAdded_ = nullptr;
    limitsBefore_ = latestLimits_;
    seenNew_.clear();
    syncSeen();
    return true;
}

void AIUsageCache::syncSeen()
{
    // The version moves only when another connection commits, so our own scans keep the set.
    const auto version = db_.query(dataVersion).singleInteger();
    if (version && version == seenVersion_) return;
    seenVersion_ = version;
    seen_.clear();
    for (auto rows = db_.query(selectSeen); rows.next();) seen_.insert(rows.integer(0));
}

bool AIUsageCache::commit()
{
    flush();
    if (!scanFailed_ && db_.exec("COMMIT")) {
        seenNew_.clear();
        return true;
    }
    db_.exec("ROLLBACK");
    seenNew_.clear();
    seenVersion_.reset(); // the keys of this scan are in `seen_` but not in the table
    files_ = filesBefore_;
    pending_ = pendingBefore_;
    lastAdded_ = nullptr;
    latestLimits_ = limitsBefore_;
    return false;
}

const AIUsageCache::FileState* AIUsageCache::file(const QString& path) const
{
    const auto found = files_.constFind(path);
    return found == files_.constEnd() ? nullptr : &*found;
}

void AIUsageCache::storeFile(const QString& path, const FileState& state)
{
    files_.insert(path, state);
    auto row = db_.query(replaceFile);
    row.bind(1, path).bind(2, int64_t(state.offset)).bind(3, int64_t(state.lastTotal));
    row.bind(4, state.model).bind(5, state.project);
    if (!row.run()) fail();
}

bool AIUsageCache::isFirstSighting(qint64 hash)
{
    if (!db_.isOpen()) return true;
    if (!seen_.insert(hash)) return false;
    seenNew_.push_back(hash);
    return true;
}

void AIUsageCache::add(const Bucket& bucket, const Counts& counts)
{
    const qint64 tokens = saturatingAdd(saturatingAdd(int64_t(counts.input), int64_t(counts.output)),
                                        saturatingAdd(int64_t(counts.cacheWrite), int64_t(counts.cacheRead)));
    if (tokens < 1) return;
    // Lines in a row mostly share their day, model and project.
    if (!lastAdded_ || !(bucket == lastBucket_)) {
        lastAdded_ = &pending_[bucket];
        lastBucket_ = bucket;
    }
    *lastAdded_ += counts;
}

void AIUsageCache::writeNewKeys(bool all)
{
    // Ascending keys append to the table's tree instead of splitting pages all over it.
    std::vector<int64_t>& newKeys = seenNew_;
    if (!all && newKeys.size() < seenRowsPerInsert) return;
    std::sort(newKeys.begin(), newKeys.end());
    size_t next = 0;
    for (; next + seenRowsPerInsert <= newKeys.size(); next += seenRowsPerInsert) {
        auto rows = db_.query(insertSeenRows);
        rows.bind(1, scanDay_);
        for (size_t row = 0; row < seenRowsPerInsert; ++row) rows.bind(int(row) + 2, int64_t(newKeys[next + row]));
        if (!rows.run()) fail();
    }
    if (!all) {
        newKeys.erase(newKeys.begin(), newKeys.begin() + ptrdiff_t(next));
        return;
    }
    for (; next < newKeys.size(); ++next) {
        auto row = db_.query(insertSeen);
        row.bind(1, int64_t(newKeys[next])).bind(2, scanDay_);
        if (!row.run()) fail();
    }
    newKeys.clear();
}

void AIUsageCache::flush()
{
    writeNewKeys(true);
    for (auto entry = pending_.constBegin(); entry != pending_.constEnd(); ++entry) {
        const Bucket& bucket = entry.key();
        const Counts& counts = entry.value();
        auto row = db_.query(upsertUsage);
        row.bind(1, bucket.day).bind(2, rawValue(bucket.tool)).bind(3, bucket.model).bind(4, bucket.project);
        row.bind(5, int64_t(counts.input)).bind(6, int64_t(counts.output)).bind(7, int64_t(counts.cacheWrite));
        row.bind(8, int64_t(counts.cacheWrite1h)).bind(9, int64_t(counts.cacheRead));
        if (!row.run()) fail();
    }
    pending_.clear();
    lastAdded_ = nullptr;
    if (!latestLimits_) return;
    const auto json = encodeCodexLimits(*latestLimits_);
    if (!json) return;
    auto row = db_.query(replaceLimits);
    row.bindBlob(1, *json);
    if (!row.run()) fail();
}

AIUsageSummary AIUsageCache::summary(int days, Date now)
{
    AIUsageSummary summary;
    summary.codexLimits = latestLimits_;
    summary.updatedAt = now;
    const QString since = dayText(AIUsageSummary::startOfPeriod(days, now, zone_), zone_);
    auto rows = db_.query(selectUsage);
    rows.bind(1, since);
    while (rows.next()) {
        const auto day = dayStart(rows.text(0), zone_);
        const auto tool = fromRawValue<AITool>(rows.text(1));
        if (!day || !tool) continue;
        const QString model = rows.text(2);
        const int64_t input = rows.integer(4), output = rows.integer(5), cacheWrite = rows.integer(6);
        const int64_t cacheWrite1h = rows.integer(7), cacheRead = rows.integer(8);
        std::optional<double> cost;
        if (const auto price = AIPricing::price(model))
            cost = AIPricing::cost(*price, input, output, cacheWrite, cacheWrite1h, cacheRead);
        summary.rows.append(AIUsageRow{*day, *tool, model, rows.text(3), {input, output, cacheWrite, cacheRead}, cost});
    }
    std::stable_sort(summary.rows.begin(), summary.rows.end(),
                     [](const AIUsageRow& a, const AIUsageRow& b) { return a.day < b.day; });
    return summary;
}

} // namespace orvalis

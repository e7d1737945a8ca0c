#include "app/Core/History/HistoryStore.h"

#include "platform/Numeric.h"
#include "platform/Paths.h"

#include <cmath>
#include <limits>
#include <string>

namespace orvalis {

namespace {

// Run as one batch; the last statement fails harmlessly once the column exists.
constexpr const char* openingScript =
    "PRAGMA journal_mode=WAL;\n"
    "CREATE TABLE IF NOT EXISTS system(ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, disk REAL, "
    "network REAL, gpu REAL, energy REAL, disk_write REAL);\n"
    "CREATE TABLE IF NOT EXISTS apps(ts INTEGER, app TEXT, name TEXT, path TEXT, cpu REAL, memory REAL, "
    "disk REAL, network REAL, gpu REAL, energy REAL, disk_write REAL);\n"
    "CREATE INDEX IF NOT EXISTS apps_ts ON apps(ts);\n"
    "ALTER TABLE system ADD COLUMN score REAL;";

constexpr const char* insertSystem =
    "INSERT OR REPLACE INTO system(ts, cpu, memory, disk, network, gpu, energy, disk_write, score) "
    "VALUES(?,?,?,?,?,?,?,?,?)";
// A minute written again (the wall clock stepped back) replaces its app rows like its system row.
constexpr const char* deleteMinuteApps = "DELETE FROM apps WHERE ts = ?";
constexpr const char* insertApp = "INSERT INTO apps VALUES(?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* deleteOldSystem = "DELETE FROM system WHERE ts < ?";
constexpr const char* deleteOldApps = "DELETE FROM apps WHERE ts < ?";
constexpr const char* countMinutes = "SELECT COUNT(*) FROM system WHERE ts >= ?";

std::string column(Metric metric)
{
    return columnName(historyColumn(metric));
}

} // namespace

HistoryStore::HistoryStore(const Clock& clock, QString databasePath)
    : clock_(clock), path_(std::move(databasePath))
{
    queue_.async([this] { openDatabase(); });
}

HistoryStore::~HistoryStore() = default;

QString HistoryStore::url()
{
    static const QString path = Paths::dataFolder() + QStringLiteral("/history.sqlite");
    return path;
}

void HistoryStore::openDatabase()
{
    if (!db_.open(path_, busyTimeoutMs)) return;
    db_.exec(openingScript);
    applyRetention();
}

int64_t HistoryStore::nowSeconds() const
{
    return integerOr<int64_t>(clock_.now().secondsSince1970, 0);
}

int64_t HistoryStore::windowStart(HistoryRange range) const
{
    return integerOr<int64_t>(clock_.now().secondsSince1970 - double(windowSeconds(range)), 0);
}

void HistoryStore::applyRetention()
{
    // Measured on the store's clock, like every query, rather than the database's own.
    const int64_t cutoff = nowSeconds() - retentionSeconds;
    db_.query(deleteOldSystem).bind(1, cutoff).run();
    db_.query(deleteOldApps).bind(1, cutoff).run();
}

void HistoryStore::record(SystemSnapshot snapshot, std::optional<int> score)
{
    queue_.async([this, snapshot = std::move(snapshot), score] {
        if (auto finished = accumulator_.add(snapshot, score)) write(*finished);
    });
}

void HistoryStore::write(const MinuteRecord& minute)
{
    if (!db_.isOpen()) return;
    const bool written = db_.exec("BEGIN IMMEDIATE") && writeRows(minute) && db_.exec("COMMIT");
    // A failed step or COMMIT must not leave the transaction open: the next minute's BEGIN would
    // fail and its rows would pile into a transaction that never commits.
    if (!written && db_.inTransaction()) db_.exec("ROLLBACK");
    if (minute.minute % 3600 == 0) applyRetention();
}

bool HistoryStore::writeRows(const MinuteRecord& minute)
{
    {
        auto row = db_.query(insertSystem);
        row.bind(1, minute.minute);
        for (size_t i = 0; i < historyColumnCount; ++i) row.bind(int(i) + 2, minute.system[i]);
        row.bind(int(historyColumnCount) + 2, minute.score);
        if (!row.run()) return false;
    }
    if (!db_.query(deleteMinuteApps).bind(1, minute.minute).run()) return false;
    for (const auto& app : minute.apps) {
        auto row = db_.query(insertApp);
        row.bind(1, minute.minute).bind(2, app.key).bind(3, app.name).bind(4, app.path);
        for (size_t i = 0; i < historyColumnCount; ++i) row.bind(int(i) + 5, app.values[i]);
        if (!row.run()) return false;
    }
    return true;
}

QList<HistoryPoint> HistoryStore::series(Metric metric, HistoryRange range)
{
    return queue_.syncResult([&] {
        QList<HistoryPoint> points;
        // Integer division puts each minute into the bucket starting at a multiple of the bucket.
        auto query = db_.query("SELECT ts / ?1 * ?1, AVG(" + column(metric)
                               + ") FROM system WHERE ts >= ?2 GROUP BY 1 ORDER BY 1");
        query.bind(1, bucketSeconds(range)).bind(2, windowStart(range));
        while (query.next())
            points.append(HistoryPoint{Date::fromSecondsSince1970(double(query.integer(0))), query.real(1)});
        return points;
    });
}

QList<double> HistoryStore::recent(Metric metric, int minutes)
{
    return queue_.syncResult([&] {
        QList<double> values;
        auto query = db_.query("SELECT " + column(metric) + " FROM system WHERE ts >= ? ORDER BY ts");
        query.bind(1, nowSeconds() - int64_t(minutes) * 60);
        while (query.next()) values.append(query.real(0));
        return values;
    });
}

std::optional<int64_t> HistoryStore::minutesStoredSince(int64_t start)
{
    return db_.query(countMinutes).bind(1, start).singleInteger();
}

QList<AppTotal> HistoryStore::topApps(Metric metric, HistoryRange range, int limit)
{
    return queue_.syncResult([&] {
        QList<AppTotal> totals;
        const int64_t start = windowStart(range);
        const int64_t minutes = std::max<int64_t>(minutesStoredSince(start).value_or(1), 1);
        auto query = db_.query("SELECT name, path, SUM(" + column(metric)
                               + ") / ?1 FROM apps WHERE ts >= ?2 GROUP BY app ORDER BY 3 DESC LIMIT ?3");
        query.bind(1, double(minutes)).bind(2, start).bind(3, int64_t(limit));
        while (query.next()) {
            const QString path = query.text(1);
            totals.append(AppTotal{query.text(0), path.isEmpty() ? std::nullopt : std::optional(path),
                                   query.real(2)});
        }
        return totals;
    });
}

double HistoryStore::totalBytes(HistoryTotal total, Date since)
{
    return queue_.syncResult([&] {
        // Each row holds a minute's mean rate in bytes per second.
        auto query = db_.query(std::string("SELECT SUM(") + columnName(historyColumn(total))
                               + ") * 60 FROM system WHERE ts >= ?");
        query.bind(1, integerOr<int64_t>(since.secondsSince1970, 0));
        return query.singleReal().value_or(0);
    });
}

std::optional<double> HistoryStore::averageScore(Date since)
{
    return queue_.syncResult([&]() -> std::optional<double> {
        auto query = db_.query("SELECT AVG(score), COUNT(score) FROM system WHERE score IS NOT NULL AND ts >= ?");
        query.bind(1, integerOr<int64_t>(since.secondsSince1970, 0));
        if (!query.next() || query.integer(1) <= 0) return std::nullopt;
        return query.real(0);
    });
}

double HistoryStore::average(Metric metric, Date since, int minimumMinutes)
{
    return queue_.syncResult([&] {
        const int64_t start = integerOr<int64_t>(since.secondsSince1970, 0);
        if (minimumMinutes >= 1) {
            const auto minutes = minutesStoredSince(start);
            if (!minutes || *minutes < minimumMinutes) return 0.0;
        }
        auto query = db_.query("SELECT AVG(" + column(metric) + ") FROM system WHERE ts >= ?");
        return query.bind(1, start).singleReal().value_or(0);
    });
}

} // namespace orvalis

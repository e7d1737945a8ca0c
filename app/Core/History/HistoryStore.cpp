#include "app/Core/History/HistoryStore.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"
#include "platform/runtime/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <unordered_map>

namespace orvalis {

namespace {

// Run as one batch; the last statement fails harmlessly once the column exists. App rows name
// their app by its number in app_names, and keep each value as a whole number (appValueScale);
// the key (ts, seq) is the table itself, so no index repeats it. seq is the app's place among the
// minute's rows, which breaks ties in the ranking by first appearance.
const std::string openingScript = std::string(
    "PRAGMA journal_mode=WAL;\n"
    "CREATE TABLE IF NOT EXISTS system(ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, disk REAL, "
    "network REAL, gpu REAL, energy REAL, disk_write REAL);\n") + AppNames::schema + "\n"
    "CREATE TABLE IF NOT EXISTS app_minutes(ts INTEGER NOT NULL, seq INTEGER NOT NULL, app_id INTEGER NOT NULL, "
    "cpu INTEGER, memory INTEGER, disk INTEGER, network INTEGER, gpu INTEGER, energy INTEGER, disk_write INTEGER, "
    "PRIMARY KEY(ts, seq)) WITHOUT ROWID;";
// Files written before the health score was kept lack its column.
constexpr const char* hasScoreColumn = "SELECT COUNT(*) FROM pragma_table_info('system') WHERE name = 'score'";
constexpr const char* addScoreColumn = "ALTER TABLE system ADD COLUMN score REAL;";

constexpr const char* insertSystem =
    "INSERT OR REPLACE INTO system(ts, cpu, memory, disk, network, gpu, energy, disk_write, score) "
    "VALUES(?,?,?,?,?,?,?,?,?)";
// A minute written again (the wall clock stepped back) replaces its app rows like its system row.
constexpr const char* deleteMinuteApps = "DELETE FROM app_minutes WHERE ts = ?";
constexpr const char* deleteMinuteOldApps = "DELETE FROM apps WHERE ts = ?";
constexpr const char* insertApp = "INSERT INTO app_minutes VALUES(?,?,?,?,?,?,?,?,?,?)";
constexpr const char* deleteOldSystem = "DELETE FROM system WHERE ts < ?";
constexpr const char* deleteOldApps = "DELETE FROM app_minutes WHERE ts < ?";
constexpr const char* deleteOldLegacyApps = "DELETE FROM apps WHERE ts < ?";
// A file is rewritten once a quarter of its pages are free: after the upgrade moved its app rows,
// not in steady use, where the next hour's rows reuse what retention frees.
constexpr int64_t sparseFileDivisor = 4;
constexpr const char* countMinutes = "SELECT COUNT(*) FROM system WHERE ts >= ?";
constexpr const char* countMinutesBetween = "SELECT COUNT(*) FROM system WHERE ts >= ? AND ts < ?";

std::string column(Metric metric)
{
    return columnName(historyColumn(metric));
}

// Sum and count of the non-NULL values of a group, as SQL's SUM and AVG see them.
class Mean {
public:
    void add(double value)
    {
        sum_ += value;
        ++count_;
    }
    // A summarised group: the total of `count` values.
    void add(double total, int64_t count)
    {
        sum_ += total;
        count_ += count;
    }
    bool isEmpty() const { return count_ == 0; }
    double total() const { return sum_; }
    // A group without values reads as 0, like a NULL mean.
    double value() const { return count_ ? sum_ / double(count_) : 0; }

private:
    double sum_ = 0;
    int64_t count_ = 0;
};

// Lets the app-key map be searched with the bytes SQLite hands out, without a copy per row.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace

HistoryStore::HistoryStore(const Clock& clock, QString databasePath, bool hourlySummaries)
    : clock_(clock), path_(std::move(databasePath)), useSummaries_(hourlySummaries)
{
    queue_.async([this] { openDatabase(); });
}

HistoryStore::~HistoryStore()
{
    closing_ = true;
}

QString HistoryStore::url()
{
    static const QString path = Paths::dataFolder() + QStringLiteral("/history.sqlite");
    return path;
}

void HistoryStore::openDatabase()
{
    if (!db_.open(path_, busyTimeoutMs)) {
        setProblem(L10n::format("History is not being saved: cannot open %@ (%@).", path_, db_.errorMessage()));
        return;
    }
    // A failure here (a file that is no database, a read-only one) also shows when a minute is written.
    const bool ready = db_.exec(openingScript.c_str())
        && (db_.query(hasScoreColumn).singleInteger().value_or(0) > 0 || db_.exec(addScoreColumn));
    if (!ready) setProblem(L10n::format("History is not being saved: cannot open %@ (%@).", path_, db_.errorMessage()));
    applyRetention();
    // A file whose upgrade cannot start (locked) is read in both layouts and upgraded next time.
    if (upgrade_.start()) upgradeStep();
    else if (!upgrade_.pending()) afterUpgrade();
}

void HistoryStore::upgradeStep()
{
    // One day per task, like the summaries below: minutes finished meanwhile are written between
    // the steps, into the new table, and queries read both tables until the last step.
    if (!upgrade_.step()) {
        if (!upgrade_.pending()) afterUpgrade();
    } else if (!closing_) {
        queue_.async([this] { upgradeStep(); });
    }
}

void HistoryStore::afterUpgrade()
{
    names_.prune();
    vacuumIfSparse();
    if (useSummaries_ && summaries_.prepare() && !summaries_.isBuilt()) buildSummariesStep();
}

void HistoryStore::vacuumIfSparse()
{
    // Deleted rows leave free pages that SQLite reuses but does not give back. Rewriting the
    // file once when much of it is free (after the upgrade above moved every app row) keeps it
    // at the size of its rows; incremental vacuuming would cost every write for a shrink that
    // is needed once.
    const auto pages = db_.query("PRAGMA page_count").singleInteger().value_or(0);
    const auto free = db_.query("PRAGMA freelist_count").singleInteger().value_or(0);
    if (free < 256 || free * sparseFileDivisor < pages) return;
    if (db_.exec("VACUUM")) db_.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void HistoryStore::buildSummariesStep()
{
    // One day per task, so queries and minute writes posted meanwhile are not held up by the
    // whole month; until the last step the queries read the minutes.
    if (summaries_.buildNextDay() && !closing_) queue_.async([this] { buildSummariesStep(); });
}

void HistoryStore::setProblem(std::optional<QString> problem)
{
    std::lock_guard lock(problemMutex_);
    if (problem && !problemSaid_) {
        // Once per run: a file that cannot be written would otherwise say so every minute.
        problemSaid_ = true;
        std::fprintf(stderr, "Orvalis: %s\n", qPrintable(*problem));
    }
    problem_ = std::move(problem);
}

std::optional<QString> HistoryStore::problem() const
{
    std::lock_guard lock(problemMutex_);
    return problem_;
}

bool HistoryStore::summariesBuilt()
{
    return queue_.syncResult([&] { return summaries_.isBuilt(); });
}

bool HistoryStore::upgradePending()
{
    return queue_.syncResult([&] { return upgrade_.pending(); });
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
    if (upgrade_.pending()) db_.query(deleteOldLegacyApps).bind(1, cutoff).run();
}

void HistoryStore::record(const SystemSnapshot& snapshot, std::optional<int> score)
{
    // Summed on the caller's thread: waking the store's queue for every sample would cost more
    // than the sum. Only a finished minute goes to the queue, posted under the lock so minutes
    // are written in the order they finished.
    std::lock_guard lock(accumulatorMutex_);
    if (auto finished = accumulator_.add(snapshot, score))
        queue_.async([this, minute = std::move(*finished)] { write(minute); });
}

void HistoryStore::write(const MinuteRecord& minute)
{
    if (!db_.isOpen()) return;
    const bool written = db_.exec("BEGIN IMMEDIATE") && writeRows(minute) && db_.exec("COMMIT");
    // A failed step or COMMIT must not leave the transaction open: the next minute's BEGIN would
    // fail and its rows would pile into a transaction that never commits.
    if (!written) {
        setProblem(L10n::format("History is not being saved: cannot write %@ (%@).", path_, db_.errorMessage()));
        if (db_.inTransaction()) db_.exec("ROLLBACK");
        names_.forget(); // apps added in the rolled-back transaction are gone again
    } else {
        setProblem(std::nullopt);
    }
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
    if (upgrade_.pending() && !db_.query(deleteMinuteOldApps).bind(1, minute.minute).run()) return false;
    int64_t seq = 0;
    for (const auto& app : minute.apps) {
        const auto id = names_.idOf(app.key, app.name, app.path);
        if (!id) return false;
        auto row = db_.query(insertApp);
        row.bind(1, minute.minute).bind(2, seq++).bind(3, *id);
        for (size_t i = 0; i < historyColumnCount; ++i)
            row.bind(int(i) + 4, storedAppValue(HistoryColumn(i), app.values[i]));
        if (!row.run()) return false;
    }
    return true;
}

QList<HistoryPoint> HistoryStore::series(Metric metric, HistoryRange range)
{
    return queue_.syncResult([&] {
        // Rows come in time order, so each bucket is a run of consecutive rows. Averaging the runs
        // here spares SQLite the sort that grouping by the bucket expression costs.
        const int64_t bucket = bucketSeconds(range);
        const int64_t start = windowStart(range);
        // Buckets of whole hours read the hourly sums from the first whole hour on; the minutes
        // before it are read one by one.
        const bool hourly = readsSummaries() && bucket % HourlySummaries::hourSeconds == 0;
        const int64_t minutesEnd = hourly ? HourlySummaries::firstWholeHour(start) : std::numeric_limits<int64_t>::max();
        QList<HistoryPoint> points;
        std::optional<int64_t> current;
        Mean mean;
        const auto close = [&] {
            // A bucket of NULL minutes (nothing measured) is a gap in the chart, not a 0.
            if (current)
                points.append(HistoryPoint{Date::fromSecondsSince1970(double(*current)),
                                           mean.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : mean.value()});
        };
        const auto enter = [&](int64_t second) {
            // Integer division puts each minute into the bucket starting at a multiple of the bucket.
            const int64_t bucketStart = second / bucket * bucket;
            if (bucketStart != current) {
                close();
                current = bucketStart;
                mean = Mean();
            }
        };
        auto query = db_.query("SELECT ts, " + column(metric) + " FROM system WHERE ts >= ? AND ts < ? ORDER BY ts");
        query.bind(1, start).bind(2, minutesEnd);
        while (query.next()) {
            enter(query.integer(0));
            if (!query.isNull(1)) mean.add(query.real(1));
        }
        if (hourly) {
            summaries_.forEachSystemHour(historyColumn(metric), minutesEnd, [&](int64_t hour, double sum, int64_t count) {
                enter(hour);
                mean.add(sum, count);
            });
        }
        close();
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

std::optional<int64_t> HistoryStore::minutesStoredBetween(int64_t start, int64_t end)
{
    return db_.query(countMinutesBetween).bind(1, start).bind(2, end).singleInteger();
}

QList<AppTotal> HistoryStore::topApps(Metric metric, HistoryRange range, int limit)
{
    return queue_.syncResult([&] {
        const int64_t start = windowStart(range);
        const bool hourly = readsSummaries();
        const int64_t minutesEnd = hourly ? HourlySummaries::firstWholeHour(start) : std::numeric_limits<int64_t>::max();
        // Minutes in which the app was not written count as 0 for it.
        int64_t stored = minutesStoredBetween(start, minutesEnd).value_or(hourly ? 0 : 1);
        if (hourly) stored += summaries_.minutesFrom(minutesEnd);
        const int64_t minutes = std::max<int64_t>(stored, 1);

        // Summed here rather than with GROUP BY: sorting a month of rows takes SQLite over a
        // second. Each app keeps the name and path of its first row in the range, and ties rank
        // in the order the apps first appeared.
        struct Group {
            QString name;
            QString path;
            Mean sum;
            std::pair<int64_t, int64_t> first{std::numeric_limits<int64_t>::max(), 0}; // time and place of the first row
        };
        QList<Group> groups;
        std::unordered_map<std::string, qsizetype, TextHash, std::equal_to<>> groupOf;
        const auto groupFor = [&](std::string_view key) -> qsizetype {
            auto found = groupOf.find(key);
            if (found == groupOf.end()) {
                found = groupOf.emplace(std::string(key), groups.size()).first;
                groups.append(Group{});
            }
            return found->second;
        };
        // The group of each app number met, with the name and path that number stands for.
        struct Numbered {
            qsizetype group;
            QString name;
            QString path;
        };
        std::unordered_map<int64_t, Numbered> numbers;
        const auto numbered = [&](int64_t id) -> const Numbered& {
            auto found = numbers.find(id);
            if (found == numbers.end()) {
                const AppNames::Entry entry = names_.entry(id).value_or(AppNames::Entry{});
                found = numbers.emplace(id, Numbered{groupFor(entry.key.toStdString()), entry.name, entry.path}).first;
            }
            return found->second;
        };
        // Names are read only when a row is the earliest of its app so far.
        const auto note = [&](qsizetype at, std::pair<int64_t, int64_t> first, const auto& names) -> Mean& {
            Group& group = groups[at];
            if (first < group.first) {
                std::tie(group.name, group.path) = names();
                group.first = first;
            }
            return group.sum;
        };
        const HistoryColumn valueColumn = historyColumn(metric);
        const double scale = appValueScale(valueColumn);
        const auto fromNumber = [&](const Numbered& app) { return std::pair(app.name, app.path); };

        auto query = db_.query("SELECT app_id, " + column(metric) + ", ts, seq FROM app_minutes WHERE ts >= ? AND ts < ?");
        query.bind(1, start).bind(2, minutesEnd);
        while (query.next()) {
            const Numbered& app = numbered(query.integer(0));
            Mean& sum = note(app.group, {query.integer(2), query.integer(3)}, [&] { return fromNumber(app); });
            if (!query.isNull(1)) sum.add(double(query.integer(1)) / scale);
        }
        if (upgrade_.pending()) {
            // Rows not moved yet; a minute is in one table or the other, so the row ids here only
            // ever break ties with rows of the same table.
            auto old = db_.query("SELECT app, name, path, " + column(metric) + ", ts, rowid FROM apps WHERE ts >= ? AND ts < ?");
            old.bind(1, start).bind(2, minutesEnd);
            while (old.next()) {
                Mean& sum = note(groupFor(old.bytes(0)), {old.integer(4), old.integer(5)},
                                 [&] { return std::pair(old.text(1), old.text(2)); });
                if (!old.isNull(3)) sum.add(old.real(3));
            }
        }
        if (hourly) {
            summaries_.forEachAppHour(valueColumn, minutesEnd, [&](const HourlySummaries::AppHour& hour) {
                const Numbered& app = numbered(hour.app);
                note(app.group, hour.first, [&] { return fromNumber(app); }).add(double(hour.sum) / scale, hour.count);
            });
        }

        QList<qsizetype> order(groups.size());
        std::iota(order.begin(), order.end(), 0);
        // Largest first; an app with no value at all ranks below every number, as NULL does in SQL;
        // equal totals keep the order in which the apps first appeared.
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const Group& x = groups[a];
            const Group& y = groups[b];
            if (x.sum.isEmpty() != y.sum.isEmpty()) return y.sum.isEmpty();
            if (x.sum.total() != y.sum.total()) return x.sum.total() > y.sum.total();
            return x.first < y.first;
        });
        if (limit >= 0 && order.size() > limit) order.resize(limit);

        QList<AppTotal> totals;
        for (qsizetype i : order) {
            const Group& group = groups[i];
            totals.append(AppTotal{group.name, group.path.isEmpty() ? std::nullopt : std::optional(group.path),
                                   group.sum.total() / double(minutes)});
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

std::optional<double> HistoryStore::average(Metric metric, Date since, int minimumMinutes)
{
    return queue_.syncResult([&]() -> std::optional<double> {
        const int64_t start = integerOr<int64_t>(since.secondsSince1970, 0);
        const auto minutes = minutesStoredSince(start);
        if (!minutes || *minutes < std::max(minimumMinutes, 1)) return std::nullopt;
        auto query = db_.query("SELECT AVG(" + column(metric) + ") FROM system WHERE ts >= ?");
        return query.bind(1, start).singleReal();
    });
}

} // namespace orvalis

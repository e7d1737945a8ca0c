#include "app/Core/History/HourlySummaries.h"

#include <algorithm>
#include <limits>
#include <string>

namespace orvalis {
namespace {

constexpr int64_t buildStepSeconds = 24 * HourlySummaries::hourSeconds;

// Column lists built only from the closed set of value columns: no outside text reaches SQL.
std::string columnList(const char* format)
{
    std::string out;
    for (size_t i = 0; i < historyColumnCount; ++i) {
        const std::string name = columnName(HistoryColumn(i));
        std::string part = format;
        for (size_t at; (at = part.find('$')) != std::string::npos;) part.replace(at, 1, name);
        out += ", " + part;
    }
    return out;
}

std::string schema()
{
    return "CREATE TABLE IF NOT EXISTS system_hours(hour INTEGER PRIMARY KEY, minutes INTEGER"
           + columnList("$_sum REAL, $_count INTEGER") + ");\n"
           + "CREATE TABLE IF NOT EXISTS app_hours(hour INTEGER, app_id INTEGER, first_ts INTEGER, first_seq INTEGER, "
             "rows INTEGER"
           + columnList("$_sum INTEGER, $_count INTEGER") + ", PRIMARY KEY(hour, app_id)) WITHOUT ROWID;\n";
}

// The hour of a minute row, in SQL over the row `row` ("NEW" or "OLD").
std::string hourOf(const std::string& row)
{
    return "(" + row + ".ts - " + row + ".ts % 3600)";
}

// A system hour summed again from its minutes.
std::string systemHourFrom(const std::string& hour)
{
    return "DELETE FROM system_hours WHERE hour = " + hour + ";\n"
           + "INSERT INTO system_hours SELECT " + hour + ", COUNT(*)" + columnList("TOTAL($), COUNT($)")
           + " FROM system WHERE ts >= " + hour + " AND ts < " + hour + " + 3600 HAVING COUNT(*) > 0;\n";
}

// Triggers keep the hours in step with every write to the minute tables, whoever writes them,
// inside the writer's own transaction. A system hour is summed again from its (at most 60)
// minutes, which also covers a minute replaced in place; an app row adds itself to its hour, or
// takes itself out again.
std::string triggers()
{
    std::string addApp, firstOf;
    for (const char* field : {"first_seq", "first_ts"})
        firstOf += std::string(", ") + field + " = CASE WHEN (excluded.first_ts, excluded.first_seq) < (first_ts, "
                   "first_seq) THEN excluded." + field + " ELSE " + field + " END";
    return "CREATE TRIGGER IF NOT EXISTS system_hours_insert AFTER INSERT ON system BEGIN\n" + systemHourFrom(hourOf("NEW"))
           + "END;\n"
           + "CREATE TRIGGER IF NOT EXISTS system_hours_delete AFTER DELETE ON system BEGIN\n" + systemHourFrom(hourOf("OLD"))
           + "END;\n"
           + "CREATE TRIGGER IF NOT EXISTS app_minutes_insert AFTER INSERT ON app_minutes BEGIN\n"
           + "INSERT INTO app_hours VALUES(" + hourOf("NEW") + ", NEW.app_id, NEW.ts, NEW.seq, 1"
           + columnList("IFNULL(NEW.$, 0), NEW.$ IS NOT NULL") + ") ON CONFLICT(hour, app_id) DO UPDATE SET rows = rows + 1"
           + columnList("$_sum = $_sum + excluded.$_sum, $_count = $_count + excluded.$_count") + firstOf + ";\n"
           + "END;\n"
           + "CREATE TRIGGER IF NOT EXISTS app_minutes_delete AFTER DELETE ON app_minutes BEGIN\n"
           + "UPDATE app_hours SET rows = rows - 1" + columnList("$_sum = $_sum - IFNULL(OLD.$, 0), $_count = $_count - (OLD.$ IS NOT NULL)")
           + " WHERE hour = " + hourOf("OLD") + " AND app_id = OLD.app_id;\n"
           + "DELETE FROM app_hours WHERE hour = " + hourOf("OLD") + " AND app_id = OLD.app_id AND rows <= 0;\n"
           + "END;";
}

std::string rebuildSystem()
{
    return "INSERT INTO system_hours SELECT ?1, COUNT(*)" + columnList("TOTAL($), COUNT($)")
           + " FROM system WHERE ts >= ?1 AND ts < ?1 + 3600 HAVING COUNT(*) > 0";
}

// With exactly one MIN() in the query, the bare column (seq) comes from the row holding the
// minimum: the app's first row in the hour (an app has one row per minute).
std::string rebuildApps()
{
    return "INSERT INTO app_hours SELECT ?1, app_id, MIN(ts), seq, COUNT(*)" + columnList("TOTAL($), COUNT($)")
           + " FROM app_minutes WHERE ts >= ?1 AND ts < ?1 + 3600 GROUP BY app_id";
}

std::string sumAndCount(HistoryColumn column)
{
    const std::string name = columnName(column);
    return name + "_sum, " + name + "_count";
}

} // namespace

int64_t HourlySummaries::firstWholeHour(int64_t second)
{
    const int64_t floor = second >= 0 ? second / hourSeconds * hourSeconds
                                      : -((-second + hourSeconds - 1) / hourSeconds) * hourSeconds;
    return floor == second ? floor : floor + hourSeconds;
}

bool HourlySummaries::prepare()
{
    prepared_ = db_.exec(schema().c_str()) && db_.exec(triggers().c_str());
    if (!prepared_) return false;
    built_ = db_.query("PRAGMA user_version").singleInteger().value_or(0) >= builtVersion;
    return true;
}

bool HourlySummaries::rebuildHourOf(int64_t second)
{
    const int64_t hour = firstWholeHour(second) == second ? second : firstWholeHour(second) - hourSeconds;
    return db_.query("DELETE FROM system_hours WHERE hour = ?").bind(1, hour).run()
           && db_.query(rebuildSystem()).bind(1, hour).run()
           && db_.query("DELETE FROM app_hours WHERE hour = ?").bind(1, hour).run()
           && db_.query(rebuildApps()).bind(1, hour).run();
}

bool HourlySummaries::buildNextDay()
{
    if (built_ || !prepared_) return false;
    const auto newest = db_.query("SELECT MAX(ts) FROM system").singleInteger();
    const auto newestApp = db_.query("SELECT MAX(ts) FROM app_minutes").singleInteger();
    if (!newest && !newestApp) {
        built_ = db_.exec("PRAGMA user_version = 1");
        return false;
    }
    if (!nextBuildHour_) {
        // From the oldest row of either table: starting anywhere earlier would walk the hours
        // since 1970 one by one.
        const auto oldest = db_.query("SELECT MIN(ts) FROM system").singleInteger();
        const auto oldestApp = db_.query("SELECT MIN(ts) FROM app_minutes").singleInteger();
        const int64_t first = std::min(oldest.value_or(std::numeric_limits<int64_t>::max()),
                                       oldestApp.value_or(std::numeric_limits<int64_t>::max()));
        nextBuildHour_ = firstWholeHour(first) - hourSeconds;
    }
    const int64_t last = std::max(newest.value_or(-1), newestApp.value_or(-1));
    if (*nextBuildHour_ > last) {
        built_ = db_.exec("PRAGMA user_version = 1");
        return false;
    }
    const int64_t end = *nextBuildHour_ + buildStepSeconds;
    bool ok = db_.exec("BEGIN IMMEDIATE");
    for (int64_t hour = *nextBuildHour_; ok && hour < end; hour += hourSeconds) ok = rebuildHourOf(hour);
    ok = ok && db_.exec("COMMIT");
    if (!ok) {
        if (db_.inTransaction()) db_.exec("ROLLBACK");
        // A locked file is tried again on the next step, a few times: one that stays locked or
        // is read-only would otherwise keep the history queue busy for good.
        return ++failures_ < triesPerOpening;
    }
    failures_ = 0;
    nextBuildHour_ = end;
    return true;
}

void HourlySummaries::forEachSystemHour(HistoryColumn column, int64_t fromHour,
                                        const std::function<void(int64_t, double, int64_t)>& row)
{
    auto query = db_.query("SELECT hour, " + sumAndCount(column) + " FROM system_hours WHERE hour >= ? ORDER BY hour");
    query.bind(1, fromHour);
    while (query.next()) row(query.integer(0), query.real(1), query.integer(2));
}

int64_t HourlySummaries::minutesFrom(int64_t fromHour)
{
    return db_.query("SELECT TOTAL(minutes) FROM system_hours WHERE hour >= ?").bind(1, fromHour).singleInteger().value_or(0);
}

void HourlySummaries::forEachAppHour(HistoryColumn column, int64_t fromHour, const std::function<void(const AppHour&)>& row)
{
    // In key order (hour, app_id), which needs no sort; callers order apps by first_ts and first_seq.
    auto query = db_.query("SELECT app_id, " + sumAndCount(column) + ", first_ts, first_seq FROM app_hours WHERE hour >= ?");
    query.bind(1, fromHour);
    while (query.next())
        row(AppHour{query.integer(0), query.integer(1), query.integer(2), {query.integer(3), query.integer(4)}});
}

} // namespace orvalis

/*
 * Builds history files in the layouts of earlier versions, so that upgrade and summary tests can
 * start from a file the store has to convert. createLegacyTables always creates the system and
 * apps tables and the apps_ts index. For the hourlySummaries layout it also adds a score column to
 * system, an app_hours table kept by triggers on apps, and sets user_version to 1. insertLegacyApp
 * writes one apps row, with its values bound in order from the cpu column on.
 */
#include "tests/Core/History/LegacyHistoryFile.h"

namespace orvalis::test {

bool createLegacyTables(SqliteDatabase& db, LegacyLayout layout)
{
    // The two layouts' system tables differ only in the trailing score column.
    const bool summaries = layout == LegacyLayout::hourlySummaries;
    // apps is created without IF NOT EXISTS, so a second call on the same file makes exec fail and
    // the function return false.
    const bool tables =
        db.exec(summaries ? "CREATE TABLE IF NOT EXISTS system(ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, disk REAL, network REAL, "
                            "gpu REAL, energy REAL, disk_write REAL, score REAL);"
                          : "CREATE TABLE IF NOT EXISTS system(ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, disk REAL, network REAL, "
                            "gpu REAL, energy REAL, disk_write REAL);")
        && db.exec("CREATE TABLE apps(ts INTEGER, app TEXT, name TEXT, path TEXT, cpu REAL, memory REAL, disk REAL, "
                   "network REAL, gpu REAL, energy REAL, disk_write REAL);"
                   "CREATE INDEX apps_ts ON apps(ts);");
    // Returns false if the shared tables failed; the firstRelease layout ends here with just those
    // tables.
    if (!tables || !summaries) return tables;
    // The app summaries of that version, with the triggers that kept them (counts only: enough
    // for a file whose upgrade forgets to drop them to fail).
    return db.exec("CREATE TABLE app_hours(hour INTEGER, app TEXT, name TEXT, path TEXT, first_ts INTEGER, "
                   "first_row INTEGER, rows INTEGER, cpu_sum REAL, cpu_count INTEGER, PRIMARY KEY(hour, app));"
                   "CREATE TRIGGER app_hours_insert AFTER INSERT ON apps BEGIN "
                   "INSERT INTO app_hours(hour, app, name, path, first_ts, first_row, rows) VALUES(NEW.ts - NEW.ts % 3600, "
                   "NEW.app, NEW.name, NEW.path, NEW.ts, NEW.rowid, 1) ON CONFLICT(hour, app) DO UPDATE SET rows = rows + 1; "
                   "END;"
                   "CREATE TRIGGER app_hours_delete AFTER DELETE ON apps BEGIN "
                   "UPDATE app_hours SET rows = rows - 1 WHERE hour = OLD.ts - OLD.ts % 3600 AND app = OLD.app; END;"
                   "PRAGMA user_version = 1;");
}

// Binding starts at column 5 (cpu), so {50} fills cpu alone and every later value column stays
// unbound, which SQLite stores as NULL.
bool insertLegacyApp(SqliteDatabase& db, int64_t ts, const QString& key, const QString& name, const QString& path,
                     std::initializer_list<double> values)
{
    auto row = db.query("INSERT INTO apps VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    row.bind(1, ts).bind(2, key).bind(3, name).bind(4, path);
    int column = 5;
    for (double value : values) row.bind(column++, value);
    return row.run();
}

} // namespace orvalis::test

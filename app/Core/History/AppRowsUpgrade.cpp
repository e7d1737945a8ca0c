#include "app/Core/History/AppRowsUpgrade.h"

#include "app/Core/History/HistoryColumn.h"

#include <string>

namespace orvalis {
namespace {

// Built only from the closed set of value columns: no outside text reaches SQL.
std::string scaledColumns()
{
    std::string out;
    for (size_t i = 0; i < historyColumnCount; ++i) {
        const HistoryColumn column = HistoryColumn(i);
        // ROUND goes half away from zero, like std::round in the writer.
        out += ", CAST(ROUND(a." + std::string(columnName(column)) + " * "
               + std::to_string(int64_t(appValueScale(column))) + ") AS INTEGER)";
    }
    return out;
}

// Rows keep their order within a minute (the row id of the old table) as their sequence number,
// which breaks ties in the ranking as the row id did. A row whose minute the store has already
// written again is left out.
std::string moveDay()
{
    return "INSERT OR IGNORE INTO app_minutes SELECT a.ts, ROW_NUMBER() OVER (PARTITION BY a.ts ORDER BY a.rowid) - 1, "
           "n.id" + scaledColumns()
           + " FROM apps a JOIN app_names n ON n.app = IFNULL(a.app, '') AND n.name = IFNULL(a.name, '') "
             "AND n.path = IFNULL(a.path, '') WHERE a.ts >= ?1 AND a.ts < ?2";
}

constexpr const char* addNames = "INSERT OR IGNORE INTO app_names(app, name, path) SELECT DISTINCT IFNULL(app, ''), "
                                 "IFNULL(name, ''), IFNULL(path, '') FROM apps WHERE ts >= ?1 AND ts < ?2";

} // namespace

bool AppRowsUpgrade::legacyTableExists()
{
    return db_.query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'apps'")
               .singleInteger()
               .value_or(0)
           > 0;
}

bool AppRowsUpgrade::pending()
{
    if (pending_) pending_ = legacyTableExists();
    return pending_;
}

bool AppRowsUpgrade::start()
{
    pending_ = legacyTableExists();
    if (!pending_) return false;
    // The old summaries name apps by key; their triggers would also fire for every row deleted
    // from `apps` below.
    const bool oldSummaries =
        db_.query("SELECT COUNT(*) FROM pragma_table_info('app_hours') WHERE name = 'name'").singleInteger().value_or(0) > 0;
    if (oldSummaries) {
        const bool dropped = db_.exec("BEGIN IMMEDIATE; DROP TRIGGER IF EXISTS app_hours_insert; "
                                      "DROP TRIGGER IF EXISTS app_hours_delete; DROP TABLE IF EXISTS app_hours; "
                                      "PRAGMA user_version = 0; COMMIT;");
        if (!dropped) {
            if (db_.inTransaction()) db_.exec("ROLLBACK");
            return false; // a locked file: tried again at the next opening, the old rows read meanwhile
        }
    }
    return true;
}

bool AppRowsUpgrade::step()
{
    if (!pending_) return false;
    if (!db_.exec("BEGIN IMMEDIATE")) return ++failures_ < triesPerOpening;
    bool ok = true;
    if (!legacyTableExists()) {
        pending_ = false;
    } else if (const auto oldest = db_.query("SELECT MIN(ts) FROM apps").singleInteger()) {
        const int64_t end = *oldest + stepSeconds;
        ok = db_.query(addNames).bind(1, *oldest).bind(2, end).run()
             && db_.query(moveDay()).bind(1, *oldest).bind(2, end).run()
             && db_.query("DELETE FROM apps WHERE ts < ?").bind(1, end).run();
    } else {
        // Rows with a NULL time cannot be placed in any range; nothing ever read them.
        ok = db_.exec("DROP TABLE apps");
        pending_ = !ok;
    }
    ok = ok && db_.exec("COMMIT");
    if (!ok) {
        if (db_.inTransaction()) db_.exec("ROLLBACK");
        // Another connection holding the lock lets go soon; a file that cannot be written does
        // not, and is left for a later opening.
        return ++failures_ < triesPerOpening;
    }
    failures_ = 0;
    return pending_;
}

} // namespace orvalis

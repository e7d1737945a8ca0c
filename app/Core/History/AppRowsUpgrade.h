#pragma once

#include "app/Core/History/SqliteDatabase.h"

#include <cstdint>

namespace orvalis {

// Moves the app rows of a file from before the app_names table (the `apps` table, holding key,
// name and path in every row and each value as a REAL) into app_minutes, a day per step, oldest
// first. Each step is one transaction that copies a day and deletes it from `apps`, so a quit at
// any point leaves a file whose every row is in exactly one of the two tables and whose next
// opening goes on from there; the last step drops `apps`. Until then the store writes new minutes
// to app_minutes only and reads both tables. Any hourly summaries of the old layout are dropped
// at the start and built again once the rows have moved.
class AppRowsUpgrade {
public:
    static constexpr int64_t stepSeconds = 86'400;
    static constexpr int triesPerOpening = backgroundStepTries;

    explicit AppRowsUpgrade(SqliteDatabase& db) : db_(db) {}

    // Looks for old rows and, when there are some, drops the summaries of the old layout. True
    // while rows are left to move.
    bool start();
    // Whether `apps` is still there, asked of the file: another connection may have finished.
    bool pending();
    // Moves the oldest day left; true while there is more to do. A failed step is tried again
    // a few times, then the rest is left for a later opening (both tables are read meanwhile).
    bool step();

private:
    bool legacyTableExists();

    SqliteDatabase& db_;
    bool pending_ = false;
    int failures_ = 0;
};

} // namespace orvalis

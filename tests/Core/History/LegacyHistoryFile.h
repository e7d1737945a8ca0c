#pragma once

#include "app/Core/History/SqliteDatabase.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace orvalis::test {

// The layouts of history files from earlier versions, which the store upgrades when it opens them.
enum class LegacyLayout {
    firstRelease,   // no score column, no hourly summaries
    hourlySummaries // score column, summaries keyed by app name, marked built
};

// Creates the tables of `layout` (in an empty file, or beside the tables the store creates).
bool createLegacyTables(SqliteDatabase& db, LegacyLayout layout);

// A row of the old `apps` table, which held key, name and path in every row; values in column
// order (cpu, memory, disk, network, gpu, energy, disk_write), NaN stored as NULL.
bool insertLegacyApp(SqliteDatabase& db, int64_t ts, const QString& key, const QString& name, const QString& path,
                     std::initializer_list<double> values);

} // namespace orvalis::test

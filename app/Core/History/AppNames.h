#pragma once

#include "app/Core/History/SqliteDatabase.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalis {

// The apps history has seen, each (key, name, path) stored once and referred to by its number
// from the minute and hour rows. An app renamed or moved gets a second number under the same
// key, so each row still names the app as it was when written.
class AppNames {
public:
    static constexpr const char* schema =
        "CREATE TABLE IF NOT EXISTS app_names(id INTEGER PRIMARY KEY, app TEXT NOT NULL, name TEXT NOT NULL, "
        "path TEXT NOT NULL, UNIQUE(app, name, path));";

    struct Entry {
        QString key;
        QString name;
        QString path; // empty when the app has no bundle
    };

    explicit AppNames(SqliteDatabase& db) : db_(db) {}

    // The number of the app, added when new; meant for the writer's transaction.
    std::optional<int64_t> idOf(const QString& key, const QString& name, const QString& path);
    // Drops the numbers remembered since they may belong to a transaction that was rolled back.
    void forget() { ids_.clear(); }
    // The app a number stands for; none for a number no longer stored.
    std::optional<Entry> entry(int64_t id);
    // Deletes the apps no minute row refers to any more, once their last minute has aged out.
    void prune();

private:
    SqliteDatabase& db_;
    QHash<QString, int64_t> ids_; // key, name and path joined by NUL
};

} // namespace orvalis

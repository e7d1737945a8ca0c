/*
 * Turns each (key, name, path) into its app_names row number, adding unseen ones and caching the
 * numbers found; it also reads a number back into its triple and deletes rows no minute uses,
 * clearing the cache when it does.
 */
#include "app/Core/History/AppNames.h"

namespace orvalis {

std::optional<int64_t> AppNames::idOf(const QString& key, const QString& name, const QString& path)
{
    // NUL separators keep triples such as ("ab", "c") and ("a", "bc") from joining into the same
    // cache key.
    const QString joined = key + QChar(0) + name + QChar(0) + path;
    if (const auto found = ids_.constFind(joined); found != ids_.cend()) return *found;
    // OR IGNORE keeps an existing triple's row, so the SELECT below finds its number either way.
    if (!db_.query("INSERT OR IGNORE INTO app_names(app, name, path) VALUES(?,?,?)")
             .bind(1, key)
             .bind(2, name)
             .bind(3, path)
             .run())
        return std::nullopt;
    const auto id = db_.query("SELECT id FROM app_names WHERE app = ? AND name = ? AND path = ?")
                        .bind(1, key)
                        .bind(2, name)
                        .bind(3, path)
                        .singleInteger();
    if (id) ids_.insert(joined, *id);
    return id;
}

std::optional<AppNames::Entry> AppNames::entry(int64_t id)
{
    auto query = db_.query("SELECT app, name, path FROM app_names WHERE id = ?");
    query.bind(1, id);
    if (!query.next()) return std::nullopt;
    return Entry{query.text(0), query.text(1), query.text(2)};
}

void AppNames::prune()
{
    // One pass over the minutes; run at opening, not per minute.
    if (db_.query("DELETE FROM app_names WHERE id NOT IN (SELECT app_id FROM app_minutes)").run()
        && db_.changes() > 0)
        forget();
}

} // namespace orvalis

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace orvalis {

// One use of a prepared statement. Values are only ever bound, never spliced into the SQL text.
// Destroying the query resets the statement and clears its bindings, so the cached statement is
// ready for the next use and holds no read lock in between.
class SqliteQuery {
public:
    explicit SqliteQuery(sqlite3_stmt* statement) : statement_(statement) {}
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    // False when the statement could not be prepared; every other call is then a no-op.
    bool isValid() const { return statement_ != nullptr; }

    // Parameters count from 1, as in SQL's "?1".
    SqliteQuery& bind(int index, int64_t value);
    // Not-a-number and infinities are stored as NULL.
    SqliteQuery& bind(int index, double value);
    // No value is stored as NULL.
    SqliteQuery& bind(int index, std::optional<int64_t> value);
    SqliteQuery& bind(int index, const QString& text);
    SqliteQuery& bindBlob(int index, QByteArrayView bytes);

    // Steps once: true when a row is available.
    bool next();
    // Runs a statement that returns no rows; true when it completed.
    bool run();

    int64_t integer(int column) const;
    // NULL reads as 0.
    double real(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes, valid until the next step; for hot loops that only compare.
    std::string_view bytes(int column) const;
    bool isNull(int column) const;
    // The column's bytes as a blob; NULL reads as empty.
    QByteArray blob(int column) const;

    // The first column of the first row; no row, a NULL or a failed step gives no value.
    std::optional<int64_t> singleInteger();
    std::optional<double> singleReal();

private:
    sqlite3_stmt* statement_;
};

// How many steps in a row a background rewrite of the file (each step a transaction that first
// waits for the lock) may fail before the rest is left for the next opening.
inline constexpr int backgroundStepTries = 40;

// A connection that keeps every statement it prepared, so repeated writes and queries skip the
// parser. Not thread-safe: its owner runs it on one queue.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating when missing) the file; false leaves the connection closed.
    bool open(const QString& path, int busyTimeoutMs);
    bool isOpen() const { return db_ != nullptr; }
    // Why the last open or statement failed, in SQLite's words (and the system's, when known).
    QString errorMessage() const;
    // SQLite's primary result code of the last failed open or statement.
    int errorCode() const;

    // Runs a script of statements separated by semicolons, stopping at the first that fails.
    bool exec(const char* script);
    // The cached statement for `sql`, prepared on first use. An invalid query when closed or
    // when the text does not prepare.
    SqliteQuery query(const std::string& sql);
    // True while a transaction is open on this connection.
    bool inTransaction() const;
    // Rows inserted, changed or deleted by the connection's last completed statement.
    int64_t changes() const;

private:
    sqlite3* db_ = nullptr;
    QString openError_;
    int openErrorCode_ = 0;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

} // namespace orvalis

/*
 * Wraps the SQLite C API. SqliteDatabase owns the connection and a cache of prepared statements
 * keyed by their SQL text. query() hands out a SqliteQuery over the cached statement, and the
 * query's destructor resets the statement for its next use. A query whose statement failed to
 * prepare holds null: its binds do nothing, next() and run() return false and the single readers
 * return nothing.
 */
#include "app/Core/History/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstring>

#include <cmath>

namespace orvalis {

SqliteQuery::~SqliteQuery()
{
    if (!statement_) return;
    // The reset lets the shared statement run again from the start, and clearing the bindings
    // stops the next use from seeing old values. Two live queries over the same SQL would step the
    // one statement.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SqliteQuery& SqliteQuery::bind(int index, int64_t value)
{
    if (statement_) sqlite3_bind_int64(statement_, index, value);
    return *this;
}

SqliteQuery& SqliteQuery::bind(int index, double value)
{
    if (!statement_) return *this;
    // NaN or infinite values are stored as NULL, so the hourly counts of non-NULL values leave
    // them out.
    if (std::isfinite(value))
        sqlite3_bind_double(statement_, index, value);
    else
        sqlite3_bind_null(statement_, index);
    return *this;
}

SqliteQuery& SqliteQuery::bind(int index, std::optional<int64_t> value)
{
    if (!statement_) return *this;
    if (value)
        sqlite3_bind_int64(statement_, index, *value);
    else
        sqlite3_bind_null(statement_, index);
    return *this;
}

SqliteQuery& SqliteQuery::bind(int index, const QString& text)
{
    if (!statement_) return *this;
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is gone once bind returns.
    sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteQuery& SqliteQuery::bindBlob(int index, QByteArrayView bytes)
{
    if (statement_) sqlite3_bind_blob64(statement_, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

bool SqliteQuery::next()
{
    // False both after the last row and on an error.
    return statement_ && sqlite3_step(statement_) == SQLITE_ROW;
}

bool SqliteQuery::run()
{
    // True only when the statement finishes; a statement that yields a row gives false.
    return statement_ && sqlite3_step(statement_) == SQLITE_DONE;
}

int64_t SqliteQuery::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqliteQuery::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

QString SqliteQuery::text(int column) const
{
    const std::string_view utf8 = bytes(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string_view SqliteQuery::bytes(int column) const
{
    // The text is read before its byte count, which then measures the UTF-8 form; NULL gives an
    // empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return std::string_view(text, size_t(sqlite3_column_bytes(statement_, column)));
}

bool SqliteQuery::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

QByteArray SqliteQuery::blob(int column) const
{
    const void* bytes = sqlite3_column_blob(statement_, column);
    // An empty or NULL blob comes back as an empty array.
    if (!bytes) return {};
    return QByteArray(static_cast<const char*>(bytes), qsizetype(sqlite3_column_bytes(statement_, column)));
}

std::optional<int64_t> SqliteQuery::singleInteger()
{
    // MIN() or MAX() over no rows still gives a row, holding NULL; it must not read as 0.
    if (!next() || isNull(0)) return std::nullopt;
    return integer(0);
}

std::optional<double> SqliteQuery::singleReal()
{
    if (!next() || isNull(0)) return std::nullopt;
    return real(0);
}

namespace {

// SQLite's message, with the system's reason where a system call failed underneath.
QString describe(sqlite3* db, int code)
{
    // A failed open may leave no handle, so the message then comes from the code alone.
    QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    if (systemError != 0) message += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(systemError));
    return message;
}

} // namespace

SqliteDatabase::~SqliteDatabase()
{
    // Every cached statement is finalized first, since a connection with live statements does not
    // close.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    if (db_) sqlite3_close(db_);
}

bool SqliteDatabase::open(const QString& path, int busyTimeoutMs)
{
    sqlite3* db = nullptr;
    // One queue owns the connection, so SQLite's per-call locking would only cost time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = describe(db, rc);
        // Only the primary code is kept, so an extended code such as SQLITE_IOERR_READ reads as
        // SQLITE_IOERR.
        openErrorCode_ = rc & 0xff;
        sqlite3_close(db); // a failed open still allocates a handle
        return false;
    }
    openError_.clear();
    openErrorCode_ = 0;
    // A statement meeting another connection's lock retries for up to busyTimeoutMs before failing
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    db_ = db;
    return true;
}

QString SqliteDatabase::errorMessage() const
{
    return db_ ? describe(db_, sqlite3_errcode(db_)) : openError_;
}

int SqliteDatabase::errorCode() const
{
    return db_ ? sqlite3_errcode(db_) : openErrorCode_;
}

bool SqliteDatabase::exec(const char* script)
{
    return db_ && sqlite3_exec(db_, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteQuery SqliteDatabase::query(const std::string& sql)
{
    if (!db_) return SqliteQuery(nullptr);
    // The same SQL text reuses the same prepared statement.
    if (auto found = statements_.find(sql); found != statements_.end()) return SqliteQuery(found->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
            != SQLITE_OK
        || !statement) {
        sqlite3_finalize(statement);
        return SqliteQuery(nullptr); // not cached: a later try may find the schema in place
    }
    statements_.emplace(sql, statement);
    return SqliteQuery(statement);
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off only inside an open BEGIN, which tells a failed step whether a ROLLBACK is
    // due.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

int64_t SqliteDatabase::changes() const
{
    // Rows changed by the latest INSERT, UPDATE or DELETE on this connection.
    return db_ ? sqlite3_changes64(db_) : 0;
}

} // namespace orvalis

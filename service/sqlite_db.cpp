/*
 * Wraps the SQLite C API in move-only owners that throw SqliteError on failure. SqliteDb holds one
 * connection and hands out SqliteStatement objects that borrow its handle, so the connection must
 * outlive them. SqliteTransaction brackets work on that connection and rolls back unless commit
 * succeeded.
 */
#include "sqlite_db.h"

#include <sqlite3.h>
#include <utility>

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
    // A null handle means SQLite could not allocate one, so there is no error message to fetch
    // from it.
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
    : db_(db) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

// The source's statement pointer is cleared so that its destructor finalizes nothing, since
// finalizing a null statement is a no-op in SQLite.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_)
    , stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at once. This is needed because utf8 is
    // destroyed when the method returns.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindInt(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, sqlite3_int64(value)) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& value) {
    // An empty blob is still a blob, not NULL.
    static const char none = 0;
    if (sqlite3_bind_blob64(stmt_, index, value.isEmpty() ? &none : value.constData(),
                            sqlite3_uint64(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result code throws, such as a constraint failure or SQLITE_BUSY after the timeout.
    fail(db_, "step");
}

void SqliteStatement::run() {
    while (step()) {
    }
}

QString SqliteStatement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The length is read after sqlite3_column_text so that it counts the UTF-8 form. A NULL column
    // gives a null pointer and zero bytes, and so an empty text.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QByteArray SqliteStatement::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return QByteArray(bytes, sqlite3_column_bytes(stmt_, column));
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

SqliteDb::SqliteDb(const QString& path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
        // closed.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError("open " + path.toStdString() + ": " + message);
    }
    // Another connection's lock is waited on for up to 5000 ms before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

SqliteDb::~SqliteDb() {
    sqlite3_close(db_);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void SqliteDb::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "exec failed";
        // SQLite allocated the message, so it is copied first and then freed with sqlite3_free
        // before the throw.
        sqlite3_free(message);
        throw SqliteError(text);
    }
}

SqliteStatement SqliteDb::prepare(const char* sql) {
    return SqliteStatement(db_, sql);
}

int SqliteDb::changes() const {
    return sqlite3_changes(db_);
}

SqliteTransaction::SqliteTransaction(SqliteDb& db)
    : db_(db) {
    // IMMEDIATE takes the write lock now, so a busy database fails here rather than partway
    // through the work.
    db_.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const SqliteError&) {
            // The connection already ended the transaction.
        }
    }
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    // done_ is set only after COMMIT succeeds, so if COMMIT throws, the destructor still tries to
    // roll back.
    done_ = true;
}

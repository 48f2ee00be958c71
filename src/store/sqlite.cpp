// SQLite wrapper: every engine failure becomes sqlite::Error with the engine's message.
#include "store/sqlite.h"

#include <sqlite3.h>
#include <QUrl>

namespace sqlite {

namespace {
QString EngineMessage(sqlite3* db) {
    // With no connection there is no engine message to read, so fixed text stands in its place.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("нет соединения");
}

// The connection's last error, with its code and errno, read before anything resets them.
Error LastError(sqlite3* db) {
    // Without a connection the error carries only the message, no code or errno.
    if (!db) return Error(EngineMessage(db));
    return Error(EngineMessage(db), sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

const QString kNotOpen = QStringLiteral("база данных не открыта");
}  // namespace

// --- Statement ---

Statement::Statement(Database& db, const QString& sql) : db_(&db), stmt_(nullptr), cached_(false) {
    // An unopened database throws before any prepare, with no engine state to report.
    if (!db.IsOpen()) throw Error(kNotOpen);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.Handle(), text.constData(), int(text.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        // A failed prepare may still leave a partial statement; it is finalized before Fail throws
        // the connection's error.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        db.Fail();
    }
}

// Adopts a prepared statement; the cached flag decides whether destruction hands it back to the
// cache or finalizes it.
Statement::Statement(Database& db, sqlite3_stmt* stmt, bool cached)
    : db_(&db), stmt_(stmt), cached_(cached) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), cached_(other.cached_) {
    // The moved-from object keeps no statement, so its destructor neither finalizes nor releases.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_) return;
    if (cached_) {
        // Release resets, clears the bindings and removes it from the busy set, so the next Cached
        // call with the same SQL reuses it.
        db_->Release(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Statement::Fail() const {
    db_->Fail();
}

Statement& Statement::Bind(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail();
    return *this;
}

Statement& Statement::Bind(int index, const QString& value) {
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because `text` is destroyed when this
    // method returns.
    if (sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail();
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail();
    return *this;
}

Statement& Statement::Bind(int index, const QVariant& value) {
    // A null variant of any type binds SQL NULL.
    if (value.isNull()) return BindNull(index);
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // Integers and bool bind as 64-bit integers, so true binds 1; every other type,
            // doubles included, binds as its toString text.
            return Bind(index, value.toLongLong());
        default:
            return Bind(index, value.toString());
    }
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message must be read before reset clears it.
    const Error error = LastError(db_->Handle());
    // The reset leaves the statement ready to run again after the throw.
    sqlite3_reset(stmt_);
    throw error;
}

void Statement::Run() {
    // Steps until done, discarding any rows, for statements run for their effect.
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a rerun needs every parameter bound again.
    sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column yields a null QString; the byte count from sqlite3_column_bytes keeps embedded
    // NUL characters.
    if (!text) return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

// --- Database ---

Database::~Database() {
    Close();
}

void Database::Open(const QString& path, bool create, bool readOnly) {
    // Reopening first closes the current connection and finalizes its cached statements.
    Close();
    // NOMUTEX drops SQLite's per-connection lock, so one connection must not be used from two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    QByteArray name = path.toUtf8();
    if (readOnly) {
        // Read-only for the file alone: a read-only connection would make an attached
        // ':memory:' read-only too.
        QUrl uri = QUrl::fromLocalFile(path);
        uri.setQuery(QStringLiteral("mode=ro"));
        name = uri.toEncoded();
        flags |= SQLITE_OPEN_URI;
    } else if (create) {
        // Create is honoured only when not read-only; otherwise a missing file fails to open.
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error error =
            db ? LastError(db) : Error(QString::fromUtf8(sqlite3_errstr(rc)), rc, 0);
        // A handle from a failed open still has to be closed; sqlite3_close accepts null.
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    // Extended result codes make every later Error carry the detailed code.
    sqlite3_extended_result_codes(db_, 1);
}

void Database::SetBusyTimeout(int ms) {
    if (!db_) throw Error(kNotOpen);
    sqlite3_busy_timeout(db_, ms);
}

bool Database::IsReadOnly() const {
    // Only the "main" schema is checked, so an attached database may still be writable.
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Database::FinalizeCache() {
    for (sqlite3_stmt* stmt : std::as_const(cache_)) sqlite3_finalize(stmt);
    cache_.clear();
    // The busy set names only cached statements, so it is emptied along with them.
    busy_.clear();
}

void Database::Close() {
    if (!db_) return;
    FinalizeCache();
    // close_v2 lets the connection linger until any uncached statement still alive is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::Exec(const QString& sql) {
    if (!db_) throw Error(kNotOpen);
    char* message = nullptr;
    // sqlite3_exec may run several statements separated by semicolons; the first failure stops it.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : EngineMessage(db_);
        sqlite3_free(message);
        throw Error(text, sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
    }
}

Statement Database::Cached(const QString& sql) {
    if (!db_) throw Error(kNotOpen);
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        // A cached statement already in use (a lookup nested in a walk over the same
        // query) gets a fresh one instead.
        if (busy_.contains(it.value())) return Statement(*this, sql);
        busy_.insert(it.value());
        return Statement(*this, it.value(), true);
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Fail();
    }
    // Reached only after a successful prepare, because Fail always throws.
    cache_.insert(sql, stmt);
    busy_.insert(stmt);
    return Statement(*this, stmt, true);
}

void Database::Release(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    busy_.remove(stmt);
}

qint64 Database::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::Changes() const {
    return sqlite3_changes(db_);
}

void Database::Fail() const {
    throw LastError(db_);
}

// --- Transaction ---

Transaction::Transaction(Database& db, bool immediate) : db_(db) {
    // IMMEDIATE takes the write lock at BEGIN rather than at the first write.
    db_.Exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (!open_) return;
    // Without a successful Commit, destruction rolls back; errors are swallowed because a
    // destructor must not throw.
    try {
        db_.Exec("ROLLBACK");
    } catch (...) {
        // A failed statement may already have ended the transaction.
    }
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // The flag is cleared only after COMMIT succeeds; a failed COMMIT throws first and leaves the
    // rollback to the destructor.
    open_ = false;
}

}  // namespace sqlite

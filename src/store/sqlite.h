// A thin RAII wrapper over the SQLite C API: connection, prepared statement, transaction.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include "common/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// An engine failure: "Ошибка базы данных: " and the engine's own text. The result code and
// the system's errno stay with it, so a caller can name the cause in the operator's words.
class Error : public StationError {
public:
    explicit Error(const QString& detail, int code = 0, int systemError = 0)
        : StationError("Ошибка базы данных: " + detail),
          detail_(detail),
          code_(code),
          systemError_(systemError) {}
    const QString& detail() const { return detail_; }
    int code() const { return code_; }  // extended result code; 0 when not from the engine
    int systemError() const { return systemError_; }  // errno of the failed file call, or 0

private:
    QString detail_;
    int code_;
    int systemError_;
};

class Database;

// One prepared statement. Parameters are 1-based, columns 0-based, as in SQLite.
// A statement taken from the connection's cache is reset and handed back on destruction.
class Statement {
public:
    Statement(Database& db, const QString& sql);  // prepares a fresh statement
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int index, qint64 value);
    Statement& Bind(int index, const QString& value);
    Statement& BindNull(int index);
    // QVariant: integers as integers, null as NULL, everything else as text.
    Statement& Bind(int index, const QVariant& value);

    // Steps once; true when a row is ready, false when done. Throws on an engine error.
    bool Step();
    // Steps to the end (for statements that return no rows).
    void Run();
    void Reset();

    int ColumnCount() const;
    bool IsNull(int column) const;
    qint64 Int(int column) const;
    QString Text(int column) const;

private:
    friend class Database;
    Statement(Database& db, sqlite3_stmt* stmt, bool cached);
    [[noreturn]] void Fail() const;

    Database* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens (and with create, creates) the file; throws with the engine's message. A file
    // opened read-only is never written through this connection.
    void Open(const QString& path, bool create = true, bool readOnly = false);
    // How long a statement waits for another connection's lock before it fails.
    void SetBusyTimeout(int ms);
    // True when the engine opened the file for reading only (a file without write access).
    bool IsReadOnly() const;
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    void Exec(const QString& sql);  // one or more statements without parameters
    Statement Prepare(const QString& sql) { return Statement(*this, sql); }
    // A statement kept prepared for the life of the connection (for the hot paths).
    Statement Cached(const QString& sql);

    qint64 LastInsertRowId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_; }

    // Throws the connection's last error.
    [[noreturn]] void Fail() const;

private:
    friend class Statement;
    void Release(sqlite3_stmt* stmt);
    void FinalizeCache();

    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> cache_;
    QSet<sqlite3_stmt*> busy_;  // cached statements handed out and not yet returned
};

// BEGIN on construction, ROLLBACK on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db, bool immediate = false);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace sqlite

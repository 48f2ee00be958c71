// The data module: opening DB.ABS for this station alone, its lookup indexes, start and stop.
#include "store/dbmanager.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "store/sqlite.h"

namespace {

const QString kDatabaseFile = QStringLiteral("DB.ABS");
// The advisory lock lives in a file of its own: closing any descriptor of DB.ABS itself
// would drop the engine's locks on it.
const QString kLockSuffix = QStringLiteral(".lock");
// A reader (the sqlite3 tool, a backup) may hold the file for a moment; a write waits that
// long before it fails with the engine's message.
constexpr int kBusyTimeoutMs = 2000;

const QString kOperatorGroup = QStringLiteral("Действие оператора");

// The four tables of a new DB.ABS. Objects never reuse an ID (journal rows keep pointing
// at deleted objects); a device is keyed by its identifier.
const char* const kSchema = R"(
CREATE TABLE Objects (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    ParentID INTEGER DEFAULT 0,
    PNLXFile TEXT,
    DeviceList TEXT);
CREATE TABLE Devices (
    ID TEXT PRIMARY KEY NOT NULL,
    GSMPhone TEXT,
    ZigBeeDH TEXT,
    ZigBeeDL TEXT,
    RS485Adr TEXT,
    DeviceState INTEGER DEFAULT 0,
    SvCheckDateTime TEXT,
    SvCheckInterval INTEGER DEFAULT 0,
    NewDataType INTEGER DEFAULT 0);
CREATE TABLE States (
    ID INTEGER PRIMARY KEY,
    DeviceID TEXT,
    StateDateTime TEXT,
    State TEXT,
    DeviceState INTEGER);
CREATE TABLE Events (
    ID INTEGER PRIMARY KEY,
    EventDateTime TEXT,
    EventName TEXT,
    EventGroup TEXT,
    EventRecColor INTEGER,
    ObjectID INTEGER);
)";

const char* const kTables[] = {"States", "Events", "Objects", "Devices"};

struct LookupIndex {
    const char* table;
    const char* name;
    const char* fields;
};

// What the reads need: a device's states by time (a panel's state, the history), states
// and journal rows by time (the maintenance counts and deletions, the system log), the
// journal's groups and objects (the log's filter lists). The journal is read in row ID
// order, which needs no index of its own.
const LookupIndex kLookupIndexes[] = {
    {"States", "idxDeviceID_StateDateTime", "DeviceID,StateDateTime"},
    {"States", "idxStateDateTime", "StateDateTime"},
    {"Events", "idxEventDateTime", "EventDateTime"},
    {"Events", "idxEventGroup", "EventGroup"},
    {"Events", "idxObjectID", "ObjectID"},
};

const QString kIndexingCaption = QStringLiteral("Подготовка базы данных к работе");

QString IndexStatement(const LookupIndex& index) {
    return QString("CREATE INDEX main.\"%1\" ON \"%2\" (%3)")
        .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.fields));
}

// Why the file could not be used, in the operator's words.
struct OpenFailure {
    QString cause;
};

QString SystemCause(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("нет доступа");
        case ENOENT:
            return QStringLiteral("папка не существует");
        case ENOTDIR:
            return QStringLiteral("часть пути не является папкой");
        case EISDIR:
            return QStringLiteral("на месте файла находится папка");
        case EROFS:
            return QStringLiteral("файловая система доступна только для чтения");
        case ENOSPC:
            return QStringLiteral("нет места на диске");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString EngineCause(const sqlite::Error& e) {
    const QString system =
        e.systemError() != 0 ? " (" + SystemCause(e.systemError()) + ")" : QString();
    switch (e.code() & 0xff) {
        case SQLITE_NOTADB:
            return QStringLiteral("файл не является базой данных");
        case SQLITE_CORRUPT:
            return QStringLiteral("файл базы данных повреждён");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("база данных занята другой программой");
        case SQLITE_READONLY:
            return QStringLiteral("нет права записи в файл или его папку") + system;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("нет доступа к файлу") + system;
        case SQLITE_CANTOPEN:
            return QStringLiteral("файл не удаётся открыть или создать") + system;
        case SQLITE_IOERR:
            return QStringLiteral("ошибка чтения или записи файла") + system;
        case SQLITE_FULL:
            return QStringLiteral("нет места на диске");
        default:
            return e.detail();
    }
}

}  // namespace

DBManager::DBManager(const QString& programFolder, Clock& clock)
    : session_(QDir(programFolder).absolutePath(),
               QDir(programFolder).absolutePath() + '/' + kDatabaseFile, clock, *this),
      devices_(session_),
      objects_(session_, devices_),
      states_(session_),
      journal_(session_, objects_),
      maintenance_(session_) {}

DBManager::~DBManager() {
    if (started_) {
        try {
            DataModuleDestroy();
        } catch (...) {
            // Nothing can be reported from a destructor; the disk file stays consistent.
        }
    }
    Close(QStringLiteral("модуль данных закрыт"));
}

bool DBManager::IsOpen() const {
    return session_.IsOpen();
}

sqlite::Database& DBManager::Connection() {
    return session_.Db();
}

void DBManager::ShowProgress(int position, int maximum, const QString& caption,
                             int closeDelay) const {
    session_.ShowProgress(position, maximum, caption, closeDelay);
}

void DBManager::DataModuleCreate() {
    Open([this] {
        OpenDatabase();
        PrepareTables();
    });
    started_ = true;
    journal_.AddEvent("Запуск программы", kOperatorGroup, QString(), QString(), QString(), 0);
}

void DBManager::OpenForReading() {
    Open([this] {
        // Opening read-only never creates the file; say so in the operator's words.
        if (!QFileInfo::exists(DatabasePath())) throw OpenFailure{QStringLiteral("файл не найден")};
        auto db = std::make_unique<sqlite::Database>();
        db->Open(DatabasePath(), false, true);
        db->SetBusyTimeout(kBusyTimeoutMs);
        // The first read of the header: a file that is not a database fails here. A file
        // without the lookup indexes is read without them (indexing would write).
        db->Exec("SELECT count(*) FROM main.sqlite_master");
        session_.Attach(std::move(db));
    });
}

void DBManager::OpenForTools() {
    started_ = false;
    Open([this] {
        OpenDatabase();
        PrepareTables();
    });
}

void DBManager::Open(const std::function<void()>& steps) {
    // A second opening begins afresh: the lock is per descriptor, even within one process.
    Close(QStringLiteral("модуль данных не запущен"));
    QString failure;
    try {
        steps();
    } catch (const OpenFailure& e) {
        failure = e.cause;
    } catch (const sqlite::Error& e) {
        failure = EngineCause(e);
    } catch (const StationError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        Close(failure);
        throw StationError(
            QString("Не удалось открыть базу данных «%1»: %2").arg(DatabasePath(), failure));
    }
}

void DBManager::DataModuleDestroy() {
    if (!started_) return;
    started_ = false;
    journal_.AddEvent("Выход из программы", kOperatorGroup, QString(), QString(), QString(), 0);
}

void DBManager::TakeLock() {
    const QByteArray lockPath = QFile::encodeName(DatabasePath() + kLockSuffix);
    // Read-only is enough for flock; the lock file is never written and never removed (a
    // removed lock file would let two stations lock two different files).
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw OpenFailure{SystemCause(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        throw OpenFailure{error == EWOULDBLOCK
                              ? QStringLiteral("база данных используется другой программой")
                              : SystemCause(error)};
    }
    lockFile_ = fd;
}

void DBManager::Close(const QString& reason) {
    // The connection goes before the lock, so no other station writes while this one has
    // the file open.
    session_.Detach(reason);
    if (lockFile_ >= 0) {
        ::close(lockFile_);
        lockFile_ = -1;
    }
}

void DBManager::OpenDatabase() {
    TakeLock();
    auto db = std::make_unique<sqlite::Database>();
    // Only a missing file is created; an existing one is never truncated or rewritten.
    db->Open(DatabasePath());
    // The engine quietly falls back to reading a file it may not write.
    if (db->IsReadOnly()) throw OpenFailure{QStringLiteral("нет права записи в файл")};
    db->SetBusyTimeout(kBusyTimeoutMs);
    // A received state must be on disk before the modem's copy of the SMS is deleted.
    // The first statement reads the file's header: a file that is not a database fails here.
    db->Exec("PRAGMA main.journal_mode=WAL");
    db->Exec("PRAGMA main.synchronous=FULL");
    // temp_store stays at its default: the sorts of a first indexing spill to temporary
    // files instead of growing the process by the size of the history.
    // A missing file (or an empty one) gets the four tables with their indexes; a file with
    // tables is used as it stands, apart from the indexes it lacks.
    bool empty = false;
    {
        auto q = db->Prepare("SELECT count(*) FROM main.sqlite_master");
        empty = q.Step() && q.Int(0) == 0;
    }
    if (empty) {
        sqlite::Transaction t(*db);
        db->Exec(kSchema);
        for (const LookupIndex& index : kLookupIndexes) db->Exec(IndexStatement(index));
        t.Commit();
    }
    session_.Attach(std::move(db));
}

void DBManager::PrepareTables() {
    sqlite::Database& db = session_.Db();
    auto has = [&db](const char* type, const char* name) {
        auto q =
            db.Prepare("SELECT 1 FROM main.sqlite_master WHERE type=? AND name=? COLLATE NOCASE");
        q.Bind(1, QString::fromLatin1(type)).Bind(2, QString::fromLatin1(name));
        return q.Step();
    };
    for (const char* table : kTables)
        if (!has("table", table))
            throw sqlite::Error(QString("в файле нет таблицы %1").arg(QLatin1String(table)));

    QList<const LookupIndex*> missing;
    for (const LookupIndex& index : kLookupIndexes)
        if (!has("index", index.name)) missing << &index;
    if (missing.isEmpty()) return;
    // A file from an older version: indexing a long history takes a while, once. All or
    // nothing, so an interrupted start indexes afresh the next time.
    const int count = int(missing.size());
    // The window stays up while one index is built (a long history takes many seconds).
    constexpr int kIndexingDelayMs = 600000;
    session_.ShowProgress(0, count, kIndexingCaption, kIndexingDelayMs);
    sqlite::Transaction t(db);
    for (int i = 0; i < count; ++i) {
        db.Exec(IndexStatement(*missing[i]));
        session_.ShowProgress(i + 1, count, kIndexingCaption, kIndexingDelayMs);
    }
    t.Commit();
    session_.ShowProgress(count, count, kIndexingCaption, 500);
}

// --- Transaction ---

DBManager::Transaction::Transaction(DBManager& db)
    : transaction_(std::make_unique<sqlite::Transaction>(db.Connection())) {}

DBManager::Transaction::~Transaction() = default;

void DBManager::Transaction::Commit() {
    transaction_->Commit();
}

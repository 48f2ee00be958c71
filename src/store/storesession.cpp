// The data module's shared connection: the "not open" guard, writes, reads and the hooks.
#include "store/storesession.h"

#include "common/clock.h"
#include "common/errors.h"
#include "store/sqlite.h"
#include "store/storetime.h"

// Starts detached with the reason "модуль данных не запущен", so any Db() call before Attach
// throws and names that reason. hooks_ is kept as a reference, so the StoreHooks passed in must
// outlive the session.
StoreSession::StoreSession(const QString& programFolder, const QString& databasePath, Clock& clock,
                           const StoreHooks& hooks)
    : folder_(programFolder),
      path_(databasePath),
      clock_(clock),
      hooks_(hooks),
      closedReason_(QStringLiteral("модуль данных не запущен")) {}

StoreSession::~StoreSession() = default;

// Clearing the reason leaves it empty for as long as a connection is attached.
void StoreSession::Attach(std::unique_ptr<sqlite::Database> db) {
    db_ = std::move(db);
    closedReason_.clear();
}

// Resetting db_ destroys the connection. Statements keep a pointer to it, so every Statement taken
// from Db() must be gone before this runs.
void StoreSession::Detach(const QString& reason) {
    db_.reset();
    closedReason_ = reason;
}

bool StoreSession::IsOpen() const {
    return db_ && db_->IsOpen();
}

sqlite::Database& StoreSession::Db() const {
    if (!IsOpen())
        throw StationError(QString("База данных «%1» не открыта: %2").arg(path_, closedReason_));
    return *db_;
}

QDateTime StoreSession::Now() const {
    return clock_.Now();
}

QString StoreSession::NowStored() const {
    return storetime::ToStored(clock_.Now());
}

void StoreSession::ShowProgress(int position, int maximum, const QString& caption,
                                int closeDelay) const {
    if (hooks_.OnShowProgress) hooks_.OnShowProgress(position, maximum, caption, closeDelay);
}

// Values bind to parameters 1, 2, … in list order. The SQL text is the cache key, so repeated
// calls reuse one prepared statement.
void StoreSession::Write(const QString& sql, const QList<QVariant>& values) const {
    auto q = Db().Cached(sql);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    q.Run();
}

// Only the values are bound; the table and column names are spliced into the text. For example,
// ("States", {"DeviceID","State"}) gives "INSERT INTO main.States (DeviceID,State) VALUES (?,?)",
// cached per table and column set.
qint64 StoreSession::Insert(const QString& table, const QStringList& columns,
                            const QList<QVariant>& values) const {
    sqlite::Database& db = Db();
    auto q = db.Cached(QString("INSERT INTO main.%1 (%2) VALUES (%3)")
                           .arg(table, columns.join(','), ParameterMarks(columns.size())));
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    q.Run();
    return db.LastInsertRowId();
}

// Steps once and reads column 0 only. No row gives a null QString. The statement goes back to the
// cache when q leaves scope.
QString StoreSession::SelectText(const QString& sql, const QList<QVariant>& values) const {
    auto q = Db().Cached(sql);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    return q.Step() ? q.Text(0) : QString();
}

// A count of 3 repeats to "?,?,?," and chopping the last character gives "?,?,?".
QString ParameterMarks(qsizetype count) {
    return QString("?,").repeated(count).chopped(1);
}

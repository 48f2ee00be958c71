// What the parts of the data module share: the connection, the clock, the program folder
// and the hooks. Internal to the store; callers use DBManager.
#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Clock;
namespace sqlite {
class Database;
}

// The data module's listeners, one each; the station core fans them out.
struct StoreHooks {
    // One line for the main window's recent-events list (the owner keeps at most 100).
    std::function<void(const QString& line, int colour)> OnRecentEvent;
    // The progress window: position, maximum, caption, close delay in ms.
    std::function<void(int position, int maximum, const QString& caption, int closeDelay)>
        OnShowProgress;
    // An object was added, deleted or rewritten (its name or parent may have changed); not
    // called for SetObjectDeviceList, which opening a panel does and the tree does not show.
    std::function<void()> OnObjectListChanged;
};

class StoreSession {
public:
    StoreSession(const QString& programFolder, const QString& databasePath, Clock& clock,
                 const StoreHooks& hooks);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    // Takes over an opened connection / drops it, remembering why for the calls that follow.
    void Attach(std::unique_ptr<sqlite::Database> db);
    void Detach(const QString& reason);
    bool IsOpen() const;
    // The connection; StationError "База данных «…» не открыта: …" while there is none.
    sqlite::Database& Db() const;

    const QString& ProgramFolder() const { return folder_; }
    const QString& DatabasePath() const { return path_; }
    Clock& clock() const { return clock_; }
    QDateTime Now() const;
    QString NowStored() const;  // the clock as stored text
    const StoreHooks& hooks() const { return hooks_; }
    void ShowProgress(int position, int maximum, const QString& caption, int closeDelay) const;

    // Runs one statement that returns no rows.
    void Write(const QString& sql, const QList<QVariant>& values) const;
    // Inserts one row; returns the row ID the engine assigned.
    qint64 Insert(const QString& table, const QStringList& columns,
                  const QList<QVariant>& values) const;
    // The first column of the first row, empty when there is none.
    QString SelectText(const QString& sql, const QList<QVariant>& values) const;

private:
    QString folder_;
    QString path_;
    Clock& clock_;
    const StoreHooks& hooks_;
    std::unique_ptr<sqlite::Database> db_;
    QString closedReason_;
};

// "?,?,?" for `count` parameters.
QString ParameterMarks(qsizetype count);

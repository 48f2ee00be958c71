// The data module (M_DBManager): DB.ABS on disk, start and stop, and the store's parts
// reached through accessors (objects, devices, states, journal, maintenance).
//
// Reads and writes go to the file itself, whose indexes serve the lookups by device and
// time and the journal's filters; nothing is copied at start, so opening costs the same
// whatever the history holds. Each write is one statement: a failed write changes nothing.
// Texts in and out are the station's regional forms; dates are kept as ISO text inside.
// Engine and date errors are thrown as StationError (sqlite::Error for engine failures).
//
// A DB.ABS that cannot be opened (not a database, used by another station, no access)
// makes DataModuleCreate throw; the file is left exactly as it was, and every later store
// call throws "База данных «…» не открыта: …" instead of touching it.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include <QString>

#include "common/clock.h"
#include "store/deviceregistry.h"
#include "store/eventjournal.h"
#include "store/maintenance.h"
#include "store/objectregistry.h"
#include "store/statehistory.h"
#include "store/storerecords.h"
#include "store/storesession.h"

namespace sqlite {
class Database;
class Transaction;
}  // namespace sqlite

// The hooks (OnRecentEvent, OnShowProgress, OnObjectListChanged) are the module's public
// fields; set them before DataModuleCreate.
class DBManager : public StoreHooks {
public:
    // The folder holds DB.ABS; nothing is opened until DataModuleCreate. The clock dates
    // journal rows and supervision checks.
    explicit DBManager(const QString& programFolder, Clock& clock = Clock::System());
    // Records "Выход из программы" when the start went through and no stop was recorded.
    ~DBManager();
    DBManager(const DBManager&) = delete;
    DBManager& operator=(const DBManager&) = delete;

    // Opens program folder + "DB.ABS" (created with the four tables when missing) for this
    // module alone, adds the lookup indexes a file made by an older version lacks (once,
    // under the progress window) and records "Запуск программы". Throws StationError
    // "Не удалось открыть базу данных «path»: cause" when the file cannot be used.
    void DataModuleCreate();
    // Opens DB.ABS as DataModuleCreate does, but records neither the start nor the exit row:
    // a tool working on the station's files is no start of the program.
    void OpenForTools();
    // Records "Выход из программы"; afterwards the destructor writes nothing.
    void DataModuleDestroy();
    // Opens an existing DB.ABS only to read it, also beside a running station (the
    // command-line tool): no lock, no journal row, nothing written. Throws StationError
    // "Не удалось открыть базу данных «path»: cause" when the file is missing or unreadable.
    void OpenForReading();
    bool IsOpen() const;
    QString DatabasePath() const { return session_.DatabasePath(); }
    QString ProgramFolder() const { return session_.ProgramFolder(); }
    Clock& clock() const { return session_.clock(); }
    // The connection (schema main), for maintenance tools and tests.
    sqlite::Database& Connection();

    ObjectRegistry& objects() { return objects_; }
    const ObjectRegistry& objects() const { return objects_; }
    DeviceRegistry& devices() { return devices_; }
    const DeviceRegistry& devices() const { return devices_; }
    StateHistory& states() { return states_; }
    const StateHistory& states() const { return states_; }
    EventJournal& journal() { return journal_; }
    const EventJournal& journal() const { return journal_; }
    Maintenance& maintenance() { return maintenance_; }
    const Maintenance& maintenance() const { return maintenance_; }

    // Calls the progress hook (if any).
    void ShowProgress(int position, int maximum, const QString& caption, int closeDelay) const;

    // All the writes of one received message as one: rolled back on destruction unless
    // committed.
    class Transaction {
    public:
        explicit Transaction(DBManager& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        std::unique_ptr<sqlite::Transaction> transaction_;
    };

private:
    // Runs the opening steps from a closed module; what they throw becomes the one message
    // naming the file, and the module is left closed.
    void Open(const std::function<void()>& steps);
    void OpenDatabase();
    // Checks the four tables and creates the lookup indexes that are missing.
    void PrepareTables();
    void TakeLock();
    // Drops the connection and the lock; later calls report `reason`.
    void Close(const QString& reason);

    StoreSession session_;
    DeviceRegistry devices_;
    ObjectRegistry objects_;
    StateHistory states_;
    EventJournal journal_;
    Maintenance maintenance_;
    int lockFile_ = -1;  // descriptor holding the advisory lock beside DB.ABS
    bool started_ = false;
};

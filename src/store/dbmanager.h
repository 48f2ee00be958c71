// The data module (M_DBManager): DB.ABS on disk, its in-memory mirror and every store operation.
//
// Reads go to the mirror (schema MEMORY); writes go to the disk file first and, once that
// succeeded, to the mirror with the same values (inserts with the row ID disk assigned).
// Texts in and out are the station's regional forms; dates are kept as ISO text inside.
// Engine and date errors are thrown as StationError (sqlite::Error for engine failures).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace sqlite {
class Database;
}

// One object of the registry, texts decoded.
struct ObjectRecord {
    QString id;
    QString name;
    QString parentID;
    QString pnlxFile;
    QString deviceList;
};

// One row of the system log table: the five cells the log window shows (colour as decimal text).
struct EventListRow {
    QString dateTime;  // "21.03.2013 07:05:09"
    QString name;
    QString group;
    QString objectName;
    QString colour;
};

// An entry of a check list (groups or objects of the journal).
struct CheckEntry {
    QString text;
    bool checked = true;
};

// A history period: rows strictly after `from` and strictly before `to` (date-time texts).
struct StatePeriod {
    QString from;
    QString to;
};

class DBManager {
public:
    // The folder holds DB.ABS; nothing is opened until DataModuleCreate.
    explicit DBManager(const QString& programFolder);
    // Records "Выход из программы" when the start went through and no stop was recorded.
    ~DBManager();
    DBManager(const DBManager&) = delete;
    DBManager& operator=(const DBManager&) = delete;

    // --- Hooks, set before DataModuleCreate ---
    // One line for the main window's recent-events list (the owner keeps at most 100).
    std::function<void(const QString& line, int colour)> OnRecentEvent;
    // The progress window: position, maximum, caption, close delay in ms.
    std::function<void(int position, int maximum, const QString& caption, int closeDelay)>
        OnShowProgress;
    // The station's clock (local time); tests set their own.
    std::function<QDateTime()> Clock;

    // --- Start and stop ---
    // Opens program folder + "DB.ABS" (created with the four tables when missing), builds
    // the mirror and records "Запуск программы".
    void DataModuleCreate();
    // Records "Выход из программы"; afterwards the destructor writes nothing.
    void DataModuleDestroy();
    void OpenDatabase(const QString& fileName);
    // Drops any mirror tables and copies the four disk tables into MEMORY with their indexes.
    void BuildMirror();
    bool IsOpen() const;
    QString DatabasePath() const { return databasePath_; }
    QString ProgramFolder() const { return folder_; }
    // The connection, for maintenance tools and tests (main = disk, MEMORY = mirror).
    sqlite::Database& Connection();

    // --- Objects ---
    void AddObject(const QString& name, const QString& parentID, const QString& pnlxFile,
                   const QString& deviceList);
    void UpdateObject(const QString& id, const QString& name, const QString& parentID,
                      const QString& pnlxFile, const QString& deviceList);
    void SetObjectDeviceList(const QString& name, const QString& deviceList);
    void DeleteObject(const QString& id);
    void GetObjectNames(QStringList* names);
    // Every object in table order (the program file check walks them all).
    void GetAllObjects(QList<ObjectRecord>* objects);
    void GetParentNames(QStringList* names);
    QString GetObjectName(const QString& id);
    QString GetObjectID(const QString& name);  // "0" when no object bears the name
    QString GetObjectParentID(const QString& id);
    QString GetObjectPNLXFile(const QString& id);
    bool ObjectPNLXFileExists(const QString& name);
    QString GetObjectDeviceList(const QString& name);
    QString GetObjectNameByDevice(const QString& deviceID);
    void GetObjectIDsByDevice(const QString& deviceID, QStringList* ids);
    void GetObjectIDsByPhone(const QString& phone, QStringList* ids);
    // True when an object other than `exceptID` bears the name, letter case aside. The
    // properties dialog passes the edited object's ID so its own name does not count.
    bool ObjectNameExists(const QString& name, const QString& exceptID = QString());

    // --- Devices ---
    bool DeviceExists(const QString& id);
    void AddDevice(const QString& id, const QString& gsmPhone, const QString& zigBeeDH,
                   const QString& zigBeeDL, const QString& rs485Adr);
    void UpdateDevice(const QString& id, const QString& gsmPhone, const QString& zigBeeDH,
                      const QString& zigBeeDL, const QString& rs485Adr);
    // Rows firstRow .. ids.size()-1: update known devices, add the others.
    void SaveDevices(int firstRow, const QStringList& ids, const QStringList& phones,
                     const QStringList& zigBeeDH, const QStringList& zigBeeDL,
                     const QStringList& rs485Adr);
    void SetDeviceState(const QString& id, int state);
    void SetDevicePhone(const QString& id, const QString& phone);
    void MarkDeviceChecked(const QString& id);
    void SetDeviceSvCheckInterval(const QString& id, int seconds);
    void SetDeviceNewDataType(const QString& id, int marker);
    void SetAllDevicesNewDataType(int marker);
    bool AnyDeviceWithNewDataType(int marker);
    // Devices whose phone is the number or "+" and the number; an empty number finds none.
    void GetDeviceIDsByPhone(const QString& phone, QStringList* ids);
    QString FindDeviceByPhone(const QString& phone, const QString& prefix);
    QString GetDevicePhone(const QString& id);
    int GetDeviceState(const QString& id);
    QDateTime GetDeviceSvCheckDateTime(const QString& id);  // storetime::Zero() when unknown
    int GetDeviceSvCheckInterval(const QString& id);
    int GetDeviceNewDataType(const QString& id);
    QString GetDeviceZigBeeDH(const QString& id);
    QString GetDeviceZigBeeDL(const QString& id);
    QString GetDeviceRS485Adr(const QString& id);

    // --- States ---
    // `packet` is the received text (one character per byte); it is stored as hex text.
    void AddState(const QString& deviceID, const QString& date, const QString& time,
                  const QString& packet, const QString& state);
    bool IsNewestState(const QString& moment, const QString& deviceID);
    // The stored hex text of the device's latest state at or before the moment, else the
    // zero packet (268 "0", the identifier, "00").
    QString GetStateAt(const QString& moment, const QString& deviceID);
    void GetObjectStatesAt(const QString& moment, const QStringList& deviceIDs,
                           QStringList* states);
    // History times ("dd.mm.yy hh:mm:ss") of the devices' rows: without a period newest
    // first, with one oldest first; limit 0 = all. The combined state of a row is the object
    // state formed from each device's first row at or after it in that order.
    void GetStateHistory(const QStringList& deviceIDs, const std::optional<StatePeriod>& period,
                         int limit, QStringList* times, QStringList* combinedStates = nullptr);
    QString CountStatesAfter(const QString& date);
    void DeleteStatesBefore(const QString& date);

    // --- Journal ---
    void AddEvent(const QString& eventName, const QString& eventGroup, const QString& objectName,
                  const QString& phone, const QString& deviceID, int colour);
    QString CountEventsAfter(const QString& date);
    void DeleteEventsBefore(const QString& date);
    // Rows between from and to (inclusive), filtered by the checked groups and objects (no
    // checked entry = no filter). The window shows a header and at least one row under it.
    void LoadEventList(QList<EventListRow>* table, const QList<CheckEntry>& groups,
                       const QList<CheckEntry>& objects, const QString& from, const QString& to);
    void FillEventGroupList(QList<CheckEntry>* list);
    void FillEventObjectList(QList<CheckEntry>* list);

    // Calls the progress hook (if any).
    void ShowProgress(int position, int maximum, const QString& caption, int closeDelay);

    static QString ZeroPacket(const QString& deviceID);
    static inline const QString kNoObjectEntry = QStringLiteral("[ОБЪЕКТ ОТСУТСТВУЕТ]");

private:
    sqlite::Database& Db();
    QString Now() const;  // the clock as stored text
    // Runs the statement on disk ("{DB}" = main), then on the mirror with the same values.
    void WriteBoth(const QString& sqlWithDB, const QList<QVariant>& values);
    // Inserts into disk, then into the mirror with the row ID disk assigned.
    qint64 InsertBoth(const QString& table, const QStringList& columns,
                      const QList<QVariant>& values);
    QString SelectText(const QString& sql, const QList<QVariant>& values);

    QString folder_;
    QString databasePath_;
    std::unique_ptr<sqlite::Database> db_;
    bool started_ = false;
};

// The data module: opening DB.ABS, the mirror, the write rule, and the registry operations.
#include "store/dbmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "common/hextext.h"
#include "store/bindvalue.h"
#include "store/sqlite.h"
#include "store/storetime.h"

namespace {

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

struct MirrorIndex {
    const char* table;
    const char* name;
    const char* fields;
};

// Copy order of the tables, and the mirror's indexes in creation order.
const char* const kMirrorTables[] = {"States", "Events", "Objects", "Devices"};
const MirrorIndex kMirrorIndexes[] = {
    {"States", "idxDeviceID_StateDateTime", "DeviceID,StateDateTime"},
    {"States", "idxStateDateTime", "StateDateTime"},
    {"Events", "idxEventDateTime", "EventDateTime"},
    {"Events", "idxEventGroup", "EventGroup"},
    {"Events", "idxObjectID", "ObjectID"},
    {"Events", "idxID", "ID"},
};

}  // namespace

DBManager::DBManager(const QString& programFolder)
    : Clock([] { return QDateTime::currentDateTime(); }),
      folder_(QDir(programFolder).absolutePath()) {}

DBManager::~DBManager() {
    if (!started_) return;
    try {
        DataModuleDestroy();
    } catch (...) {
        // Nothing can be reported from a destructor; the disk file stays consistent.
    }
}

bool DBManager::IsOpen() const {
    return db_ && db_->IsOpen();
}

sqlite::Database& DBManager::Db() {
    if (!IsOpen()) throw sqlite::Error("Ошибка базы данных: база данных не открыта");
    return *db_;
}

sqlite::Database& DBManager::Connection() {
    return Db();
}

QString DBManager::Now() const {
    return storetime::ToStored(Clock());
}

void DBManager::DataModuleCreate() {
    OpenDatabase("DB.ABS");
    BuildMirror();
    started_ = true;
    AddEvent("Запуск программы", "Действие оператора", QString(), QString(), QString(), 0);
}

void DBManager::DataModuleDestroy() {
    if (!started_) return;
    started_ = false;
    AddEvent("Выход из программы", "Действие оператора", QString(), QString(), QString(), 0);
}

void DBManager::OpenDatabase(const QString& fileName) {
    const QString path = folder_ + '/' + fileName;
    auto db = std::make_unique<sqlite::Database>();
    db->Open(path);
    // A received state must be on disk before the modem's copy of the SMS is deleted.
    db->Exec("PRAGMA main.journal_mode=WAL");
    db->Exec("PRAGMA main.synchronous=FULL");
    // temp_store stays at its default: the index sorts of the mirror build spill to
    // temporary files faster than to memory journals (measured: twice as fast).
    // A missing file (or an empty one) gets the four tables; a file with tables is used
    // as it stands.
    bool empty = false;
    {
        auto q = db->Prepare("SELECT count(*) FROM main.sqlite_master");
        empty = q.Step() && q.Int(0) == 0;
    }
    if (empty) {
        sqlite::Transaction t(*db);
        db->Exec(kSchema);
        t.Commit();
    }
    db->Exec("ATTACH DATABASE ':memory:' AS MEMORY");
    db_ = std::move(db);
    databasePath_ = path;
}

void DBManager::BuildMirror() {
    sqlite::Database& db = Db();
    // One transaction: the four copies come from one consistent state of the disk file.
    sqlite::Transaction t(db);
    for (const char* table : kMirrorTables) {
        const QString name = QString::fromLatin1(table);
        db.Exec(QString("DROP TABLE IF EXISTS MEMORY.\"%1\"").arg(name));
        QString ddl;
        {
            auto q = db.Prepare(
                "SELECT sql FROM main.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
            q.Bind(1, name);
            if (q.Step()) ddl = q.Text(0);
        }
        if (ddl.isEmpty())
            throw sqlite::Error(
                QString("Ошибка базы данных: в файле %1 нет таблицы %2").arg(databasePath_, name));
        // Same columns and keys as on disk, so row IDs and values copy unchanged.
        const qsizetype paren = ddl.indexOf('(');
        // Prepared, not executed as a script: a file's schema text runs as one statement.
        db.Prepare(QString("CREATE TABLE MEMORY.\"%1\" %2").arg(name, ddl.mid(paren))).Run();
        db.Exec(QString("INSERT INTO MEMORY.\"%1\" SELECT * FROM main.\"%1\"").arg(name));
        for (const MirrorIndex& index : kMirrorIndexes) {
            if (name != QLatin1String(index.table)) continue;
            db.Exec(QString("CREATE INDEX MEMORY.\"%1\" ON \"%2\" (%3)")
                        .arg(QLatin1String(index.name), name, QLatin1String(index.fields)));
        }
    }
    t.Commit();
}

// --- Write rule ---

void DBManager::WriteBoth(const QString& sqlWithDB, const QList<QVariant>& values) {
    sqlite::Database& db = Db();
    for (const char* schema : {"main", "MEMORY"}) {
        QString sql = sqlWithDB;
        sql.replace("{DB}", QLatin1String(schema));
        auto q = db.Cached(sql);
        for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
        // A failing disk statement throws here, before the mirror is touched.
        q.Run();
    }
}

qint64 DBManager::InsertBoth(const QString& table, const QStringList& columns,
                             const QList<QVariant>& values) {
    sqlite::Database& db = Db();
    const QString marks = QString("?,").repeated(columns.size()).chopped(1);
    qint64 rowId = 0;
    {
        auto q = db.Cached(
            QString("INSERT INTO main.%1 (%2) VALUES (%3)").arg(table, columns.join(','), marks));
        for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
        q.Run();
        rowId = db.LastInsertRowId();
    }
    auto q = db.Cached(QString("INSERT INTO MEMORY.%1 (rowid,%2) VALUES (?,%3)")
                           .arg(table, columns.join(','), marks));
    q.Bind(1, rowId);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 2, values[i]);
    q.Run();
    return rowId;
}

QString DBManager::SelectText(const QString& sql, const QList<QVariant>& values) {
    auto q = Db().Cached(sql);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    return q.Step() ? q.Text(0) : QString();
}

// --- Objects ---

void DBManager::AddObject(const QString& name, const QString& parentID, const QString& pnlxFile,
                          const QString& deviceList) {
    InsertBoth("Objects", {"Name", "ParentID", "PNLXFile", "DeviceList"},
               {AnsiToHex(name), NumberOrText(parentID), pnlxFile, AnsiToHex(deviceList)});
}

void DBManager::UpdateObject(const QString& id, const QString& name, const QString& parentID,
                             const QString& pnlxFile, const QString& deviceList) {
    WriteBoth("UPDATE {DB}.Objects SET Name=?, ParentID=?, PNLXFile=?, DeviceList=? WHERE ID=?",
              {AnsiToHex(name), NumberOrText(parentID), pnlxFile, AnsiToHex(deviceList),
               NumberOrText(id)});
}

void DBManager::SetObjectDeviceList(const QString& name, const QString& deviceList) {
    WriteBoth("UPDATE {DB}.Objects SET DeviceList=? WHERE Name=?",
              {AnsiToHex(deviceList), AnsiToHex(name)});
}

void DBManager::DeleteObject(const QString& id) {
    WriteBoth("DELETE FROM {DB}.Objects WHERE ID=?", {NumberOrText(id)});
}

void DBManager::GetObjectNames(QStringList* names) {
    names->clear();
    auto q = Db().Cached("SELECT Name FROM MEMORY.Objects ORDER BY rowid");
    while (q.Step()) names->append(HexToAnsi(q.Text(0)));
}

void DBManager::GetAllObjects(QList<ObjectRecord>* objects) {
    objects->clear();
    auto q = Db().Cached(
        "SELECT ID, Name, ParentID, PNLXFile, DeviceList FROM MEMORY.Objects ORDER BY rowid");
    while (q.Step()) {
        objects->append(
            {q.Text(0), HexToAnsi(q.Text(1)), q.Text(2), q.Text(3), HexToAnsi(q.Text(4))});
    }
}

void DBManager::GetParentNames(QStringList* names) {
    names->clear();
    QStringList parents;
    {
        auto q = Db().Cached("SELECT ParentID FROM MEMORY.Objects ORDER BY rowid");
        while (q.Step()) parents.append(q.Text(0));
    }
    QHash<QString, QString> known;
    for (const QString& parent : std::as_const(parents)) {
        auto it = known.constFind(parent);
        if (it == known.constEnd()) it = known.insert(parent, GetObjectName(parent));
        names->append(it.value());
    }
}

QString DBManager::GetObjectName(const QString& id) {
    return HexToAnsi(SelectText("SELECT Name FROM MEMORY.Objects WHERE ID=?", {NumberOrText(id)}));
}

QString DBManager::GetObjectID(const QString& name) {
    const QString id = SelectText(
        "SELECT ID FROM MEMORY.Objects WHERE Name=? ORDER BY rowid LIMIT 1", {AnsiToHex(name)});
    return id.isEmpty() ? QStringLiteral("0") : id;
}

QString DBManager::GetObjectParentID(const QString& id) {
    return SelectText("SELECT ParentID FROM MEMORY.Objects WHERE ID=?", {NumberOrText(id)});
}

QString DBManager::GetObjectPNLXFile(const QString& id) {
    return SelectText("SELECT PNLXFile FROM MEMORY.Objects WHERE ID=?", {NumberOrText(id)});
}

bool DBManager::ObjectPNLXFileExists(const QString& name) {
    QString path =
        SelectText("SELECT PNLXFile FROM MEMORY.Objects WHERE Name=? ORDER BY rowid LIMIT 1",
                   {AnsiToHex(name)});
    if (path.isEmpty()) return false;
    // Paths stored on Windows use "\".
    path.replace('\\', '/');
    if (QFileInfo(path).isFile()) return true;
    return QDir::isRelativePath(path) && QFileInfo(folder_ + '/' + path).isFile();
}

QString DBManager::GetObjectDeviceList(const QString& name) {
    return HexToAnsi(
        SelectText("SELECT DeviceList FROM MEMORY.Objects WHERE Name=? ORDER BY rowid LIMIT 1",
                   {AnsiToHex(name)}));
}

QString DBManager::GetObjectNameByDevice(const QString& deviceID) {
    return HexToAnsi(
        SelectText("SELECT Name FROM MEMORY.Objects WHERE DeviceList=? ORDER BY rowid LIMIT 1",
                   {AnsiToHex(deviceID) + "0D0A"}));
}

void DBManager::GetObjectIDsByDevice(const QString& deviceID, QStringList* ids) {
    ids->clear();
    // An empty identifier would be "contained" in every list.
    if (deviceID.isEmpty()) return;
    auto q = Db().Cached("SELECT ID, DeviceList FROM MEMORY.Objects ORDER BY rowid");
    while (q.Step()) {
        // A text test on the whole list, as the registry always did.
        if (HexToAnsi(q.Text(1)).contains(deviceID)) ids->append(q.Text(0));
    }
}

void DBManager::GetObjectIDsByPhone(const QString& phone, QStringList* ids) {
    ids->clear();
    QStringList devices;
    GetDeviceIDsByPhone(phone, &devices);
    QStringList found;
    for (const QString& device : std::as_const(devices)) {
        GetObjectIDsByDevice(device, &found);
        for (const QString& id : std::as_const(found))
            if (!ids->contains(id)) ids->append(id);
    }
}

bool DBManager::ObjectNameExists(const QString& name, const QString& exceptID) {
    auto q = Db().Cached("SELECT ID, Name FROM MEMORY.Objects ORDER BY rowid");
    while (q.Step()) {
        if (!exceptID.isEmpty() && q.Text(0) == exceptID.trimmed()) continue;
        if (HexToAnsi(q.Text(1)).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// --- Devices ---

bool DBManager::DeviceExists(const QString& id) {
    return SelectText("SELECT count(*) FROM MEMORY.Devices WHERE ID=?", {id}).toLongLong() > 0;
}

void DBManager::AddDevice(const QString& id, const QString& gsmPhone, const QString& zigBeeDH,
                          const QString& zigBeeDL, const QString& rs485Adr) {
    sqlite::Database& db = Db();
    // One row per identifier: adding a known device leaves its row as it is, so the
    // automatic creation may add the same device for several fitting templates.
    const QList<QVariant> values = {id, gsmPhone, zigBeeDH, zigBeeDL, rs485Adr};
    qint64 rowId = 0;
    {
        auto q = db.Cached(
            "INSERT OR IGNORE INTO main.Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr) "
            "VALUES (?,?,?,?,?)");
        for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
        q.Run();
        if (db.Changes() == 0) return;
        rowId = db.LastInsertRowId();
    }
    auto q = db.Cached(
        "INSERT INTO MEMORY.Devices (rowid, ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr) "
        "VALUES (?,?,?,?,?,?)");
    q.Bind(1, rowId);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 2, values[i]);
    q.Run();
}

void DBManager::UpdateDevice(const QString& id, const QString& gsmPhone, const QString& zigBeeDH,
                             const QString& zigBeeDL, const QString& rs485Adr) {
    WriteBoth("UPDATE {DB}.Devices SET GSMPhone=?, ZigBeeDH=?, ZigBeeDL=?, RS485Adr=? WHERE ID=?",
              {gsmPhone, zigBeeDH, zigBeeDL, rs485Adr, id});
}

void DBManager::SaveDevices(int firstRow, const QStringList& ids, const QStringList& phones,
                            const QStringList& zigBeeDH, const QStringList& zigBeeDL,
                            const QStringList& rs485Adr) {
    // The lists are parallel; a short one reads as empty cells.
    for (int row = std::max(firstRow, 0); row < ids.size(); ++row) {
        const QString& id = ids[row];
        const QString phone = phones.value(row), dh = zigBeeDH.value(row), dl = zigBeeDL.value(row),
                      rs = rs485Adr.value(row);
        if (DeviceExists(id)) {
            UpdateDevice(id, phone, dh, dl, rs);
        } else {
            AddDevice(id, phone, dh, dl, rs);
        }
    }
}

void DBManager::SetDeviceState(const QString& id, int state) {
    WriteBoth("UPDATE {DB}.Devices SET DeviceState=? WHERE ID=?", {state, id});
}

void DBManager::SetDevicePhone(const QString& id, const QString& phone) {
    WriteBoth("UPDATE {DB}.Devices SET GSMPhone=? WHERE ID=?", {phone, id});
}

void DBManager::MarkDeviceChecked(const QString& id) {
    // One moment for both copies, so the mirror holds exactly what disk holds.
    WriteBoth("UPDATE {DB}.Devices SET SvCheckDateTime=? WHERE ID=?", {Now(), id});
}

void DBManager::SetDeviceSvCheckInterval(const QString& id, int seconds) {
    WriteBoth("UPDATE {DB}.Devices SET SvCheckInterval=? WHERE ID=?", {seconds, id});
}

void DBManager::SetDeviceNewDataType(const QString& id, int marker) {
    WriteBoth("UPDATE {DB}.Devices SET NewDataType=? WHERE ID=?", {marker, id});
}

void DBManager::SetAllDevicesNewDataType(int marker) {
    WriteBoth("UPDATE {DB}.Devices SET NewDataType=?", {marker});
}

bool DBManager::AnyDeviceWithNewDataType(int marker) {
    return SelectText("SELECT EXISTS (SELECT 1 FROM MEMORY.Devices WHERE NewDataType=?)",
                      {marker}) == "1";
}

void DBManager::GetDeviceIDsByPhone(const QString& phone, QStringList* ids) {
    ids->clear();
    // An empty number (a withheld caller) would find every device without a phone.
    if (phone.isEmpty()) return;
    auto q =
        Db().Cached("SELECT ID FROM MEMORY.Devices WHERE GSMPhone=? OR GSMPhone=? ORDER BY rowid");
    q.Bind(1, phone).Bind(2, "+" + phone);
    while (q.Step()) ids->append(q.Text(0));
}

QString DBManager::FindDeviceByPhone(const QString& phone, const QString& prefix) {
    QStringList ids;
    GetDeviceIDsByPhone(phone, &ids);
    for (const QString& id : std::as_const(ids))
        if (id.startsWith(prefix)) return id;
    return QString();
}

QString DBManager::GetDevicePhone(const QString& id) {
    return SelectText("SELECT GSMPhone FROM MEMORY.Devices WHERE ID=?", {id});
}

int DBManager::GetDeviceState(const QString& id) {
    return SelectText("SELECT DeviceState FROM MEMORY.Devices WHERE ID=?", {id}).toInt();
}

QDateTime DBManager::GetDeviceSvCheckDateTime(const QString& id) {
    return storetime::ToDateTime(
        SelectText("SELECT SvCheckDateTime FROM MEMORY.Devices WHERE ID=?", {id}));
}

int DBManager::GetDeviceSvCheckInterval(const QString& id) {
    return SelectText("SELECT SvCheckInterval FROM MEMORY.Devices WHERE ID=?", {id}).toInt();
}

int DBManager::GetDeviceNewDataType(const QString& id) {
    return SelectText("SELECT NewDataType FROM MEMORY.Devices WHERE ID=?", {id}).toInt();
}

QString DBManager::GetDeviceZigBeeDH(const QString& id) {
    return SelectText("SELECT ZigBeeDH FROM MEMORY.Devices WHERE ID=?", {id});
}

QString DBManager::GetDeviceZigBeeDL(const QString& id) {
    return SelectText("SELECT ZigBeeDL FROM MEMORY.Devices WHERE ID=?", {id});
}

QString DBManager::GetDeviceRS485Adr(const QString& id) {
    return SelectText("SELECT RS485Adr FROM MEMORY.Devices WHERE ID=?", {id});
}

void DBManager::ShowProgress(int position, int maximum, const QString& caption, int closeDelay) {
    if (OnShowProgress) OnShowProgress(position, maximum, caption, closeDelay);
}

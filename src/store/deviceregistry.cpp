// The device operations of the registry.
#include "store/deviceregistry.h"

#include <algorithm>

#include "store/sqlite.h"
#include "store/storesession.h"
#include "store/storetime.h"

// The count comes back as text and is turned into a number, so any matching row gives true, and
// text that is not a number reads as 0 and gives false.
bool DeviceRegistry::DeviceExists(const QString& id) const {
    return session_.SelectText("SELECT count(*) FROM main.Devices WHERE ID=?", {id}).toLongLong() >
           0;
}

// Only the five address columns are named, so the supervision columns of a new row hold whatever
// the table gives them. Those are DeviceState, SvCheckDateTime, SvCheckInterval and NewDataType.
void DeviceRegistry::AddDevice(const QString& id, const QString& gsmPhone, const QString& zigBeeDH,
                               const QString& zigBeeDL, const QString& rs485Adr) {
    // One row per identifier: adding a known device leaves its row as it is, so the
    // automatic creation may add the same device for several fitting templates.
    session_.Write(
        "INSERT OR IGNORE INTO main.Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr) "
        "VALUES (?,?,?,?,?)",
        {id, gsmPhone, zigBeeDH, zigBeeDL, rs485Adr});
}

void DeviceRegistry::UpdateDevice(const QString& id, const QString& gsmPhone,
                                  const QString& zigBeeDH, const QString& zigBeeDL,
                                  const QString& rs485Adr) {
    // All four address fields are overwritten, and the supervision columns are left alone. An
    // identifier with no row matches nothing, so the statement changes no row.
    session_.Write(
        "UPDATE main.Devices SET GSMPhone=?, ZigBeeDH=?, ZigBeeDL=?, RS485Adr=? WHERE ID=?",
        {gsmPhone, zigBeeDH, zigBeeDL, rs485Adr, id});
}

// A negative firstRow starts at 0, and a firstRow at or past ids.size() saves nothing.
// QStringList::value gives an empty string past a list's end. For example, with three ids and two
// phones, row 2 is saved with an empty phone.
void DeviceRegistry::SaveDevices(int firstRow, const QStringList& ids, const QStringList& phones,
                                 const QStringList& zigBeeDH, const QStringList& zigBeeDL,
                                 const QStringList& rs485Adr) {
    // The lists are parallel; a short one reads as empty cells.
    for (int row = std::max(firstRow, 0); row < ids.size(); ++row) {
        const QString& id = ids[row];
        const QString phone = phones.value(row), dh = zigBeeDH.value(row), dl = zigBeeDL.value(row),
                      rs = rs485Adr.value(row);
        // The check runs again for each row. If an identifier appears twice in ids, the first row
        // adds it and the second updates it, so the later row's fields are kept.
        if (DeviceExists(id)) {
            UpdateDevice(id, phone, dh, dl, rs);
        } else {
            AddDevice(id, phone, dh, dl, rs);
        }
    }
}

// Like the other single-field setters below, this touches only the row with this identifier; an
// unknown identifier changes no row.
void DeviceRegistry::SetDeviceState(const QString& id, int state) {
    session_.Write("UPDATE main.Devices SET DeviceState=? WHERE ID=?", {state, id});
}

void DeviceRegistry::SetDevicePhone(const QString& id, const QString& phone) {
    session_.Write("UPDATE main.Devices SET GSMPhone=? WHERE ID=?", {phone, id});
}

void DeviceRegistry::MarkDeviceChecked(const QString& id) {
    // The moment comes from the session in its stored form, which is the text
    // GetDeviceSvCheckDateTime and SvCheckMoment read back.
    session_.Write("UPDATE main.Devices SET SvCheckDateTime=? WHERE ID=?",
                   {session_.NowStored(), id});
}

void DeviceRegistry::SetDeviceSvCheckInterval(const QString& id, int seconds) {
    session_.Write("UPDATE main.Devices SET SvCheckInterval=? WHERE ID=?", {seconds, id});
}

void DeviceRegistry::SetDeviceNewDataType(const QString& id, int marker) {
    session_.Write("UPDATE main.Devices SET NewDataType=? WHERE ID=?", {marker, id});
}

void DeviceRegistry::SetAllDevicesNewDataType(int marker) {
    // There is no WHERE clause: every device row gets the marker.
    session_.Write("UPDATE main.Devices SET NewDataType=?", {marker});
}

bool DeviceRegistry::AnyDeviceWithNewDataType(int marker) const {
    // EXISTS yields 1 or 0, so the text is compared with "1" rather than turned into a number.
    return session_.SelectText("SELECT EXISTS (SELECT 1 FROM main.Devices WHERE NewDataType=?)",
                               {marker}) == "1";
}

QStringList DeviceRegistry::GetDeviceIDsByPhone(const QString& phone) const {
    QStringList ids;
    // An empty number (a withheld caller) would find every device without a phone.
    if (phone.isEmpty()) return ids;
    auto q = session_.Db().Cached(
        "SELECT ID FROM main.Devices WHERE GSMPhone=? OR GSMPhone=? ORDER BY rowid");
    // Both spellings are matched. For example, "123" finds rows whose GSMPhone is "123" or "+123".
    // Rows come in rowid order, so FindDeviceByPhone's "first" is the earliest added.
    q.Bind(1, phone).Bind(2, "+" + phone);
    while (q.Step()) ids.append(q.Text(0));
    return ids;
}

// Returns the first matching identifier that starts with prefix. An empty prefix takes the first
// match, and no match gives a null QString.
QString DeviceRegistry::FindDeviceByPhone(const QString& phone, const QString& prefix) const {
    for (const QString& id : GetDeviceIDsByPhone(phone))
        if (id.startsWith(prefix)) return id;
    return QString();
}

QString DeviceRegistry::GetDevicePhone(const QString& id) const {
    return session_.SelectText("SELECT GSMPhone FROM main.Devices WHERE ID=?", {id});
}

int DeviceRegistry::GetDeviceState(const QString& id) const {
    // Like the other numeric lookups here, the column is read as text and passed through toInt. A
    // missing row or a non-numeric value therefore gives 0.
    return session_.SelectText("SELECT DeviceState FROM main.Devices WHERE ID=?", {id}).toInt();
}

QDateTime DeviceRegistry::GetDeviceSvCheckDateTime(const QString& id) const {
    // The stored text goes through storetime::ToDateTime, the same conversion SvCheckMoment
    // applies to a record already read.
    return storetime::ToDateTime(
        session_.SelectText("SELECT SvCheckDateTime FROM main.Devices WHERE ID=?", {id}));
}

int DeviceRegistry::GetDeviceSvCheckInterval(const QString& id) const {
    return session_.SelectText("SELECT SvCheckInterval FROM main.Devices WHERE ID=?", {id}).toInt();
}

int DeviceRegistry::GetDeviceNewDataType(const QString& id) const {
    return session_.SelectText("SELECT NewDataType FROM main.Devices WHERE ID=?", {id}).toInt();
}

QList<DeviceStatusRecord> DeviceRegistry::GetDeviceStatusPage(qint64 afterRowId, int count) const {
    QList<DeviceStatusRecord> devices;
    // Pages are keyed on rowid, not on an offset. The caller passes the last record's rowid to get
    // the next page, so rows added or deleted between calls do not shift the pages. SQLite treats
    // a negative LIMIT as no limit, so a negative count returns every remaining row.
    auto q = session_.Db().Cached(
        "SELECT rowid, ID, DeviceState, SvCheckDateTime, SvCheckInterval, NewDataType "
        "FROM main.Devices WHERE rowid>? ORDER BY rowid LIMIT ?");
    q.Bind(1, afterRowId).Bind(2, qint64(count));
    while (q.Step()) {
        // Read as the single lookups read them: text turned into a number, 0 when it is none.
        devices.append({q.Int(0), q.Text(1), q.Text(2).toInt(), q.Text(3), q.Text(4).toInt(),
                        q.Text(5).toInt()});
    }
    return devices;
}

QDateTime SvCheckMoment(const DeviceStatusRecord& device) {
    // Converts text already held in the record, so no statement is run.
    return storetime::ToDateTime(device.svCheckStored);
}

QString DeviceRegistry::GetDeviceZigBeeDH(const QString& id) const {
    // Like the next two lookups, this returns the column text exactly as SelectText gives it.
    return session_.SelectText("SELECT ZigBeeDH FROM main.Devices WHERE ID=?", {id});
}

QString DeviceRegistry::GetDeviceZigBeeDL(const QString& id) const {
    return session_.SelectText("SELECT ZigBeeDL FROM main.Devices WHERE ID=?", {id});
}

QString DeviceRegistry::GetDeviceRS485Adr(const QString& id) const {
    return session_.SelectText("SELECT RS485Adr FROM main.Devices WHERE ID=?", {id});
}

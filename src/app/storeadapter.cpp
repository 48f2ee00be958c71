// StationStore over the data module: every call is one named store operation.
#include "app/storeadapter.h"

#include "store/dbmanager.h"

QStringList DBStationStore::GetObjectNames() {
    QStringList names;
    db_.GetObjectNames(&names);
    return names;
}
QStringList DBStationStore::GetParentNames() {
    QStringList names;
    db_.GetParentNames(&names);
    return names;
}
QString DBStationStore::GetObjectID(const QString& n) {
    return db_.GetObjectID(n);
}
QString DBStationStore::GetObjectPNLXFile(const QString& id) {
    return db_.GetObjectPNLXFile(id);
}
QString DBStationStore::GetObjectDeviceList(const QString& n) {
    return db_.GetObjectDeviceList(n);
}
void DBStationStore::SetObjectDeviceList(const QString& n, const QString& list) {
    db_.SetObjectDeviceList(n, list);
}
bool DBStationStore::ObjectPNLXFileExists(const QString& n) {
    return db_.ObjectPNLXFileExists(n);
}
QString DBStationStore::GetObjectNameByDevice(const QString& id) {
    return db_.GetObjectNameByDevice(id);
}
int DBStationStore::GetDeviceState(const QString& id) {
    return db_.GetDeviceState(id);
}
QDateTime DBStationStore::GetDeviceSvCheckDateTime(const QString& id) {
    return db_.GetDeviceSvCheckDateTime(id);
}
int DBStationStore::GetDeviceSvCheckInterval(const QString& id) {
    return db_.GetDeviceSvCheckInterval(id);
}
int DBStationStore::GetDeviceNewDataType(const QString& id) {
    return db_.GetDeviceNewDataType(id);
}
QString DBStationStore::GetDevicePhone(const QString& id) {
    return db_.GetDevicePhone(id);
}
void DBStationStore::SetDeviceNewDataType(const QString& id, int type) {
    db_.SetDeviceNewDataType(id, type);
}
void DBStationStore::SetAllDevicesNewDataType(int type) {
    db_.SetAllDevicesNewDataType(type);
}
void DBStationStore::AddEvent(const QString& eventName, const QString& eventGroup,
                              const QString& objectName, const QString& phone,
                              const QString& deviceId, int colour) {
    db_.AddEvent(eventName, eventGroup, objectName, phone, deviceId, colour);
}
QList<StateHistoryRow> DBStationStore::GetStateHistory(const QStringList& ids, int limit) {
    if (ids.isEmpty()) return {};
    QStringList times, icons;
    db_.GetStateHistory(ids, std::nullopt, limit, &times, &icons);
    QList<StateHistoryRow> rows;
    for (int i = 0; i < times.size(); ++i) rows.append({times[i], icons.value(i)});
    return rows;
}
QStringList DBStationStore::GetObjectStatesAt(const QString& time, const QStringList& ids) {
    QStringList states;
    db_.GetObjectStatesAt(time, ids, &states);
    return states;
}

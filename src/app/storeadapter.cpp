// StationStore over the data module: every call is one named store operation.
#include "app/storeadapter.h"

#include "store/dbmanager.h"

// Each method forwards to one part of db_: objects(), devices(), journal() or states().
QStringList DBStationStore::GetObjectNames() {
    return db_.objects().GetObjectNames();
}
QStringList DBStationStore::GetParentNames() {
    return db_.objects().GetParentNames();
}
QString DBStationStore::GetObjectID(const QString& n) {
    return db_.objects().GetObjectID(n);
}
// This lookup takes an object identifier, while its neighbours take an object name.
QString DBStationStore::GetObjectPNLXFile(const QString& id) {
    return db_.objects().GetObjectPNLXFile(id);
}
QString DBStationStore::GetObjectDeviceList(const QString& n) {
    return db_.objects().GetObjectDeviceList(n);
}
void DBStationStore::SetObjectDeviceList(const QString& n, const QString& list) {
    db_.objects().SetObjectDeviceList(n, list);
}
bool DBStationStore::ObjectPNLXFileExists(const QString& n) {
    return db_.objects().ObjectPNLXFileExists(n);
}
QString DBStationStore::GetObjectNameByDevice(const QString& id) {
    return db_.objects().GetObjectNameByDevice(id);
}
// The device operations from here to SetAllDevicesNewDataType go to the devices part.
int DBStationStore::GetDeviceState(const QString& id) {
    return db_.devices().GetDeviceState(id);
}
QDateTime DBStationStore::GetDeviceSvCheckDateTime(const QString& id) {
    return db_.devices().GetDeviceSvCheckDateTime(id);
}
int DBStationStore::GetDeviceSvCheckInterval(const QString& id) {
    return db_.devices().GetDeviceSvCheckInterval(id);
}
int DBStationStore::GetDeviceNewDataType(const QString& id) {
    return db_.devices().GetDeviceNewDataType(id);
}
QString DBStationStore::GetDevicePhone(const QString& id) {
    return db_.devices().GetDevicePhone(id);
}
void DBStationStore::SetDeviceNewDataType(const QString& id, int type) {
    db_.devices().SetDeviceNewDataType(id, type);
}
void DBStationStore::SetAllDevicesNewDataType(int type) {
    db_.devices().SetAllDevicesNewDataType(type);
}
void DBStationStore::AddEvent(const QString& eventName, const QString& eventGroup,
                              const QString& objectName, const QString& phone,
                              const QString& deviceId, int colour) {
    // The event goes into the journal part, with every argument passed unchanged.
    db_.journal().AddEvent(eventName, eventGroup, objectName, phone, deviceId, colour);
}
QList<StateHistoryRow> DBStationStore::GetStateHistory(const QStringList& ids, int limit) {
    // std::nullopt adds no further filter, so only the identifiers and the row limit narrow the
    // history.
    const StateHistoryRows history = db_.states().GetStateHistory(ids, std::nullopt, limit);
    QList<StateHistoryRow> rows;
    // The row count follows times. value(i) yields an empty icon text where combinedStates is
    // shorter.
    for (int i = 0; i < history.times.size(); ++i)
        rows.append({history.times[i], history.combinedStates.value(i)});
    return rows;
}
QStringList DBStationStore::GetObjectStatesAt(const QString& time, const QStringList& ids) {
    // This is passed through unchanged, including the zero packet for identifiers with no stored
    // state.
    return db_.states().GetObjectStatesAt(time, ids);
}

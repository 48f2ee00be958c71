// The data module seen through the shell's StationStore interface.
#pragma once
#include "app/stationstore.h"

// Only a forward declaration is needed here, because the class holds nothing but a reference to a
// DBManager.
class DBManager;

// Each StationStore call is forwarded to the DBManager given at construction.
class DBStationStore : public StationStore {
public:
    explicit DBStationStore(DBManager& db) : db_(db) {}
    // Returns the same DBManager the overrides use, so callers can reach it outside the
    // StationStore interface.
    DBManager& db() { return db_; }

    QStringList GetObjectNames() override;
    QStringList GetParentNames() override;
    QString GetObjectID(const QString& objectName) override;
    QString GetObjectPNLXFile(const QString& objectId) override;
    QString GetObjectDeviceList(const QString& objectName) override;
    void SetObjectDeviceList(const QString& objectName, const QString& deviceList) override;
    bool ObjectPNLXFileExists(const QString& objectName) override;
    QString GetObjectNameByDevice(const QString& deviceId) override;
    int GetDeviceState(const QString& deviceId) override;
    QDateTime GetDeviceSvCheckDateTime(const QString& deviceId) override;
    int GetDeviceSvCheckInterval(const QString& deviceId) override;
    int GetDeviceNewDataType(const QString& deviceId) override;
    QString GetDevicePhone(const QString& deviceId) override;
    void SetDeviceNewDataType(const QString& deviceId, int type) override;
    void SetAllDevicesNewDataType(int type) override;
    void AddEvent(const QString& eventName, const QString& eventGroup, const QString& objectName,
                  const QString& phone, const QString& deviceId, int colour) override;
    QList<StateHistoryRow> GetStateHistory(const QStringList& deviceIds, int limit) override;
    QStringList GetObjectStatesAt(const QString& timeText, const QStringList& deviceIds) override;

private:
    // A reference member: the DBManager must outlive this object, and the class cannot be
    // copy-assigned.
    DBManager& db_;
};

// What the main window needs of the data module: the registry, history and journal operations.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One row of an object's state history: the time as "dd.MM.yy hh:mm:ss" and the combined
// state icon of the panel's devices at that moment as text.
struct StateHistoryRow {
    QString time;
    QString icon;
};

// The named store operations the shell calls; the data module satisfies it (see
// storeadapter.h). Lookups that find nothing give empty text, 0 or false.
class StationStore {
public:
    virtual ~StationStore() = default;
    virtual QStringList GetObjectNames() = 0;
    virtual QStringList GetParentNames() = 0;
    virtual QString GetObjectID(const QString& objectName) = 0;
    virtual QString GetObjectPNLXFile(const QString& objectId) = 0;
    virtual QString GetObjectDeviceList(const QString& objectName) = 0;
    virtual void SetObjectDeviceList(const QString& objectName, const QString& deviceList) = 0;
    virtual bool ObjectPNLXFileExists(const QString& objectName) = 0;
    virtual QString GetObjectNameByDevice(const QString& deviceId) = 0;
    virtual int GetDeviceState(const QString& deviceId) = 0;
    virtual QDateTime GetDeviceSvCheckDateTime(const QString& deviceId) = 0;
    virtual int GetDeviceSvCheckInterval(const QString& deviceId) = 0;
    virtual int GetDeviceNewDataType(const QString& deviceId) = 0;
    virtual QString GetDevicePhone(const QString& deviceId) = 0;
    virtual void SetDeviceNewDataType(const QString& deviceId, int type) = 0;
    virtual void SetAllDevicesNewDataType(int type) = 0;
    virtual void AddEvent(const QString& eventName, const QString& eventGroup,
                          const QString& objectName, const QString& phone, const QString& deviceId,
                          int colour) = 0;
    // Newest first, at most `limit` rows.
    virtual QList<StateHistoryRow> GetStateHistory(const QStringList& deviceIds, int limit) = 0;
    // One state text per identifier, the zero packet where none is stored.
    virtual QStringList GetObjectStatesAt(const QString& timeText,
                                          const QStringList& deviceIds) = 0;
};

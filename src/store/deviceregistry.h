// The devices of the registry (table Devices): identifiers, phones, addresses and the
// supervision fields that incoming packets keep up to date.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "store/storerecords.h"

class StoreSession;

// When the device's link was last confirmed, as GetDeviceSvCheckDateTime reads it; safe on
// any thread.
QDateTime SvCheckMoment(const DeviceStatusRecord& device);

class DeviceRegistry {
public:
    explicit DeviceRegistry(StoreSession& session) : session_(session) {}

    bool DeviceExists(const QString& id) const;
    // Adding a known identifier leaves its row as it is.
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
    bool AnyDeviceWithNewDataType(int marker) const;
    // Devices whose phone is the number or "+" and the number; an empty number finds none.
    QStringList GetDeviceIDsByPhone(const QString& phone) const;
    QString FindDeviceByPhone(const QString& phone, const QString& prefix) const;
    QString GetDevicePhone(const QString& id) const;
    int GetDeviceState(const QString& id) const;
    QDateTime GetDeviceSvCheckDateTime(const QString& id) const;  // storetime::Zero() if unknown
    int GetDeviceSvCheckInterval(const QString& id) const;
    int GetDeviceNewDataType(const QString& id) const;
    // The supervision fields of up to `count` devices after the row `afterRowId` (0 for the
    // first page), in table order: the icon pass reads all devices a page per short step.
    QList<DeviceStatusRecord> GetDeviceStatusPage(qint64 afterRowId, int count) const;
    QString GetDeviceZigBeeDH(const QString& id) const;
    QString GetDeviceZigBeeDL(const QString& id) const;
    QString GetDeviceRS485Adr(const QString& id) const;

private:
    StoreSession& session_;
};

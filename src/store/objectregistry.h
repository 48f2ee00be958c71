// The objects of the registry (table Objects): names, parents, panel files, device lists.
// Names and device lists are stored as hex text and handed out decoded.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "store/storerecords.h"

class DeviceRegistry;
class StoreSession;

// Whether a stored panel path names a file, as given or inside the program folder; folders
// do not count. Safe on any thread.
bool PanelFileExists(const QString& storedPath, const QString& programFolder);

class ObjectRegistry {
public:
    ObjectRegistry(StoreSession& session, const DeviceRegistry& devices)
        : session_(session), devices_(devices) {}

    // Add, update and delete tell OnObjectListChanged once the row is written.
    void AddObject(const QString& name, const QString& parentID, const QString& pnlxFile,
                   const QString& deviceList);
    void UpdateObject(const QString& id, const QString& name, const QString& parentID,
                      const QString& pnlxFile, const QString& deviceList);
    void SetObjectDeviceList(const QString& name, const QString& deviceList);
    void DeleteObject(const QString& id);

    // In table order.
    QStringList GetObjectNames() const;
    // Every object in table order (the program file check walks them all).
    QList<ObjectRecord> GetAllObjects() const;
    // The n-th entry is the parent name of the n-th object of GetObjectNames ("" for none).
    QStringList GetParentNames() const;
    QString GetObjectName(const QString& id) const;
    QString GetObjectID(const QString& name) const;  // "0" when no object bears the name
    QString GetObjectParentID(const QString& id) const;
    QString GetObjectPNLXFile(const QString& id) const;
    // The stored path as given, else inside the program folder; folders do not count.
    bool ObjectPNLXFileExists(const QString& name) const;
    QString GetObjectDeviceList(const QString& name) const;
    // The first object whose device list is exactly this one identifier.
    QString GetObjectNameByDevice(const QString& deviceID) const;
    // Objects whose device list text contains the identifier, in table order.
    QStringList GetObjectIDsByDevice(const QString& deviceID) const;
    // Objects listing any device of the number, each once, in first-seen order.
    QStringList GetObjectIDsByPhone(const QString& phone) const;
    // True when an object other than `exceptID` bears the name, letter case aside. The
    // properties dialog passes the edited object's ID so its own name does not count.
    bool ObjectNameExists(const QString& name, const QString& exceptID = QString()) const;

private:
    void Changed() const;

    StoreSession& session_;
    const DeviceRegistry& devices_;
};

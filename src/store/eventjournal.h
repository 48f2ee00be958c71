// The event journal (table Events): what the operator and the system did, one row per event
// and object, each event also shown as one line in the recent-events list.
#pragma once

#include <QList>
#include <QString>

#include "store/storerecords.h"

class ObjectRegistry;
class StoreSession;

class EventJournal {
public:
    EventJournal(StoreSession& session, const ObjectRegistry& objects)
        : session_(session), objects_(objects) {}

    // The objects concerned come from the phone, else the object name, else the device;
    // one row per object (one without object when none), then one OnRecentEvent line.
    void AddEvent(const QString& eventName, const QString& eventGroup, const QString& objectName,
                  const QString& phone, const QString& deviceID, int colour);
    // Rows between from and to (inclusive), filtered by the checked groups and objects (no
    // checked entry = no filter), oldest first. The window shows a header and at least one
    // row under it.
    QList<EventListRow> LoadEventList(const QList<CheckEntry>& groups,
                                      const QList<CheckEntry>& objects, const QString& from,
                                      const QString& to) const;
    // The journal's groups, all checked, in text order.
    QList<CheckEntry> FillEventGroupList() const;
    // The journal's objects by ID, all checked; kNoObjectEntry for rows without object;
    // deleted objects left out.
    QList<CheckEntry> FillEventObjectList() const;

    static inline const QString kNoObjectEntry = QStringLiteral("[ОБЪЕКТ ОТСУТСТВУЕТ]");

private:
    StoreSession& session_;
    const ObjectRegistry& objects_;
};

// Plain rows the store hands out: objects, history listings, journal rows and check lists.
#pragma once

#include <QString>
#include <QStringList>

// One object of the registry, texts decoded.
struct ObjectRecord {
    QString id;
    QString name;
    QString parentID;
    QString pnlxFile;
    QString deviceList;
};

// The supervision fields of one device, as the object status icons read them. The check
// time stays in its stored form until SvCheckMoment reads it: turning a text into a local
// date-time is the costly part of reading many devices, and it need not hold up the reader.
struct DeviceStatusRecord {
    qint64 rowId = 0;  // table order; where the next page of devices starts
    QString id;
    int deviceState = 0;
    QString svCheckStored;
    int svCheckInterval = 0;
    int newDataType = 0;
};

// A history period: rows strictly after `from` and strictly before `to` (date-time texts).
struct StatePeriod {
    QString from;
    QString to;
};

// A state history listing: row i has times[i] ("dd.mm.yy hh:mm:ss") and combinedStates[i],
// the object's state 0..3 at that row as decimal text.
struct StateHistoryRows {
    QStringList times;
    QStringList combinedStates;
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

// The four tables of DB.ABS as the version before the disk indexes created them, for tests
// and benchmarks that need a database of that version.
#pragma once

inline constexpr const char* kTablesWithoutIndexes =
    "CREATE TABLE Objects (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
    "ParentID INTEGER DEFAULT 0, PNLXFile TEXT, DeviceList TEXT);"
    "CREATE TABLE Devices (ID TEXT PRIMARY KEY NOT NULL, GSMPhone TEXT, ZigBeeDH TEXT, "
    "ZigBeeDL TEXT, RS485Adr TEXT, DeviceState INTEGER DEFAULT 0, SvCheckDateTime TEXT, "
    "SvCheckInterval INTEGER DEFAULT 0, NewDataType INTEGER DEFAULT 0);"
    "CREATE TABLE States (ID INTEGER PRIMARY KEY, DeviceID TEXT, StateDateTime TEXT, "
    "State TEXT, DeviceState INTEGER);"
    "CREATE TABLE Events (ID INTEGER PRIMARY KEY, EventDateTime TEXT, EventName TEXT, "
    "EventGroup TEXT, EventRecColor INTEGER, ObjectID INTEGER);";

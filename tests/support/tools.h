// The project's own programs run from tests: where they are built, and stationctl run to its
// end with its output captured.
#pragma once

#include <QString>
#include <QStringList>

// Paths come from the build (the targets' files), so a renamed target breaks the build.
inline QString StationctlPath() {
    return QStringLiteral(STATIONCTL_PATH);
}
inline QString ModemSimPath() {
    return QStringLiteral(MODEM_SIM_PATH);
}
inline QString StationPath() {
    return QStringLiteral(STATION_PATH);
}

struct ToolRun {
    int code = -1;  // -1: did not start or did not finish in time
    QString out;    // standard output, UTF-8
    QString err;    // standard error, UTF-8
};

// Runs "stationctl ARGS..." and waits for it (a minute at most).
ToolRun RunStationctl(const QStringList& args);

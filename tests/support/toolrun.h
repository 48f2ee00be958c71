// Runs stationctl from the build's bin folder as an engineer runs it, and keeps what it said.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int code = -1;  // -1 when it did not finish within a minute
    QString out;
    QString err;
};

inline ToolRun Stationctl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(BIN_DIR "/stationctl"), args);
    ToolRun run;
    if (!process.waitForFinished(60000)) return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

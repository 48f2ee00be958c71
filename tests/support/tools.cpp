// The project's own programs run from tests.
#include "support/tools.h"

#include <QProcess>

// A crashed or killed run reports -1, the same as one that outlasts the minute, because its exit
// code only means something after a normal exit.
ToolRun RunStationctl(const QStringList& args) {
    QProcess process;
    process.start(StationctlPath(), args);
    ToolRun run;
    if (!process.waitForFinished(60000)) return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Station entry point: chooses the program folder, starts the station and runs it.
#include <QMessageBox>

#include "app/demomode.h"
#include "app/errorbox.h"
#include "app/mainwindow.h"
#include "app/stationapp.h"
#include "common/clock.h"
#include "common/instancelock.h"
#include "common/programfolder.h"
#include "events/demofolder.h"
#include "station/stationcore.h"

int main(int argc, char** argv) {
    StationApplication app(argc, argv);
    QStringList args = app.arguments();
    QString error;
    if (!programfolder::ApplyHomeArgument(&args, &error)) {
        QMessageBox::critical(nullptr, "Ошибка", error);
        return 1;
    }
    // --init-only: start up (DB.ABS is made when missing) and end at once, without a window.
    const bool initOnly = args.contains("--init-only");
    // A second station on this folder stops here, before it reads or writes anything in it.
    const InstanceLock instance(programfolder::Path());
    if (!instance.held()) {
        qCritical("%s", qUtf8Printable(instance.refusal()));
        if (!initOnly) QMessageBox::critical(nullptr, "Ошибка", instance.refusal());
        return 1;
    }
    // --demo: a simulated modem with demo controllers instead of the modem on the serial port.
    // Declared before the station so that it ends after the station has closed the port.
    // Reports come every 6 s: the modem needs about 4 s to read one, and a report arriving
    // while it reads waits for the reading round to end.
    // A folder without the demo's templates and objects gets them first (--init-only
    // included, which is how demo/prepare.sh fills a folder).
    const bool demoMode = args.contains("--demo");
    if (demoMode && !RunGuarded([] { demofolder::PrepareFiles(programfolder::Path()); })) return 1;
    DemoMode demo;
    if (demoMode && !initOnly &&
        !demo.Start(QCoreApplication::applicationDirPath() + "/gsm-modem-sim",
                    programfolder::FilePath("ModemConfig.ini"), 6000)) {
        QMessageBox::critical(nullptr, "Ошибка", demo.Error());
        return 1;
    }
    Station station(Clock::System());
    if (!RunGuarded([&] { station.Start(); })) return 1;
    if (demoMode) RunGuarded([&] { demofolder::AddDemoObjects(station.core().db()); });
    if (initOnly) return 0;
    CloseOnTerminationSignals(station.mainWindow());
    station.mainWindow()->show();
    // --select NAME: start with that object's panel on screen.
    const int select = args.indexOf("--select");
    if (select >= 0 && select + 1 < args.size())
        RunGuarded([&] { station.mainWindow()->SelectObjectListItem(args[select + 1]); });
    return app.exec();
}

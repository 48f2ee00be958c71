// Station entry point: chooses the program folder, starts the station and runs it.
#include <QMessageBox>

#include "app/mainwindow.h"
#include "app/stationapp.h"
#include "common/programfolder.h"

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
    Station station;
    if (!RunReportingErrors([&] { station.Start(); })) return 1;
    if (initOnly) return 0;
    CloseOnTerminationSignals(station.mainWindow());
    station.mainWindow()->show();
    // --select NAME: start with that object's panel on screen.
    const int select = args.indexOf("--select");
    if (select >= 0 && select + 1 < args.size())
        RunReportingErrors([&] { station.mainWindow()->SelectObjectListItem(args[select + 1]); });
    return app.exec();
}

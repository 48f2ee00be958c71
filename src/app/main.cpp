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
    Station station;
    if (!RunReportingErrors([&] { station.Start(); })) return 1;
    CloseOnTerminationSignals(station.mainWindow());
    station.mainWindow()->show();
    return app.exec();
}

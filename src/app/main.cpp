// Station entry point: chooses the program folder and opens the main window.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "common/programfolder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    QString error;
    if (!programfolder::ApplyHomeArgument(&args, &error)) {
        QMessageBox::critical(nullptr, "Ошибка", error);
        return 1;
    }
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}

// The station's application object: the one error handler, the signal-driven close, start-up.
#pragma once
#include <QApplication>
#include <memory>

class QWidget;
class TF_Main;

// Store, decoding and file errors end the operation they arose in and reach this handler,
// which shows their text; the program goes on.
class StationApplication : public QApplication {
public:
    StationApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error text in the standard error box over the active window.
void ShowStationError(const QString& text);
// Runs `work`, showing a StationError or any other exception instead of letting it escape.
bool RunReportingErrors(const std::function<void()>& work);

// SIGTERM and SIGINT close `window` as the operator's close does (a desktop logout sends
// SIGTERM). The handler only writes to a pipe; the close runs on the UI thread.
void CloseOnTerminationSignals(QWidget* window);

// Everything the running station consists of, created in start-up order and torn down in
// the reverse: windows first, then the data module (which records the exit row).
class Station {
public:
    Station();
    ~Station();
    // Creates the main window, the other windows and the data module, in that order.
    void Start();
    TF_Main* mainWindow() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

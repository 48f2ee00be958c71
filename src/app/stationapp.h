// The station's application object: the one error handler, the signal-driven close, start-up.
#pragma once
#include <QApplication>
#include <memory>

class Clock;
class QWidget;
class StationCore;
class TF_Main;

// Every entry point guards its own work (errorbox.h); this handler is the last resort for an
// error that escaped one, and shows its text; the program goes on.
class StationApplication : public QApplication {
public:
    StationApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// SIGTERM and SIGINT close `window` as the operator's close does (a desktop logout sends
// SIGTERM). The handler only writes to a pipe; the close runs on the UI thread.
void CloseOnTerminationSignals(QWidget* window);

// Everything the running station consists of, created in start-up order and torn down in
// the reverse: windows first, then the modem link, then the data module (the exit row).
class Station {
public:
    explicit Station(Clock& clock);
    ~Station();
    // Creates the main window, the data module and the other windows. A data module that
    // cannot open its database is reported and start-up goes on without it.
    void Start();
    TF_Main* mainWindow() const;
    StationCore& core() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

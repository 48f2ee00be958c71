// Demo mode of the station: a simulated modem on a pseudo-terminal and controllers reporting to it.
#pragma once
#include <QString>
#include <memory>

class DemoRunner;

// Runs the simulator for one session of the station. The modem settings file is pointed at
// the simulator's terminal for the session and given back its own port and automatic
// connection afterwards, so a real program folder is left as it was.
class DemoMode {
public:
    DemoMode();
    ~DemoMode();  // ends the simulator and gives the settings back

    // Starts `simulatorProgram` and points the settings file `modemConfigPath` at it. False
    // with Error() in Russian when the simulator could not be started.
    bool Start(const QString& simulatorProgram, const QString& modemConfigPath,
               int reportIntervalMs = 4000);
    // Ends the simulator and writes the saved settings back; the station must have closed the
    // port and written its settings before.
    void Stop();
    QString Error() const { return error_; }
    QString TerminalPath() const { return terminal_; }
    DemoRunner* runner() const { return runner_.get(); }

private:
    struct SavedValue {
        bool present = false;
        QString value;
    };
    std::unique_ptr<DemoRunner> runner_;
    QString configPath_;
    QString terminal_;
    QString error_;
    SavedValue port_;
    SavedValue autoConnect_;
};

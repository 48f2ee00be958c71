// The station's incoming road put together for end-to-end runs: gsm-modem-sim on a
// pseudo-terminal, the real modem thread, the receivers and a real DB.ABS in a temporary folder.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <memory>

#include "events/incomingevents.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/packets.h"
#include "support/simprocess.h"
#include "support/wait.h"

namespace e2e {

using Simulator = SimulatorProcess;

using ::WaitUntil;

// The station's side, bound as the main window binds it. Members are declared so that the
// thread stops before the port closes and before the store and the receivers go.
class Station {
public:
    // ownSimulator false: the caller starts a simulator and passes its terminal to Start.
    explicit Station(bool ownSimulator = true) {
        if (ownSimulator) sim = std::make_unique<Simulator>();
    }
    ~Station() {
        thread.stop();
        port.close();
        // The store writes its exit row through the hooks, while the lists they fill exist.
        events.reset();
        db.reset();
    }

    // Opens the store, binds the hooks, opens the port and waits for the network.
    bool Start(QString terminal = QString()) {
        if (terminal.isEmpty() && sim) terminal = sim->path();
        if (terminal.isEmpty() || !dir.isValid()) return false;
        db = std::make_unique<DBManager>(dir.path(), clock);
        db->OnRecentEvent = [this](const QString& line, int colour) {
            recent << QString("%1 %2").arg(colour).arg(line.section(": ", 1));
        };
        db->DataModuleCreate();
        events = std::make_unique<IncomingEvents>(*db, dir.path());
        events->hooks.ShowAlarmBanner = [this] { banners++; };
        events->hooks.AcknowledgeAlarm = [this] { acknowledgements++; };
        thread.OnModemSMS = [this](const QString& phone, const QString& date, const QString& time,
                                   const QString& text) {
            events->OnModemSMS(phone, date, time, text);
            ++taken;
        };
        thread.OnModemEvent = [this](const QString& name, const QString& description,
                                     const QString& phone) {
            linkEvents << name;
            events->OnModemEvent(name, description, phone);
        };
        thread.OnModemCall = [this](const QString& phone) { events->OnModemCall(phone); };
        thread.CL_ModemConnect = [](bool) {};
        thread.CL_GSMReg = [](bool) {};
        thread.ST_GSMSignal = [](const QString&) {};
        thread.AttachPort(&port);
        thread.start();
        if (!port.open(terminal, 57600)) return false;
        return WaitUntil([this] {
            return linkEvents.contains(QStringLiteral("Модем зарегистрирован в сети GSM"));
        });
    }

    void AddTemplate(const QString& name) { dir.addPanel(name, QStringLiteral("Src")); }

    qint64 Count(const QString& sql) {
        auto s = db->Connection().Prepare(sql);
        return s.Step() ? s.Int(0) : -1;
    }
    qint64 States() { return Count("SELECT count(*) FROM main.States"); }

    // Puts a received 8-bit SMS into the simulator's memory and waits until the station
    // has taken it (stored or rejected) and the modem's copy is gone.
    // The modem thread's pass over the memory is waited for too: a message put into a freed
    // cell while a pass is under way is only read in the next pass.
    bool Deliver(const QString& phone, const QString& hex, int seconds = 30) {
        const int before = taken;
        const qsizetype passes =
            linkEvents.count(QStringLiteral("Обработка входящих СМС сообщений завершена"));
        if (!sim->must("sms " + phone + " " + hex)) return false;
        return WaitUntil(
                   [&] {
                       return taken > before &&
                              linkEvents.count(QStringLiteral(
                                  "Обработка входящих СМС сообщений завершена")) > passes;
                   },
                   seconds) &&
               sim->used() == 0;
    }

    std::unique_ptr<Simulator> sim;
    TempProgramFolder dir;
    ManualClock clock;  // the station's clock: journal rows, states and link checks
    std::unique_ptr<DBManager> db;
    std::unique_ptr<IncomingEvents> events;
    PosixSerialPort port;
    TModemThread thread;
    QStringList linkEvents;
    QStringList recent;  // "colour text" of the recent-events lines
    int banners = 0;
    int acknowledgements = 0;
    int taken = 0;  // messages the receiver returned from without an error
};

using ::Packet;

}  // namespace e2e

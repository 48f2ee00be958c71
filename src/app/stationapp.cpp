// Application object, last-resort error handler, termination signals and the start-up order.
#include "app/stationapp.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

#include "app/errorbox.h"
#include "app/mainwindow.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "dialogs/dataeditor.h"
#include "dialogs/objectadd.h"
#include "dialogs/objectconfig.h"
#include "dialogs/senddataconfig.h"
#include "modem/modemlink.h"
#include "modem/modemrequests.h"
#include "modem/window/fmodem.h"
#include "reports/htmlpage.h"
#include "reports/window/systemlogwindow.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "service/sounds.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"
#include "suncalc/window/sunwindow.h"

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace {
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

struct Station::Parts {
    explicit Parts(Clock& c) : clock(c) {}
    Clock& clock;
    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<DBManager> db;
    std::unique_ptr<ModemLink> link;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_Main> main;
};

Station::Station(Clock& clock) : d(std::make_unique<Parts>(clock)) {}

Station::~Station() {
    // The main window takes its windows with it. The modem link then closes the port and
    // stops its worker while the core still takes the last link events into the journal;
    // the data module records the exit row last.
    CloseErrorBox();
    d->main.reset();
    d->link.reset();
    d->core.reset();
    if (d->db) RunGuarded([&] { d->db->DataModuleDestroy(); });
}

TF_Main* Station::mainWindow() const {
    return d->main.get();
}

StationCore& Station::core() const {
    return *d->core;
}

void Station::Start() {
    const QString folder = programfolder::Path();
    // The core binds the data module's journal rows to its signals; the main window, created
    // next, shows them, so it exists before the data module writes its first row.
    d->db = std::make_unique<DBManager>(folder, d->clock);
    d->link = std::make_unique<ModemLink>(folder, d->clock);
    d->core = std::make_unique<StationCore>(*d->db, *d->link, folder);
    d->main = std::make_unique<TF_Main>(*d->core, d->clock);
    TF_Main* main = d->main.get();
    StationCore* core = d->core.get();
    ModemLink* link = d->link.get();
    // The receivers and the status cells are bound before the modem worker starts.
    link->OnModemSMS = [core](const QString& phone, const QString& date, const QString& time,
                              const QString& text) { core->OnModemSMS(phone, date, time, text); };
    link->OnModemEvent = [core](const QString& name, const QString& description,
                                const QString& phone) {
        core->OnModemEvent(name, description, phone);
    };
    link->OnModemCall = [core](const QString& phone) { core->OnModemCall(phone); };
    QObject::connect(link, &ModemLink::modemConnectedChanged, main, &TF_Main::setModemConnected);
    QObject::connect(link, &ModemLink::gsmRegisteredChanged, main, &TF_Main::setGSMRegistered);
    QObject::connect(link, &ModemLink::signalTextChanged, main, &TF_Main::setSignalText);
    QObject::connect(link, &ModemLink::balansTextChanged, main, &TF_Main::setBalansText);

    WindowRegistry& windows = main->windows();
    windows.Register(StationWindow::Progress, new TF_ProgressBar);
    windows.Register(StationWindow::ObjectAdd, new TF_ObjectAdd(*d->db));
    // The data module: DB.ABS, "Запуск программы" and the program file check. A database
    // that cannot be opened is reported; the station starts all the same and every store
    // operation reports its own failure.
    if (RunGuarded([&] { d->db->DataModuleCreate(); }))
        RunGuarded([&] { programfiles::CheckProgramFiles(*d->db, folder); });
    windows.Register(StationWindow::ObjectConfig, new TF_ObjectConfig(*d->db));
    // ModemConfig.ini, the worker, the automatic connection and balance check.
    RunGuarded([&] { link->Start(); });
    // An automatic connection that failed: the operator learns why and what to do (join the
    // port's group, close the program that holds it) without opening the modem window.
    if (!link->PortProblem().isEmpty()) ShowStationError(link->PortProblem());
    windows.Register(StationWindow::Modem, new TF_Modem(*link));
    windows.Register(StationWindow::SendDataConfig, new TF_SendDataConfig);
    windows.Register(StationWindow::DataEditor, new TF_DataEditor);
    // A fresh program folder (the user's data folder of an installed station) gets the
    // shipped sounds and the report style sheet, ready to be replaced by the user's own.
    sounds::InstallDefaultSounds(folder);
    RunGuarded([&] { htmlpage::InstallStyleSheet(folder + '/' + htmlpage::kReportsFolder); });
    d->player = std::make_unique<SoundPlayer>();
    windows.Register(StationWindow::Options, new TF_MainOptions(d->player.get()));
    windows.Register(StationWindow::About, new TF_About(folder));
    auto* logGroups = windows.Register(StationWindow::SystemLogGroups, new TF_SystemLog_CheckGroup);
    auto* logObjects =
        windows.Register(StationWindow::SystemLogObjects, new TF_SystemLog_CheckObjects);
    windows.Register(StationWindow::SystemLog, new TF_SystemLog(*core, *logGroups, *logObjects));
    windows.Register(StationWindow::SunCalc, new TF_SunCalc(d->clock, folder));
}

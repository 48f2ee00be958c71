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
#include "modem/modemthread.h"
#include "modem/window/fmodem.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "service/sounds.h"
#include "station/modemrequests.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"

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

namespace {
// The modem worker's requests as the core asks for them. The worker exists once the modem
// settings window has started it; a request before that has nobody to serve it.
class ThreadRequests : public ModemRequests {
public:
    TModemThread* thread = nullptr;
    void RefreshBalans() override {
        if (thread) thread->RefreshBalans();
    }
    void VCConnect(const QString& phone) override {
        if (thread) thread->VCConnect(phone);
    }
    void SMSSend(const QString& data, const QStringList& phones) override {
        if (thread) thread->SMSSend(data, phones);
    }
};
}  // namespace

struct Station::Parts {
    explicit Parts(Clock& c) : clock(c) {}
    Clock& clock;
    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<DBManager> db;
    ThreadRequests requests;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_Main> main;
};

Station::Station(Clock& clock) : d(std::make_unique<Parts>(clock)) {}

Station::~Station() {
    // The main window takes its windows with it; the modem settings window among them
    // closes the port, writes ModemConfig.ini and stops the worker, whose last link events
    // still reach the journal. Then the data module records the exit row.
    CloseErrorBox();
    // The worker's status outputs point into the main window: it stops first.
    if (d->main) delete d->main->windows().Get(StationWindow::Modem);
    d->main.reset();
    d->requests.thread = nullptr;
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
    d->core = std::make_unique<StationCore>(*d->db, d->requests, folder);
    d->main = std::make_unique<TF_Main>(*d->core, d->clock);
    TF_Main* main = d->main.get();
    WindowRegistry& windows = main->windows();

    windows.Register(StationWindow::Progress, new TF_ProgressBar);
    windows.Register(StationWindow::ObjectAdd, new TF_ObjectAdd(*d->db));
    // The data module: DB.ABS, "Запуск программы" and the program file check. A database
    // that cannot be opened is reported; the station starts all the same and every store
    // operation reports its own failure.
    if (RunGuarded([&] { d->db->DataModuleCreate(); }))
        RunGuarded([&] { programfiles::CheckProgramFiles(*d->db, folder); });
    windows.Register(StationWindow::ObjectConfig, new TF_ObjectConfig(*d->db));
    // The modem settings window creates the modem worker; the core's receivers and the main
    // window's status cells are bound before it starts.
    StationCore* core = d->core.get();
    auto* modem = windows.Register(
        StationWindow::Modem, new TF_Modem([main, core](TModemThread& thread) {
            thread.OnModemSMS = [core](const QString& phone, const QString& date,
                                       const QString& time, const QString& text) {
                core->OnModemSMS(phone, date, time, text);
            };
            thread.OnModemEvent = [core](const QString& name, const QString& description,
                                         const QString& phone) {
                core->OnModemEvent(name, description, phone);
            };
            thread.OnModemCall = [core](const QString& phone) { core->OnModemCall(phone); };
            thread.CL_ModemConnect = [main](bool on) { main->setModemConnected(on); };
            thread.CL_GSMReg = [main](bool on) { main->setGSMRegistered(on); };
            thread.ST_GSMSignal = [main](const QString& text) { main->setSignalText(text); };
            thread.ST_Balans = [main](const QString& text) { main->setBalansText(text); };
        }));
    d->requests.thread = &modem->ModemThread();
    windows.Register(StationWindow::SendDataConfig, new TF_SendDataConfig);
    windows.Register(StationWindow::DataEditor, new TF_DataEditor);
    sounds::InstallDefaultSounds(folder);
    d->player = std::make_unique<SoundPlayer>();
    windows.Register(StationWindow::Options, new TF_MainOptions(d->player.get()));
    windows.Register(StationWindow::About, new TF_About);
}

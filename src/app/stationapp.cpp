// Application object, error handler, termination signals and the start-up order.
#include "app/stationapp.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>

#include "app/mainwindow.h"
#include "app/modemlink.h"
#include "app/storeadapter.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "modem/modemlink.h"
#include "modem/modemthread.h"
#include "modem/window/fmodem.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "service/sounds.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const StationError& e) {
        ShowStationError(e.message());
    } catch (const std::exception& e) {
        ShowStationError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowStationError("Неизвестная ошибка");
    }
    return false;
}

void ShowStationError(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), "Ошибка", text);
}

bool RunReportingErrors(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const StationError& e) {
        ShowStationError(e.message());
    } catch (const std::exception& e) {
        ShowStationError(QString::fromUtf8(e.what()));
    }
    return false;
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
// The modem thread's requests as the main window asks for them.
class ThreadRequests : public ModemRequests {
public:
    explicit ThreadRequests(TModemThread& thread) : thread_(thread) {}
    void RefreshBalans() override { thread_.RefreshBalans(); }
    void VCConnect(const QString& phone) override { thread_.VCConnect(phone); }
    void SMSSend(const QString& data, const QStringList& phones) override {
        thread_.SMSSend(data, phones);
    }

private:
    TModemThread& thread_;
};
}  // namespace

struct Station::Parts {
    std::unique_ptr<TF_Main> main;
    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<DBManager> db;
    std::unique_ptr<DBStationStore> store;
    std::unique_ptr<TF_ProgressBar> progress;
    std::unique_ptr<ModemLink> link;
    std::unique_ptr<TF_Modem> modem;
    std::unique_ptr<ThreadRequests> requests;
    std::unique_ptr<TF_SendDataConfig> sendDataConfig;
    std::unique_ptr<TF_DataEditor> dataEditor;
    std::unique_ptr<TF_MainOptions> options;
    std::unique_ptr<TF_About> about;
};

Station::Station() : d(std::make_unique<Parts>()) {}

Station::~Station() {
    // Windows go first (the main window stops its icon thread), then the data module
    // records the exit row with nobody listening for recent-event lines any more.
    if (d->main) {
        d->main->setStore(nullptr);
        d->main->setModem(nullptr);
        d->main->setWindows({});
    }
    // Dialogs parented to the main window go before it.
    d->about.reset();
    d->options.reset();
    d->dataEditor.reset();
    d->sendDataConfig.reset();
    // The modem window closes the port, writes ModemConfig.ini and stops its thread; its
    // hooks point into the main window, which therefore goes after it.
    d->requests.reset();
    d->modem.reset();
    d->link.reset();
    d->main.reset();
    if (d->db) {
        d->db->OnRecentEvent = nullptr;
        d->db->OnShowProgress = nullptr;
        RunReportingErrors([&] { d->db->DataModuleDestroy(); });
    }
    d->progress.reset();
}

TF_Main* Station::mainWindow() const {
    return d->main.get();
}

void Station::Start() {
    // 1. The main window, with its recent-events list, before anything can journal.
    d->main = std::make_unique<TF_Main>();
    TF_Main* main = d->main.get();
    // 2. The other windows and the data module.
    d->progress = std::make_unique<TF_ProgressBar>();
    sounds::InstallDefaultSounds(programfolder::Path());
    d->player = std::make_unique<SoundPlayer>();
    d->db = std::make_unique<DBManager>(programfolder::Path());
    d->db->OnRecentEvent = [main](const QString& line, int colour) {
        main->AddRecentEvent(line, colour);
    };
    TF_ProgressBar* progress = d->progress.get();
    d->db->OnShowProgress = [progress](int pos, int max, const QString& caption, int delay) {
        progress->ShowProgress(pos, max, caption, delay);
    };
    d->db->DataModuleCreate();
    // Object panels lost since the last run come back from their templates before the
    // object tree is built. A template that cannot be read is reported; the station starts
    // all the same, and that object shows its panel as missing.
    RunReportingErrors([&] { programfiles::CheckProgramFiles(*d->db, programfolder::Path()); });
    d->store = std::make_unique<DBStationStore>(*d->db);
    main->setStore(d->store.get());
    main->AttachIncomingEvents(*d->db, programfolder::Path());
    // The modem link owns the port and the modem thread; the main window's receivers and
    // status cells are bound before that thread starts.
    d->link = std::make_unique<ModemLink>(programfolder::Path());
    ModemLink* link = d->link.get();
    link->OnModemSMS = [main](const QString& phone, const QString& date, const QString& time,
                              const QString& text) { main->OnModemSMS(phone, date, time, text); };
    link->OnModemEvent = [main](const QString& name, const QString& description,
                                const QString& phone) {
        main->OnModemEvent(name, description, phone);
    };
    link->OnModemCall = [main](const QString& phone) { main->OnModemCall(phone); };
    QObject::connect(link, &ModemLink::modemConnectedChanged, main,
                     [main](bool on) { main->setModemConnected(on); });
    QObject::connect(link, &ModemLink::gsmRegisteredChanged, main,
                     [main](bool on) { main->setGSMRegistered(on); });
    QObject::connect(link, &ModemLink::signalTextChanged, main,
                     [main](const QString& text) { main->setSignalText(text); });
    QObject::connect(link, &ModemLink::balansTextChanged, main,
                     [main](const QString& text) { main->setBalansText(text); });
    link->Start();
    d->modem = std::make_unique<TF_Modem>(*link);
    d->requests = std::make_unique<ThreadRequests>(link->thread());
    main->setModem(d->requests.get());
    d->sendDataConfig = std::make_unique<TF_SendDataConfig>(main);
    d->dataEditor = std::make_unique<TF_DataEditor>(main);
    d->options = std::make_unique<TF_MainOptions>(d->player.get(), main);
    d->about = std::make_unique<TF_About>(main);
    StationWindows windows;
    windows.progress = d->progress.get();
    windows.sendDataConfig = d->sendDataConfig.get();
    windows.dataEditor = d->dataEditor.get();
    windows.options = d->options.get();
    windows.about = d->about.get();
    windows.modem = d->modem.get();
    main->setWindows(windows);
}

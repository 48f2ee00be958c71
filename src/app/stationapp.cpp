// Application object, error handler, termination signals and the start-up order.
#include "app/stationapp.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>

#include "app/mainwindow.h"
#include "app/storeadapter.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "service/sounds.h"
#include "store/dbmanager.h"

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

struct Station::Parts {
    std::unique_ptr<TF_Main> main;
    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<DBManager> db;
    std::unique_ptr<DBStationStore> store;
    std::unique_ptr<TF_ProgressBar> progress;
    std::unique_ptr<TF_SendDataConfig> sendDataConfig;
    std::unique_ptr<TF_DataEditor> dataEditor;
    std::unique_ptr<TF_MainOptions> options;
    std::unique_ptr<TF_About> about;
};

Station::Station() : d(std::make_unique<Parts>()) {}

Station::~Station() {
    // Windows go first (the main window stops its icon thread), then the data module
    // records the exit row with nobody listening for recent-event lines any more.
    if (d->main) d->main->setStore(nullptr);
    d->main.reset();
    if (d->db) {
        d->db->OnRecentEvent = nullptr;
        d->db->OnShowProgress = nullptr;
        RunReportingErrors([&] { d->db->DataModuleDestroy(); });
    }
    d->about.reset();
    d->options.reset();
    d->dataEditor.reset();
    d->sendDataConfig.reset();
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
    d->store = std::make_unique<DBStationStore>(*d->db);
    main->setStore(d->store.get());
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
    main->setWindows(windows);
}

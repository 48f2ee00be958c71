// Demo mode: the simulator's terminal written into the modem settings for one session.
#include "app/demomode.h"

#include "common/inifile.h"
#include "events/demorunner.h"
#include "modem/modemsettings.h"

namespace {
const QString kSection = QStringLiteral("Connect");
const QString kPort = QStringLiteral("Port");
const QString kAutoConnect = QStringLiteral("AutoConnect");
}  // namespace

DemoMode::DemoMode() = default;

DemoMode::~DemoMode() {
    Stop();
}

bool DemoMode::Start(const QString& simulatorProgram, const QString& modemConfigPath,
                     int reportIntervalMs) {
    // Stop runs first so that a repeated Start gives the file back before reading it again.
    // Otherwise the saved values would capture the previous session's simulator terminal instead
    // of the real port.
    Stop();
    error_.clear();
    runner_ = std::make_unique<DemoRunner>();
    terminal_ = runner_->Start(simulatorProgram, reportIntervalMs);
    // An empty terminal path is the runner's only failure signal. Its error text is taken before
    // the runner is destroyed. configPath_ stays empty, so a later Stop leaves the file alone.
    if (terminal_.isEmpty()) {
        error_ = runner_->Error();
        runner_.reset();
        return false;
    }
    IniFile ini(modemConfigPath);
    // Whether a key existed is kept apart from its text. This lets Stop delete a key that was
    // absent, rather than leave an empty value behind.
    port_ = {ini.valueExists(kSection, kPort), ini.readString(kSection, kPort, QString())};
    autoConnect_ = {ini.valueExists(kSection, kAutoConnect),
                    ini.readString(kSection, kAutoConnect, QString())};
    ModemSettings settings;
    // PointSettings fills the settings from the terminal path; only the port name and the
    // automatic connection are written to the file.
    DemoRunner::PointSettings(settings, terminal_);
    ini.writeString(kSection, kPort, settings.portName);
    ini.writeBool(kSection, kAutoConnect, settings.autoConnect);
    if (!ini.save()) {
        error_ = QStringLiteral("Не удалось записать файл настроек модема ") + modemConfigPath;
        runner_.reset();
        terminal_.clear();
        return false;
    }
    // Set only after a successful save, so Stop rewrites the file only when this session changed
    // it.
    configPath_ = modemConfigPath;
    return true;
}

void DemoMode::Stop() {
    runner_.reset();
    terminal_.clear();
    if (configPath_.isEmpty()) return;
    IniFile ini(configPath_);
    // Puts one key back: its old text when it had one, otherwise it removes the key.
    const auto restore = [&ini](const QString& key, const SavedValue& saved) {
        if (saved.present)
            ini.writeString(kSection, key, saved.value);
        else
            ini.deleteKey(kSection, key);
    };
    restore(kPort, port_);
    restore(kAutoConnect, autoConnect_);
    // The result is not checked; Stop returns nothing and also runs from the destructor.
    ini.save();
    // Cleared so that a second Stop, such as the destructor's after an explicit one, writes
    // nothing.
    configPath_.clear();
}

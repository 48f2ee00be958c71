// The modem link: port, worker, settings file, balance timer and exchange log file.
#include "modem/modemlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "common/ansi.h"
#include "common/hextext.h"
#include "common/inifile.h"
#include "modem/linkevents.h"
#include "modem/modemlog.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"

namespace {

// Timer intervals are minutes times this: the largest allowed timeout, 120, gives 7200000 ms, well
// inside int.
constexpr int kMinuteMs = 60000;

const QString kConfigFile = QStringLiteral("ModemConfig.ini");
const QString kLogFile = QStringLiteral("ModemLog.txt");

}  // namespace

QStringList ModemBaudRates() {
    return {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
            "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
}

// Surrounding spaces are dropped before the lookup: " 19200 " gives 19200, while "19201" or an
// empty text gives 9600.
int ModemBaudRate(const QString& text) {
    const QString trimmed = text.trimmed();
    return ModemBaudRates().contains(trimmed) ? trimmed.toInt() : 9600;
}

// Port and worker are made here and joined at once; the worker holds default settings until Start
// loads the file.
ModemLink::ModemLink(const QString& programFolder, Clock& clock, QObject* parent)
    : QObject(parent),
      programFolder_(programFolder),
      clock_(clock),
      port_(std::make_unique<PosixSerialPort>()),
      thread_(std::make_unique<TModemThread>(clock)) {
    // Parented to the link, so Qt deletes it with the link; each timeout asks for one balance
    // check.
    Timer_RefreshBL = new QTimer(this);
    Timer_RefreshBL->setObjectName(QStringLiteral("Timer_RefreshBL"));
    connect(Timer_RefreshBL, &QTimer::timeout, this, [this] { RefreshBalans(); });

    // The receivers may be bound or replaced until Start(): the worker always asks the link.
    thread_->OnModemSMS = [this](const QString& phone, const QString& date, const QString& time,
                                 const QString& text) {
        if (OnModemSMS) OnModemSMS(phone, date, time, text);
    };
    thread_->OnModemEvent = [this](const QString& name, const QString& description,
                                   const QString& phone) {
        if (OnModemEvent) OnModemEvent(name, description, phone);
    };
    thread_->OnModemCall = [this](const QString& phone) {
        if (OnModemCall) OnModemCall(phone);
    };
    thread_->CL_ModemConnect = [this](bool on) { Q_EMIT modemConnectedChanged(on); };
    thread_->CL_GSMReg = [this](bool on) { Q_EMIT gsmRegisteredChanged(on); };
    thread_->ST_GSMSignal = [this](const QString& text) { Q_EMIT signalTextChanged(text); };
    thread_->ST_Balans = [this](const QString& text) { Q_EMIT balansTextChanged(text); };
    thread_->AddLogLine = [this](const QString& data) { AddLogLine(data); };
    // Restarted only when already running, so a manual check with automatic checking off never
    // starts the timer.
    thread_->OnBalansChecked = [this] {
        // The next automatic check comes one full interval after this one.
        if (Timer_RefreshBL->isActive()) Timer_RefreshBL->start();
    };
    // Files an undecodable message and returns its relative name, or an empty text when it could
    // not be written.
    thread_->SaveBadSMS = [this](int cell, const QString& reply) {
        return SaveBadSMS(cell, reply);
    };
    thread_->OnPortOpenChanged = [this](bool open) { Q_EMIT portOpenChanged(open); };
    thread_->AttachPort(port_.get());
    thread_->SetSettings(settings_);
    // Starts the log's tick, so the first line's delta counts from construction.
    DComLogTime = clock_.NowMs();
}

// Stopping the timer first keeps a balance request from being raised during teardown. Settings are
// written only after Start, since before it settings_ was never loaded from the file and would
// overwrite it. The port is detached from the worker before either is freed.
ModemLink::~ModemLink() {
    Timer_RefreshBL->stop();
    // The worker stops first, so the close sequence below never races a command.
    thread_->stop();
    if (port_->isOpen()) port_->close();
    if (started_) SaveSettings();
    thread_->AttachPort(nullptr);
    thread_.reset();
    port_.reset();
}

QString ModemLink::FilePath(const QString& name) const {
    return QDir(programFolder_).filePath(name);
}

// A second call does nothing. Settings load before the worker starts so it runs with the file's
// values; connecting and the first balance check come after the worker runs.
void ModemLink::Start() {
    if (started_) return;
    started_ = true;
    LoadSettings();
    thread_->start();
    if (settings_.autoConnect) Connect();
    Timer_RefreshBL->setInterval(settings_.balanceTimeoutMinutes * kMinuteMs);
    if (settings_.balanceAutoRefresh) {
        Timer_RefreshBL->start();
        RefreshBalans();
    }
}

// Each missing key reads as the default ModemSettings value; numbers are brought into range before
// the whole set replaces settings_ and goes to the worker.
void ModemLink::LoadSettings() {
    const ModemSettings def;
    const IniFile ini(FilePath(kConfigFile));
    ModemSettings s;
    s.autoConnect = ini.readBool("Connect", "AutoConnect", def.autoConnect);
    s.portName = ini.readString("Connect", "Port", def.portName);
    // A rate the list does not hold is kept as read; connecting uses 9600 for it.
    s.baudRate = ini.readString("Connect", "BaudRate", def.baudRate);
    s.dtr = ini.readBool("Connect", "DTR", def.dtr);
    s.rts = ini.readBool("Connect", "RTS", def.rts);
    // SMSMem and Mask are kept in the file as hex text and decoded back here.
    s.smsMemory = HexToAnsi(ini.readString("SMS", "SMSMem", AnsiToHex(def.smsMemory)));
    s.balanceAutoRefresh = ini.readBool("Balans", "AutoRefresh", def.balanceAutoRefresh);
    // Out of range reads as the nearest allowed value, as the spin edit itself would take it.
    const qint64 minutes =
        ini.readInteger("Balans", "AutoRefreshTimeOut", def.balanceTimeoutMinutes);
    // Clamped as qint64 before the int conversion, so a huge value cannot overflow: 0 reads as 1
    // and 500 as 120.
    s.balanceTimeoutMinutes = int(std::clamp<qint64>(minutes, 1, 120));
    const qint64 mode = ini.readInteger("Balans", "CheckMode", def.balanceCheckMode);
    // Only 0 and 1 are modes; 2 or -1 gives the default mode.
    s.balanceCheckMode = mode == 0 || mode == 1 ? int(mode) : def.balanceCheckMode;
    s.balanceNumber = ini.readString("Balans", "Number", def.balanceNumber);
    s.balanceMask = HexToAnsi(ini.readString("Balans", "Mask", AnsiToHex(def.balanceMask)));
    const qint64 length = ini.readInteger("Balans", "BLLen", def.balanceLength);
    // The same clamping keeps the balance length to 2..100 and, below, the reply ceiling to
    // 500..120000 ms.
    s.balanceLength = int(std::clamp<qint64>(length, 2, 100));
    s.logToFile = ini.readBool("Log", "ToFile", def.logToFile);
    const qint64 ceiling = ini.readInteger("Connect", "ReplyCeiling", def.replyCeilingMs);
    s.replyCeilingMs = int(std::clamp<qint64>(ceiling, 500, 120000));
    s.ussdQuoted = ini.readBool("Balans", "USSDQuoted", def.ussdQuoted);
    settings_ = s;
    thread_->SetSettings(settings_);
}

// Writes the same sections and keys LoadSettings reads, so a saved set loads back.
void ModemLink::SaveSettings() const {
    const ModemSettings& s = settings_;
    IniFile ini(FilePath(kConfigFile));
    ini.writeBool("Connect", "AutoConnect", s.autoConnect);
    ini.writeString("Connect", "Port", s.portName);
    ini.writeString("Connect", "BaudRate", s.baudRate);
    ini.writeBool("Connect", "DTR", s.dtr);
    ini.writeBool("Connect", "RTS", s.rts);
    ini.writeString("SMS", "SMSMem", AnsiToHex(s.smsMemory));
    ini.writeBool("Balans", "AutoRefresh", s.balanceAutoRefresh);
    ini.writeInteger("Balans", "AutoRefreshTimeOut", s.balanceTimeoutMinutes);
    ini.writeInteger("Balans", "CheckMode", s.balanceCheckMode);
    ini.writeString("Balans", "Number", s.balanceNumber);
    ini.writeString("Balans", "Mask", AnsiToHex(s.balanceMask));
    ini.writeInteger("Balans", "BLLen", s.balanceLength);
    ini.writeBool("Log", "ToFile", s.logToFile);
    ini.writeInteger("Connect", "ReplyCeiling", s.replyCeilingMs);
    ini.writeBool("Balans", "USSDQuoted", s.ussdQuoted);
    // Runs at program end from a destructor: a read-only folder must not end the program.
    if (!ini.save()) qWarning("ModemConfig.ini could not be written to %s", qPrintable(ini.path()));
}

ModemSettings ModemLink::Settings() const {
    return settings_;
}

// Touches the timer only for what changed. Turning automatic checking on starts the timer without
// the immediate check Start makes.
void ModemLink::SetSettings(const ModemSettings& settings) {
    const ModemSettings before = settings_;
    settings_ = settings;
    thread_->SetSettings(settings_);
    if (settings.balanceTimeoutMinutes != before.balanceTimeoutMinutes)
        Timer_RefreshBL->setInterval(settings.balanceTimeoutMinutes * kMinuteMs);
    if (settings.balanceAutoRefresh != before.balanceAutoRefresh) {
        if (settings.balanceAutoRefresh)
            Timer_RefreshBL->start();
        else
            Timer_RefreshBL->stop();
    }
}

bool ModemLink::Connect() {
    // An open port returns true at once, with no link events.
    if (port_->isOpen()) return true;
    const QString name = settings_.portName.trimmed();
    const PortProbe probe = CheckSerialPort(name);
    // A port the user may not open gets its own event and problem text; every other probe result
    // that is not Free falls to the busy-port branch below.
    if (probe.availability == PortAvailability::NoAccess) {
        portProblem_ = probe.message;
        thread_->EmitLinkEvent(linkevent::PortNoAccess(),
                               QStringLiteral(" (") + name + QStringLiteral(")"));
        return false;
    }
    // The open can still fail after a good probe (the port vanished or was taken in
    // between): that reads as the same busy port.
    if (probe.availability != PortAvailability::Free ||
        !port_->open(name, ModemBaudRate(settings_.baudRate))) {
        // The probe's message is preferred; only a probe without one, as after a good probe, falls
        // back to the port's error text.
        portProblem_ = probe.message.isEmpty() ? port_->errorString() : probe.message;
        thread_->EmitLinkEvent(linkevent::PortBusy());
        return false;
    }
    portProblem_.clear();
    // A pseudo-terminal has no control lines; that is no reason to refuse the port.
    port_->setDtr(settings_.dtr);
    port_->setRts(settings_.rts);
    // Hands the worker the name, rate and line settings of the port just opened.
    thread_->KeepPortOpen(name, ModemBaudRate(settings_.baudRate), settings_.dtr, settings_.rts);
    Q_EMIT portOpenChanged(true);
    thread_->EmitLinkEvent(linkevent::PortOpened(),
                           QStringLiteral(" (") + name + QStringLiteral(")"));
    thread_->EmitLinkEvent(linkevent::WaitingForModem());
    return true;
}

// portOpenChanged(false) is emitted whether ClosePort returns or throws; a throw is passed on
// after it.
void ModemLink::Disconnect() {
    try {
        thread_->ClosePort();
    } catch (...) {
        Q_EMIT portOpenChanged(false);  // closed all the same
        throw;
    }
    Q_EMIT portOpenChanged(false);
}

QString ModemLink::PortProblem() const {
    return portProblem_;
}

bool ModemLink::PortOpen() const {
    return port_->isOpen();
}

bool ModemLink::Reconnecting() const {
    return thread_->Reopening();
}

// Names the file from the clock to the second plus the cell, as
// BadSMS/<yyyyMMdd-HHmmss>-<cell>.txt under the program folder; any failed step, making the
// folder, opening, writing or flushing, gives an empty text.
QString ModemLink::SaveBadSMS(int cell, const QString& reply) const {
    const QString name = QStringLiteral("BadSMS/%1-%2.txt")
                             .arg(clock_.Now().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(cell);
    if (!QDir(programFolder_).mkpath(QStringLiteral("BadSMS"))) return QString();
    QFile file(FilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    if (file.write(ansi::Encode(reply)) < 0 || !file.flush()) return QString();
    return name;
}

// Only flags the wish: the file is truncated by the next line AddLogLine writes to it.
void ModemLink::ClearLogFile() {
    DComLogClear = true;
}

qint64 ModemLink::LogFileSize() const {
    return QFileInfo(FilePath(kLogFile)).size();
}

void ModemLink::RefreshBalans() {
    thread_->RefreshBalans();
}

void ModemLink::VCConnect(const QString& phone) {
    thread_->VCConnect(phone);
}

void ModemLink::SMSSend(const QString& data, const QStringList& phones) {
    thread_->SMSSend(data, phones);
}

TModemThread& ModemLink::thread() {
    return *thread_;
}

// The delta since the previous line is taken and the tick moved on even when file logging is off,
// so each line measures from the one before it.
void ModemLink::AddLogLine(const QString& data) {
    const qint64 now = clock_.NowMs();
    const QString line = ModemLogLine(clock_.Now().time(), now - DComLogTime, data);
    DComLogTime = now;
    if (settings_.logToFile) {
        QFile file(FilePath(kLogFile));
        // Truncated when a clear is pending or no file exists yet; the flag drops only after a
        // successful open, so a failed open keeps the clear for the next line.
        const bool fresh = DComLogClear || !file.exists();
        // The log runs on behalf of the worker: a file that cannot be written loses the
        // line in the file (the memo keeps it) and never stops the modem link.
        if (file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate
                            : QIODevice::WriteOnly | QIODevice::Append)) {
            if (fresh) DComLogClear = false;
            file.write(ansi::Encode(line + QStringLiteral("\r\n")));
        }
    }
    Q_EMIT logLine(line);
}

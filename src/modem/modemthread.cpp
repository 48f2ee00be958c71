// The modem worker's loop: AT commands, supervision, SMS in and out, voice call, balance.
#include "modem/modemthread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "common/ansi.h"
#include "common/uithread.h"
#include "modem/linkevents.h"
#include "modem/pdu.h"
#include "modem/serialport.h"

namespace {

bool CallFailed(const QString& reply) {
    return reply.contains(QLatin1String("NO CARRIER")) || reply.contains(QLatin1String("BUSY")) ||
           reply.contains(QLatin1String("NO DIALTONE")) || reply.contains(QLatin1String("ERROR"));
}

// A phone goes into "ATD<phone>;": anything beyond dial characters could end the command
// early and start another one.
bool IsDialable(const QString& phone) {
    static const QString allowed = QStringLiteral("0123456789+*#ABCDabcdPpWw, -()");
    if (phone.trimmed().isEmpty()) return false;
    for (QChar ch : phone)
        if (!allowed.contains(ch)) return false;
    return true;
}

// The balance number is put into a command as typed; a control character would split it.
bool HasControlCharacter(const QString& text) {
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return true;
    return false;
}

constexpr int kPollMs = 10;      // how often a reply is looked for
constexpr int kReopenMs = 3000;  // a lost port is tried again this often
constexpr int kQuietMs = 300;    // silence that ends a resynchronisation
constexpr int kBadRounds = 3;    // rounds a cell may fail to decode before it is kept raw
constexpr qint64 kPartsWaitMs = 10 * 60 * 1000;  // parts of a long message wait this long

// A line that ends a command's reply. "NO CARRIER" and its kin end a reply only while one
// is awaited; otherwise they are the modem's own news.
bool IsFinalResult(const QString& line) {
    static const char* const finals[] = {"OK",   "ERROR",       "NO CARRIER",
                                         "BUSY", "NO DIALTONE", "NO ANSWER"};
    for (const char* final : finals)
        if (line == QLatin1String(final)) return true;
    return line.startsWith(QLatin1String("+CME ERROR:")) ||
           line.startsWith(QLatin1String("+CMS ERROR:"));
}

// A +CMGR reply with something after its header line: a message, readable or not.
bool HoldsMessage(const QString& reply) {
    const qsizetype header = reply.indexOf(QLatin1String("+CMGR:"));
    if (header < 0) return false;
    const QStringList lines = reply.mid(header).split('\n').mid(1);
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !IsFinalResult(text)) return true;
    }
    return false;
}

int NumberOrZero(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

struct StorageCounts {
    int used = 0;
    int total = 0;
};

// "+CPMS: used,total,..." as the modem answers a memory selection.
StorageCounts StorageFromReply(const QString& reply) {
    static const QString marker = QStringLiteral("+CPMS: ");
    StorageCounts counts;
    const qsizetype at = reply.indexOf(marker);
    if (at < 0) return counts;
    const qsizetype start = at + marker.size();
    const qsizetype comma1 = reply.indexOf(',', start);
    if (comma1 < 0) return counts;
    counts.used = NumberOrZero(reply.mid(start, comma1 - start));
    qsizetype comma2 = reply.indexOf(',', comma1 + 1);
    if (comma2 < 0) comma2 = reply.indexOf('\r', comma1 + 1);
    counts.total = NumberOrZero(comma2 < 0 ? reply.mid(comma1 + 1)
                                           : reply.mid(comma1 + 1, comma2 - comma1 - 1));
    return counts;
}

}  // namespace

QString TextBetween(const QString& text, const QString& open, const QString& close) {
    const qsizetype from = text.indexOf(open);
    const qsizetype to = text.indexOf(close);
    if (from < 0 || to < 0) return QString();
    const qsizetype length = to - from - open.size();
    if (length <= 0) return QString();
    return text.mid(from + open.size(), length);
}

bool RegistrationFromReply(const QString& reply) {
    static const QString marker = QStringLiteral("+CREG: ");
    const qsizetype at = reply.indexOf(marker);
    if (at < 0) return false;
    const qsizetype comma = reply.indexOf(',', at + marker.size());
    if (comma < 0 || comma + 1 >= reply.size()) return false;
    const QChar status = reply[comma + 1];
    return status == '1' || status == '5';
}

QString SignalFromReply(const QString& reply) {
    static const QString marker = QStringLiteral("+CSQ: ");
    const qsizetype at = reply.indexOf(marker);
    if (at < 0) return QString();
    const qsizetype start = at + marker.size();
    const qsizetype comma = reply.indexOf(',', start);
    const QString quality = comma < 0 ? reply.mid(start) : reply.mid(start, comma - start);
    if (quality == QLatin1String("99")) return QString();
    bool ok = false;
    const int value = quality.toInt(&ok);
    return QString::number(ok ? value * 3 : 0);
}

QString StorageArgument(const QString& memory) {
    const QString trimmed = memory.trimmed();
    if (trimmed.isEmpty() || trimmed.contains('"')) return trimmed;
    QStringList names = trimmed.split(',');
    for (QString& name : names) name = '"' + name.trimmed() + '"';
    return names.join(',');
}

QString UssdText(const QString& reply) {
    const QString answer = TextBetween(reply, QStringLiteral(",\""), QStringLiteral("\","));
    // Operators often answer in UCS2 (coding 72), which the modem hands over as hex digits,
    // four per character; a mask typed by the operator can only match the decoded text.
    const qsizetype codingAt = reply.indexOf(QLatin1String("\","));
    bool ok = false;
    const int coding = reply.mid(codingAt + 2).section('\r', 0, 0).trimmed().toInt(&ok);
    const bool ucs2 = ok && (coding & 0xCC) == 0x48;
    if (!ucs2 || answer.isEmpty() || answer.size() % 4 != 0) return answer;
    QString text;
    for (qsizetype i = 0; i < answer.size(); i += 4) {
        const ushort unit = answer.mid(i, 4).toUShort(&ok, 16);
        if (!ok) return answer;
        text += QChar(unit);
    }
    return text;
}

QString CutBalans(const QString& answer, const QString& mask, int length) {
    bool isPosition = false;
    const int position = mask.toInt(&isPosition);
    if (isPosition && position > 0 && length < answer.size())
        return answer.mid(position - 1, length);
    const qsizetype at = mask.isEmpty() ? -1 : answer.indexOf(mask);
    if (at >= 0 && length < answer.size()) return answer.mid(at + mask.size(), length);
    return QString();
}

struct TModemThread::Impl {
    explicit Impl(Clock& c) : clock(&c) {}
    Clock* clock;

    std::mutex portMutex;  // the port pointer; the port itself never tears a read in half
    SerialPort* port = nullptr;

    mutable std::mutex settingsMutex;
    ModemSettings settings;

    mutable std::mutex requestMutex;
    bool balansRequest = false;
    bool vcRequest = false;
    QString vcPhone;
    quint64 vcGeneration = 0;
    bool smsRequest = false;
    QString smsData;
    QStringList smsPhones;
    // The port to keep open: opened again by the worker when it is lost.
    QString keepName;
    int keepRate = 0;
    bool keepDtr = true;
    bool keepRts = true;

    std::mutex shownMutex;
    QString signalShown;
    std::exception_ptr closeFailure;  // UI thread only

    // Worker only: what the modem said that no reply has taken yet, and how many final
    // result codes are still owed by commands already written. A reply is a command's own
    // only when every earlier command's final code has come before it.
    QString input;
    int owed = 0;
    bool lastSilent = false;  // the last command heard nothing at all
    bool outOfStep = false;   // a reply was cut off at the ceiling: resynchronise first
    bool needInit = false;
    bool smsNotified = false;  // +CMTI: read the memory now
    QStringList direct;        // +CMT: deliveries not yet handed on
    std::atomic<bool> portLost{false};
    std::atomic<bool> reopening{false};
    qint64 reopenAt = 0;
    // Cells whose reply held no readable message: the reply and in how many rounds in a row.
    std::map<int, std::pair<QString, int>> badCells;
    // Parts of long messages: by sender and reference, the parts by number with their cells.
    struct Part {
        DeliveredSMS sms;
        int cell = 0;  // 0: delivered directly, nothing to delete
    };
    struct Parts {
        std::map<int, Part> parts;
        int count = 0;
        qint64 firstSeen = 0;
    };
    std::map<std::pair<QString, int>, Parts> longMessages;

    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<bool> serving{false};  // a call or a send is under way: no reply supervision
    std::thread worker;
};

TModemThread::TModemThread(Clock& clock) : d(std::make_unique<Impl>(clock)) {}

TModemThread::~TModemThread() {
    stop();
    AttachPort(nullptr);  // the port must not call back into a destroyed worker
}

void TModemThread::AttachPort(SerialPort* port) {
    std::lock_guard lock(d->portMutex);
    if (d->port && d->port != port) {
        d->port->afterOpen = nullptr;
        d->port->beforeClose = nullptr;
    }
    d->port = port;
    if (port) {
        port->afterOpen = [this] { PortAfterOpen(); };
        port->beforeClose = [this] { PortBeforeClose(); };
    }
}

void TModemThread::SetSettings(const ModemSettings& settings) {
    std::lock_guard lock(d->settingsMutex);
    d->settings = settings;
}

ModemSettings TModemThread::Settings() const {
    std::lock_guard lock(d->settingsMutex);
    return d->settings;
}

void TModemThread::KeepPortOpen(const QString& name, int baudRate, bool dtr, bool rts) {
    std::lock_guard lock(d->requestMutex);
    d->keepName = name;
    d->keepRate = baudRate;
    d->keepDtr = dtr;
    d->keepRts = rts;
}

bool TModemThread::Reopening() const {
    return d->reopening;
}

void TModemThread::start() {
    if (d->worker.joinable()) return;
    d->stopping = false;
    d->running = true;
    d->worker = std::thread([this] { Loop(); });
}

void TModemThread::stop() {
    d->stopping = true;
    if (d->worker.joinable()) d->worker.join();
    d->running = false;
}

bool TModemThread::isRunning() const {
    return d->running;
}

void TModemThread::Loop() {
    while (!d->stopping) RunRound();
    d->running = false;
}

// --- Requests ---

void TModemThread::RefreshBalans() {
    std::lock_guard lock(d->requestMutex);
    d->balansRequest = true;
}

void TModemThread::VCConnect(const QString& phone) {
    std::lock_guard lock(d->requestMutex);
    d->vcPhone = phone;
    d->vcRequest = true;
    ++d->vcGeneration;
}

void TModemThread::SMSSend(const QString& data, const QStringList& phoneList) {
    std::lock_guard lock(d->requestMutex);
    if (d->smsRequest) return;
    d->smsData = data;
    d->smsPhones = phoneList;
    d->smsRequest = true;
}

bool TModemThread::BalansRequest() const {
    std::lock_guard lock(d->requestMutex);
    return d->balansRequest;
}

bool TModemThread::VCRequest() const {
    std::lock_guard lock(d->requestMutex);
    return d->vcRequest;
}

bool TModemThread::SMSRequest() const {
    std::lock_guard lock(d->requestMutex);
    return d->smsRequest;
}

// --- Hand-over to the UI thread ---

bool TModemThread::RunOnUi(const std::function<void()>& step) {
    bool finished = false;
    try {
        RunOnUiThreadAndWait(
            [&] {
                step();
                finished = true;
            },
            &d->stopping);
    } catch (...) {
        // On the UI thread itself a receiver's failure belongs to the application's error
        // handler; on a worker (run inline when there is no application) it must not end it.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) throw;
        return false;
    }
    return finished;
}

bool TModemThread::Emit(const QString& name, const QString& description, const QString& phone) {
    if (!OnModemEvent) return true;
    return RunOnUi([&] { OnModemEvent(name, description, phone); });
}

void TModemThread::EmitLinkEvent(const QString& name, const QString& description,
                                 const QString& phone) {
    Emit(name, description, phone);
}

// The shown states are changed on the UI thread, so a close sequence and a late reply of
// the worker cannot interleave: after a close the worker no longer raises the link.
void TModemThread::SetModemConnected(bool on, bool always) {
    RunOnUi([&] {
        if (!always && (!portOpen_ || modemConnected_ == on)) return;
        modemConnected_ = on;
        if (on) {
            noReplyCount_ = 0;
            d->needInit = true;  // worker only reads it; this runs while the worker waits
        }
        if (CL_ModemConnect) CL_ModemConnect(on);
        if (!OnModemEvent) return;
        if (on) {
            OnModemEvent(linkevent::ModemConnected(), QString(), QString());
            OnModemEvent(linkevent::WaitingForRegistration(), QString(), QString());
        } else {
            OnModemEvent(linkevent::ModemLost(), QString(), QString());
        }
    });
}

void TModemThread::SetGSMRegistered(bool on, bool always) {
    RunOnUi([&] {
        if (!always && (!portOpen_ || gsmRegistered_ == on)) return;
        gsmRegistered_ = on;
        if (CL_GSMReg) CL_GSMReg(on);
        if (OnModemEvent)
            OnModemEvent(on ? linkevent::Registered() : linkevent::NotRegistered(), QString(),
                         QString());
    });
}

void TModemThread::SetSignalText(const QString& text) {
    {
        std::lock_guard lock(d->shownMutex);
        if (d->signalShown == text) return;
        d->signalShown = text;
    }
    if (ST_GSMSignal) RunOnUi([&] { ST_GSMSignal(text); });
}

void TModemThread::SetBalansText(const QString& text) {
    if (ST_Balans) RunOnUi([&] { ST_Balans(text); });
}

// --- Port notifications ---

void TModemThread::PortAfterOpen() {
    d->portLost = false;
    d->reopening = false;
    portOpen_ = true;
}

void TModemThread::PortBeforeClose() {
    portOpen_ = false;
    {
        std::lock_guard lock(d->shownMutex);
        d->signalShown.clear();
    }
    // Runs inside the port's close: a failing receiver must neither stop the sequence nor
    // the close itself. ClosePort reports the first failure once the port is closed.
    const std::function<void()> steps[] = {
        [&] { SetGSMRegistered(false, true); },
        [&] {
            if (ST_GSMSignal) RunOnUi([&] { ST_GSMSignal(QString()); });
        },
        [&] { SetModemConnected(false, true); },
        [&] { SetBalansText(QString()); },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
            if (!d->closeFailure) d->closeFailure = std::current_exception();
        }
    }
}

void TModemThread::RingIndicated() {
    ringPending_ = true;
}

void TModemThread::ClosePort() {
    {
        std::lock_guard lock(d->requestMutex);
        d->keepName.clear();  // the operator closed it: nothing to open again
    }
    d->reopening = false;
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen())
            d->port->close();
        else if (portOpen_)
            PortBeforeClose();
    }
    std::exception_ptr failure = std::exchange(d->closeFailure, nullptr);
    Emit(linkevent::PortClosed(), QString(), QString());
    if (failure) std::rethrow_exception(failure);
}

// --- Port loss ---

// The device went away: close it as the operator's close would (the link and registration
// events follow), say so, and open the same name again every few seconds.
void TModemThread::HandlePortLoss() {
    QString name;
    {
        std::lock_guard lock(d->requestMutex);
        name = d->keepName;
    }
    // The port is opened and closed on the UI thread; nothing is held while it runs.
    RunOnUi([&] {
        {
            std::lock_guard lock(d->portMutex);
            if (d->port && d->port->isOpen()) d->port->close();
        }
        d->closeFailure = nullptr;
    });
    d->portLost = false;
    d->input.clear();
    d->owed = 0;
    d->reopenAt = d->clock->NowMs() + kReopenMs;
    d->reopening = !name.isEmpty();
    if (OnPortOpenChanged) RunOnUi([&] { OnPortOpenChanged(false); });
    Emit(linkevent::PortLost(), " (" + name + ")", QString());
}

void TModemThread::TryReopen() {
    if (!d->reopening || d->clock->NowMs() < d->reopenAt) return;
    d->reopenAt = d->clock->NowMs() + kReopenMs;
    QString name;
    int rate = 0;
    bool dtr = true, rts = true;
    {
        std::lock_guard lock(d->requestMutex);
        name = d->keepName;
        rate = d->keepRate;
        dtr = d->keepDtr;
        rts = d->keepRts;
    }
    if (name.isEmpty()) {
        d->reopening = false;
        return;
    }
    bool opened = false;
    RunOnUi([&] {
        std::lock_guard lock(d->portMutex);
        if (!d->port || d->port->isOpen()) return;
        opened = d->port->open(name, rate);
        if (!opened) return;
        d->port->setDtr(dtr);
        d->port->setRts(rts);
    });
    if (!opened) return;
    d->reopening = false;
    if (OnPortOpenChanged) RunOnUi([&] { OnPortOpenChanged(true); });
    Emit(linkevent::PortOpened(), " (" + name + ")", QString());
    Emit(linkevent::WaitingForModem(), QString(), QString());
}

// --- Command primitives ---

void TModemThread::ModemWrite(const QString& text) {
    if (!portOpen_) return;
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen()) {
            d->port->write(ansi::Encode(text));
            if (d->port->lost()) d->portLost = true;
        }
    }
    if (AddLogLine) RunOnUi([&] { AddLogLine(text); });
}

// Whatever has arrived, not logged: replies are logged whole once they are taken.
QString TModemThread::ReadAvailable() {
    if (!portOpen_) return QString();
    QByteArray bytes;
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen()) {
            bytes = d->port->read(1024);
            if (d->port->lost()) d->portLost = true;
        }
    }
    const QString text = ansi::Decode(bytes);
    // Many USB modems have no ring line and announce a call with an unsolicited "RING".
    if (text.contains(QLatin1String("RING"))) ringPending_ = true;
    return text;
}

void TModemThread::LogReply(const QString& text) {
    if (AddLogLine) RunOnUi([&] { AddLogLine(text); });
}

void TModemThread::ModemDelay(int ms) {
    const qint64 start = d->clock->NowMs();
    while (d->clock->NowMs() - start < ms) {
        if (d->stopping) return;
        d->clock->SleepMs(kPollMs);
    }
}

// What the modem says on its own, wherever it turns up: a call, a stored message, a message
// delivered directly, an operator's USSD answer.
void TModemThread::HandleUnsolicited(const QString& text) {
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.contains(QLatin1String("RING"))) ringPending_ = true;
        if (line.startsWith(QLatin1String("+CMTI:"))) d->smsNotified = true;
        if (line.startsWith(QLatin1String("+CMT:")) && i + 1 < lines.size()) {
            const QString pdu = lines[i + 1].trimmed();
            if (!pdu.isEmpty()) d->direct << pdu;
            ++i;
        }
    }
}

// The reply of the last command written, once its final result code has come after every
// earlier command's; earlier commands' late replies are taken off first and dropped.
std::optional<QString> TModemThread::TakeReply(bool prompt) {
    qsizetype pos = 0;
    qsizetype segment = 0;
    std::optional<QString> reply;
    while (!reply) {
        const qsizetype end = d->input.indexOf('\n', pos);
        if (end < 0) break;
        const QString line = d->input.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (d->owed <= 0 || !IsFinalResult(line)) continue;
        const QString text = d->input.mid(segment, pos - segment);
        segment = pos;
        if (--d->owed == 0) {
            reply = text;
        } else {
            LogReply(QStringLiteral("Отброшено (ответ на прежнюю команду): ") + text);
            HandleUnsolicited(text);
        }
    }
    if (!reply && prompt && d->owed == 1) {
        const qsizetype at = d->input.indexOf(QLatin1String("> "), segment);
        if (at >= 0) {
            pos = at + 2;
            reply = d->input.mid(segment, pos - segment);
            d->owed = 0;
            segment = pos;
        }
    }
    d->input.remove(0, segment);
    if (reply) {
        LogReply(*reply);
        HandleUnsolicited(*reply);
    }
    return reply;
}

// Complete lines that no command is waiting for: the modem's own news.
QString TModemThread::TakeCompleteLines() {
    if (d->owed > 0) return QString();
    const qsizetype end = d->input.lastIndexOf('\n');
    if (end < 0) return QString();
    const QString lines = d->input.left(end + 1);
    d->input.remove(0, end + 1);
    HandleUnsolicited(lines);
    return lines;
}

// Before a command: what is left of earlier exchanges is not this command's reply.
void TModemThread::DropLeftovers() {
    d->input += ReadAvailable();
    if (d->owed > 0) {
        // An earlier command is still owed its reply: whatever of it came is taken off now,
        // the rest will be when it comes.
        TakeReply(false).has_value();
        return;
    }
    const QString lines = TakeCompleteLines();
    if (!lines.trimmed().isEmpty()) LogReply(QStringLiteral("Отброшено: ") + lines);
}

QString TModemThread::AwaitReply(int waitMs, int ceilingMs, bool prompt) {
    const int ceiling = std::max(
        waitMs, d->lastSilent ? waitMs : (ceilingMs >= 0 ? ceilingMs : Settings().replyCeilingMs));
    const qint64 start = d->clock->NowMs();
    bool heard = false;
    for (;;) {
        const QString chunk = ReadAvailable();
        if (!chunk.isEmpty()) {
            d->input += chunk;
            heard = true;
        }
        if (auto reply = TakeReply(prompt)) {
            d->lastSilent = false;
            return *reply;
        }
        if (d->clock->NowMs() - start >= ceiling || d->stopping || !portOpen_ || d->portLost) break;
        d->clock->SleepMs(kPollMs);
    }
    LogReply(QString());  // the empty read, as the log has always shown one
    if (d->stopping || !portOpen_ || d->portLost) return QString();
    if (!heard && d->lastSilent) {
        // Silence again: the modem is off or lost the commands; nothing more is owed, and
        // the next command gets only its usual wait.
        d->owed = 0;
    } else {
        // A reply cut off or not yet begun may still come: it must not be taken for the
        // next command's, so the exchange is put back in step first.
        d->outOfStep = true;
    }
    d->lastSilent = !heard;
    return QString();
}

// After a cut-off reply: one plain "AT" answered in full, then quiet, puts the exchange
// back in step; whatever came meanwhile is dropped.
void TModemThread::Resynchronise() {
    d->outOfStep = false;
    DropLeftovers();
    ModemWrite(QStringLiteral("AT\r"));
    ++d->owed;
    AwaitReply(1000, -1, false);
    qint64 quietSince = d->clock->NowMs();
    while (d->clock->NowMs() - quietSince < kQuietMs && !d->stopping && portOpen_) {
        const QString chunk = ReadAvailable();
        if (!chunk.isEmpty()) {
            d->input += chunk;
            quietSince = d->clock->NowMs();
        }
        d->clock->SleepMs(kPollMs);
    }
    d->owed = 0;
    const QString dropped = std::exchange(d->input, QString());
    if (!dropped.isEmpty()) {
        LogReply(QStringLiteral("Отброшено: ") + dropped);
        HandleUnsolicited(dropped);
    }
}

QString TModemThread::Exchange(const QString& command, int waitMs, bool prompt, int ceilingMs) {
    if (!portOpen_) return QString();
    if (d->outOfStep) Resynchronise();
    DropLeftovers();
    ModemWrite(command);
    ++d->owed;
    return AwaitReply(waitMs, ceilingMs, prompt);
}

QString TModemThread::ModemCommand(const QString& command, int attempts, int waitMs) {
    QString reply;
    int rounds = 0;
    do {
        reply = Exchange(command, waitMs);
        ++rounds;
    } while (rounds < attempts && reply.isEmpty() && !d->stopping);
    Supervise(reply);
    return reply;
}

QString TModemThread::ModemWaitFor(const QString& command, int polls, int waitMs,
                                   const QString& expected) {
    if (!portOpen_) return QString();
    const int limit = polls * waitMs;
    if (d->outOfStep) Resynchronise();
    DropLeftovers();
    ModemWrite(command);
    ++d->owed;
    const qint64 start = d->clock->NowMs();
    auto done = [&](const QString& text) {
        return text.contains(expected) || text.contains(QLatin1String("ERROR")) ||
               text.contains(QLatin1String("NO CARRIER"));
    };
    // The expected text may come before the final result code or on its own after it (an
    // operator's USSD answer after "OK"): everything that comes counts, until the limit.
    QString reply;
    for (;;) {
        d->input += ReadAvailable();
        if (auto own = TakeReply(false)) reply += *own;
        const QString more = TakeCompleteLines();
        if (!more.isEmpty()) {
            LogReply(more);
            reply += more;
        }
        if (done(reply + d->input) || d->clock->NowMs() - start >= limit || d->stopping ||
            !portOpen_ || d->portLost)
            break;
        d->clock->SleepMs(kPollMs);
    }
    if (d->owed > 0) {
        // Answered without a final result code (or not at all): what came is the reply, and
        // anything after it is not the next command's.
        const QString rest = std::exchange(d->input, QString());
        if (!rest.isEmpty()) LogReply(rest);
        reply += rest;
        d->owed = 0;
        if (!reply.isEmpty()) d->outOfStep = true;
    }
    return reply;
}

// Replies tell whether the modem is there. Suspended while a call or a send is actually being
// served (their long waits are not silence), not merely while one is pending: a request
// raised while the link is down must not keep the link from coming back.
void TModemThread::Supervise(const QString& reply) {
    if (d->serving || !CL_ModemConnect || !portOpen_ || d->stopping || d->portLost) return;
    if (!reply.isEmpty()) {
        if (!modemConnected_) SetModemConnected(true, false);
    } else if (++noReplyCount_ > 10 && modemConnected_) {
        SetModemConnected(false, false);
    }
}

// --- Main loop ---

// A pause of the round that listens: a call or a new message ends it early and is served.
bool TModemThread::Pause(int ms) {
    const qint64 start = d->clock->NowMs();
    while (d->clock->NowMs() - start < ms && !d->stopping && portOpen_ && !d->portLost) {
        d->input += ReadAvailable();
        TakeCompleteLines();
        if (ringPending_ || d->smsNotified || !d->direct.isEmpty()) {
            ServeUrgent();
            return true;
        }
        d->clock->SleepMs(kPollMs);
    }
    return false;
}

void TModemThread::ServeUrgent() {
    if (d->stopping || !portOpen_) return;
    if (ringPending_) ServeRing();
    if (!d->direct.isEmpty()) DeliverDirect();
    if (d->smsNotified) ProcessIncomingSMS();
}

void TModemThread::ServeRing() {
    const QString reply = ModemCommand(QStringLiteral("AT+CLCC\r"), 1, 1500);
    if (reply.contains(QLatin1String("+CLCC: "))) {
        const QString number = TextBetween(reply, QStringLiteral(",\""), QStringLiteral("\","));
        if (!number.isEmpty()) {
            Emit(linkevent::IncomingCall(), QString(), number);
            if (OnModemCall) RunOnUi([&] { OnModemCall(number); });
            ModemCommand(QStringLiteral("ATH\r"), 1, 250);
        }
    }
    ringPending_ = false;
}

// After every connect and reconnect: no echo, numbered errors, PDU mode, new messages
// stored and announced. A module that refuses one is still used.
void TModemThread::Initialise() {
    d->needInit = false;
    const QString commands[] = {QStringLiteral("ATE0\r"), QStringLiteral("AT+CMEE=1\r"),
                                QStringLiteral("AT+CMGF=0\r"),
                                QStringLiteral("AT+CNMI=2,1,0,0,0\r")};
    for (const QString& command : commands) {
        if (d->stopping || !portOpen_) return;
        const QString reply = ModemCommand(command, 1, 250);
        if (!reply.contains(QLatin1String("OK")))
            LogReply(QStringLiteral("Модем не принял ") + command);
    }
}

void TModemThread::RunRound() {
    if (portOpen_ && d->portLost) HandlePortLoss();
    if (!portOpen_) {
        TryReopen();
        ModemDelay(100);
        return;
    }
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen() && d->port->ringIndicator()) ringPending_ = true;
    }
    if (CL_ModemConnect && !modemConnected_) {
        ModemCommand(QStringLiteral("AT\r"), 1, 1000);
        return;  // probe again at once
    }
    // A lost port ends the round at once: its empty replies say nothing of the network.
    auto interrupted = [this] { return d->stopping || d->portLost; };
    if (d->needInit) Initialise();
    if (ringPending_) ServeRing();
    if (!d->direct.isEmpty()) DeliverDirect();
    if (interrupted()) return;
    ModemCommand(QStringLiteral("ATE0\r"), 1, 250);
    Pause(200);
    if (interrupted()) return;
    const QString registration = ModemCommand(QStringLiteral("AT+CREG?\r"), 1, 250);
    if (interrupted()) return;
    const bool registered = RegistrationFromReply(registration);
    if (registered != gsmRegistered_) SetGSMRegistered(registered, false);
    Pause(200);
    if (interrupted()) return;
    const QString signal = ModemCommand(QStringLiteral("AT+CSQ\r"), 1, 250);
    if (interrupted()) return;
    SetSignalText(SignalFromReply(signal));
    Pause(200);
    if (interrupted()) return;
    ProcessIncomingSMS();
    if (interrupted()) return;
    if (gsmRegistered_) {
        if (BalansRequest()) CheckBalans();
        if (d->stopping) return;
        if (VCRequest())
            VoiceCall();
        else if (SMSRequest())
            SendSMSList();
    }
    FlushConcatenated();
    Pause(100);
}

// --- Incoming SMS ---

// Hands one message on; false when the receiver did not take it (it stays in the modem).
bool TModemThread::Deliver(const DeliveredSMS& sms) {
    Emit(linkevent::SMSRead(), QString(), sms.phone);
    // The cell is deleted only once the receiver has taken the message: a stop or a
    // failing receiver leaves it in the modem to be read again.
    if (d->stopping) return false;
    return !OnModemSMS || RunOnUi([&] { OnModemSMS(sms.phone, sms.date, sms.time, sms.text); });
}

void TModemThread::ProcessIncomingSMS() {
    d->smsNotified = false;
    QString memory = StorageArgument(Settings().smsMemory);
    if (memory.isEmpty()) {
        LogReply(QStringLiteral("Память СМС не задана: используется \"SM\""));
        memory = QStringLiteral("\"SM\"");
    }
    const QString select = "AT+CPMS=" + memory + "\r";
    StorageCounts counts = StorageFromReply(ModemCommand(select, 1, 250));
    if (counts.used <= 0) return;
    const int total = counts.total;
    int used = counts.used;
    auto deleteCell = [&](int cell) {
        return ModemCommand(QStringLiteral("AT+CMGD=%1\r").arg(cell), 1, 1000)
            .contains(QLatin1String("OK"));
    };
    for (int cell = 1;; ++cell) {
        if (used <= 0 || cell > total) {
            if (used == 0) Emit(linkevent::IncomingSMSDone(), QString(), QString());
            return;
        }
        if (d->stopping || !portOpen_ || d->portLost) return;
        // A call rings while the memory is read: it is served between two cells.
        if (ringPending_) ServeRing();
        Emit(linkevent::IncomingSMS(),
             QStringLiteral(". Чтение ячейки %1 из %2. Всего СМС в памяти %3")
                 .arg(cell)
                 .arg(total)
                 .arg(used),
             QString());
        const QString reply = ModemCommand(QStringLiteral("AT+CMGR=%1\r").arg(cell), 1, 2000);
        // No complete reply of its own: nothing is known of this cell, so nothing is deleted.
        if (reply.isEmpty()) continue;
        const QString pdu = PDUFromCMGR(reply);
        const DeliveredSMS sms = pdu.isEmpty() ? DeliveredSMS() : DeliverPDU(pdu);
        if (!sms.readable) {
            if (!HoldsMessage(reply)) {
                d->badCells.erase(cell);
                continue;  // an empty cell
            }
            // A message that never reads is kept raw after a few rounds and deleted, so that
            // nothing is lost and the rounds stay short.
            auto& [seen, rounds] = d->badCells[cell];
            ++rounds;
            seen = reply;
            if (rounds < kBadRounds) continue;
            QString file;
            if (SaveBadSMS) RunOnUi([&] { file = SaveBadSMS(cell, reply); });
            if (file.isEmpty()) continue;
            d->badCells.erase(cell);
            Emit(linkevent::SMSSavedRaw(), " (" + file + ")", QString());
        } else if (sms.phone.isEmpty()) {
            d->badCells.erase(cell);
            Emit(linkevent::SMSUnsupported(), QString(), QString());
        } else if (sms.partCount > 1) {
            d->badCells.erase(cell);
            // A part of a long message stays in its cell until the whole has been delivered.
            auto& message = d->longMessages[{sms.phone, sms.partReference}];
            if (message.parts.empty()) message.firstSeen = d->clock->NowMs();
            message.count = sms.partCount;
            message.parts[sms.partNumber] = Impl::Part{sms, cell};
            if (int(message.parts.size()) < message.count) continue;
            FlushConcatenated();
            used = StorageFromReply(ModemCommand(select, 1, 250)).used;
            continue;
        } else {
            d->badCells.erase(cell);
            if (!Deliver(sms)) return;
        }
        if (d->stopping) return;
        if (!deleteCell(cell)) return;
        used = StorageFromReply(ModemCommand(select, 1, 250)).used;
    }
}

// Long messages whose parts are all in (or, after the wait, whatever came) go on as one
// text in part order; their cells are deleted once the receiver has it.
void TModemThread::FlushConcatenated() {
    const qint64 now = d->clock->NowMs();
    for (auto it = d->longMessages.begin(); it != d->longMessages.end();) {
        auto& message = it->second;
        const bool complete = int(message.parts.size()) >= message.count;
        const bool expired = now - message.firstSeen >= kPartsWaitMs;
        if (!complete && !expired) {
            ++it;
            continue;
        }
        DeliveredSMS whole = message.parts.begin()->second.sms;
        whole.text.clear();
        QList<int> cells;
        for (const auto& [number, part] : message.parts) {
            whole.text += part.sms.text;
            if (part.cell > 0) cells << part.cell;
        }
        if (!complete)
            Emit(linkevent::SMSPartsMissing(),
                 QStringLiteral(" (%1 из %2)").arg(message.parts.size()).arg(message.count),
                 whole.phone);
        if (!Deliver(whole)) return;
        std::sort(cells.begin(), cells.end());
        for (int cell : cells) ModemCommand(QStringLiteral("AT+CMGD=%1\r").arg(cell), 1, 1000);
        it = d->longMessages.erase(it);
    }
}

// Messages the module handed over directly (+CMT:) instead of storing them.
void TModemThread::DeliverDirect() {
    while (!d->direct.isEmpty() && !d->stopping && portOpen_) {
        const QString pdu = d->direct.takeFirst();
        const DeliveredSMS sms = DeliverPDU(pdu);
        if (!sms.readable || sms.phone.isEmpty()) {
            Emit(linkevent::SMSUnsupported(), QString(), QString());
        } else if (sms.partCount > 1) {
            auto& message = d->longMessages[{sms.phone, sms.partReference}];
            if (message.parts.empty()) message.firstSeen = d->clock->NowMs();
            message.count = sms.partCount;
            message.parts[sms.partNumber] = Impl::Part{sms, 0};
            FlushConcatenated();
        } else if (!Deliver(sms)) {
            d->direct.prepend(pdu);  // not taken: offered again in the next round
            return;
        }
        // Modules that wait for an acknowledgement get it; the others answer ERROR.
        ModemCommand(QStringLiteral("AT+CNMA\r"), 1, 250);
    }
}

// --- SMS sending ---

void TModemThread::SendSMSList() {
    QString data;
    QStringList phones;
    {
        std::lock_guard lock(d->requestMutex);
        data = d->smsData;
        phones = d->smsPhones;
    }
    d->serving = true;
    qsizetype started = 0;
    for (const QString& phone : phones) {
        if (d->stopping || !portOpen_) break;
        ++started;
        Emit(linkevent::SMSSending(), QString(), phone);
        const QString problem = SubmitProblem(phone, data);
        if (!problem.isEmpty()) {
            Emit(linkevent::SMSSendFailed(), " (" + problem + ")", phone);
            continue;
        }
        const QString pdu = SubmitPDU(phone, data);
        const QString reply =
            Exchange(QStringLiteral("AT+CMGS=%1\r").arg(SubmitLength(pdu)), 2500, true);
        if (reply.contains('>')) {
            ModemWrite(pdu + QChar(26));
            ++d->owed;
            // The network's answer may take a while: up to 30 s, as 60 looks of 500 ms did.
            const QString sent = AwaitReply(500, 30000, false);
            if (sent.contains(QLatin1String("+CMGS:")))
                Emit(linkevent::SMSSent(), QString(), phone);
            else if (sent.contains(QLatin1String("ERROR")))
                Emit(linkevent::SMSSendFailed(), QString(), phone);
        } else if (reply.contains(QLatin1String("ERROR"))) {
            Emit(linkevent::SMSSendFailed(), QString(), phone);
        }
        ModemDelay(500);
    }
    d->serving = false;
    std::lock_guard lock(d->requestMutex);
    // A port closed halfway leaves the phones not yet tried pending for the next connection.
    if (started < phones.size() && !d->stopping)
        d->smsPhones = phones.mid(started);
    else
        d->smsRequest = false;
}

// --- Voice call ---

void TModemThread::VoiceCall() {
    QString phone;
    quint64 generation = 0;
    {
        std::lock_guard lock(d->requestMutex);
        phone = d->vcPhone;
        generation = d->vcGeneration;
    }
    d->serving = true;
    Emit(linkevent::OutgoingCall(), QString(), phone);
    const QString active = QStringLiteral("+CLCC: 1,0,0,0,0");
    auto interrupted = [this] { return d->stopping || !portOpen_ || d->portLost; };
    // Polls of the call's state keep their pace whatever the modem's speed.
    auto poll = [&](int everyMs) {
        const qint64 start = d->clock->NowMs();
        // What the modem said on its own since the last poll ("BUSY", "NO CARRIER") counts.
        d->input += ReadAvailable();
        const QString news = TakeCompleteLines();
        const QString reply = news + ModemCommand(QStringLiteral("AT+CLCC\r"), 1, everyMs);
        ModemDelay(int(everyMs - (d->clock->NowMs() - start)));
        return reply;
    };

    bool ok = IsDialable(phone);
    if (ok) {
        // Dial phase: the modem's "OK" within 15 s; a failure said at the same time wins.
        QString reply = Exchange("ATD" + phone + ";\r", 500, false, 15000);
        d->input += ReadAvailable();
        reply += TakeCompleteLines();
        ok = !CallFailed(reply) && reply.contains(QLatin1String("OK"));
    }
    if (ok) {
        ok = false;
        int elapsed = 0;
        while (!interrupted()) {
            const QString reply = poll(500);
            elapsed += 500;
            if (CallFailed(reply) || elapsed > 25000) break;
            if (reply.contains(active)) {
                ok = true;
                break;
            }
        }
    }
    if (ok) {
        ok = false;
        for (int polls = 0; polls < 10 && !interrupted(); ++polls) {
            if (!poll(250).contains(active)) {
                ok = true;
                break;
            }
        }
    }
    Emit(ok ? linkevent::OutgoingCallDone() : linkevent::OutgoingCallFailed(), QString(), phone);
    ModemWaitFor(QStringLiteral("ATH\r"), 3, 300, QStringLiteral("OK"));
    d->serving = false;
    std::lock_guard lock(d->requestMutex);
    // A ring asked for while this call was under way is served next, not lost.
    if (d->vcGeneration == generation) d->vcRequest = false;
}

// --- Balance ---

void TModemThread::CheckBalans() {
    {
        std::lock_guard lock(d->requestMutex);
        d->balansRequest = false;
    }
    if (!ST_Balans) return;
    const ModemSettings settings = Settings();
    const QString number = settings.balanceNumber;
    SetBalansText(QStringLiteral("Проверка"));
    Emit(linkevent::BalansChecking(), " (номер проверки: " + number + ")", QString());

    QString answer;
    if (!HasControlCharacter(number)) {
        const qint64 start = d->clock->NowMs();
        constexpr int kPolls = 30, kPollWaitMs = 500;
        if (settings.balanceCheckMode == 1) {
            QString reply = ModemWaitFor("ATD" + number + ";\r", kPolls, kPollWaitMs, "OK");
            answer = TextBetween(reply, QStringLiteral("\n\""), QStringLiteral("\"\r"));
            // Modules that turn a dialled service code into USSD answer "OK" at once and the
            // operator's text later, as +CUSD.
            if (answer.isEmpty() && !reply.contains(QLatin1String("+CUSD: ")) &&
                !reply.contains(QLatin1String("ERROR"))) {
                while (!reply.contains(QLatin1String("+CUSD: ")) && !d->stopping && portOpen_ &&
                       d->clock->NowMs() - start < kPolls * kPollWaitMs) {
                    d->input += ReadAvailable();
                    const QString more = TakeCompleteLines();
                    if (more.isEmpty()) {
                        d->clock->SleepMs(kPollMs);
                        continue;
                    }
                    LogReply(more);
                    reply += more;
                }
            }
            if (answer.isEmpty()) answer = UssdText(reply);
        } else {
            QString code = number.trimmed();
            if (code.size() >= 2 && code.startsWith('"') && code.endsWith('"'))
                code = code.mid(1, code.size() - 2);
            const QString command = settings.ussdQuoted ? "AT+CUSD=1,\"" + code + "\",15\r"
                                                        : "AT+CUSD=1," + number + ";\r";
            const QString reply =
                ModemWaitFor(command, kPolls, kPollWaitMs, QStringLiteral("+CUSD: "));
            answer = UssdText(reply);
        }
    }
    const QString balans = CutBalans(answer, settings.balanceMask, settings.balanceLength);
    if (balans.isEmpty()) {
        SetBalansText(QStringLiteral("Ошибка"));
        Emit(linkevent::BalansFailed(), QString(), QString());
    } else {
        SetBalansText(balans);
        Emit(linkevent::BalansChecked(), " (" + balans + ")", QString());
    }
    {
        std::lock_guard lock(d->requestMutex);
        d->balansRequest = false;
    }
    if (OnBalansChecked) RunOnUi([&] { OnBalansChecked(); });
}

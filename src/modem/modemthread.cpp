// The modem worker's loop: AT commands, supervision, SMS in and out, voice call, balance.
#include "modem/modemthread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <exception>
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

    std::mutex portMutex;  // a close never tears a write or read in half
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

    std::mutex shownMutex;
    QString signalShown;
    std::exception_ptr closeFailure;  // UI thread only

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
        if (on) noReplyCount_ = 0;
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

// --- Command primitives ---

void TModemThread::ModemWrite(const QString& text) {
    if (!portOpen_) return;
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen()) d->port->write(ansi::Encode(text));
    }
    if (AddLogLine) RunOnUi([&] { AddLogLine(text); });
}

QString TModemThread::ModemRead() {
    if (!portOpen_) return QString();
    QByteArray bytes;
    {
        std::lock_guard lock(d->portMutex);
        if (d->port && d->port->isOpen()) bytes = d->port->read(1024);
    }
    const QString reply = ansi::Decode(bytes);
    if (AddLogLine) RunOnUi([&] { AddLogLine(reply); });
    // Many USB modems have no ring line and announce a call with an unsolicited "RING".
    if (reply.contains(QLatin1String("RING"))) ringPending_ = true;
    return reply;
}

void TModemThread::ModemDelay(int ms) {
    const qint64 start = d->clock->NowMs();
    while (d->clock->NowMs() - start < ms) {
        if (d->stopping) return;
        d->clock->SleepMs(10);
    }
}

QString TModemThread::ModemCommand(const QString& command, int attempts, int waitMs) {
    QString reply;
    int rounds = 0;
    do {
        ModemWrite(command);
        ModemDelay(waitMs);
        reply = ModemRead();
        ++rounds;
    } while (rounds < attempts && reply.isEmpty() && !d->stopping);
    Supervise(reply);
    return reply;
}

QString TModemThread::ModemWaitFor(const QString& command, int polls, int waitMs,
                                   const QString& expected) {
    ModemWrite(command);
    QString reply;
    for (int i = 0; i < polls && !d->stopping; ++i) {
        ModemDelay(waitMs);
        reply = ModemRead();
        if (reply.contains(expected) || reply.contains(QLatin1String("ERROR")) ||
            reply.contains(QLatin1String("NO CARRIER")))
            break;
    }
    return reply;
}

// Replies tell whether the modem is there. Suspended while a call or a send is actually being
// served (their long waits are not silence), not merely while one is pending: a request
// raised while the link is down must not keep the link from coming back.
void TModemThread::Supervise(const QString& reply) {
    if (d->serving || !CL_ModemConnect || !portOpen_ || d->stopping) return;
    if (!reply.isEmpty()) {
        if (!modemConnected_) SetModemConnected(true, false);
    } else if (++noReplyCount_ > 10 && modemConnected_) {
        SetModemConnected(false, false);
    }
}

// --- Main loop ---

void TModemThread::RunRound() {
    if (portOpen_) {
        {
            std::lock_guard lock(d->portMutex);
            if (d->port && d->port->isOpen() && d->port->ringIndicator()) ringPending_ = true;
        }
        if (CL_ModemConnect && !modemConnected_) {
            ModemCommand(QStringLiteral("AT\r"), 1, 1000);
            return;  // probe again at once
        }
        if (ringPending_) {
            const QString reply = ModemCommand(QStringLiteral("AT+CLCC\r"), 1, 1500);
            if (reply.contains(QLatin1String("+CLCC: "))) {
                const QString number =
                    TextBetween(reply, QStringLiteral(",\""), QStringLiteral("\","));
                if (!number.isEmpty()) {
                    Emit(linkevent::IncomingCall(), QString(), number);
                    if (OnModemCall) RunOnUi([&] { OnModemCall(number); });
                    ModemCommand(QStringLiteral("ATH\r"), 1, 250);
                }
            }
            ringPending_ = false;
        }
        if (d->stopping) return;
        ModemCommand(QStringLiteral("ATE0\r"), 1, 250);
        ModemDelay(200);
        const bool registered =
            RegistrationFromReply(ModemCommand(QStringLiteral("AT+CREG?\r"), 1, 250));
        if (registered != gsmRegistered_) SetGSMRegistered(registered, false);
        ModemDelay(200);
        if (d->stopping) return;
        SetSignalText(SignalFromReply(ModemCommand(QStringLiteral("AT+CSQ\r"), 1, 250)));
        ModemDelay(200);
        if (d->stopping) return;
        ProcessIncomingSMS();
        if (d->stopping) return;
        if (gsmRegistered_) {
            if (BalansRequest()) CheckBalans();
            if (d->stopping) return;
            if (VCRequest())
                VoiceCall();
            else if (SMSRequest())
                SendSMSList();
        }
    }
    ModemDelay(100);
}

// --- Incoming SMS ---

void TModemThread::ProcessIncomingSMS() {
    const QString select = "AT+CPMS=" + Settings().smsMemory + "\r";
    StorageCounts counts = StorageFromReply(ModemCommand(select, 1, 250));
    if (counts.used <= 0) return;
    const int total = counts.total;
    int used = counts.used;
    for (int cell = 1;; ++cell) {
        if (used <= 0 || cell > total) {
            if (used == 0) Emit(linkevent::IncomingSMSDone(), QString(), QString());
            return;
        }
        if (d->stopping || !portOpen_) return;
        Emit(linkevent::IncomingSMS(),
             QStringLiteral(". Чтение ячейки %1 из %2. Всего СМС в памяти %3")
                 .arg(cell)
                 .arg(total)
                 .arg(used),
             QString());
        const QString pdu =
            PDUFromCMGR(ModemCommand(QStringLiteral("AT+CMGR=%1\r").arg(cell), 1, 2000));
        if (pdu.isEmpty()) continue;
        const DeliveredSMS sms = DeliverPDU(pdu);
        if (!sms.phone.isEmpty()) {
            Emit(linkevent::SMSRead(), QString(), sms.phone);
            // The cell is deleted only once the receiver has taken the message: a stop or a
            // failing receiver leaves it in the modem to be read again.
            if (d->stopping) return;
            if (OnModemSMS &&
                !RunOnUi([&] { OnModemSMS(sms.phone, sms.date, sms.time, sms.text); }))
                return;
        } else {
            Emit(linkevent::SMSUnsupported(), QString(), QString());
        }
        if (d->stopping) return;
        const QString deleted = ModemCommand(QStringLiteral("AT+CMGD=%1\r").arg(cell), 1, 1000);
        if (!deleted.contains(QLatin1String("OK"))) return;
        used = StorageFromReply(ModemCommand(select, 1, 250)).used;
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
        QString reply =
            ModemCommand(QStringLiteral("AT+CMGS=%1\r").arg(SubmitLength(pdu)), 1, 2500);
        if (reply.contains('>')) {
            ModemWrite(pdu + QChar(26));
            for (int examined = 0; examined < 60 && !d->stopping && portOpen_; ++examined) {
                if (reply.contains(QLatin1String("+CMGS:"))) {
                    Emit(linkevent::SMSSent(), QString(), phone);
                    break;
                }
                if (reply.contains(QLatin1String("ERROR"))) {
                    Emit(linkevent::SMSSendFailed(), QString(), phone);
                    break;
                }
                ModemDelay(500);
                reply = ModemRead();
            }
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
    auto interrupted = [this] { return d->stopping || !portOpen_; };

    bool ok = IsDialable(phone);
    if (ok) {
        ModemWrite("ATD" + phone + ";\r");
        ok = false;
        qint64 elapsed = 0;
        while (!interrupted()) {
            const qint64 before = d->clock->NowMs();
            ModemDelay(500);
            elapsed += d->clock->NowMs() - before;
            const QString reply = ModemRead();
            if (CallFailed(reply) || elapsed > 15000) break;
            if (reply.contains(QLatin1String("OK"))) {
                ok = true;
                break;
            }
        }
    }
    if (ok) {
        ok = false;
        int elapsed = 0;
        while (!interrupted()) {
            const QString reply = ModemCommand(QStringLiteral("AT+CLCC\r"), 1, 500);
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
        for (int poll = 0; poll < 10 && !interrupted(); ++poll) {
            if (!ModemCommand(QStringLiteral("AT+CLCC\r"), 1, 250).contains(active)) {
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
        if (settings.balanceCheckMode == 1) {
            const QString reply = ModemWaitFor("ATD" + number + ";\r", 30, 500, "OK");
            answer = TextBetween(reply, QStringLiteral("\n\""), QStringLiteral("\"\r"));
        } else {
            const QString reply =
                ModemWaitFor("AT+CUSD=1," + number + ";\r", 30, 500, QStringLiteral("+CUSD: "));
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

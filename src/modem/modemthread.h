// The modem worker: AT command dialogue, link supervision, SMS in and out, calls, balance.
//
// For its owner, the modem link (ModemLink):
// - Bind the hooks and status outputs below before start(); every one is optional. They run on
//   the UI thread while the worker waits (inline when there is no application object).
// - AttachPort(port) once: it binds the port's afterOpen/beforeClose to PortAfterOpen /
//   PortBeforeClose. Close the port with ClosePort() (it waits for a write or read under way).
//   Destroy the thread before the port (its destructor unbinds them), or AttachPort(nullptr).
// - Hand every settings change over with SetSettings(); the worker reads its own copy.
// - Raise the connect/disconnect link events with EmitLinkEvent() so they keep their order.
// - After a connect, KeepPortOpen() names the port: a lost port is closed and opened again by
//   the worker. Every reply is read to its final result code (see Exchange()).
// - stop() (or the destructor) from the UI thread never deadlocks with a pending hand-over.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/clock.h"
#include "modem/modemsettings.h"

class SerialPort;
struct DeliveredSMS;

class TModemThread {
public:
    // The clock times every wait; tests pass one whose sleeps only move its count on. It
    // must outlive the thread object.
    explicit TModemThread(Clock& clock = Clock::System());
    ~TModemThread();  // stops the worker
    TModemThread(const TModemThread&) = delete;
    TModemThread& operator=(const TModemThread&) = delete;

    // --- Notification hooks (UI thread, worker waits) ---
    std::function<void(const QString& phone, const QString& date, const QString& time,
                       const QString& text)>
        OnModemSMS;
    std::function<void(const QString& name, const QString& description, const QString& phone)>
        OnModemEvent;
    std::function<void(const QString& phone)> OnModemCall;

    // --- Status outputs (UI thread) ---
    std::function<void(bool on)> CL_ModemConnect;  // unbound: no probe and no reply supervision
    std::function<void(bool on)> CL_GSMReg;
    std::function<void(const QString& text)> ST_GSMSignal;
    std::function<void(const QString& text)> ST_Balans;  // unbound: balance checks are skipped

    // One line per port write and per port read (also an empty read), raw as it went over the
    // wire; the window formats it (time, elapsed ms, CR/LF shown as ".").
    std::function<void(const QString& data)> AddLogLine;
    // After every balance check: the window restarts Timer_RefreshBL when it is enabled, so
    // the next automatic check comes one full interval later.
    std::function<void()> OnBalansChecked;
    // A cell that never decodes is kept as its raw reply before it is deleted: returns the
    // name of the file it went to, empty when it could not be saved (the cell then stays).
    std::function<QString(int cell, const QString& reply)> SaveBadSMS;
    // The worker closed a lost port or opened it again by itself.
    std::function<void(bool open)> OnPortOpenChanged;

    // --- Wiring ---
    void AttachPort(SerialPort* port);  // the window owns the port; nullptr detaches
    void SetSettings(const ModemSettings& settings);
    ModemSettings Settings() const;
    // The port the operator connected: when it is lost the worker closes it and opens the
    // same name again every few seconds. ClosePort() forgets it.
    void KeepPortOpen(const QString& name, int baudRate, bool dtr, bool rts);
    // A lost port is being opened again.
    bool Reopening() const;

    void start();
    // Orderly stop: the current command finishes (waits are cut short), the loop is left and
    // the worker joined. Pending hand-overs to the UI thread are dropped, never waited for.
    void stop();
    bool isRunning() const;

    // --- Requests (UI thread; served by the worker while registered) ---
    void RefreshBalans();
    void VCConnect(const QString& phone);
    // Dropped while an earlier send is still pending.
    void SMSSend(const QString& data, const QStringList& phoneList);

    // --- Port notifications and window actions (UI thread) ---
    void PortAfterOpen();    // sets PortOpen
    void PortBeforeClose();  // close sequence: no registration, no signal, no link, no balance
    void RingIndicated();    // the ring line (or an unsolicited "RING") was seen
    // Closes the attached port without tearing a write or read in half, then emits
    // "Порт модема закрыт". The port's beforeClose runs PortBeforeClose first.
    void ClosePort();
    void EmitLinkEvent(const QString& name, const QString& description = QString(),
                       const QString& phone = QString());

    // --- State (any thread) ---
    bool PortOpen() const { return portOpen_; }
    bool ModemConnected() const { return modemConnected_; }
    bool GSMRegistered() const { return gsmRegistered_; }
    int NoReplyCount() const { return noReplyCount_; }
    bool RingPending() const { return ringPending_; }
    bool BalansRequest() const;
    bool VCRequest() const;
    bool SMSRequest() const;

    // --- Engine steps; public so the unit tests can drive them without a thread ---
    void RunRound();  // one pass of the main loop
    void ModemWrite(const QString& text);
    void ModemDelay(int ms);
    QString ModemCommand(const QString& command, int attempts, int waitMs);
    QString ModemWaitFor(const QString& command, int polls, int waitMs, const QString& expected);

    // Sends a command and reads until its final result code (or the "> " prompt when
    // `prompt`): waitMs is the usual time, after which the reply is late; the ceiling
    // (the setting when negative) is the time after which it counts as empty.
    QString Exchange(const QString& command, int waitMs, bool prompt = false, int ceilingMs = -1);

    void ProcessIncomingSMS();
    void SendSMSList();
    void VoiceCall();
    void CheckBalans();

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    std::atomic<bool> portOpen_{false};
    std::atomic<bool> modemConnected_{false};
    std::atomic<bool> gsmRegistered_{false};
    std::atomic<int> noReplyCount_{0};
    std::atomic<bool> ringPending_{false};

    bool RunOnUi(const std::function<void()>& step);
    bool Emit(const QString& name, const QString& description, const QString& phone);
    void SetModemConnected(bool on, bool always);
    void SetGSMRegistered(bool on, bool always);
    void SetSignalText(const QString& text);
    void SetBalansText(const QString& text);
    void Supervise(const QString& reply);
    void Loop();

    QString ReadAvailable();
    QString AwaitReply(int waitMs, int ceilingMs, bool prompt);
    std::optional<QString> TakeReply(bool prompt);
    QString TakeCompleteLines();
    void DropLeftovers();
    void Resynchronise();
    void HandleUnsolicited(const QString& text);
    void LogReply(const QString& text);
    bool Pause(int ms);
    void ServeUrgent();
    void ServeRing();
    void Initialise();
    void DeliverDirect();
    bool Deliver(const DeliveredSMS& sms);
    void HandlePortLoss();
    void TryReopen();
    void FlushConcatenated();
};

// The text between the first `open` pair and the first `close` pair; empty when either is
// missing or nothing lies between them.
QString TextBetween(const QString& text, const QString& open, const QString& close);
// Registration reply (+CREG: n,s): registered at home (1) or roaming (5).
bool RegistrationFromReply(const QString& reply);
// Signal reply (+CSQ: q,b): q x 3 as percent text; empty when unknown (99) or missing.
QString SignalFromReply(const QString& reply);
// The memory argument of AT+CPMS: bare names quoted ("SM" for SM, "SM","ME" for SM,ME);
// empty stays empty (the worker falls back to "SM").
QString StorageArgument(const QString& memory);
// The operator's answer in a +CUSD reply: the quoted text, decoded when its coding is UCS2.
QString UssdText(const QString& reply);
// Cuts the balance out of the operator's answer by a start position or a mask; empty when
// the answer does not hold it.
QString CutBalans(const QString& answer, const QString& mask, int length);

// The modem link: owns the serial port, the modem worker and the modem settings
// (ModemConfig.ini), runs the balance timer and files the exchange log; no widgets.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "modem/modemrequests.h"
#include "modem/modemsettings.h"

class QTimer;
class SerialPort;
class TModemThread;

class ModemLink : public QObject, public ModemRequests {
    Q_OBJECT

public:
    // programFolder holds ModemConfig.ini and ModemLog.txt. The clock times the worker's
    // waits and the log lines; it must outlive the link.
    explicit ModemLink(const QString& programFolder, Clock& clock = Clock::System(),
                       QObject* parent = nullptr);
    // Close sequence, port closed, ModemConfig.ini written (when Start() ran), worker
    // stopped. Never deadlocks with a hand-over the worker is waiting on.
    ~ModemLink() override;
    ModemLink(const ModemLink&) = delete;
    ModemLink& operator=(const ModemLink&) = delete;

    // Receivers, bound before Start(). They run on the UI thread while the worker waits; an
    // exception from OnModemSMS keeps the message in the modem.
    std::function<void(const QString& phone, const QString& date, const QString& time,
                       const QString& text)>
        OnModemSMS;
    std::function<void(const QString& name, const QString& description, const QString& phone)>
        OnModemEvent;
    std::function<void(const QString& phone)> OnModemCall;

    // Loads ModemConfig.ini, starts the worker, connects when AutoConnect is set, and sets up
    // the balance timer with one check at once when automatic checking is on.
    void Start();

    ModemSettings Settings() const;
    // Takes effect at once (the worker, the balance timer); written to the file at the end.
    void SetSettings(const ModemSettings& settings);

    // "Подключить": false, with the link event of a busy port (or of a port the user may not
    // open), when the port cannot be opened.
    bool Connect();
    // Why the last Connect() failed, for the operator: what is wrong and what to do. Empty
    // after a successful one.
    QString PortProblem() const;
    // "Отключить": the close sequence, then "Порт модема закрыт". A receiver's failure in the
    // close sequence is thrown once the port is closed.
    void Disconnect();
    bool PortOpen() const;
    // The connected port was lost and is being opened again by the link itself.
    bool Reconnecting() const;

    // "Очистить файл": the log file starts anew at its next line.
    void ClearLogFile();
    // Bytes in ModemLog.txt (0 when there is none).
    qint64 LogFileSize() const;

    // Requests, served by the worker while the modem is registered.
    void RefreshBalans() override;
    void VCConnect(const QString& phone) override;
    void SMSSend(const QString& data, const QStringList& phones) override;

    // The worker, for tests. Hides QObject::thread(), which nothing here needs.
    TModemThread& thread();

Q_SIGNALS:
    void modemConnectedChanged(bool on);          // CL_ModemConnect
    void gsmRegisteredChanged(bool on);           // CL_GSMReg
    void signalTextChanged(const QString& text);  // ST_GSMSignal
    void balansTextChanged(const QString& text);  // ST_Balans
    void portOpenChanged(bool open);
    // A formatted line for the window's memo; the link has already filed it when asked to.
    void logLine(const QString& line);

private:
    void LoadSettings();
    void SaveSettings() const;
    void AddLogLine(const QString& data);
    QString FilePath(const QString& name) const;
    QString SaveBadSMS(int cell, const QString& reply) const;

    QString programFolder_;
    Clock& clock_;
    ModemSettings settings_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<TModemThread> thread_;
    QTimer* Timer_RefreshBL = nullptr;
    bool started_ = false;
    QString portProblem_;

    // Modem log state: tick of the previous line, truncate at the next file write.
    qint64 DComLogTime = 0;
    bool DComLogClear = false;
};

// The rates of the rate list, as texts.
QStringList ModemBaudRates();
// The rate a text names; a text that names none of the listed rates gives 9600.
int ModemBaudRate(const QString& text);

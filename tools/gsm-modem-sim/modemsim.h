// The simulated GSM modem: a pseudo-terminal that answers AT commands like a real modem.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace gsmsim {

class ModemSim : public QObject {
public:
    explicit ModemSim(QObject* parent = nullptr);
    ~ModemSim() override;

    // Opens the pseudo-terminal; its path is what the station opens as its port.
    bool start(QString* error);
    QString portPath() const { return portPath_; }
    // A fixed name (a symbolic link) for the terminal that follows it across unplug/replug,
    // as /dev/serial/by-id names follow a USB modem.
    void setLinkPath(const QString& path) { linkPath_ = path; }

    // One control command (see Usage()); the answer ends with a line starting with "ok"
    // or "error:".
    QStringList control(const QString& line);
    static QString Usage();

    // Called when the control channel asks the simulator to end.
    std::function<void()> onQuit;

private:
    struct Cell {
        QString pdu;
        int status = 0;  // 0 received unread, 1 received read
    };
    struct Storage {
        std::vector<std::optional<Cell>> cells;
        int used() const;
    };
    struct Call {
        int direction = 0;  // 0 outgoing, 1 incoming
        int state = 0;      // 0 active, 2 dialling, 3 alerting, 4 incoming
        QString number;
    };
    enum class CallPlan { Answer, Busy, NoAnswer, NoCarrier };

    void readMaster();
    void handleByte(char byte);
    void executeLine(const QString& line);
    void finishPduEntry(bool send);
    // One command of a line; appends its information lines; false gives ERROR.
    bool executeCommand(const QString& command, QStringList* info, QString* failure);
    bool executeBasic(QString command, QStringList* info, QString* failure);
    bool dial(const QString& target, QStringList* info, QString* failure);
    void endCall(const char* result);
    void sendRing();
    void send(const QByteArray& bytes);
    // A command's reply, after the command's delay and never before an earlier reply.
    void sendReply(const QByteArray& bytes, int delayMs);
    int replyDelay(const QStringList& commands) const;
    bool openTerminal(QString* error);
    void closeTerminal();
    void relink();
    void sendLine(const QString& line);  // CR LF line CR LF
    Storage& storage(const QString& name);
    QString normaliseStorage(const QString& name) const;
    void record(const QString& line);
    bool registered() const { return registration_ == 1 || registration_ == 5; }

    QStringList controlSms(const QStringList& words);
    QStringList controlCall(const QStringList& words);

    QString linkPath_;
    bool plugged_ = true;
    QMap<QString, int> delays_;  // reply delay by command name ("+CMGR", "ATE", "*")
    qint64 lastReplyDue_ = 0;
    QList<QPair<qint64, QByteArray>> replies_;  // due time, bytes
    void flushReplies();
    void answerUssd();
    qint64 clockStart_ = 0;
    int newMessageMode_ = 0;  // +CNMI <mt>: 0 store quietly, 1 store and +CMTI, 2 deliver +CMT
    bool strict_ = false;     // quoted memory names and USSD strings only
    bool dialUssd_ = false;   // a dialled service code is answered as a later +CUSD
    int master_ = -1;
    int slave_ = -1;  // held open so the terminal lives while the station reopens it
    QString portPath_;
    QSocketNotifier* notifier_ = nullptr;

    QByteArray lineBuffer_;
    bool pduEntry_ = false;
    int pduLength_ = 0;
    QByteArray pduBuffer_;

    bool echo_ = true;
    bool silent_ = false;
    bool clip_ = false;
    int registration_ = 1;
    int signal_ = 20;
    QString serviceCentre_ = QStringLiteral("+79000000100");
    QString balanceText_ = QStringLiteral("Balans:123.45r OK");
    int ussdDelayMs_ = 300;
    bool ussdUcs2_ = false;  // +CUSD answers as UCS2 hex digits (coding 72), as many operators
    QMap<QString, Storage> storages_;
    QString currentStorage_ = QStringLiteral("SM");
    int messageReference_ = 0;
    bool failNextSubmit_ = false;

    std::optional<Call> call_;
    int callGeneration_ = 0;
    CallPlan plan_ = CallPlan::Answer;
    int planFirstMs_ = 2000;   // answer, busy or no-carrier delay
    int planSecondMs_ = 1000;  // drop delay after answering
    int ringsLeft_ = 0;

    QStringList log_;
    QStringList submitted_;
};

}  // namespace gsmsim

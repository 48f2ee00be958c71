// Demo mode: a simulated GSM modem on a pseudo-terminal and a few controllers reporting to it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QProcess;
class QTimer;
struct ModemSettings;

class DemoRunner : public QObject {
    Q_OBJECT
public:
    // A simulated controller: its phone, its device identifier and every how many reports
    // it raises an alarm (0: never).
    struct Device {
        QString phone;
        QString id;
        int alarmEvery = 0;
    };

    explicit DemoRunner(QObject* parent = nullptr);
    ~DemoRunner() override;  // ends the simulator

    // The demo controllers: three of the demo objects and one unknown identifier that the
    // template Src/Шкаф[A1B2C3].pnlx turns into the new object Шкаф-031.
    static QList<Device> DemoDevices();
    // Packet text of a report: data octets laid out for the template of the device's object
    // (pump station, lighting cabinet or pump cabinet) with values that drift a little from
    // round to round, the pump fault lamp lit with the alarm and the street lighting on from
    // 18:00 to 06:00 by the clock; a rolling report number octet; then the trailer
    // (interval 00, status 01 or 03 with the alarm bit, identifier, last octet 00).
    static QString DemoPacket(const Device& device, int round, bool alarm);
    // Points the modem settings at the simulator's terminal and connects at start.
    static void PointSettings(ModemSettings& settings, const QString& terminalPath);

    // Starts the simulator and the report timer; returns the simulator's terminal path, or
    // an empty text with Error() telling why.
    QString Start(const QString& simulatorProgram, int intervalMs = 4000);
    void Stop();
    QString Error() const { return error_; }
    // Puts the next report into the simulator's memory now; false when it is not running.
    bool InjectNext();
    int Injected() const { return round_; }

private:
    QProcess* process_ = nullptr;
    QTimer* timer_ = nullptr;
    QString error_;
    int round_ = 0;
};

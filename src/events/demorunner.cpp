// Demo mode: starts gsm-modem-sim and has the demo controllers report states through it.
#include "events/demorunner.h"

#include <QByteArray>
#include <QProcess>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cmath>

#include "modem/modemsettings.h"

DemoRunner::DemoRunner(QObject* parent) : QObject(parent) {}

DemoRunner::~DemoRunner() {
    Stop();
}

QList<DemoRunner::Device> DemoRunner::DemoDevices() {
    return {
        {QStringLiteral("+79001234501"), QStringLiteral("010000A10001"), 0},
        {QStringLiteral("+79001234502"), QStringLiteral("010000A10002"), 2},
        {QStringLiteral("+79001234503"), QStringLiteral("010000B20001"), 0},
        {QStringLiteral("+79001234599"), QStringLiteral("01001FA1B2C3"), 3},
    };
}

namespace {

// The data octets of a report, numbered from 1 as the templates number them; numbers are
// written most significant octet first.
class Octets {
public:
    explicit Octets(int size) : bytes_(size, '\0') {}
    void setBit(int byteNo, int bitNo, bool on) {  // bit 1 is the least significant
        if (on) bytes_[byteNo - 1] = char(quint8(bytes_[byteNo - 1]) | (1u << (bitNo - 1)));
    }
    void put(int byteNo, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes_[byteNo - 1 + i] = char((value >> (8 * (size - 1 - i))) & 0xFF);
    }
    void putFloat(int byteNo, float value) { put(byteNo, std::bit_cast<quint32>(value), 4); }
    void putText(int byteNo, const char* text) {
        for (int i = 0; text[i]; ++i) bytes_[byteNo - 1 + i] = text[i];
    }
    QString hex() const { return QString::fromLatin1(bytes_.toHex()); }

private:
    QByteArray bytes_;
};

// A value between lo and hi that drifts smoothly from round to round; `salt` keeps the
// quantities of a report and the devices from moving in step.
int Drift(int round, int salt, int lo, int hi) {
    const double wave = 0.5 + 0.5 * std::sin(round * 0.1 + salt * 1.7);
    return lo + static_cast<int>(std::lround((hi - lo) * wave));
}

// Street lighting burns from the evening switch-on (18:00, the schedule the cabinet
// reports) until 06:00.
constexpr int kLightingOnMinutes = 18 * 60;
constexpr int kLightingOffMinutes = 6 * 60;
bool LightingOn(const QTime& now) {
    if (!now.isValid()) return false;
    const int minutes = now.hour() * 60 + now.minute();
    return minutes >= kLightingOnMinutes || minutes < kLightingOffMinutes;
}

// Pump station (Насосная): byte 1 lamps (bit 1 pump 1 runs, 2 its fault, 3 pump 2 runs,
// 4 its fault), level in centimetres (bytes 2–3), outlet pressure in tenths of a bar
// (4–5), pump 1 current in tenths of an ampere (6–7), pump swap time in minutes (8–9).
QString PumpStationData(int round, int salt, bool alarm) {
    Octets o(9);
    o.setBit(1, 1, true);
    o.setBit(1, 2, alarm);
    o.setBit(1, 3, round % 3 == 0);  // the second pump helps now and then
    o.put(2, Drift(round, salt, 150, 350), 2);
    o.put(4, Drift(round, salt + 1, 35, 45), 2);
    o.put(6, Drift(round, salt + 2, 150, 250), 2);
    o.put(8, 90, 2);  // 01:30
    return o.hex();
}

// Lighting cabinet (Освещение): byte 1 lamps (bits 1–3 phases A–C, bit 5 door), the
// switch-on time in minutes (bytes 2–3).
QString LightingData(const QTime& now) {
    Octets o(3);
    const bool on = LightingOn(now);
    for (int phase = 1; phase <= 3; ++phase) o.setBit(1, phase, on);
    o.put(2, kLightingOnMinutes, 2);
    return o.hex();
}

// Pump cabinet ШУН-2 (Шкаф[A1B2C3]): byte 1 lamps (bit 1 pump 1 runs, 2 pump 2 runs, 3 pump
// 1 fault, 5 door, 8 mains), mode list (2), state nibble (3), pressure in hundredths of a
// MPa (4–5), current in tenths of an ampere (6–7), run time in minutes (8–11), temperature
// float (12–15), energy whole and fraction floats (16–19, 20–23), serial number (24–27),
// software version text (28–35).
QString PumpCabinetData(int round, int salt, bool alarm) {
    Octets o(35);
    o.setBit(1, 1, true);
    o.setBit(1, 2, round % 3 == 0);
    o.setBit(1, 3, alarm);
    o.setBit(1, 8, true);
    o.put(2, alarm ? 0x06 : 0x01, 1);  // Авария / Автоматический
    o.put(3, 0x01, 1);                 // working, not waiting (05 would light "Ожидание")
    o.put(4, Drift(round, salt, 35, 45), 2);  // 0,35–0,45 MPa
    o.put(6, Drift(round, salt + 1, 150, 250), 2);
    o.put(8, 1234 * 60 + 10 + 25 * quint32(std::max(round, 0)), 4);
    o.putFloat(12, Drift(round, salt + 2, 150, 300) / 10.0f);
    const quint32 energy = 4821135 + 85 * quint32(std::max(round, 0));  // hundredths of kWh
    o.putFloat(16, float(energy / 100));
    o.putFloat(20, float(energy % 100) / 100.0f);
    o.put(24, 0x20240031, 4);
    o.putText(28, "v2.01.05");
    return o.hex();
}

}  // namespace

QString DemoRunner::DemoPacket(const Device& device, int round, bool alarm) {
    // The data octets are laid out for the template of the device's object.
    const int salt = device.id.right(2).toInt(nullptr, 16);
    QString hex;
    if (device.id.endsWith(QLatin1String("A1B2C3")))
        hex = PumpCabinetData(round, salt, alarm);
    else if (device.id.mid(6, 2) == QLatin1String("B2"))
        hex = LightingData(QTime::currentTime());
    else
        hex = PumpStationData(round, salt, alarm);
    // A rolling report number after the fields (no element shows it): two reports of a
    // device never have the same text, so neither is taken for a copy of the other.
    hex += QStringLiteral("%1").arg(round & 0xFF, 2, 16, QLatin1Char('0'));
    hex += QStringLiteral("00");
    hex += alarm ? QStringLiteral("03") : QStringLiteral("01");
    hex += device.id + QStringLiteral("00");
    return hex.toUpper();
}

void DemoRunner::PointSettings(ModemSettings& settings, const QString& terminalPath) {
    settings.portName = terminalPath;
    settings.autoConnect = true;
}

QString DemoRunner::Start(const QString& simulatorProgram, int intervalMs) {
    Stop();
    error_.clear();
    process_ = new QProcess(this);
    process_->setProgram(simulatorProgram);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start();
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("Не удалось запустить имитатор модема: ") + process_->errorString();
        Stop();
        return QString();
    }
    // The simulator's first line is its terminal path.
    for (int i = 0; i < 50 && !process_->canReadLine(); ++i) process_->waitForReadyRead(100);
    const QString path = QString::fromUtf8(process_->readLine()).trimmed();
    if (path.isEmpty()) {
        error_ = QStringLiteral("Имитатор модема не сообщил свой порт");
        Stop();
        return QString();
    }
    // Its answers are not needed; read them so its pipe never fills.
    connect(process_, &QProcess::readyReadStandardOutput, this,
            [this] { process_->readAllStandardOutput(); });
    timer_ = new QTimer(this);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { InjectNext(); });
    timer_->start();
    return path;
}

bool DemoRunner::InjectNext() {
    if (!process_ || process_->state() != QProcess::Running) return false;
    const QList<Device> devices = DemoDevices();
    const Device& device = devices[round_ % devices.size()];
    const int report = round_ / devices.size() + 1;
    const bool alarm = device.alarmEvery > 0 && report % device.alarmEvery == 0;
    const QString line =
        QStringLiteral("sms %1 %2\n").arg(device.phone, DemoPacket(device, round_, alarm));
    ++round_;
    return process_->write(line.toUtf8()) > 0;
}

void DemoRunner::Stop() {
    if (timer_) {
        timer_->stop();
        delete timer_;
        timer_ = nullptr;
    }
    if (process_) {
        process_->disconnect(this);
        process_->closeWriteChannel();  // the simulator ends with its standard input
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
        delete process_;
        process_ = nullptr;
    }
}

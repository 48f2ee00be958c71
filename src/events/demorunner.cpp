// Demo mode: starts gsm-modem-sim and has the demo controllers report states through it.
#include "events/demorunner.h"

#include <QProcess>
#include <QTimer>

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

QString DemoRunner::DemoPacket(const Device& device, int round, bool alarm) {
    QString hex;
    for (int i = 0; i < 11; ++i)
        hex += QStringLiteral("%1").arg((round * 37 + i * 53 + device.id.size() * 11) & 0xFF, 2, 16,
                                        QLatin1Char('0'));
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

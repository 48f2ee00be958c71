// gsm-modem-sim as a child process for tests and benchmarks: its terminal path, then one
// control command at a time. Every wait is bounded, and the process is always ended.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/tools.h"

class SimulatorProcess {
public:
    // arguments: extra options of the simulator ("--link PATH").
    explicit SimulatorProcess(const QStringList& arguments = {}) {
        process_.setProgram(ModemSimPath());
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) return;
        path_ = readLine();
    }
    ~SimulatorProcess() {
        process_.closeWriteChannel();  // the simulator ends with its standard input
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The pseudo-terminal the modem is on; empty when the simulator did not start.
    const QString& path() const { return path_; }

    // Sends a control command; returns its answer lines, the last one "ok..." or "error:...".
    QStringList control(const QString& command) {
        process_.write(command.toUtf8() + '\n');
        process_.waitForBytesWritten(3000);
        QStringList answer;
        for (int i = 0; i < 10000; ++i) {
            const QString line = readLine();
            if (line.isNull()) break;
            answer << line;
            if (line.startsWith("ok") || line.startsWith("error")) break;
        }
        return answer;
    }
    // True when the command's answer ends with "ok".
    bool must(const QString& command) {
        const QStringList answer = control(command);
        return !answer.isEmpty() && answer.last().startsWith("ok");
    }
    // Lines of a listing command without its closing "ok" line.
    QStringList list(const QString& command) {
        QStringList answer = control(command);
        if (!answer.isEmpty()) answer.removeLast();
        return answer;
    }
    // Number of messages in the SIM memory ("ok N of M SM").
    int used() {
        const QStringList answer = control("memory SM");
        return answer.isEmpty() ? -1 : answer.last().section(' ', 1, 1).toInt();
    }

private:
    QString readLine() {
        for (int i = 0; i < 50 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
        if (!process_.canReadLine()) return QString();
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    QString path_;
};

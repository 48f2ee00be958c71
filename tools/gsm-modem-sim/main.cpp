// gsm-modem-sim: a GSM modem on a pseudo-terminal, driven by line commands on standard input.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>

#include "modemsim.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gsm-modem-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("GSM modem simulator. Prints the path of its pseudo-terminal on the first\n"
                       "line of standard output, then answers AT commands on that terminal like a\n"
                       "modem and takes control commands on standard input.\n\n") +
        gsmsim::ModemSim::Usage());
    parser.addHelpOption();
    QCommandLineOption link(QStringLiteral("link"),
                            QStringLiteral("Also make PATH a symbolic link to the terminal."),
                            QStringLiteral("PATH"));
    QCommandLineOption stay(QStringLiteral("stay"),
                            QStringLiteral("Keep running when standard input ends."));
    parser.addOption(link);
    parser.addOption(stay);
    parser.process(app);

    gsmsim::ModemSim sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "gsm-modem-sim: %s\n", qPrintable(error));
        return 1;
    }
    const QString linkPath = parser.value(link);
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(sim.portPath(), linkPath))
            std::fprintf(stderr, "gsm-modem-sim: cannot link %s\n", qPrintable(linkPath));
    }
    auto print = [](const QString& line) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    print(sim.portPath());
    sim.onQuit = [] { QCoreApplication::quit(); };

    QByteArray pending;
    const bool keepRunning = parser.isSet(stay);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            if (!keepRunning) QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        int end;
        while ((end = int(pending.indexOf('\n'))) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            for (const QString& answer : sim.control(line)) print(answer);
        }
    });
    const int code = app.exec();
    if (!linkPath.isEmpty()) QFile::remove(linkPath);
    return code;
}

// gsm-modem-sim: a GSM modem on a pseudo-terminal, driven by line commands on standard input.
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "modemsim.h"

namespace {

// The control channel on a Unix socket: each connection sends command lines and reads the
// answers, as on standard input. Lets a test or a script drive a simulator started elsewhere.
class ControlSocket {
public:
    // Neither pointer is owned. context_ receives every connection, so the handlers stop running
    // once it is destroyed.
    ControlSocket(gsmsim::ModemSim* sim, QObject* context) : sim_(sim), context_(context) {}
    // Clients go first, then the listening notifier before its descriptor is closed. The socket
    // file is removed only if listen() bound it.
    ~ControlSocket() {
        clients_.clear();
        listener_.reset();
        if (fd_ >= 0) ::close(fd_);
        if (!path_.isEmpty()) ::unlink(path_.constData());
    }

    bool listen(const QString& path, QString* error) {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address{};
        // The path must leave room for the terminating zero that the zeroed address already holds.
        // On Linux, sun_path is 108 bytes, so the longest accepted path is 107 bytes.
        if (native.size() >= qsizetype(sizeof address.sun_path)) {
            *error = QStringLiteral("socket path too long");
            return false;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), native.size());
        ::unlink(native.constData());
        // Any file left at the path was just removed, so bind does not fail on it. The socket is
        // non-blocking, so accept4 returns at once when no connection waits.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // If any step fails, fd_ may stay open for the destructor to close, while path_ stays
        // empty so nothing is unlinked.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        path_ = native;
        // From here on, the event loop calls accept() whenever a connection is waiting.
        listener_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(listener_.get(), &QSocketNotifier::activated, context_,
                         [this] { accept(); });
        return true;
    }

private:
    // Holds one connection: its descriptor, the bytes of an unfinished line, and its read
    // notifier. The notifier is dropped before the descriptor is closed.
    struct Client {
        int fd = -1;
        QByteArray pending;
        std::unique_ptr<QSocketNotifier> notifier;
        ~Client() {
            notifier.reset();
            if (fd >= 0) ::close(fd);
        }
    };

    void accept() {
        // The accepted descriptor is blocking, so the answer loop in serve() waits until each
        // write is taken.
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client->notifier.get(), &QSocketNotifier::activated, context_,
                         [this, fd] { serve(fd); });
        // Entries are keyed by descriptor, which stays unique while the connection is open.
        clients_[fd] = std::move(client);
    }

    // Reads at most 1024 bytes; a result of zero or less means the peer closed the connection or
    // the read failed.
    void serve(int fd) {
        Client& client = *clients_[fd];
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            // Deleting the notifier inside its own signal is not allowed: drop it afterwards.
            client.notifier->setEnabled(false);
            QTimer::singleShot(0, context_, [this, fd] { clients_.erase(fd); });
            return;
        }
        client.pending.append(buffer, n);
        int end;
        // Only complete lines are handled. With pending "AB\nC", AB is answered and C waits for
        // the next read. trimmed() also drops a trailing carriage return.
        while ((end = int(client.pending.indexOf('\n'))) >= 0) {
            const QString line = QString::fromUtf8(client.pending.left(end)).trimmed();
            client.pending.remove(0, end + 1);
            QByteArray answer;
            // Each answer line from the simulator is sent with its own newline.
            for (const QString& l : sim_->control(line)) answer += l.toUtf8() + '\n';
            for (qsizetype done = 0; done < answer.size();) {
                const ssize_t w = ::write(fd, answer.constData() + done, answer.size() - done);
                // A failed write drops the rest of this answer.
                if (w <= 0) break;
                done += w;
            }
        }
    }

    gsmsim::ModemSim* sim_;
    QObject* context_;
    int fd_ = -1;
    QByteArray path_;
    std::unique_ptr<QSocketNotifier> listener_;
    // Owns every client, so erasing an entry closes its connection.
    std::map<int, std::unique_ptr<Client>> clients_;
};

}  // namespace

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
    QCommandLineOption socket(
        QStringLiteral("socket"),
        QStringLiteral("Also take control commands on a Unix socket at PATH."),
        QStringLiteral("PATH"));
    parser.addOption(link);
    parser.addOption(socket);
    parser.addOption(stay);
    // With --help or an unknown option, process() exits before the simulator starts.
    parser.process(app);

    gsmsim::ModemSim sim;
    QString error;
    const QString linkPath = parser.value(link);
    // The link path is set before start(). Afterwards the link is checked, and a missing link is
    // only reported, not fatal.
    sim.setLinkPath(linkPath);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "gsm-modem-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (!linkPath.isEmpty() && !QFileInfo(linkPath).isSymLink())
        std::fprintf(stderr, "gsm-modem-sim: cannot link %s\n", qPrintable(linkPath));
    // Declared after sim, so it is destroyed first and never outlives the simulator it points to.
    // app is the context for its handlers.
    ControlSocket control(&sim, &app);
    if (parser.isSet(socket) && !control.listen(parser.value(socket), &error)) {
        std::fprintf(stderr, "gsm-modem-sim: socket %s: %s\n", qPrintable(parser.value(socket)),
                     qPrintable(error));
        return 1;
    }
    // Flushes after every line, so a reader on a pipe gets each line at once rather than when the
    // buffer fills.
    auto print = [](const QString& line) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    // Printed only after the socket is listening, so a script that reads this line can connect to
    // the socket right away.
    print(sim.portPath());
    // Lets the simulator end the event loop itself.
    sim.onQuit = [] { QCoreApplication::quit(); };

    QByteArray pending;
    const bool keepRunning = parser.isSet(stay);
    // Lines on standard input are handled like socket lines, but their answers go to standard
    // output.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the notifier is disabled, because it would otherwise keep firing.
            // With --stay, the terminal and the socket keep working.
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
    // The link made for --link is removed when the event loop ends.
    if (!linkPath.isEmpty()) QFile::remove(linkPath);
    return code;
}

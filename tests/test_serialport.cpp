// PosixSerialPort over real pseudo-terminals: bytes both ways, control lines, locking, names.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "modem/serialport_posix.h"

namespace {

// The far end of a pseudo-terminal: what the modem would be.
class PtyPeer {
public:
    // If posix_openpt succeeds but grantpt or unlockpt fails, master_ stays set and the destructor
    // still closes it, while path_ stays empty; the first test checks for that empty path before
    // going on.
    PtyPeer() {
        // O_NONBLOCK keeps reads on the master from waiting; receive uses poll to wait instead,
        // with its own time limit.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        // ptsname names the slave side, and that path is what every PosixSerialPort under test
        // opens.
        path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~PtyPeer() {
        // The check is needed because hangUp may already have closed the master and set it to -1.
        if (master_ >= 0) ::close(master_);
    }
    const QString& path() const { return path_; }
    // The modem goes away: the terminal hangs up on the port.
    void hangUp() {
        // Closing the master is what makes the slave, and the port opened on it, see a hang-up.
        if (master_ >= 0) ::close(master_);
        // Setting -1 keeps the destructor from closing the same descriptor a second time.
        master_ = -1;
    }

    void send(const QByteArray& bytes) {
        // A short write on the non-blocking master fails the assertion; ASSERT_EQ in a void helper
        // only returns from send, and the test then goes on and fails its comparisons.
        ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size());
    }
    // Collects what the port wrote until `count` bytes have come or 5 s pass.
    QByteArray receive(int count) {
        QByteArray got;
        // There are 50 rounds of at most 100 ms each, so about 5 s in all. A round whose poll
        // times out still counts, and the loop can return more than count bytes if more arrived in
        // one read.
        for (int round = 0; round < 50 && got.size() < count; ++round) {
            pollfd p{master_, POLLIN, 0};
            // poll gives 0 on timeout and -1 on error; both cases simply try again in the next
            // round.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            // Reads up to 256 bytes at a time; a result of 0 or -1 adds nothing.
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, n);
        }
        return got;
    }

private:
    int master_ = -1;
    QString path_;
};

// Reads from the port until `count` bytes have come or 5 s pass.
QByteArray ReadAtLeast(SerialPort& port, int count, int maxCount = 1024) {
    QByteArray got;
    // 500 rounds with a 10 ms pause give about 5 s before the loop gives up with fewer than count
    // bytes.
    for (int round = 0; round < 500 && got.size() < count; ++round) {
        // Asking for maxCount minus what is already held caps the total at maxCount. For example,
        // ReadAtLeast(port, 4, 4) never takes more than 4 bytes, so the rest stays queued for
        // later reads.
        got += port.read(maxCount - int(got.size()));
        // The pause happens only while bytes are still missing, so a complete read returns at
        // once.
        if (got.size() < count) usleep(10000);
    }
    return got;
}

TEST(SerialPortTest, BytesTravelBothWaysUnchanged) {
    PtyPeer peer;
    // An empty path means the pseudo-terminal could not be set up, and nothing below could work.
    ASSERT_FALSE(peer.path().isEmpty());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 57600)) << port.errorString().toStdString();
    // The port has just opened and the peer has sent nothing, so read must return empty at once
    // rather than wait.
    EXPECT_TRUE(port.read(1024).isEmpty()) << "nothing has arrived yet, and read must not wait";

    // Raw mode: CR, LF, Ctrl-Z and high bytes pass untouched in both directions.
    QByteArray all;
    // Every byte value from 0 to 255 is included, so any translation in the terminal, such as CR
    // to LF, would change the data.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    // The command is 11 bytes of text, 256 raw bytes and Ctrl-Z, 268 bytes in all.
    const QByteArray command = "AT+CMGS=16\r" + all + "\x1A";
    ASSERT_TRUE(port.write(command));
    // The peer collects exactly the command's length, and the bytes must come through identical.
    EXPECT_EQ(peer.receive(command.size()), command);

    // The reply is 6 bytes of text plus the 256 raw bytes, 262 bytes read back through the port.
    const QByteArray reply = "\r\nOK\r\n" + all;
    peer.send(reply);
    EXPECT_EQ(ReadAtLeast(port, reply.size()), reply);
}

TEST(SerialPortTest, ReadStopsAtTheCountAndKeepsTheRest) {
    PtyPeer peer;
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 9600));
    peer.send("0123456789");
    // A maxCount of 4 limits this read to "0123" even though all ten bytes are already waiting.
    const QByteArray first = ReadAtLeast(port, 4, 4);
    EXPECT_EQ(first, "0123");
    // The six bytes not taken by the first read must still be waiting in the terminal, in order.
    EXPECT_EQ(ReadAtLeast(port, 6), "456789");
}

// On a pseudo-terminal the modem control lines report failure, but the port must stay open and go
// on carrying data.
TEST(SerialPortTest, ControlLinesOnAPseudoTerminalAreUnsupportedNotFatal) {
    PtyPeer peer;
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 57600));
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.setRts(false));
    EXPECT_FALSE(port.ringIndicator());
    // A failed control-line call leaves the port open.
    EXPECT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write("AT\r"));
    // Data still flows after the control-line failures.
    EXPECT_EQ(peer.receive(3), "AT\r");
}

// The rates 14400, 56000, 128000 and 256000 are listed along with the usual ones, so they must
// open as well.
TEST(SerialPortTest, EveryListedRateOpens) {
    PtyPeer peer;
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                     115200, 128000, 256000}) {
        // Each port ends with its loop pass, so the next open relies on the device being free
        // again; a held device refuses a second open, as ProbeAndOpenRespectAnotherHolder shows.
        PosixSerialPort port;
        EXPECT_TRUE(port.open(peer.path(), rate))
            << rate << ": " << port.errorString().toStdString();
    }
}

TEST(SerialPortTest, OpenAndCloseNotifyOnceInOrder) {
    PtyPeer peer;
    PosixSerialPort port;
    QStringList calls;
    // Each hook records whether the port is open when it runs: afterOpen must see it open, and
    // beforeClose must see it still open.
    port.afterOpen = [&] { calls << (port.isOpen() ? "after-open(open)" : "after-open(closed)"); };
    port.beforeClose = [&] {
        calls << (port.isOpen() ? "before-close(open)" : "before-close(closed)");
    };
    ASSERT_TRUE(port.open(peer.path(), 57600));
    port.close();
    port.close();  // a second close of a closed port says nothing
    // Only one call of each hook is expected, and the second close adds none.
    EXPECT_EQ(calls, QStringList({"after-open(open)", "before-close(open)"}));

    // A closed port neither writes nor reads, and tells so without throwing.
    EXPECT_FALSE(port.isOpen());
    // Every call on a closed port fails or returns empty instead of throwing.
    EXPECT_FALSE(port.write("AT\r"));
    EXPECT_TRUE(port.read(1024).isEmpty());
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.ringIndicator());
}

// Two port objects in one process hold the same device, so the port lock must work between objects
// and not only between programs.
TEST(SerialPortTest, ProbeAndOpenRespectAnotherHolder) {
    PtyPeer peer;
    // ProbeSerialPort reports whether the port can be had right now.
    EXPECT_TRUE(ProbeSerialPort(peer.path())) << "free port";
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(peer.path(), 57600));
    // While another port holds the device, the probe refuses it.
    EXPECT_FALSE(ProbeSerialPort(peer.path())) << "port held by another program";
    PosixSerialPort second;
    EXPECT_FALSE(second.open(peer.path(), 57600));
    // A refused open leaves an explanation in errorString.
    EXPECT_FALSE(second.errorString().isEmpty());
    holder.close();
    EXPECT_TRUE(ProbeSerialPort(peer.path())) << "released again";
    // The same object that failed before can open the device once the holder lets go.
    EXPECT_TRUE(second.open(peer.path(), 57600));
}

TEST(SerialPortTest, WhatIsNotAPortIsRefused) {
    QTemporaryDir dir;
    // The plain file is made empty, so its size afterwards shows whether an open attempt wrote
    // into it.
    const QString plainFile = dir.filePath("not-a-port");
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* why;
        QString name;
    } rows[] = {
        {"missing device", dir.filePath("ttyNothing")},
        {"plain file", plainFile},
        {"empty name", QString()},
        {"character device that is no tty", "/dev/null"},
    };
    // Each kind of name must be refused both by the probe and by open, and a failed open leaves
    // the port closed.
    for (const auto& row : rows) {
        EXPECT_FALSE(ProbeSerialPort(row.name)) << row.why;
        PosixSerialPort port;
        EXPECT_FALSE(port.open(row.name, 57600)) << row.why;
        EXPECT_FALSE(port.isOpen()) << row.why;
    }
    // A size of 0 means neither the probe nor open wrote anything into the plain file.
    EXPECT_FALSE(QFileInfo(plainFile).size()) << "a refused file is left untouched";
}

// MapPortName turns COMn into /dev/ttyS(n-1) and leaves any other name as it is; SerialDevicePath
// then adds /dev/ to names without a directory. For example, COM12 becomes /dev/ttyS11, while COM0
// has no port and becomes /dev/COM0.
TEST(SerialPortTest, PortNamesFromWindowsMapToDevices) {
    const struct {
        const char* why;
        const char* name;
        const char* mapped;
        const char* device;
    } rows[] = {
        {"first port", "COM1", "/dev/ttyS0", "/dev/ttyS0"},
        {"two-digit number", "COM12", "/dev/ttyS11", "/dev/ttyS11"},
        {"lower case", "com3", "/dev/ttyS2", "/dev/ttyS2"},
        {"no port zero", "COM0", "COM0", "/dev/COM0"},
        {"device path kept", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"bare device name", "ttyACM0", "ttyACM0", "/dev/ttyACM0"},
        {"not a COM name", "COMX", "COMX", "/dev/COMX"},
    };
    for (const auto& row : rows) {
        // Both the mapping and the final device path are checked for each row.
        EXPECT_EQ(MapPortName(row.name), row.mapped) << row.why;
        EXPECT_EQ(SerialDevicePath(row.name), row.device) << row.why;
    }
}

TEST(SerialPortTest, ListedPortsAreDevicesNotPseudoTerminals) {
    // The pseudo-terminal is open during the listing, so a /dev/pts entry would show up if the
    // listing took pseudo-terminals.
    PtyPeer peer;
    const QList<SerialPortChoice> ports = ListSerialPorts();
    QStringList names;
    for (const SerialPortChoice& port : ports) {
        names << port.name;
        // Each listed entry must be a device under /dev, must not be a pseudo-terminal, and must
        // carry a label.
        EXPECT_TRUE(port.name.startsWith("/dev/")) << port.name.toStdString();
        EXPECT_FALSE(port.name.startsWith("/dev/pts/")) << port.name.toStdString();
        EXPECT_FALSE(port.label.isEmpty()) << port.name.toStdString();
    }
    // The listing already comes in the order OrderSerialPorts would give it.
    EXPECT_EQ(OrderSerialPorts(names), names);
}

// A USB modem's ttyUSBn changes between plug-ins; its name under /dev/serial/by-id does not,
// so those come first. Numbers go in numeric order, not text order.
TEST(SerialPortTest, StableNamesComeFirstThenUsbAcmAndBuiltInPorts) {
    // The names are mixed on purpose, with ttyS10 before ttyS2 and ttyUSB10 before ttyUSB2, to
    // show that numbers are not sorted as text.
    const QStringList machine{
        "/dev/ttyS10",   "/dev/ttyACM0",
        "/dev/ttyUSB10", "/dev/serial/by-id/usb-SimTech__Incorporated_SimTech_SIM7600-if02-port0",
        "/dev/ttyS2",    "/dev/ttySAC0",
        "/dev/ttyUSB2",  "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0",
        "/dev/ttyAMA0",
    };
    // The expected order is: by-id names first, in text order; then ttyUSB, then ttyACM, then
    // ttyS, each by number; then ttyAMA and ttySAC.
    EXPECT_EQ(OrderSerialPorts(machine),
              QStringList({
                  "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0",
                  "/dev/serial/by-id/usb-SimTech__Incorporated_SimTech_SIM7600-if02-port0",
                  "/dev/ttyUSB2",
                  "/dev/ttyUSB10",
                  "/dev/ttyACM0",
                  "/dev/ttyS2",
                  "/dev/ttyS10",
                  "/dev/ttyAMA0",
                  "/dev/ttySAC0",
              }));
}

// CheckSerialPort gives a kind of availability plus a Russian message that names the cause; the
// holder keeps the pseudo-terminal busy for the first row.
TEST(SerialPortTest, APortThatCannotBeOpenedTellsWhy) {
    PtyPeer peer;
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(peer.path(), 57600));
    QTemporaryDir dir;
    const struct {
        const char* why;
        QString name;
        PortAvailability availability;
        const char* says;
    } rows[] = {
        {"held by another program", peer.path(), PortAvailability::Busy, "занят другой программой"},
        {"unplugged", dir.filePath("ttyUSB7"), PortAvailability::Missing, "не найден"},
        {"no tty", "/dev/null", PortAvailability::NotSerial, "не последовательный порт"},
    };
    // Each row checks both the availability kind and a key phrase of its message.
    for (const auto& row : rows) {
        const PortProbe probe = CheckSerialPort(row.name);
        EXPECT_EQ(probe.availability, row.availability) << row.why;
        EXPECT_TRUE(probe.message.contains(row.says))
            << row.why << ": " << probe.message.toStdString();
    }
    holder.close();
    // Once the holder closes, the port is Free and the message is empty.
    EXPECT_EQ(CheckSerialPort(peer.path()).availability, PortAvailability::Free);
    EXPECT_TRUE(CheckSerialPort(peer.path()).message.isEmpty());
}

// The modem's port belongs to root and the group "dialout"; a user outside the group is
// told which group to join, with the command, and that it takes a new login.
TEST(SerialPortTest, APortTheUserMayNotOpenSaysWhatToDo) {
    // Changing the owner of the device and becoming another user both need root.
    if (geteuid() != 0) GTEST_SKIP() << "acting as a plain user needs root";
    const group* dialout = getgrnam("dialout");
    const passwd* nobody = getpwnam("nobody");
    if (!dialout || !nobody) GTEST_SKIP() << "no group dialout or user nobody";
    PtyPeer peer;
    // The path is encoded in the local 8-bit form that the system calls expect.
    const QByteArray path = QFile::encodeName(peer.path());
    // The new owner is root and the group is dialout, with mode 0660, so a user outside the group
    // has no read or write access.
    ASSERT_EQ(::chown(path.constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(path.constData(), 0660), 0);
    // The child reports through a pipe because a check that fails in a forked child would not
    // reach the parent's test result.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The probe as the plain user would run it.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
        const PortProbe probe = CheckSerialPort(QString::fromLocal8Bit(path));
        // The reply is the availability number, a newline, and the message in UTF-8.
        const QByteArray text =
            QByteArray::number(int(probe.availability)) + '\n' + probe.message.toUtf8();
        const bool written = ::write(out[1], text.constData(), size_t(text.size())) == text.size();
        // _exit leaves out atexit handlers and stdio flushing, so the forked copy of the test
        // program ends without running them. Exit code 3 marks a short write.
        _exit(written ? 0 : 3);
    }
    ::close(out[1]);
    QByteArray got;
    char buffer[1024];
    // The loop reads until end of file, because the reply may arrive in several parts.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means the child dropped its rights and wrote the whole reply; 2 or 3 tell which
    // step failed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The number sits before the first newline and the message comes after it.
    const int newline = got.indexOf('\n');
    EXPECT_EQ(got.left(newline).toInt(), int(PortAvailability::NoAccess));
    const QString message = QString::fromUtf8(got.mid(newline + 1));
    // The message must contain the missing right, the group in quotes, the usermod command with
    // this user's name, and the advice to log out and back in.
    for (const char* part : {"Нет прав на порт", "«dialout»", "sudo usermod -aG dialout nobody",
                             "выйдите из системы и войдите снова"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(part))) << part << "\n"
                                                               << message.toStdString();
}

TEST(SerialPortTest, AModemThatGoesAwayIsSeenAsLost) {
    const struct {
        const char* why;
        bool removeName;  // the by-id link goes; the terminal itself stays
    } rows[] = {{"the terminal hangs up", false}, {"the device name disappears", true}};
    for (const auto& row : rows) {
        PtyPeer peer;
        QTemporaryDir dir;
        // The port is opened through a symbolic link to the slave; removing the link leaves the
        // terminal itself open.
        const QString name = dir.filePath("usb-Modem-if00");
        ASSERT_TRUE(QFile::link(peer.path(), name));
        PosixSerialPort port;
        ASSERT_TRUE(port.open(name, 115200)) << row.why;
        // An open port with no data yet reads empty and does not count as lost.
        EXPECT_TRUE(port.read(64).isEmpty());
        EXPECT_FALSE(port.lost()) << "silence is not loss";
        if (row.removeName)
            QFile::remove(name);
        else
            peer.hangUp();
        // A read and a write are both tried before asking, so loss can be noticed on either call.
        port.read(64);
        port.write("AT\r");
        EXPECT_TRUE(port.lost()) << row.why;
        port.close();
        // Closing clears the lost state.
        EXPECT_FALSE(port.lost()) << "a closed port is not lost";
    }
}

}  // namespace

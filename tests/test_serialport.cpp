// PosixSerialPort over real pseudo-terminals: bytes both ways, control lines, locking, names.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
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
    PtyPeer() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~PtyPeer() {
        if (master_ >= 0) ::close(master_);
    }
    const QString& path() const { return path_; }
    // The modem goes away: the terminal hangs up on the port.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size());
    }
    // Collects what the port wrote until `count` bytes have come or 5 s pass.
    QByteArray receive(int count) {
        QByteArray got;
        for (int round = 0; round < 50 && got.size() < count; ++round) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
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
    for (int round = 0; round < 500 && got.size() < count; ++round) {
        got += port.read(maxCount - int(got.size()));
        if (got.size() < count) usleep(10000);
    }
    return got;
}

TEST(SerialPortTest, BytesTravelBothWaysUnchanged) {
    PtyPeer peer;
    ASSERT_FALSE(peer.path().isEmpty());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 57600)) << port.errorString().toStdString();
    EXPECT_TRUE(port.read(1024).isEmpty()) << "nothing has arrived yet, and read must not wait";

    // Raw mode: CR, LF, Ctrl-Z and high bytes pass untouched in both directions.
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QByteArray command = "AT+CMGS=16\r" + all + "\x1A";
    ASSERT_TRUE(port.write(command));
    EXPECT_EQ(peer.receive(command.size()), command);

    const QByteArray reply = "\r\nOK\r\n" + all;
    peer.send(reply);
    EXPECT_EQ(ReadAtLeast(port, reply.size()), reply);
}

TEST(SerialPortTest, ReadStopsAtTheCountAndKeepsTheRest) {
    PtyPeer peer;
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 9600));
    peer.send("0123456789");
    const QByteArray first = ReadAtLeast(port, 4, 4);
    EXPECT_EQ(first, "0123");
    EXPECT_EQ(ReadAtLeast(port, 6), "456789");
}

TEST(SerialPortTest, ControlLinesOnAPseudoTerminalAreUnsupportedNotFatal) {
    PtyPeer peer;
    PosixSerialPort port;
    ASSERT_TRUE(port.open(peer.path(), 57600));
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.setRts(false));
    EXPECT_FALSE(port.ringIndicator());
    EXPECT_TRUE(port.isOpen());
    ASSERT_TRUE(port.write("AT\r"));
    EXPECT_EQ(peer.receive(3), "AT\r");
}

TEST(SerialPortTest, EveryListedRateOpens) {
    PtyPeer peer;
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                     115200, 128000, 256000}) {
        PosixSerialPort port;
        EXPECT_TRUE(port.open(peer.path(), rate))
            << rate << ": " << port.errorString().toStdString();
    }
}

TEST(SerialPortTest, OpenAndCloseNotifyOnceInOrder) {
    PtyPeer peer;
    PosixSerialPort port;
    QStringList calls;
    port.afterOpen = [&] { calls << (port.isOpen() ? "after-open(open)" : "after-open(closed)"); };
    port.beforeClose = [&] {
        calls << (port.isOpen() ? "before-close(open)" : "before-close(closed)");
    };
    ASSERT_TRUE(port.open(peer.path(), 57600));
    port.close();
    port.close();  // a second close of a closed port says nothing
    EXPECT_EQ(calls, QStringList({"after-open(open)", "before-close(open)"}));

    // A closed port neither writes nor reads, and tells so without throwing.
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("AT\r"));
    EXPECT_TRUE(port.read(1024).isEmpty());
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.ringIndicator());
}

TEST(SerialPortTest, ProbeAndOpenRespectAnotherHolder) {
    PtyPeer peer;
    EXPECT_TRUE(ProbeSerialPort(peer.path())) << "free port";
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(peer.path(), 57600));
    EXPECT_FALSE(ProbeSerialPort(peer.path())) << "port held by another program";
    PosixSerialPort second;
    EXPECT_FALSE(second.open(peer.path(), 57600));
    EXPECT_FALSE(second.errorString().isEmpty());
    holder.close();
    EXPECT_TRUE(ProbeSerialPort(peer.path())) << "released again";
    EXPECT_TRUE(second.open(peer.path(), 57600));
}

TEST(SerialPortTest, WhatIsNotAPortIsRefused) {
    QTemporaryDir dir;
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
    for (const auto& row : rows) {
        EXPECT_FALSE(ProbeSerialPort(row.name)) << row.why;
        PosixSerialPort port;
        EXPECT_FALSE(port.open(row.name, 57600)) << row.why;
        EXPECT_FALSE(port.isOpen()) << row.why;
    }
    EXPECT_FALSE(QFileInfo(plainFile).size()) << "a refused file is left untouched";
}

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
        EXPECT_EQ(MapPortName(row.name), row.mapped) << row.why;
        EXPECT_EQ(SerialDevicePath(row.name), row.device) << row.why;
    }
}

TEST(SerialPortTest, ListedPortsAreDevicesNotPseudoTerminals) {
    PtyPeer peer;
    const QStringList ports = ListSerialPorts();
    for (const QString& port : ports) {
        EXPECT_TRUE(port.startsWith("/dev/")) << port.toStdString();
        EXPECT_FALSE(port.startsWith("/dev/pts/")) << port.toStdString();
    }
}

TEST(SerialPortTest, AModemThatGoesAwayIsSeenAsLost) {
    const struct {
        const char* why;
        bool removeName;  // the by-id link goes; the terminal itself stays
    } rows[] = {{"the terminal hangs up", false}, {"the device name disappears", true}};
    for (const auto& row : rows) {
        PtyPeer peer;
        QTemporaryDir dir;
        const QString name = dir.filePath("usb-Modem-if00");
        ASSERT_TRUE(QFile::link(peer.path(), name));
        PosixSerialPort port;
        ASSERT_TRUE(port.open(name, 115200)) << row.why;
        EXPECT_TRUE(port.read(64).isEmpty());
        EXPECT_FALSE(port.lost()) << "silence is not loss";
        if (row.removeName)
            QFile::remove(name);
        else
            peer.hangUp();
        port.read(64);
        port.write("AT\r");
        EXPECT_TRUE(port.lost()) << row.why;
        port.close();
        EXPECT_FALSE(port.lost()) << "a closed port is not lost";
    }
}

}  // namespace

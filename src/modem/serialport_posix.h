// The serial port on POSIX termios: real ttys, USB modems and pseudo-terminals.
#pragma once

#include <QString>
#include <mutex>

#include "modem/serialport.h"

class PosixSerialPort : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool open(const QString& name, int baudRate) override;
    void close() override;
    bool isOpen() const override;

    bool write(const QByteArray& data) override;
    QByteArray read(int maxCount) override;

    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    bool ringIndicator() override;

    QString errorString() const override;
    bool lost() const override;

    // The device path of the open port ("/dev/ttyS0" for "COM1").
    QString devicePath() const;

private:
    bool setModemLine(int line, bool on);
    // Called with the mutex held after a failed or empty read or write.
    void noteFailure(int err);
    void checkHangUp();

    // Held around every system call on the descriptor, so the UI thread never closes the
    // port while the worker is writing or reading it.
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool lost_ = false;
    QString path_;
    QString error_;
};

// Why a port can or cannot be opened.
enum class PortAvailability { Free, Missing, NoAccess, Busy, NotSerial };

struct PortProbe {
    PortAvailability availability = PortAvailability::Free;
    // For the operator, in Russian: what is wrong and what to do. Empty when free.
    QString message;
};

// Opens the named port for exclusive read and write access as an existing device and
// closes it again at once, telling why it cannot be used.
PortProbe CheckSerialPort(const QString& name);
// CheckSerialPort(name) found the port free.
bool ProbeSerialPort(const QString& name);

// The device path a port name stands for: MapPortName, then "/dev/" before a bare name.
QString SerialDevicePath(const QString& name);

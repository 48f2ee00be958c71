// The serial port the modem engine talks to: real ttys, USB modems and pseudo-terminals,
// and a scripted fake in the tests. Errors never throw: they read as empty replies.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the named port at the rate, 8N1, no flow control. Calls afterOpen on success.
    virtual bool open(const QString& name, int baudRate) = 0;
    // Calls beforeClose first when the port is open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Writes all bytes; false when the port is closed or the write failed.
    virtual bool write(const QByteArray& data) = 0;
    // Returns at once with whatever has arrived, up to maxCount bytes (possibly nothing).
    virtual QByteArray read(int maxCount) = 0;

    // Modem control lines; false when the port does not support them (a pseudo-terminal).
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    virtual bool ringIndicator() = 0;

    virtual QString errorString() const = 0;
    // The device went away under the open port (unplugged, hung up, node removed): reads
    // and writes will never work again until it is closed and opened anew.
    virtual bool lost() const = 0;

    std::function<void()> afterOpen;
    std::function<void()> beforeClose;
};

// One entry of the settings window's port list: the name that is stored and opened, and
// what the list shows for it.
struct SerialPortChoice {
    QString name;
    QString label;
};

// The machine's serial ports in the order OrderSerialPorts gives. A USB modem's stable name
// under /dev/serial/by-id/ is labelled with the module's name and the device it leads to
// now ("Quectel EC25 — ttyUSB2"); every other port by its path.
QList<SerialPortChoice> ListSerialPorts();

// The order of the port list: the stable names under /dev/serial/by-id/ first (a USB modem's
// ttyUSBn changes from one plug-in to the next), then /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*,
// then the rest; numbers in numeric order within each.
QStringList OrderSerialPorts(QStringList names);

// A name carried over from a Windows installation: COMn means /dev/ttyS(n-1); any other
// name is used as it is.
QString MapPortName(const QString& name);

// POSIX termios implementation of SerialPort, the machine's port list and COMn mapping.
#include "modem/serialport_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

// Text of an errno value in the C library's wording for the current locale, used both for error_
// and for the open failure message.
QString SystemError(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

// Maps a rate to its termios constant. B0 here means "no constant", and open never passes it to
// cfsetispeed or cfsetospeed, where it would mean hang up. A rate of 14400, for example, gives B0
// and goes through SetCustomSpeed instead.
speed_t StandardSpeed(int rate) {
    switch (rate) {
        case 50:
            return B50;
        case 75:
            return B75;
        case 110:
            return B110;
        case 134:
            return B134;
        case 150:
            return B150;
        case 200:
            return B200;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

#ifdef __linux__
// Rates such as 14400, 56000, 128000 and 256000 have no Bxxx constant: Linux takes any
// rate through the termios2 interface. Its layout is the kernel's, declared here because
// the kernel header clashes with <termios.h>.
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
// kBother in the speed bits of c_cflag tells the kernel to take the rate from c_ispeed and
// c_ospeed; kCbaud masks those speed bits.
constexpr tcflag_t kBother = 0010000;
constexpr tcflag_t kCbaud = 0010017;

// Reads back the settings tcsetattr already made and changes only the rate, so it must run after
// tcsetattr. Otherwise that call would write the old rate over it. Returns false when either ioctl
// fails, for example when the driver refuses the rate.
bool SetCustomSpeed(int fd, int rate) {
    KernelTermios2 tio{};
    if (ioctl(fd, kGetTermios2, &tio) != 0) return false;
    // The output rate bits sit in the low part of c_cflag and the input rate bits 16 bits higher.
    // Both are cleared and set to kBother, then both speed fields get the same number, e.g.
    // 250000.
    tio.c_cflag &= ~kCbaud;
    tio.c_cflag |= kBother;
    tio.c_cflag &= ~(kCbaud << 16);  // input rate follows the output rate
    tio.c_cflag |= kBother << 16;
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ioctl(fd, kSetTermios2, &tio) == 0;
}
#else
// Without termios2, any rate that StandardSpeed lacks makes open fail with the "speed not
// supported" error.
bool SetCustomSpeed(int, int) {
    return false;
}
#endif

// A control-line ioctl that the device does not know (a pseudo-terminal) is "unsupported",
// not a failure of the port.
bool IsUnsupported(int err) {
    // setModemLine leaves error_ untouched for these, so a false from setDtr on a pseudo-terminal
    // does not read as a port fault.
    return err == ENOTTY || err == EINVAL || err == ENOTSUP;
}

// Errors after which the descriptor is dead for good: the device is gone or hung up.
bool IsDeviceGone(int err) {
    // noteFailure sets lost_ only for these. EAGAIN, a write timeout or any other error leaves the
    // port usable.
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF || err == EPIPE;
}

}  // namespace

// Example: " com3 " gives "/dev/ttyS2" and "COM12" gives "/dev/ttyS11". "COM0" fails the n >= 1
// test and "COM1234" fails the one-to-three digit pattern, so both come back unchanged.
QString MapPortName(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^\\s*COM(\\d{1,3})\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(name);
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        if (n >= 1) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return name;
}

// Example: "ttyUSB0" becomes "/dev/ttyUSB0", "COM1" becomes "/dev/ttyS0", and a path with a slash
// stays as it is. An empty or blank name stays empty, which open and CheckSerialPort treat as no
// name.
QString SerialDevicePath(const QString& name) {
    QString path = MapPortName(name.trimmed());
    if (!path.isEmpty() && !path.contains(QLatin1Char('/'))) path = QStringLiteral("/dev/") + path;
    return path;
}

namespace {

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");

// The ttys of the machine backed by a device driver; virtual consoles and pseudo-terminals
// have no "device" entry.
QStringList DriverTtys() {
    QStringList ports;
    const QDir sys(QStringLiteral("/sys/class/tty"));
    // Each entry is a tty's name; only those whose device has a bound driver are kept.
    const QStringList entries = sys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        if (!QFileInfo::exists(sys.filePath(entry) + QStringLiteral("/device/driver"))) continue;
        const QString path = QStringLiteral("/dev/") + entry;
        // The legacy 8250 driver registers ttyS0..ttyS31 whether or not a UART is there; its
        // "type" attribute is 0 (unknown) for the empty ones. Read from sysfs rather than by
        // opening the port, which would toggle DTR on a modem that hangs there.
        QFile type(sys.filePath(entry) + QStringLiteral("/type"));
        // A port whose type attribute cannot be read is kept; only a readable "0" drops it.
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0") continue;
        // The /dev node must exist too, because the list hands out paths that will be opened.
        if (QFileInfo::exists(path)) ports << path;
    }
    return ports;
}

// Returns the trimmed text of a sysfs attribute, or an empty string when the file cannot be
// opened; ModuleName treats empty as absent.
QString ReadAttribute(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The USB module's own name, from the device above the tty in sysfs ("Quectel EC25");
// without one, the by-id name stripped of its bus, serial number and interface parts.
QString ModuleName(const QString& tty, const QString& byIdName) {
    // The device link is resolved to its real sysfs directory. Up to four directories (the device
    // and three above it) are searched upward for the first one with a product attribute, stopping
    // at the root.
    QDir dir(QFileInfo(QStringLiteral("/sys/class/tty/") + tty + QStringLiteral("/device"))
                 .canonicalFilePath());
    for (int up = 0; up < 4 && !dir.isRoot(); ++up, dir.cdUp()) {
        const QString product = ReadAttribute(dir.filePath(QStringLiteral("product")));
        if (product.isEmpty()) continue;
        const QString maker = ReadAttribute(dir.filePath(QStringLiteral("manufacturer")));
        // Maker "M" and product "P" give "M P". A product that already contains the maker's name,
        // or a missing maker, gives the product alone.
        return maker.isEmpty() || product.contains(maker, Qt::CaseInsensitive)
                   ? product
                   : maker + QLatin1Char(' ') + product;
    }
    // Fallback: a leading lowercase bus prefix with its hyphen and a trailing interface part are
    // cut, and underscores become spaces. "usb-Maker_Model_123-if02-port0" becomes "Maker Model
    // 123".
    static const QRegularExpression parts(QStringLiteral("^[a-z]+-|-if\\d+(-port\\d+)?$"));
    QString name = byIdName;
    name.remove(parts);
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// 0 stable by-id names, 1 ttyUSB, 2 ttyACM, 3 ttyS, 4 anything else.
int PortClass(const QString& name) {
    if (name.startsWith(kByIdFolder + QLatin1Char('/'))) return 0;
    const QLatin1String prefixes[] = {QLatin1String("/dev/ttyUSB"), QLatin1String("/dev/ttyACM"),
                                      QLatin1String("/dev/ttyS")};
    for (int i = 0; i < 3; ++i) {
        // A number follows: ttyS must not take ttySAC and the like.
        if (name.startsWith(prefixes[i]) && name.size() > prefixes[i].size() &&
            name.at(prefixes[i].size()).isDigit())
            return i + 1;
    }
    // Reached by pseudo-terminals, the user's own links, names such as /dev/ttySAC0, and a prefix
    // with no number after it, such as "/dev/ttyUSB".
    return 4;
}

}  // namespace

namespace {

// Text order with runs of digits compared as numbers (ttyUSB2 before ttyUSB10), whatever
// the locale's collation offers.
bool NaturalLess(const QString& a, const QString& b) {
    // i and j walk the two strings separately, because digit runs of different lengths are skipped
    // as a whole.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit()) ++ei;
            while (ej < b.size() && b.at(ej).isDigit()) ++ej;
            // Runs with the same value but different leading zeros, such as "01" and "1", compare
            // equal here, and the scan goes on past both.
            const qulonglong na = a.mid(i, ei - i).toULongLong();
            const qulonglong nb = b.mid(j, ej - j).toULongLong();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare by UTF-16 code unit, so case matters: "B" sorts before "a".
        if (a.at(i) != b.at(j)) return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // Reached when one string ran out. The one with fewer characters left is less, and equal
    // strings give false, as std::sort needs. So "ttyS1" precedes "ttyS1a".
    return a.size() - i < b.size() - j;
}

}  // namespace

QStringList OrderSerialPorts(QStringList names) {
    // Class decides first and natural order only within a class. "/dev/ttyUSB10" comes before
    // "/dev/ttyS0" (class 1 before 3), and "/dev/ttyUSB2" before "/dev/ttyUSB10".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int ca = PortClass(a), cb = PortClass(b);
        return ca != cb ? ca < cb : NaturalLess(a, b);
    });
    return names;
}

QList<SerialPortChoice> ListSerialPorts() {
    // A USB modem can appear twice: once as its /dev/ttyUSBn from DriverTtys and once as the by-id
    // link added below, which sorts first.
    QStringList names = DriverTtys();
    QHash<QString, QString> labels;
    const QDir byId(kByIdFolder);
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files)) {
        const QString target = link.canonicalFilePath();
        // A link whose target is gone resolves to an empty path and is left out of the list.
        if (target.isEmpty()) continue;
        const QString tty = QFileInfo(target).fileName();
        names << link.absoluteFilePath();
        // The label joins the module name and the current tty, e.g. "Maker Model — ttyUSB2". It is
        // keyed by the link's full path, the same string that goes into names.
        labels.insert(link.absoluteFilePath(),
                      ModuleName(tty, link.fileName()) + QStringLiteral(" — ") + tty);
    }
    QList<SerialPortChoice> choices;
    for (const QString& name : OrderSerialPorts(names))
        choices.append({name, labels.value(name, name)});
    return choices;
}

namespace {

// Falls back to the numeric gid when the group database has no entry for it.
QString GroupName(gid_t gid) {
    const group* g = getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// The user is in the group by the system's records, though this session began before:
// group membership is read at login.
bool InGroupAfterNextLogin(const passwd* user, gid_t gid) {
    // Reads the group database rather than this process's credentials, so it sees a group added
    // since login. When 64 slots are too few, getgrouplist returns -1 and sets count to the size
    // it needs, and one retry with that size follows.
    if (!user) return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(size_t(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool ProcessHasGroup(gid_t gid) {
    // Checks this process's membership: its effective group, then the supplementary groups it got
    // at login. getgroups(0, nullptr) only returns how many there are.
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

QString NoAccessMessage(const QString& path) {
    struct stat st {};
    // When even stat fails, the message names the port and nothing more.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("Нет прав на порт %1.").arg(path);
    const passwd* user = getpwuid(getuid());
    const QString userName = user ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("$USER");
    const QString group = GroupName(st.st_gid);
    // Joining the group helps only when the group may read and write and this session is
    // not in it yet.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || ProcessHasGroup(st.st_gid))
        return QStringLiteral(
                   "Нет прав на порт %1: читать и писать в него может только его владелец.\n"
                   "Попросите администратора дать доступ к порту группе «dialout» (правилом "
                   "udev) и добавить вас в эту группу.")
            .arg(path);
    // At this point the group may read and write and the session lacks it. If the user is already
    // listed in the group, only a new login is needed; otherwise the last message gives the
    // usermod command to run.
    if (InGroupAfterNextLogin(user, st.st_gid))
        return QStringLiteral(
                   "Нет прав на порт %1.\n"
                   "Пользователь %2 уже добавлен в группу «%3», но этот сеанс начат раньше: "
                   "выйдите из системы и войдите снова.")
            .arg(path, userName, group);
    return QStringLiteral(
               "Нет прав на порт %1: он доступен только участникам группы «%2».\n"
               "Добавьте пользователя в эту группу командой\n\n"
               "    sudo usermod -aG %2 %3\n\n"
               "затем выйдите из системы и войдите снова: новая группа действует со следующего "
               "входа.")
        .arg(path, group, userName);
}

// Free yields a PortProbe with an empty message; every other value gets an explanation naming the
// path.
PortProbe Problem(PortAvailability availability, const QString& path) {
    switch (availability) {
        case PortAvailability::Free:
            return {};
        case PortAvailability::Missing:
            return {availability,
                    QStringLiteral("Порт %1 не найден: модем не подключён или получил другое "
                                   "имя. Выберите порт в списке (постоянные имена из "
                                   "/dev/serial/by-id не меняются).")
                        .arg(path)};
        case PortAvailability::NoAccess:
            return {availability, NoAccessMessage(path)};
        case PortAvailability::Busy:
            return {availability,
                    QStringLiteral("Порт %1 занят другой программой (другой станцией, "
                                   "терминалом, службой ModemManager). Закройте её и "
                                   "подключитесь снова.")
                        .arg(path)};
        case PortAvailability::NotSerial:
            return {availability, QStringLiteral("%1 не последовательный порт.").arg(path)};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Turns the errno of a failed open into the reason the operator is told; any error not listed
// counts as not a serial port.
PortAvailability OpenFailure(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return PortAvailability::NoAccess;
        case EBUSY:  // held in exclusive mode (TIOCEXCL) by another program
            return PortAvailability::Busy;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return PortAvailability::Missing;
        default:
            return PortAvailability::NotSerial;
    }
}

}  // namespace

PortProbe CheckSerialPort(const QString& name) {
    const QString path = SerialDevicePath(name);
    const QByteArray native = QFile::encodeName(path);
    // An empty path, as from a blank name, is reported as missing under the name as it was given.
    if (native.isEmpty()) return Problem(PortAvailability::Missing, name);
    // O_NONBLOCK keeps open from waiting for a carrier on a modem port. O_NOCTTY keeps the port
    // from becoming this process's controlling terminal.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Problem(OpenFailure(errno), path);
    struct stat st {};
    PortAvailability availability = PortAvailability::Free;
    // flock locks belong to the open file description, so another PosixSerialPort holding the
    // port, even in this process, makes the probe report Busy. The probe's own lock goes away with
    // the close below.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd))
        availability = PortAvailability::NotSerial;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)  // another program of ours holds it
        availability = PortAvailability::Busy;
    ::close(fd);
    return Problem(availability, path);
}

bool ProbeSerialPort(const QString& name) {
    return CheckSerialPort(name).availability == PortAvailability::Free;
}

PosixSerialPort::~PosixSerialPort() {
    // No notifications from a dying object: its owner may be gone already.
    beforeClose = nullptr;
    close();
}

// All checks and settings run under the mutex on a local descriptor, and fd_ is set only once
// everything has succeeded, so a failure leaves the object closed. afterOpen runs after the lock
// is released, so it may call write or setDtr, which take the same mutex.
bool PosixSerialPort::open(const QString& name, int baudRate) {
    {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) {
            error_ = QStringLiteral("Порт уже открыт");
            return false;
        }
        const QString path = SerialDevicePath(name);
        const QByteArray native = QFile::encodeName(path);
        if (native.isEmpty()) {
            error_ = QStringLiteral("Не задано имя порта");
            return false;
        }
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error_ = QStringLiteral("Не удалось открыть порт %1: %2").arg(path, SystemError(errno));
            return false;
        }
        // Every failure after the descriptor exists goes through fail, which closes the descriptor
        // and puts the path into error_.
        auto fail = [&](const QString& what) {
            error_ = QStringLiteral("Порт %1: %2").arg(path, what);
            ::close(fd);
            return false;
        };
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd))
            return fail(QStringLiteral("это не последовательный порт"));
        // The flock lock lasts as long as fd_ stays open, so CheckSerialPort or a second
        // PosixSerialPort on the same port sees it as busy.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            return fail(QStringLiteral("порт занят другим приложением"));
        termios tio{};
        if (tcgetattr(fd, &tio) != 0) return fail(SystemError(errno));
        cfmakeraw(&tio);
        // Sets raw mode with no XON/XOFF, eight data bits, no parity, one stop bit and no RTS/CTS.
        // CLOCAL makes the port ignore carrier detect, and CREAD turns the receiver on.
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        // VMIN and VTIME at zero, together with O_NONBLOCK, make read return at once with whatever
        // is buffered, as the SerialPort contract asks.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        const speed_t speed = StandardSpeed(baudRate);
        if (speed != B0) {
            cfsetispeed(&tio, speed);
            cfsetospeed(&tio, speed);
        }
        if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail(SystemError(errno));
        // The custom rate is set through termios2 only after tcsetattr, which would otherwise
        // write the old rate back over it.
        if (speed == B0 && !SetCustomSpeed(fd, baudRate))
            return fail(QStringLiteral("скорость %1 не поддерживается").arg(baudRate));
        // Drops bytes that were waiting in either direction before the port was set up.
        tcflush(fd, TCIOFLUSH);
        fd_ = fd;
        // A fresh open clears a lost state left from the previous descriptor.
        lost_ = false;
        path_ = path;
        error_.clear();
    }
    if (afterOpen) afterOpen();
    return true;
}

// beforeClose runs without the mutex, so it can still talk to the open port. fd_ is checked again
// under the lock because another thread may have closed the port in between.
void PosixSerialPort::close() {
    if (!isOpen()) return;
    if (beforeClose) beforeClose();
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    ::close(fd_);  // also releases the lock
    fd_ = -1;
}

bool PosixSerialPort::isOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

QString PosixSerialPort::devicePath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

// Each call holds the mutex to the end, so reads and other writes wait until all bytes are out or
// this call gives up. Bytes written before a failure stay sent.
bool PosixSerialPort::write(const QByteArray& data) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    qsizetype done = 0;
    int stalls = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            stalls = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Any error other than EINTR or would-block ends the write, and noteFailure decides
        // whether the device is gone.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = SystemError(errno);
            noteFailure(errno);
            return false;
        }
        // The output buffer is full: wait a little for the line to drain, but never hang
        // on a device that stopped reading.
        pollfd p{fd_, POLLOUT, 0};
        // Each wait lasts up to 100 ms. Twenty waits in a row that find no room, with no byte
        // written in between, add up to about 2 seconds and end in a timeout; a timeout does not
        // mark the port lost.
        if (poll(&p, 1, 100) <= 0 && ++stalls >= 20) {
            error_ = QStringLiteral("Тайм-аут записи в порт");
            return false;
        }
    }
    return true;
}

// Reads in a loop until maxCount bytes are in or the driver has nothing more. A zero or negative
// maxCount, or a closed port, returns an empty array.
QByteArray PosixSerialPort::read(int maxCount) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || maxCount <= 0) return {};
    QByteArray buffer(maxCount, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < maxCount) {
        const ssize_t n = ::read(fd_, buffer.data() + got, size_t(maxCount - got));
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On a hard error, the bytes read before it are still returned.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = SystemError(errno);
            noteFailure(errno);
        } else if (got == 0) {
            checkHangUp();
        }
        break;
    }
    // Shrinks the uninitialised buffer to the bytes actually read.
    buffer.truncate(got);
    return buffer;
}

void PosixSerialPort::noteFailure(int err) {
    if (IsDeviceGone(err)) lost_ = true;
}

// An unplugged USB modem or a closed far end of a pseudo-terminal reads as "nothing" on a
// non-blocking tty; only poll tells a hang-up from silence.
void PosixSerialPort::checkHangUp() {
    // A zero timeout only asks for the current state and never waits.
    pollfd p{fd_, POLLIN, 0};
    const bool hungUp = poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    // A USB modem's node (and its /dev/serial/by-id link) goes when it is unplugged.
    struct stat st {};
    // stat follows a by-id link, so a link whose tty has gone also fails with ENOENT.
    const bool nodeGone = ::stat(QFile::encodeName(path_).constData(), &st) != 0 && errno == ENOENT;
    if (hungUp || nodeGone) {
        lost_ = true;
        error_ = QStringLiteral("Устройство отключено");
    }
}

// Reports false once the port is closed, even if lost_ is still set; open clears it.
bool PosixSerialPort::lost() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && lost_;
}

// line is one TIOCM_* bit; TIOCMBIS sets it and TIOCMBIC clears it.
bool PosixSerialPort::setModemLine(int line, bool on) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    if (!IsUnsupported(errno)) error_ = SystemError(errno);
    return false;
}

bool PosixSerialPort::setDtr(bool on) {
    return setModemLine(TIOCM_DTR, on);
}

bool PosixSerialPort::setRts(bool on) {
    return setModemLine(TIOCM_RTS, on);
}

bool PosixSerialPort::ringIndicator() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    int lines = 0;
    // A failed TIOCMGET reads as no ring and leaves error_ untouched.
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
    return (lines & TIOCM_RI) != 0;
}

// Returns the last error text. Only a successful open clears it, so it can outlive the failure it
// describes.
QString PosixSerialPort::errorString() const {
    std::lock_guard lock(mutex_);
    return error_;
}

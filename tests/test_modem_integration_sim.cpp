// gsm-modem-sim as a peer of the station: its PDUs follow the message format, and it answers
// AT commands over its pseudo-terminal the way the modem thread relies on.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include "modem/serialport_posix.h"
#include "simpdu.h"
#include "support/tools.h"

namespace {

using gsmsim::Coding;

// Every row is encoded with the same service-centre number, so the rows differ only in sender,
// time, coding and payload. The two zones, +3 h and −5 h, cover both signs of the offset.
TEST(SimulatorPduTest, DeliverPdusCarryTheFieldsTheStationReads) {
    const QDateTime moscow(QDate(2013, 3, 12), QTime(12, 34, 56), QTimeZone(3 * 3600));
    const QDateTime newYork(QDate(2026, 12, 12), QTime(9, 5, 1), QTimeZone(-5 * 3600));
    const struct {
        const char* why;
        QString sender;
        QDateTime moment;
        Coding coding;
        QByteArray octets;
        QString text;
        QString pdu;
    } rows[] = {
        {"8-bit data from an international sender", "+70009998877", moscow, Coding::EightBit,
         QByteArray::fromHex("0A1B"), "",
         "07919700000001F0040B910700998978F70004313021214365210"
         "20A1B"},
        {"national sender, zone west of Greenwich", "89001234567", newYork, Coding::EightBit,
         QByteArray::fromHex("FF"), "",
         "07919700000001F0040B819800214365F7000462212190501"
         "00A01FF"},
        {"7-bit text packs septets",
         "+70009998877",
         moscow,
         Coding::SevenBit,
         {},
         "hello",
         "07919700000001F0040B910700998978F700003130212143652105E8329BFD06"},
        {"UCS2 text",
         "+70009998877",
         moscow,
         Coding::Ucs2,
         {},
         "Пр",
         "07919700000001F0040B910700998978F7000831302121436521"
         "04041F0440"},
    };
    // For the 8-bit rows the payload comes from octets and text is empty. For the 7-bit and UCS2
    // rows it is the other way round.
    for (const auto& row : rows)
        EXPECT_EQ(gsmsim::EncodeDeliverPdu("+79000000100", row.sender, row.moment, row.coding,
                                           row.octets, row.text),
                  row.pdu)
            << row.why;
    EXPECT_EQ(gsmsim::TpduLength("07919700000001F0040B910700998978F70004313021214365210"
                                 "20A1B"),
              21)
        << "octets after the service-centre part, as +CMGR reports them";
}

// Rows one and three share everything after the service-centre part, and both give a TPDU length
// of 16. So that part is left out of the count.
TEST(SimulatorPduTest, SubmitPdusAreReadOrRefusedWithAReason) {
    const struct {
        const char* why;
        QString pdu;
        bool valid;
        QString destination;
        int tpduLength;
        QByteArray data;
    } rows[] = {
        {"station's command with relative validity", "0011000B910700112132F30004AA020A1B", true,
         "+70001112233", 16, QByteArray::fromHex("0A1B")},
        {"no validity period", "0001000B910700998978F70004020A1B", true, "+70009998877", 15,
         QByteArray::fromHex("0A1B")},
        {"service centre given", "07919700000001F011000B910700112132F30004AA020A1B", true,
         "+70001112233", 16, QByteArray::fromHex("0A1B")},
        {"national destination", "0011000A8198002143650004AA0100", true, "8900123456", 14,
         QByteArray::fromHex("00")},
        {"user data shorter than its length",
         "0011000B910700112132F30004AA030A1B",
         false,
         "",
         16,
         {}},
        {"a deliver, not a submit", "0004000B910700112132F30004AA020A1B", false, "", 16, {}},
        {"odd number of digits", "0011000B910700112132F30004AA020A1", false, "", 0, {}},
        {"not hex", "0011000B910700112132F30004AA020AZZ", false, "", 0, {}},
        {"cut after the address length", "001100", false, "", 0, {}},
    };
    for (const auto& row : rows) {
        const gsmsim::SubmitPdu submit = gsmsim::DecodeSubmitPdu(row.pdu);
        EXPECT_EQ(submit.valid, row.valid) << row.why << ": " << submit.error.toStdString();
        // Invalid rows must carry an error text; their other fields are not checked.
        if (!row.valid) {
            EXPECT_FALSE(submit.error.isEmpty()) << row.why;
            continue;
        }
        EXPECT_EQ(submit.destination, row.destination) << row.why;
        EXPECT_EQ(submit.tpduLength, row.tpduLength) << row.why;
        EXPECT_EQ(submit.userData, row.data) << row.why;
        EXPECT_EQ(submit.dataCoding, 4) << row.why;
    }
}

// Reads from the port until the reply ends with a final result code or the prompt; gives up
// after 5 s so a silent peer fails the test instead of hanging it.
QByteArray Reply(PosixSerialPort& port) {
    QByteArray got;
    // 500 rounds with a 10 ms sleep give the 5 s limit.
    for (int i = 0; i < 500; ++i) {
        got += port.read(1024);
        for (const char* end : {"OK\r\n", "ERROR\r\n", "> ", "NO CARRIER\r\n"})
            if (got.endsWith(end)) return got;
        // Catches replies such as "+CMS ERROR: 302\r\n", which end in the code rather than in
        // "ERROR\r\n". Waiting for the line end keeps the code from being cut off.
        if (got.contains("ERROR: ") && got.endsWith("\r\n")) return got;
        QThread::msleep(10);
    }
    return got;
}

TEST(SimulatorAtTest, AnswersLikeAModem) {
    QProcess sim;
    sim.setProgram(ModemSimPath());
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(5000));
    // The simulator prints its terminal path as the first line on standard output; this waits up
    // to 50 times 100 ms for that line.
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(100);
    const QString path = QString::fromUtf8(sim.readLine()).trimmed();
    PosixSerialPort port;
    ASSERT_TRUE(port.open(path, 57600)) << path.toStdString();

    // Rows run in order on one port and build on each other: echo stays off after ATE0, and each
    // PDU row answers the AT+CMGS row before it. A PDU of 16 octets announced as 15 is refused
    // with 304. An escape in the middle of a PDU cancels it, and the following AT gets a plain OK.
    const struct {
        const char* why;
        QByteArray sent;
        QByteArray reply;
    } rows[] = {
        {"echo is on at first", "AT\r", "AT\r\r\nOK\r\n"},
        {"echo off", "ATE0\r", "ATE0\r\r\nOK\r\n"},
        {"then no echo", "AT\r", "\r\nOK\r\n"},
        {"registered at home", "AT+CREG?\r", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
        {"signal", "AT+CSQ\r", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"},
        {"memory chosen with quotes", "AT+CPMS=\"SM\"\r",
         "\r\n+CPMS: 0,20,0,20,0,20\r\n\r\nOK\r\n"},
        {"memory chosen without quotes", "AT+CPMS=ME\r", "\r\n+CPMS: 0,20,0,20,0,20\r\n\r\nOK\r\n"},
        {"unknown memory", "AT+CPMS=XX\r", "\r\n+CMS ERROR: 302\r\n"},
        {"empty memory name", "AT+CPMS=\r", "\r\n+CMS ERROR: 302\r\n"},
        {"empty cell", "AT+CMGR=1\r", "\r\nOK\r\n"},
        {"cell past the end", "AT+CMGR=21\r", "\r\n+CMS ERROR: 321\r\n"},
        {"deleting an empty cell", "AT+CMGD=3\r", "\r\nOK\r\n"},
        {"unknown command", "AT+BOGUS\r", "\r\nERROR\r\n"},
        {"no calls", "AT+CLCC\r", "\r\nOK\r\n"},
        {"submit asks for the PDU", "AT+CMGS=16\r", "\r\n> "},
        {"submit accepted", "0011000B910700112132F30004AA020A1B\x1A", "\r\n+CMGS: 1\r\n\r\nOK\r\n"},
        {"submit length mismatch", "AT+CMGS=15\r", "\r\n> "},
        {"refused", "0011000B910700112132F30004AA020A1B\x1A", "\r\n+CMS ERROR: 304\r\n"},
        {"escape cancels", "AT+CMGS=16\r", "\r\n> "},
        {"nothing sent",
         "0011\x1B"
         "AT\r",
         "\r\nOK\r\n"},
        {"data call refused", "ATD+70001112233\r", "\r\nNO CARRIER\r\n"},
        {"hang up without a call", "ATH\r", "\r\nOK\r\n"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(port.write(row.sent)) << row.why;
        EXPECT_EQ(Reply(port), row.reply) << row.why;
    }
    // Asks the simulator for its sent list over standard input. Only the PDU from the accepted row
    // is there; the refused and the cancelled ones are not.
    sim.write("sent\n");
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(100);
    EXPECT_EQ(QString::fromUtf8(sim.readLine()).trimmed(), "0011000B910700112132F30004AA020A1B")
        << "only the accepted PDU counts as sent";
    port.close();
    // Closing standard input asks the simulator to exit. It is killed if it has not exited within
    // 3 s, and the second wait collects it.
    sim.closeWriteChannel();
    if (!sim.waitForFinished(3000)) sim.kill();
    sim.waitForFinished(3000);
}

TEST(SimulatorAtTest, TakesControlCommandsOnASocketToo) {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath("control");
    QProcess sim;
    sim.setProgram(ModemSimPath());
    // --socket adds a control socket at socketPath, while the terminal path still arrives on
    // standard output.
    sim.setArguments({"--socket", socketPath});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(5000));
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(100);
    const QString path = QString::fromUtf8(sim.readLine()).trimmed();

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialised, so the bytes after the copied path are NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(), native.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{5, 0};  // a simulator that does not answer fails the test, never hangs it
    // With a 5 s receive timeout, a silent simulator makes read return -1, which ends the loop
    // below.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Two commands in one write: the first should succeed and the second is unknown.
    const QByteArray command = "reg 3\nbogus\n";
    ASSERT_EQ(::write(fd, command.constData(), command.size()), command.size());
    QByteArray answer;
    char buffer[256];
    // One answer line per command, so reading stops after two newlines, or at end of stream or on
    // error.
    while (answer.count('\n') < 2) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, n);
    }
    ::close(fd);
    // Only the start is compared, so any text after "unknown command" is allowed.
    EXPECT_TRUE(answer.startsWith("ok\nerror: unknown command")) << answer.toStdString();

    PosixSerialPort port;
    ASSERT_TRUE(port.open(path, 57600));
    // A fresh simulator still has echo on, so the whole line is echoed first. The +CREG status is
    // 3 because of the reg 3 sent over the socket.
    ASSERT_TRUE(port.write("ATE0;+CREG?\r"));
    EXPECT_EQ(Reply(port), "ATE0;+CREG?\r\r\n+CREG: 0,3\r\n\r\nOK\r\n")
        << "two commands on one line, the second sees the new status";
    port.close();
    sim.closeWriteChannel();
    if (!sim.waitForFinished(3000)) sim.kill();
    sim.waitForFinished(3000);
    EXPECT_FALSE(QFile::exists(socketPath)) << "the socket goes with the simulator";
}

}  // namespace

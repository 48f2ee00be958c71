// The modem link without a window: ModemConfig.ini, connect and disconnect over a real
// pseudo-terminal, the balance timer, the exchange log lines and file.
#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "common/ansi.h"
#include "common/inifile.h"
#include "modem/linkevents.h"
#include "modem/modemlink.h"
#include "modem/modemlog.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "support/manualclock.h"
#include "support/silentpty.h"
#include "support/wait.h"

namespace {

// Exercises ModemLink without a window, each test against its own temporary home directory that
// holds ModemConfig.ini and ModemLog.txt. Create builds a link the way the main window binds it
// and records each modem event in events_, so a test can compare the exact sequence of events.
// Start reads the settings file and applies it to the balance timer, the worker and the automatic
// connection. Destroying a started link writes the settings back and runs the close sequence, so
// several tests end the link inside braces before checking the file or the events. The port tests
// open a real pseudo-terminal that never answers.
class ModemLinkTest : public ::testing::Test {
protected:
    // Every path below is built from home_, so a directory that failed to be created stops the
    // test before anything is written.
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    // A link bound as the main window binds it; `clock` times its log lines.
    std::unique_ptr<ModemLink> Create(Clock& clock = Clock::System()) {
        // The clock defaults to the system clock; the log-line test is the only one that passes a
        // manual clock, so its timestamps can be predicted.
        auto link = std::make_unique<ModemLink>(home_.path(), clock);
        // The phone argument is dropped, and name and description are joined with no separator, so
        // expectations are built the same way, for example PortOpened() + " (" + path + ")".
        link->OnModemEvent = [this](const QString& name, const QString& description,
                                    const QString&) { events_ << name + description; };
        return link;
    }

    // Writes through ansi::Encode so the file holds the same single-byte encoding the link reads;
    // opening WriteOnly truncates whatever was there before.
    void WriteConfig(const QString& text) {
        QFile file(home_.filePath("ModemConfig.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ansi::Encode(text));
    }

    // Returns an empty string when the file cannot be opened, so a missing file compares equal to
    // "" and never fails the read itself.
    QString ReadFile(const QString& name) const {
        QFile file(home_.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return ansi::Decode(file.readAll());
    }

    // Looks the timer up by its object name; the result is nullptr if the link has no child of
    // that name, which the timer test asserts against.
    static QTimer* BalansTimer(ModemLink& link) {
        return link.findChild<QTimer*>(QStringLiteral("Timer_RefreshBL"));
    }

    QTemporaryDir home_;
    QStringList events_;
};

TEST_F(ModemLinkTest, FirstStartUsesTheDefaultsAndWritesThemAtTheEnd) {
    {
        auto link = Create();
        link->Start();
        const ModemSettings s = link->Settings();
        EXPECT_FALSE(s.autoConnect);
        EXPECT_EQ(s.portName, "COM1");
        EXPECT_EQ(s.baudRate, "57600");
        EXPECT_TRUE(s.dtr);
        EXPECT_TRUE(s.rts);
        EXPECT_EQ(s.smsMemory, "\"SM\"");
        EXPECT_FALSE(s.balanceAutoRefresh);
        EXPECT_EQ(s.balanceTimeoutMinutes, 10);
        EXPECT_EQ(s.balanceCheckMode, 0);
        EXPECT_EQ(s.balanceNumber, "#105#");
        EXPECT_EQ(s.balanceMask, "OK");
        EXPECT_EQ(s.balanceLength, 10);
        EXPECT_FALSE(s.logToFile);
        EXPECT_FALSE(link->PortOpen());
        EXPECT_FALSE(BalansTimer(*link)->isActive());
        // Start hands the settings to the worker as well as keeping them in the link.
        EXPECT_EQ(link->thread().Settings().smsMemory, "\"SM\"") << "the worker got them too";
        EXPECT_FALSE(link->thread().BalansRequest());
    }
    // No port was ever opened, so the close sequence raises nothing at destruction.
    EXPECT_TRUE(events_.isEmpty()) << "a closed port says nothing at the end";
    // The keys of old in their order; the two added since (reply ceiling, USSD form) last
    // in their sections.
    const QStringList expected = {
        "[Connect]",     "AutoConnect=0",         "Port=COM1",   "BaudRate=57600",  "DTR=1",
        "RTS=1",         "ReplyCeiling=10000",    "[SMS]",       "SMSMem=22534D22", "[Balans]",
        "AutoRefresh=0", "AutoRefreshTimeOut=10", "CheckMode=0", "Number=#105#",    "Mask=4F4B",
        "BLLen=10",      "USSDQuoted=1",          "[Log]",       "ToFile=0"};
    // Lines are joined with CR LF and a CR LF is added after the last one, so the file must end
    // with a line break.
    const QString written = ReadFile("ModemConfig.ini");
    EXPECT_EQ(written, expected.join("\r\n") + "\r\n");
}

TEST_F(ModemLinkTest, SettingsComeFromTheFileAndGoBackUnchanged) {
    WriteConfig(
        "[Connect]\r\nAutoConnect=0\r\nPort=COM7\r\nBaudRate=115200\r\nDTR=0\r\nRTS=1\r\n"
        "ReplyCeiling=4000\r\n"
        "[SMS]\r\nSMSMem=4D45\r\n"
        "[Balans]\r\nAutoRefresh=1\r\nAutoRefreshTimeOut=15\r\nCheckMode=1\r\n"
        "Number=*100#\r\nMask=CEF1F2E0F2EEEA3A20\r\nBLLen=7\r\nUSSDQuoted=0\r\n"
        "[Log]\r\nToFile=1\r\n");
    // The exact bytes are kept so the write at destruction can be compared byte for byte,
    // including the hex-encoded SMSMem and Mask values.
    const QString before = ReadFile("ModemConfig.ini");
    {
        auto link = Create();
        link->Start();
        const ModemSettings s = link->Settings();
        EXPECT_EQ(s.portName, "COM7");
        EXPECT_EQ(s.baudRate, "115200");
        EXPECT_FALSE(s.dtr);
        EXPECT_EQ(s.smsMemory, "ME");
        EXPECT_EQ(s.balanceCheckMode, 1);
        EXPECT_EQ(s.balanceNumber, "*100#");
        EXPECT_EQ(s.balanceMask, "Остаток: ") << "the hex text keeps the trailing blank";
        EXPECT_EQ(s.balanceLength, 7);
        EXPECT_TRUE(s.logToFile);
        EXPECT_EQ(s.replyCeilingMs, 4000);
        EXPECT_FALSE(s.ussdQuoted);
        // Automatic checking: the timer runs at the interval and one check is asked at once.
        EXPECT_TRUE(BalansTimer(*link)->isActive());
        // The interval is minutes times 60000 ms: AutoRefreshTimeOut=15 gives 900000.
        EXPECT_EQ(BalansTimer(*link)->interval(), 15 * 60000);
        // With AutoRefresh=1 in the file, Start asks for one check at once instead of waiting for
        // the first tick.
        EXPECT_TRUE(link->thread().BalansRequest());
        EXPECT_EQ(link->thread().Settings().balanceMask, "Остаток: ");
    }
    // Settings that were read and never changed are written back in the same order and encoding.
    EXPECT_EQ(ReadFile("ModemConfig.ini"), before) << "written back byte for byte";
}

TEST_F(ModemLinkTest, DamagedValuesReadAsTheirDefaultsOrNearestAllowed) {
    WriteConfig(
        "[Connect]\r\nBaudRate=12345\r\nDTR=yes\r\n[SMS]\r\nSMSMem=22ZZ22\r\n"
        "[Balans]\r\nAutoRefreshTimeOut=abc\r\nCheckMode=7\r\nBLLen=500\r\n");
    auto link = Create();
    link->Start();
    const ModemSettings s = link->Settings();
    // The SMSMem value holds one hex pair that cannot be read, and the expectation shows that pair
    // as a blank between the two readable bytes.
    EXPECT_EQ(s.smsMemory, "\" \"") << "an invalid hex pair reads as a blank";
    // A timeout that is not a number falls back to the default of 10 minutes.
    EXPECT_EQ(s.balanceTimeoutMinutes, 10);
    // CheckMode 7 is out of range and reads as the default of 0, not as the nearest mode.
    EXPECT_EQ(s.balanceCheckMode, 0);
    // BLLen=500 is above the allowed range and reads as the upper limit of 100.
    EXPECT_EQ(s.balanceLength, 100);
    // DTR=yes is not a number and reads as the default of 1, so DTR stays on.
    EXPECT_TRUE(s.dtr);
    // An unlisted rate is kept as text and connects at 9600.
    EXPECT_EQ(s.baudRate, "12345");
    // ModemBaudRate turns a rate that is not on its list into 9600, while a listed rate such as
    // 256000 passes through unchanged.
    EXPECT_EQ(ModemBaudRate("12345"), 9600);
    EXPECT_EQ(ModemBaudRate("256000"), 256000);
}

TEST_F(ModemLinkTest, ALinkNeverStartedLeavesTheFileAlone) {
    WriteConfig("[Connect]\r\nPort=COM7\r\n");
    // The link is destroyed without Start, and the expectation shows the file is not rewritten in
    // that case.
    Create().reset();
    EXPECT_EQ(ReadFile("ModemConfig.ini"), "[Connect]\r\nPort=COM7\r\n");
}

TEST_F(ModemLinkTest, ABusyOrMissingPortIsReportedAndStaysClosed) {
    // The holder opens the pseudo-terminal first, so the link's own open finds it busy.
    SilentPty pty;
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(pty.path(), 57600));
    const struct {
        const char* why;
        QString port;
        const char* problem;  // what the operator is told
    } rows[] = {
        {"port held by another program", pty.path(), "занят другой программой"},
        {"no such port", home_.filePath("ttyGone"), "не найден"},
    };
    for (const auto& row : rows) {
        // Each row creates a new link, so the events of the previous row are cleared first.
        events_.clear();
        auto link = Create();
        link->Start();
        ModemSettings s = link->Settings();
        s.portName = row.port;
        link->SetSettings(s);
        QSignalSpy opened(link.get(), &ModemLink::portOpenChanged);
        EXPECT_FALSE(link->Connect()) << row.why;
        // Both failures raise the same PortBusy event; only PortProblem tells a busy port from a
        // missing one.
        EXPECT_EQ(events_, QStringList{linkevent::PortBusy()}) << row.why;
        EXPECT_FALSE(link->PortOpen()) << row.why;
        EXPECT_FALSE(link->thread().PortOpen()) << row.why;
        // A failed Connect never emits portOpenChanged, so the indicator is not switched on and
        // off.
        EXPECT_EQ(opened.count(), 0) << row.why;
        EXPECT_TRUE(link->PortProblem().contains(row.problem))
            << row.why << ": " << link->PortProblem().toStdString();
    }
}

TEST_F(ModemLinkTest, ConnectAndDisconnectToAModemThatNeverAnswers) {
    SilentPty pty;
    auto link = Create();
    link->Start();
    ModemSettings s = link->Settings();
    s.portName = pty.path();
    link->SetSettings(s);
    QSignalSpy opened(link.get(), &ModemLink::portOpenChanged);
    QStringList lines;
    QObject::connect(link.get(), &ModemLink::logLine, [&](const QString& line) { lines << line; });

    // Connect reports success as soon as the port opens; the modem answering is not required.
    ASSERT_TRUE(link->Connect());
    EXPECT_EQ(events_, QStringList({linkevent::PortOpened() + " (" + pty.path() + ")",
                                    linkevent::WaitingForModem()}));
    EXPECT_TRUE(link->PortOpen());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_TRUE(opened.at(0).at(0).toBool());
    // While the link holds the port, a probe by another opener fails.
    EXPECT_FALSE(ProbeSerialPort(pty.path())) << "the link holds the port";

    // The worker probes the silent modem; each write shows as a log line.
    ASSERT_TRUE(WaitUntil([&] { return !lines.filter("):   AT.").isEmpty(); }));

    events_.clear();
    QSignalSpy lamp(link.get(), &ModemLink::modemConnectedChanged);
    QSignalSpy network(link.get(), &ModemLink::gsmRegisteredChanged);
    // Disconnect raises NotRegistered, then ModemLost, then PortClosed, and emits each indicator
    // signal exactly once.
    link->Disconnect();
    EXPECT_EQ(events_, QStringList({linkevent::NotRegistered(), linkevent::ModemLost(),
                                    linkevent::PortClosed()}));
    EXPECT_EQ(lamp.count(), 1);
    EXPECT_EQ(network.count(), 1);
    EXPECT_FALSE(link->PortOpen());
    ASSERT_EQ(opened.count(), 2);
    // The second portOpenChanged carries false, matching the first that carried true.
    EXPECT_FALSE(opened.at(1).at(0).toBool());
    // Once closed, the port can be probed again, so a new Connect can take it.
    EXPECT_TRUE(ProbeSerialPort(pty.path())) << "closed again: free for the next connect";
}

TEST_F(ModemLinkTest, AutomaticConnectionOpensAtStartAndTheEndClosesIt) {
    SilentPty pty;
    // AutoConnect=1 with the pty path makes Start open the port without a call to Connect.
    WriteConfig("[Connect]\r\nAutoConnect=1\r\nPort=" + pty.path() + "\r\n");
    {
        auto link = Create();
        link->Start();
        EXPECT_EQ(events_, QStringList({linkevent::PortOpened() + " (" + pty.path() + ")",
                                        linkevent::WaitingForModem()}));
        EXPECT_TRUE(link->PortOpen());
        events_.clear();
    }
    // The close sequence at destruction produces these two events; the list holds no PortClosed
    // entry, unlike the events of an explicit Disconnect.
    EXPECT_EQ(events_, QStringList({linkevent::NotRegistered(), linkevent::ModemLost()}))
        << "the end runs the close sequence";
    EXPECT_TRUE(ProbeSerialPort(pty.path()));
    // The port name chosen in the file is written back at destruction unchanged.
    EXPECT_EQ(IniFile(home_.filePath("ModemConfig.ini")).readString("Connect", "Port", ""),
              pty.path());
}

TEST_F(ModemLinkTest, TheBalanceTimerFollowsTheSettings) {
    auto link = Create();
    link->Start();
    QTimer* timer = BalansTimer(*link);
    ASSERT_NE(timer, nullptr);
    ModemSettings s = link->Settings();
    s.balanceTimeoutMinutes = 3;
    link->SetSettings(s);
    // The interval follows balanceTimeoutMinutes even while automatic refresh is off: 3 minutes
    // gives 180000 ms.
    EXPECT_EQ(timer->interval(), 3 * 60000);
    EXPECT_FALSE(timer->isActive());
    s.balanceAutoRefresh = true;
    link->SetSettings(s);
    EXPECT_TRUE(timer->isActive());
    // Turning automatic refresh on through SetSettings only starts the timer, unlike Start with
    // AutoRefresh=1 in the file, which also asks for a check.
    EXPECT_FALSE(link->thread().BalansRequest()) << "switching it on asks nothing at once";
    s.balanceAutoRefresh = false;
    link->SetSettings(s);
    EXPECT_FALSE(timer->isActive());
    // A tick asks for a check; with the port closed it stays pending.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(link->thread().BalansRequest());
    s.balanceNumber = "*102#";
    link->SetSettings(s);
    EXPECT_EQ(link->thread().Settings().balanceNumber, "*102#") << "changes reach the worker";
}

TEST_F(ModemLinkTest, LogLinesAreFormattedAndOptionallyFiled) {
    // Not started: an idle worker would move the manual clock with its pauses.
    ManualClock clock;
    auto link = Create(clock);
    QStringList lines;
    QObject::connect(link.get(), &ModemLink::logLine, [&](const QString& line) { lines << line; });
    // Moving the clock forward right before AddLogLine makes the elapsed field of the line equal
    // afterMs.
    const auto log = [&](qint64 afterMs, const QString& data) {
        clock.advanceMs(afterMs);
        link->thread().AddLogLine(data);
    };

    log(250, "AT\r");
    log(12034, "\r\nOK\r\n");
    log(0, "");
    // The manual clock reads 10:00:00 at first; 250 ms keeps the second, and 12034 ms more moves
    // it to 10:00:12. The elapsed field is padded to four digits and each CR and LF shows as a
    // dot.
    EXPECT_EQ(lines, QStringList({"10:00:00(+0250мс):   AT.", "10:00:12(+12034мс):   ..OK..",
                                  "10:00:12(+0000мс):   "}));
    EXPECT_FALSE(QFile::exists(home_.filePath("ModemLog.txt"))) << "file logging is off";
    // LogFileSize reports 0 when no log file exists.
    EXPECT_EQ(link->LogFileSize(), 0);

    ModemSettings s = link->Settings();
    s.logToFile = true;
    link->SetSettings(s);
    log(1, "+CUSD: 0,\"Остаток 10 р\"");
    log(1, "ATE0\r");
    // Only the lines added after logToFile was switched on are in the file, each followed by CR
    // LF.
    const QString filed = ReadFile("ModemLog.txt");
    EXPECT_EQ(filed,
              "10:00:12(+0001мс):   +CUSD: 0,\"Остаток 10 р\"\r\n"
              "10:00:12(+0001мс):   ATE0.\r\n")
        << "Windows-1251 text, CR LF";
    // The size counts encoded bytes, so Cyrillic text counts one byte per letter.
    EXPECT_EQ(link->LogFileSize(), ansi::Encode(filed).size());

    // "Очистить файл" while file logging is off: the first line after switching it on
    // starts the file anew, and the lines after it append again.
    s.logToFile = false;
    link->SetSettings(s);
    link->ClearLogFile();
    log(1, "not filed");
    // While file logging is off, nothing is written and the clear has not yet been carried out, so
    // the file is unchanged.
    EXPECT_EQ(ReadFile("ModemLog.txt"), filed);
    s.logToFile = true;
    link->SetSettings(s);
    log(1, "AT+CSQ\r");
    // The first line after switching back on replaces the old contents.
    EXPECT_EQ(ReadFile("ModemLog.txt"), "10:00:12(+0001мс):   AT+CSQ.\r\n");
    log(1, "AT+CREG?\r");
    // The next line is appended, so the file now holds two CR LF line ends.
    EXPECT_EQ(ReadFile("ModemLog.txt").count("\r\n"), 2);
}

TEST(ModemLogTextTest, LinesAndSizes) {
    const struct {
        const char* why;
        qint64 elapsed;
        QString data;
        QString line;
    } lines[] = {
        {"short wait padded to four digits", 250, "AT\r", "07:05:09(+0250мс):   AT."},
        {"long wait not cut", 12034, "\r\nOK\r\n", "07:05:09(+12034мс):   ..OK.."},
        {"empty read", 0, "", "07:05:09(+0000мс):   "},
    };
    for (const auto& row : lines)
        EXPECT_EQ(ModemLogLine(QTime(7, 5, 9), row.elapsed, row.data), row.line) << row.why;

    const struct {
        const char* why;
        qint64 bytes;
        const char* text;
    } sizes[] = {
        {"empty file", 0, "1 Кб"},
        {"three digits", 999, "1 Кб"},
        {"four digits", 1000, "1 Кб"},
        {"half rounds to even (up)", 1500, "2 Кб"},
        {"half rounds to even (down)", 2500, "2 Кб"},
        {"below half", 12345, "12 Кб"},
        {"above half", 12501, "13 Кб"},
    };
    // The size is shown in units of 1000 bytes, rounding halves to even, and never below 1 Кб:
    // 1500 gives 2, 2500 gives 2, 12345 gives 12, 12501 gives 13, and 0 and 999 both give 1.
    for (const auto& row : sizes) EXPECT_EQ(ModemLogSizeText(row.bytes), row.text) << row.why;
}

}  // namespace

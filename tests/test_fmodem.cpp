// F_Modem on the offscreen platform: ModemConfig.ini, connect and disconnect over a real
// pseudo-terminal, the modem log memo and file, the balance timer and the width toggle.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <memory>

#include "common/ansi.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "modem/linkevents.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "modem/window/fmodem.h"
#include "modem/window/modemlog.h"

namespace {

// A pseudo-terminal whose far end never answers: a modem that is off.
class SilentPty {
public:
    SilentPty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~SilentPty() {
        if (master_ >= 0) ::close(master_);
    }
    const QString& path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
};

// Runs the UI event loop until the condition holds; gives up after 10 s so nothing hangs.
template <typename Condition>
bool WaitUntil(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return condition();
}

class FModemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        programfolder::SetPath(home_.path());
    }

    std::unique_ptr<TF_Modem> Create() {
        return std::make_unique<TF_Modem>([this](TModemThread& thread) {
            thread.OnModemEvent = [this](const QString& name, const QString& description,
                                         const QString&) { events_ << name + description; };
            thread.CL_ModemConnect = [](bool) {};
            thread.ST_Balans = [](const QString&) {};
        });
    }

    void WriteConfig(const QString& text) {
        QFile file(home_.filePath("ModemConfig.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ansi::Encode(text));
    }

    QString ReadFile(const QString& name) {
        QFile file(home_.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return ansi::Decode(file.readAll());
    }

    template <typename T>
    static T* Find(TF_Modem& window, const char* name) {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir home_;
    QStringList events_;
};

TEST_F(FModemTest, FirstStartShowsTheDefaultsAndWritesThemAtTheEnd) {
    {
        auto window = Create();
        EXPECT_EQ(window->windowTitle(), "Настройки модема");
        EXPECT_FALSE(Find<QCheckBox>(*window, "Check_ModemPortAutoConnect")->isChecked());
        EXPECT_EQ(Find<QComboBox>(*window, "ComCB_ModemPortName")->currentText(), "COM1");
        EXPECT_EQ(Find<QComboBox>(*window, "ComCB_ModemPortBaudRate")->currentText(), "57600");
        EXPECT_TRUE(Find<QCheckBox>(*window, "Check_ModemPortDTR")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(*window, "Check_ModemPortRTS")->isChecked());
        EXPECT_EQ(Find<QComboBox>(*window, "CB_SMSMem")->currentText(), "\"SM\"");
        EXPECT_FALSE(Find<QCheckBox>(*window, "Check_BLAutoRefresh")->isChecked());
        EXPECT_EQ(Find<QSpinBox>(*window, "Spin_ChekBLTimeOut")->value(), 10);
        EXPECT_EQ(Find<QComboBox>(*window, "CB_CheckBLType")->currentIndex(), 0);
        EXPECT_EQ(Find<QLineEdit>(*window, "Edit_BLPhoneNum")->text(), "#105#");
        EXPECT_EQ(Find<QLineEdit>(*window, "Edit_BLMask")->text(), "OK");
        EXPECT_EQ(Find<QSpinBox>(*window, "Spin_BLLen")->value(), 10);
        EXPECT_FALSE(Find<QCheckBox>(*window, "CheckBox1")->isChecked());
        EXPECT_EQ(Find<QLabel>(*window, "Label9")->text(), "? Кб");
        EXPECT_FALSE(Find<QTimer>(*window, "Timer_RefreshBL")->isActive());
        EXPECT_TRUE(Find<QPushButton>(*window, "Btn_ModemPortConnect")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(*window, "Btn_ModemPortDisConnect")->isEnabled());
        EXPECT_EQ(window->width(), 238);
        // The worker got the same settings.
        EXPECT_EQ(window->ModemThread().Settings().smsMemory, "\"SM\"");
        EXPECT_FALSE(window->ModemThread().BalansRequest());
    }
    EXPECT_TRUE(events_.isEmpty()) << "a closed port says nothing at the end";
    const QString written = ReadFile("ModemConfig.ini");
    const QStringList expected = {"[Connect]",
                                  "AutoConnect=0",
                                  "Port=COM1",
                                  "BaudRate=57600",
                                  "DTR=1",
                                  "RTS=1",
                                  "[SMS]",
                                  "SMSMem=22534D22",
                                  "[Balans]",
                                  "AutoRefresh=0",
                                  "AutoRefreshTimeOut=10",
                                  "CheckMode=0",
                                  "Number=#105#",
                                  "Mask=4F4B",
                                  "BLLen=10",
                                  "[Log]",
                                  "ToFile=0"};
    QStringList lines = written.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines, expected) << written.toStdString();
}

TEST_F(FModemTest, SettingsComeFromTheFileAndGoBackUnchanged) {
    WriteConfig(
        "[Connect]\r\nAutoConnect=0\r\nPort=COM7\r\nBaudRate=115200\r\nDTR=0\r\nRTS=1\r\n"
        "[SMS]\r\nSMSMem=4D45\r\n"
        "[Balans]\r\nAutoRefresh=1\r\nAutoRefreshTimeOut=15\r\nCheckMode=1\r\n"
        "Number=*100#\r\nMask=CEF1F2E0F2EEEA3A20\r\nBLLen=7\r\n"
        "[Log]\r\nToFile=1\r\n");
    {
        auto window = Create();
        EXPECT_EQ(Find<QComboBox>(*window, "ComCB_ModemPortName")->currentText(), "COM7");
        EXPECT_EQ(Find<QComboBox>(*window, "ComCB_ModemPortBaudRate")->currentText(), "115200");
        EXPECT_FALSE(Find<QCheckBox>(*window, "Check_ModemPortDTR")->isChecked());
        EXPECT_EQ(Find<QComboBox>(*window, "CB_SMSMem")->currentText(), "ME");
        EXPECT_EQ(Find<QComboBox>(*window, "CB_CheckBLType")->currentText(), "Набор номера");
        EXPECT_EQ(Find<QLineEdit>(*window, "Edit_BLPhoneNum")->text(), "*100#");
        EXPECT_EQ(Find<QLineEdit>(*window, "Edit_BLMask")->text(), "Остаток: ")
            << "the hex text keeps the trailing blank";
        EXPECT_EQ(Find<QSpinBox>(*window, "Spin_BLLen")->value(), 7);
        EXPECT_TRUE(Find<QCheckBox>(*window, "CheckBox1")->isChecked());
        // Automatic checking: the timer runs at the interval and one check is asked at once.
        QTimer* timer = Find<QTimer>(*window, "Timer_RefreshBL");
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 15 * 60000);
        EXPECT_TRUE(window->ModemThread().BalansRequest());
        EXPECT_EQ(window->ModemThread().Settings().balanceMask, "Остаток: ");
    }
    const IniFile ini(home_.filePath("ModemConfig.ini"));
    EXPECT_EQ(ini.readString("Connect", "Port", ""), "COM7");
    EXPECT_EQ(ini.readString("SMS", "SMSMem", ""), "4D45");
    EXPECT_EQ(ini.readString("Balans", "Mask", ""), "CEF1F2E0F2EEEA3A20");
    EXPECT_EQ(ini.readString("Balans", "CheckMode", ""), "1");
    EXPECT_EQ(ini.readString("Log", "ToFile", ""), "1");
}

TEST_F(FModemTest, DamagedValuesReadAsTheirDefaultsOrNearestAllowed) {
    WriteConfig(
        "[Connect]\r\nBaudRate=12345\r\nDTR=yes\r\n[SMS]\r\nSMSMem=22ZZ22\r\n"
        "[Balans]\r\nAutoRefreshTimeOut=abc\r\nCheckMode=7\r\nBLLen=500\r\n");
    auto window = Create();
    EXPECT_EQ(Find<QComboBox>(*window, "CB_SMSMem")->currentText(), "\" \"")
        << "an invalid hex pair reads as a blank";
    EXPECT_EQ(Find<QSpinBox>(*window, "Spin_ChekBLTimeOut")->value(), 10);
    EXPECT_EQ(Find<QComboBox>(*window, "CB_CheckBLType")->currentIndex(), 0);
    EXPECT_EQ(Find<QSpinBox>(*window, "Spin_BLLen")->value(), 100);
    EXPECT_TRUE(Find<QCheckBox>(*window, "Check_ModemPortDTR")->isChecked());
    // An unlisted rate is kept as text and connects at 9600.
    EXPECT_EQ(Find<QComboBox>(*window, "ComCB_ModemPortBaudRate")->currentText(), "12345");
    EXPECT_EQ(ModemBaudRate("12345"), 9600);
    EXPECT_EQ(ModemBaudRate("256000"), 256000);
}

TEST_F(FModemTest, ABusyOrMissingPortIsReportedAndTheWindowStaysClosed) {
    SilentPty pty;
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(pty.path(), 57600));
    const struct {
        const char* why;
        QString port;
    } rows[] = {
        {"port held by another program", pty.path()},
        {"no such port", home_.filePath("ttyGone")},
    };
    for (const auto& row : rows) {
        events_.clear();
        auto window = Create();
        Find<QComboBox>(*window, "ComCB_ModemPortName")->setEditText(row.port);
        EXPECT_FALSE(TF_Modem::EnablePort(row.port)) << row.why;
        Find<QPushButton>(*window, "Btn_ModemPortConnect")->click();
        EXPECT_EQ(events_, QStringList{linkevent::PortBusy()}) << row.why;
        EXPECT_TRUE(Find<QPushButton>(*window, "Btn_ModemPortConnect")->isEnabled()) << row.why;
        EXPECT_FALSE(Find<QPushButton>(*window, "Btn_ModemPortDisConnect")->isEnabled());
        EXPECT_FALSE(window->ModemThread().PortOpen()) << row.why;
    }
}

TEST_F(FModemTest, ConnectAndDisconnectToAModemThatNeverAnswers) {
    SilentPty pty;
    auto window = Create();
    Find<QComboBox>(*window, "ComCB_ModemPortName")->setEditText(pty.path());
    Find<QPushButton>(*window, "Btn_ModemPortConnect")->click();
    EXPECT_EQ(events_, QStringList({linkevent::PortOpened() + " (" + pty.path() + ")",
                                    linkevent::WaitingForModem()}));
    EXPECT_TRUE(window->ModemThread().PortOpen());
    for (const char* name : {"Btn_ModemPortConnect", "ComCB_ModemPortName",
                             "ComCB_ModemPortBaudRate", "Check_ModemPortDTR", "Check_ModemPortRTS"})
        EXPECT_FALSE(Find<QWidget>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QPushButton>(*window, "Btn_ModemPortDisConnect")->isEnabled());

    // The worker probes the silent modem; each write and read shows in the memo.
    auto* memo = Find<QPlainTextEdit>(*window, "Memo_ModemLog");
    ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText().contains("):   AT."); }));

    events_.clear();
    Find<QPushButton>(*window, "Btn_ModemPortDisConnect")->click();
    EXPECT_EQ(events_, QStringList({linkevent::NotRegistered(), linkevent::ModemLost(),
                                    linkevent::PortClosed()}));
    EXPECT_FALSE(window->ModemThread().PortOpen());
    EXPECT_TRUE(Find<QPushButton>(*window, "Btn_ModemPortConnect")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*window, "Btn_ModemPortDisConnect")->isEnabled());
    // Closed again: the port is free for the next connect.
    EXPECT_TRUE(TF_Modem::EnablePort(pty.path()));
}

TEST_F(FModemTest, AutomaticConnectionOpensAtCreationAndTheEndClosesIt) {
    SilentPty pty;
    WriteConfig("[Connect]\r\nAutoConnect=1\r\nPort=" + pty.path() + "\r\n");
    {
        auto window = Create();
        EXPECT_EQ(events_, QStringList({linkevent::PortOpened() + " (" + pty.path() + ")",
                                        linkevent::WaitingForModem()}));
        EXPECT_TRUE(window->ModemThread().PortOpen());
        events_.clear();
    }
    EXPECT_EQ(events_, QStringList({linkevent::NotRegistered(), linkevent::ModemLost()}))
        << "the end runs the close sequence";
    EXPECT_TRUE(TF_Modem::EnablePort(pty.path()));
    EXPECT_EQ(IniFile(home_.filePath("ModemConfig.ini")).readString("Connect", "Port", ""),
              pty.path());
}

TEST_F(FModemTest, LogLinesGoToTheMemoAndOptionallyToTheFile) {
    auto window = Create();
    auto* memo = Find<QPlainTextEdit>(*window, "Memo_ModemLog");
    auto* toFile = Find<QCheckBox>(*window, "CheckBox1");
    auto* size = Find<QLabel>(*window, "Label9");
    const QRegularExpression shape("^\\d\\d:\\d\\d:\\d\\d\\(\\+\\d{4,}мс\\):   (.*)$");

    window->AddLogLine("AT\r");
    window->AddLogLine("\r\nOK\r\n");
    window->AddLogLine("");
    const QStringList shown = memo->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), 3);
    const QStringList data = {"AT.", "..OK..", ""};
    for (int i = 0; i < 3; ++i) {
        const auto match = shape.match(shown[i]);
        ASSERT_TRUE(match.hasMatch()) << shown[i].toStdString();
        EXPECT_EQ(match.captured(1), data[i]);
    }
    EXPECT_FALSE(QFile::exists(home_.filePath("ModemLog.txt"))) << "file logging is off";
    EXPECT_EQ(size->text(), "? Кб");

    toFile->setChecked(true);
    window->AddLogLine("+CUSD: 0,\"Остаток 10 р\"");
    window->AddLogLine("ATE0\r");
    QString file = ReadFile("ModemLog.txt");
    QStringList fileLines = file.split("\r\n");
    ASSERT_EQ(fileLines.size(), 3) << file.toStdString();
    EXPECT_TRUE(fileLines[0].endsWith("+CUSD: 0,\"Остаток 10 р\"")) << "Windows-1251 text";
    EXPECT_TRUE(fileLines[1].endsWith("ATE0."));
    EXPECT_EQ(fileLines[2], "");
    EXPECT_EQ(size->text(), "1 Кб");

    // "Очистить файл" while file logging is off: the first line after switching it on
    // starts the file anew.
    toFile->setChecked(false);
    QLabel* clearLink = Find<QLabel>(*window, "Label10");
    EXPECT_EQ(clearLink->text(), "Очистить файл");
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(clearLink, &click);
    window->AddLogLine("not filed");
    EXPECT_EQ(ReadFile("ModemLog.txt"), file);
    toFile->setChecked(true);
    window->AddLogLine("AT+CSQ\r");
    fileLines = ReadFile("ModemLog.txt").split("\r\n");
    ASSERT_EQ(fileLines.size(), 2);
    EXPECT_TRUE(fileLines[0].endsWith("AT+CSQ."));
    window->AddLogLine("AT+CREG?\r");
    EXPECT_EQ(ReadFile("ModemLog.txt").split("\r\n").size(), 3) << "appends again after that";
}

TEST_F(FModemTest, TheMemoKeepsTheNewest1001Lines) {
    auto window = Create();
    auto* memo = Find<QPlainTextEdit>(*window, "Memo_ModemLog");
    for (int i = 1; i <= 1001; ++i) window->AddLogLine(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(memo->document()->blockCount(), 1001);
    EXPECT_TRUE(memo->document()->firstBlock().text().endsWith("line 1"));
    window->AddLogLine("line 1002");
    EXPECT_EQ(memo->document()->blockCount(), 1001);
    EXPECT_TRUE(memo->document()->firstBlock().text().endsWith("line 2"));
    EXPECT_TRUE(memo->document()->lastBlock().text().endsWith("line 1002"));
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
    for (const auto& row : sizes) EXPECT_EQ(ModemLogSizeText(row.bytes), row.text) << row.why;
}

TEST_F(FModemTest, BalanceTimerFollowsTheCheckBoxAndTheInterval) {
    auto window = Create();
    auto* timer = Find<QTimer>(*window, "Timer_RefreshBL");
    auto* autoCheck = Find<QCheckBox>(*window, "Check_BLAutoRefresh");
    Find<QSpinBox>(*window, "Spin_ChekBLTimeOut")->setValue(3);
    EXPECT_EQ(timer->interval(), 3 * 60000);
    EXPECT_FALSE(timer->isActive());
    autoCheck->click();
    EXPECT_TRUE(timer->isActive());
    autoCheck->click();
    EXPECT_FALSE(timer->isActive());
    // A tick asks for a check; with the port closed it stays pending.
    EXPECT_FALSE(window->ModemThread().BalansRequest());
    window->Timer_RefreshBLTimer();
    EXPECT_TRUE(window->ModemThread().BalansRequest());
    // Changes reach the worker at once.
    Find<QLineEdit>(*window, "Edit_BLPhoneNum")->setText("*102#");
    Find<QComboBox>(*window, "CB_SMSMem")->setEditText("ME");
    EXPECT_EQ(window->ModemThread().Settings().balanceNumber, "*102#");
    EXPECT_EQ(window->ModemThread().Settings().smsMemory, "ME");
}

TEST_F(FModemTest, WidthToggleShowsAndHidesTheLog) {
    auto window = Create();
    const struct {
        const char* why;
        int before;
        int after;
    } rows[] = {
        {"settings only widens", 238, 800},
        {"wide narrows", 800, 238},
        {"wider than wide narrows", 900, 238},
        {"any other width widens", 500, 800},
    };
    for (const auto& row : rows) {
        window->setFixedSize(row.before, window->height());
        Find<QPushButton>(*window, "BitBtn1")->click();
        EXPECT_EQ(window->width(), row.after) << row.why;
    }
}

}  // namespace

// F_Modem on the offscreen platform over a real modem link: the controls show and edit the
// link's settings, the buttons connect and disconnect it, the memo shows its log lines.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <memory>

#include "common/ansi.h"
#include "modem/linkevents.h"
#include "modem/modemlink.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "modem/window/fmodem.h"
#include "support/silentpty.h"
#include "support/wait.h"

namespace {

// Each test gets a fresh temporary home folder for its ModemLink, a list of the link's modem
// events as they arrive, and at most one TF_Modem window built on that link.
class FModemTest : public ::testing::Test {
protected:
    // Each event is kept as its name with the description appended directly and the third argument
    // dropped, so an expected entry reads like PortOpened() followed by " (path)".
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        link_ = std::make_unique<ModemLink>(home_.path());
        link_->OnModemEvent = [this](const QString& name, const QString& description,
                                     const QString&) { events_ << name + description; };
    }
    // The window goes first because it was built on a reference to the link and must not outlive
    // it.
    void TearDown() override {
        window_.reset();
        link_.reset();
    }

    // Starting the link before building the window lets the link load ModemConfig.ini first, so
    // the constructor already sees the file's values;
    // AWindowMadeBeforeTheLinkStartedShowsTheFileWhenShown covers the opposite order.
    TF_Modem& Create() {
        link_->Start();
        window_ = std::make_unique<TF_Modem>(*link_);
        return *window_;
    }

    // Lines are CRLF-separated and written through ansi::Encode; tests call this before the link
    // starts, which is when these tests expect the file to be read.
    void WriteConfig(const QString& text) {
        QFile file(home_.filePath("ModemConfig.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ansi::Encode(text));
    }

    // Looks a child up by object name anywhere below the window; a missing child is reported with
    // its name as a non-fatal failure and nullptr is returned.
    template <typename T>
    T* Find(const char* name) {
        T* child = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir home_;
    std::unique_ptr<ModemLink> link_;
    std::unique_ptr<TF_Modem> window_;
    QStringList events_;
};

TEST_F(FModemTest, TheControlsShowTheDefaultsWithTheirCaptionsAndRanges) {
    TF_Modem& window = Create();
    EXPECT_EQ(window.windowTitle(), "Настройки модема");
    // 238 is the narrow width, with the settings alone showing; WidthToggleShowsAndHidesTheLog
    // switches between it and 800.
    EXPECT_EQ(window.width(), 238);
    auto* autoConnect = Find<QCheckBox>("Check_ModemPortAutoConnect");
    EXPECT_EQ(autoConnect->text(), "Автоматическое подключение");
    EXPECT_FALSE(autoConnect->isChecked());
    // COM1 is /dev/ttyS0, which a machine may lack: then it shows marked as missing.
    EXPECT_TRUE(Find<QComboBox>("ComCB_ModemPortName")->currentText().startsWith("COM1"));
    // The combo may show a marked text, but the stored setting is the bare port name.
    EXPECT_EQ(link_->Settings().portName, "COM1");
    auto* rate = Find<QComboBox>("ComCB_ModemPortBaudRate");
    EXPECT_EQ(rate->currentText(), "57600");
    EXPECT_EQ(rate->count(), 15);
    EXPECT_TRUE(Find<QCheckBox>("Check_ModemPortDTR")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("Check_ModemPortRTS")->isChecked());
    auto* memory = Find<QComboBox>("CB_SMSMem");
    // The default memory value keeps its quotes, and list item 3 holds the same quoted text, so
    // the default is a list entry.
    EXPECT_EQ(memory->currentText(), "\"SM\"");
    EXPECT_EQ(memory->itemText(3), "\"SM\"");
    EXPECT_EQ(Find<QCheckBox>("Check_BLAutoRefresh")->text(), "Автоматическая проверка");
    auto* interval = Find<QSpinBox>("Spin_ChekBLTimeOut");
    EXPECT_EQ(interval->value(), 10);
    EXPECT_EQ(interval->minimum(), 1);
    EXPECT_EQ(interval->maximum(), 120);
    auto* mode = Find<QComboBox>("CB_CheckBLType");
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(mode->itemText(0), "CUSD Команда");
    EXPECT_EQ(mode->itemText(1), "Набор номера");
    EXPECT_EQ(Find<QLineEdit>("Edit_BLPhoneNum")->text(), "#105#");
    EXPECT_EQ(Find<QLineEdit>("Edit_BLMask")->text(), "OK");
    auto* length = Find<QSpinBox>("Spin_BLLen");
    EXPECT_EQ(length->value(), 10);
    EXPECT_EQ(length->minimum(), 2);
    EXPECT_EQ(length->maximum(), 100);
    auto* toFile = Find<QCheckBox>("CheckBox1");
    EXPECT_EQ(toFile->text(), "Запись в файл \"ModemLog.txt\".");
    EXPECT_FALSE(toFile->isChecked());
    // With file logging off there is no size to show, so the label holds a question mark.
    EXPECT_EQ(Find<QLabel>("Label9")->text(), "? Кб");
    EXPECT_EQ(Find<QLabel>("Label10")->text(), "Очистить файл");
    auto* connectButton = Find<QPushButton>("Btn_ModemPortConnect");
    EXPECT_EQ(connectButton->text(), "Подключить");
    // No port is open yet, so only connect can be pressed.
    EXPECT_TRUE(connectButton->isEnabled());
    auto* disconnectButton = Find<QPushButton>("Btn_ModemPortDisConnect");
    EXPECT_EQ(disconnectButton->text(), "Отключить");
    EXPECT_FALSE(disconnectButton->isEnabled());
}

TEST_F(FModemTest, TheControlsShowTheFileAndEditsReachTheLinkAtOnce) {
    // The SMSMem and Mask values are hex digits of their bytes; the assertions below expect them
    // shown as decoded text, while CheckMode=1 selects the second mode item and BLLen=7 sets the
    // length spin.
    WriteConfig(
        "[Connect]\r\nPort=COM7\r\nBaudRate=12345\r\n[SMS]\r\nSMSMem=4D45\r\n"
        "[Balans]\r\nCheckMode=1\r\nMask=CEF1F2E0F2EEEA3A20\r\nBLLen=7\r\n");
    Create();
    EXPECT_TRUE(Find<QComboBox>("ComCB_ModemPortName")->currentText().startsWith("COM7"))
        << "marked as missing where the machine has no /dev/ttyS6";
    EXPECT_EQ(link_->Settings().portName, "COM7");
    EXPECT_EQ(Find<QComboBox>("ComCB_ModemPortBaudRate")->currentText(), "12345")
        << "an unlisted rate shows as read";
    EXPECT_EQ(Find<QComboBox>("CB_SMSMem")->currentText(), "ME");
    EXPECT_EQ(Find<QComboBox>("CB_CheckBLType")->currentText(), "Набор номера");
    EXPECT_EQ(Find<QLineEdit>("Edit_BLMask")->text(), "Остаток: ");
    EXPECT_EQ(Find<QSpinBox>("Spin_BLLen")->value(), 7);

    // Each edit below is expected in link_->Settings() right after it, with no apply step, and the
    // balance mask, which is not touched, must keep the file's value.
    Find<QLineEdit>("Edit_BLPhoneNum")->setText("*102#");
    Find<QComboBox>("CB_SMSMem")->setEditText("SM");
    Find<QSpinBox>("Spin_ChekBLTimeOut")->setValue(3);
    Find<QCheckBox>("Check_BLAutoRefresh")->click();
    Find<QCheckBox>("CheckBox1")->click();
    const ModemSettings s = link_->Settings();
    EXPECT_EQ(s.balanceNumber, "*102#");
    EXPECT_EQ(s.smsMemory, "SM");
    EXPECT_EQ(s.balanceTimeoutMinutes, 3);
    EXPECT_TRUE(s.balanceAutoRefresh);
    EXPECT_TRUE(s.logToFile);
    EXPECT_EQ(s.balanceMask, "Остаток: ") << "untouched controls keep their values";
    // Checking auto refresh with a 3-minute interval starts the link's timer at 3 × 60000 = 180000
    // ms.
    auto* timer = link_->findChild<QTimer*>("Timer_RefreshBL");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3 * 60000);
}

TEST_F(FModemTest, AWindowMadeBeforeTheLinkStartedShowsTheFileWhenShown) {
    WriteConfig("[Balans]\r\nNumber=*100#\r\n");
    // At construction the link has loaded nothing yet; showing the window is what refills the
    // controls from the settings.
    window_ = std::make_unique<TF_Modem>(*link_);
    link_->Start();
    window_->show();
    EXPECT_EQ(Find<QLineEdit>("Edit_BLPhoneNum")->text(), "*100#");
    // Editing an unrelated control must not write the number edit's stale pre-start text back over
    // the loaded "*100#".
    Find<QSpinBox>("Spin_BLLen")->setValue(12);
    EXPECT_EQ(link_->Settings().balanceNumber, "*100#") << "an edit writes no stale control";
}

TEST_F(FModemTest, TheButtonsConnectAndDisconnect) {
    // The pseudo-terminal lives for the whole test, so its path can be typed in as a port that
    // really exists.
    SilentPty pty;
    Create();
    auto* connectButton = Find<QPushButton>("Btn_ModemPortConnect");
    auto* disconnectButton = Find<QPushButton>("Btn_ModemPortDisConnect");
    // These controls must be locked while the port is open and released again after it closes.
    const char* portControls[] = {"Btn_ModemPortConnect", "ComCB_ModemPortName",
                                  "ComCB_ModemPortBaudRate", "Check_ModemPortDTR",
                                  "Check_ModemPortRTS"};

    // A missing port: reported in the journal and to the operator, and the button is ready
    // again.
    Find<QComboBox>("ComCB_ModemPortName")->setEditText(home_.filePath("ttyGone"));
    connectButton->click();
    // The only event is PortBusy() with an empty description, and both buttons return to their
    // idle state.
    EXPECT_EQ(events_, QStringList{linkevent::PortBusy()});
    EXPECT_TRUE(connectButton->isEnabled());
    EXPECT_FALSE(disconnectButton->isEnabled());
    // click() returns with the box still on screen, so it can be found, read and closed here.
    auto* problem = window_->findChild<QMessageBox*>("MessageBox_PortProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(home_.filePath("ttyGone") + " не найден"))
        << problem->text().toStdString();
    problem->close();

    events_.clear();
    Find<QComboBox>("ComCB_ModemPortName")->setEditText(pty.path());
    // Opening the pseudo-terminal gives exactly two events: the opened port with its path in
    // brackets, then waiting for the modem.
    connectButton->click();
    EXPECT_EQ(events_, QStringList({linkevent::PortOpened() + " (" + pty.path() + ")",
                                    linkevent::WaitingForModem()}));
    EXPECT_TRUE(link_->PortOpen());
    for (const char* name : portControls) EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(disconnectButton->isEnabled());

    // The worker probes the silent modem; its lines show in the memo.
    auto* memo = Find<QPlainTextEdit>("Memo_ModemLog");
    // WaitUntil polls until the worker's probe line reaches the memo; the memo test shows a line
    // "AT\r" rendered with this "):   AT." ending.
    ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText().contains("):   AT."); }));

    events_.clear();
    // Closing yields three events in this order: lost registration, lost modem, closed port, and
    // it unlocks every port control.
    disconnectButton->click();
    EXPECT_EQ(events_, QStringList({linkevent::NotRegistered(), linkevent::ModemLost(),
                                    linkevent::PortClosed()}));
    EXPECT_FALSE(link_->PortOpen());
    for (const char* name : portControls) EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(disconnectButton->isEnabled());
}

// A modem unplugged since the last run: its port is shown as missing, not replaced by the
// first port of the list, and stays the setting until another one is chosen.
TEST_F(FModemTest, AStoredPortThatIsGoneShowsAsMissing) {
    SilentPty pty;
    // The path lies inside the temporary home and is never created, so it exists on no machine.
    const QString gone = home_.filePath("usb-Quectel_EC25-if02-port0");
    WriteConfig("[Connect]\r\nPort=" + gone + "\r\n");
    Create();
    window_->show();
    auto* port = Find<QComboBox>("ComCB_ModemPortName");
    // The stored port becomes item 0 with the missing-port suffix, instead of being replaced by
    // the first real port.
    EXPECT_EQ(port->currentText(), gone + " — нет в системе");
    EXPECT_EQ(port->currentIndex(), 0);
    // An edit elsewhere must keep the stored name, even though the combo shows the longer marked
    // text.
    Find<QSpinBox>("Spin_BLLen")->setValue(12);
    EXPECT_EQ(link_->Settings().portName, gone) << "an edit elsewhere keeps the port";

    // A port that is there (here a pseudo-terminal, typed in) shows as it is.
    port->setEditText(pty.path());
    EXPECT_EQ(link_->Settings().portName, pty.path());
    // Hiding and showing again rebuilds the list, and the marked entry must not return once a real
    // port has been chosen.
    window_->hide();
    window_->show();
    EXPECT_EQ(port->currentText(), pty.path());
    EXPECT_EQ(port->findText(gone + " — нет в системе"), -1);
}

TEST_F(FModemTest, ALostPortCanBeGivenUpWhileTheLinkOpensItAgain) {
    // Held by pointer so the terminal can be closed while the link still has it open.
    auto pty = std::make_unique<SilentPty>();
    Create();
    Find<QComboBox>("ComCB_ModemPortName")->setEditText(pty->path());
    Find<QPushButton>("Btn_ModemPortConnect")->click();
    ASSERT_TRUE(link_->PortOpen());
    pty.reset();  // the modem is gone
    // With the terminal gone the link tries to reopen it; during that, connect becomes pressable
    // again and disconnect stays enabled.
    ASSERT_TRUE(WaitUntil([&] { return link_->Reconnecting(); }));
    ASSERT_TRUE(WaitUntil([&] { return Find<QPushButton>("Btn_ModemPortConnect")->isEnabled(); }));
    auto* disconnectButton = Find<QPushButton>("Btn_ModemPortDisConnect");
    EXPECT_TRUE(disconnectButton->isEnabled());
    // Disconnect while the link is reconnecting ends the retries and leaves only connect
    // pressable.
    disconnectButton->click();
    EXPECT_FALSE(link_->Reconnecting());
    EXPECT_FALSE(disconnectButton->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("Btn_ModemPortConnect")->isEnabled());
}

TEST_F(FModemTest, APortOpenedAtStartShowsAsConnected) {
    SilentPty pty;
    // AutoConnect=1 makes Start open the port, so a window built afterwards must start in the
    // connected state.
    WriteConfig("[Connect]\r\nAutoConnect=1\r\nPort=" + pty.path() + "\r\n");
    Create();
    EXPECT_FALSE(Find<QPushButton>("Btn_ModemPortConnect")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("Btn_ModemPortDisConnect")->isEnabled());
}

TEST_F(FModemTest, TheMemoShowsTheLinesAndTheLabelTheFileSize) {
    Create();
    auto* memo = Find<QPlainTextEdit>("Memo_ModemLog");
    auto* size = Find<QLabel>("Label9");
    // AddLogLine is called directly on the link's thread object; the memo is expected to show the
    // line at once, with its carriage return shown as a trailing dot after a prefix ending in
    // "):".
    link_->thread().AddLogLine("AT\r");
    EXPECT_TRUE(memo->toPlainText().endsWith("):   AT."));
    EXPECT_EQ(size->text(), "? Кб") << "file logging is off";

    Find<QCheckBox>("CheckBox1")->click();
    // 40 lines of 40 characters each put more than 1600 bytes into the file.
    for (int i = 0; i < 40; ++i) link_->thread().AddLogLine(QString(40, 'x'));
    // (size + 500) / 1000 rounds to the nearest thousand bytes, e.g. 1700 bytes give "2 Кб"; with
    // over 1600 bytes the text cannot be "1 Кб", which the next check confirms.
    EXPECT_EQ(size->text(), QStringLiteral("%1 Кб").arg((link_->LogFileSize() + 500) / 1000));
    EXPECT_NE(size->text(), "1 Кб");

    // "Очистить файл": the next line starts the file anew.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    // Only a mouse button release is sent, and the label is expected to clear the file on it.
    QCoreApplication::sendEvent(Find<QLabel>("Label10"), &click);
    link_->thread().AddLogLine("AT+CSQ\r");
    EXPECT_EQ(size->text(), "1 Кб");
    // After clearing, the file holds just the last memo line, encoded, plus two bytes of line end,
    // so every earlier line is gone.
    EXPECT_EQ(link_->LogFileSize(), ansi::Encode(memo->document()->lastBlock().text()).size() + 2);
}

TEST_F(FModemTest, TheMemoKeepsTheNewest1001Lines) {
    Create();
    auto* memo = Find<QPlainTextEdit>("Memo_ModemLog");
    for (int i = 1; i <= 1001; ++i) link_->thread().AddLogLine(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(memo->document()->blockCount(), 1001);
    EXPECT_TRUE(memo->document()->firstBlock().text().endsWith("line 1"));
    link_->thread().AddLogLine("line 1002");
    EXPECT_EQ(memo->document()->blockCount(), 1001);
    EXPECT_TRUE(memo->document()->firstBlock().text().endsWith("line 2"));
    EXPECT_TRUE(memo->document()->lastBlock().text().endsWith("line 1002"));
}

TEST_F(FModemTest, WidthToggleShowsAndHidesTheLog) {
    TF_Modem& window = Create();
    // The rows show that widths of 800 or more narrow to 238 and every other width widens to 800.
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
        // setFixedSize pins the width, so the toggle starts from exactly the row's value.
        window.setFixedSize(row.before, window.height());
        Find<QPushButton>("BitBtn1")->click();
        EXPECT_EQ(window.width(), row.after) << row.why;
    }
}

TEST_F(FModemTest, AWidenedWindowStaysOnItsScreen) {
    TF_Modem& window = Create();
    window.show();
    const QRect area = window.screen()->availableGeometry();
    window.setFixedSize(238, window.height());
    // Placed 300 pixels left of the available area's right edge, an 800-wide window would cross
    // that edge unless the toggle moves it.
    window.move(area.right() - 300, area.top() + 10);
    Find<QPushButton>("BitBtn1")->click();
    ASSERT_EQ(window.width(), 800);
    const QRect frame = window.frameGeometry();
    EXPECT_GE(frame.left(), area.left());
    // Its right edge is back on the screen, or, wider than the screen, it starts at the left.
    EXPECT_TRUE(frame.right() <= area.right() || frame.left() == area.left()) << frame.x();
}

// Connect and disconnect keep their colours only while they can be pressed.
TEST_F(FModemTest, DisabledPortButtonsLookDisabled) {
    TF_Modem& window = Create();
    window.show();
    auto* connect = Find<QPushButton>("Btn_ModemPortConnect");
    auto* disconnect = Find<QPushButton>("Btn_ModemPortDisConnect");
    ASSERT_TRUE(connect->isEnabled());
    ASSERT_FALSE(disconnect->isEnabled());
    // Pixels of the caption drawn in a strong colour: green for connect, red for disconnect.
    auto strong = [](QPushButton* button, bool green) {
        const QImage image = button->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // For connect the green channel must dominate and for disconnect the red; a pixel
                // counts only when its main channel exceeds 100 and both other channels stay below
                // 60.
                const int main = green ? c.green() : c.red();
                const int other =
                    green ? std::max(c.red(), c.blue()) : std::max(c.green(), c.blue());
                n += main > 100 && other < 60;
            }
        return n;
    };
    EXPECT_GT(strong(connect, true), 0);
    // Disconnect is disabled here, so not one of its pixels may be strongly red.
    EXPECT_EQ(strong(disconnect, false), 0);
}

}  // namespace

// F_Modem: modem settings window over the modem link: settings, connect and disconnect, log.
#include "modem/window/fmodem.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "common/errors.h"
#include "modem/modemlink.h"
#include "modem/modemlog.h"
#include "modem/serialport.h"
#include "modem/serialport_posix.h"

namespace {

// Shown after a stored port that this machine does not have (now).
const QString kMissingPort = QStringLiteral(" — нет в системе");

// The port list is read again whenever it drops down: a modem plugged in while the window
// is open shows up at once.
class PortComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs just before the list drops down; TF_Modem sets it to refill the list.
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

constexpr int kNarrowWidth = 238;  // settings only
constexpr int kWideWidth = 800;    // settings and log
constexpr int kWindowHeight = 372;

QLabel* Caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// The settings column is narrow: groups keep their frames tight.
void Tighten(QGridLayout* grid) {
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);
}

}  // namespace

// Controls are built first, then filled from the link's settings, then locked or unlocked to match
// the port state. The two connections then keep the window in step with the link for as long as it
// lives.
TF_Modem::TF_Modem(ModemLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      link_(link) {
    setObjectName(QStringLiteral("F_Modem"));
    setWindowTitle(QStringLiteral("Настройки модема"));
    buildControls();
    showSettings();
    setPortControlsOpen(link_.PortOpen());
    connect(&link_, &ModemLink::portOpenChanged, this,
            [this](bool open) { setPortControlsOpen(open); });
    connect(&link_, &ModemLink::logLine, this, [this](const QString& line) { addLogLine(line); });
}

void TF_Modem::buildControls() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("Panel_Settings"));
    // Uses fixed geometry rather than a layout of the dialog, so the column keeps 232 of the
    // narrow window's 238 px whatever the window's width.
    column->setGeometry(3, 3, 232, kWindowHeight - 6);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);

    // Port
    auto* portGroup = new QGroupBox(QStringLiteral("Подключение модема"), column);
    auto* portGrid = new QGridLayout(portGroup);
    Tighten(portGrid);
    Check_ModemPortAutoConnect =
        new QCheckBox(QStringLiteral("Автоматическое подключение"), portGroup);
    Check_ModemPortAutoConnect->setObjectName(QStringLiteral("Check_ModemPortAutoConnect"));
    portGrid->addWidget(Check_ModemPortAutoConnect, 0, 0, 1, 3);
    portGrid->addWidget(Caption(QStringLiteral("Порт:"), portGroup), 1, 0);
    auto* portCombo = new PortComboBox(portGroup);
    // loading_ stops clear() and the refill, which both change the current text, from sending the
    // link a passing port name. portName() is read before the list is cleared, so the current
    // choice survives the refill.
    portCombo->beforePopup = [this] {
        loading_ = true;
        fillPortList(portName());
        loading_ = false;
    };
    ComCB_ModemPortName = portCombo;
    ComCB_ModemPortName->setObjectName(QStringLiteral("ComCB_ModemPortName"));
    // Editable: any device path can be typed in (a pseudo-terminal, a link of one's own).
    ComCB_ModemPortName->setEditable(true);
    // The stable names are long: the list drops down as wide as they need.
    ComCB_ModemPortName->view()->setMinimumWidth(360);
    portGrid->addWidget(ComCB_ModemPortName, 1, 1, 1, 2);
    portGrid->addWidget(Caption(QStringLiteral("Скорость:"), portGroup), 2, 0);
    ComCB_ModemPortBaudRate = new QComboBox(portGroup);
    ComCB_ModemPortBaudRate->setObjectName(QStringLiteral("ComCB_ModemPortBaudRate"));
    ComCB_ModemPortBaudRate->addItems(ModemBaudRates());
    portGrid->addWidget(ComCB_ModemPortBaudRate, 2, 1, 1, 2);
    Check_ModemPortDTR = new QCheckBox(QStringLiteral("DTR"), portGroup);
    Check_ModemPortDTR->setObjectName(QStringLiteral("Check_ModemPortDTR"));
    Check_ModemPortRTS = new QCheckBox(QStringLiteral("RTS"), portGroup);
    Check_ModemPortRTS->setObjectName(QStringLiteral("Check_ModemPortRTS"));
    portGrid->addWidget(Check_ModemPortDTR, 3, 1);
    portGrid->addWidget(Check_ModemPortRTS, 3, 2);
    auto* buttons = new QHBoxLayout();
    Btn_ModemPortConnect = new QPushButton(QStringLiteral("Подключить"), portGroup);
    Btn_ModemPortConnect->setObjectName(QStringLiteral("Btn_ModemPortConnect"));
    // Their colours only while they can be pressed: disabled, they look disabled.
    Btn_ModemPortConnect->setStyleSheet(
        QStringLiteral("QPushButton { font-weight: bold; } QPushButton:enabled { color: green; }"));
    Btn_ModemPortDisConnect = new QPushButton(QStringLiteral("Отключить"), portGroup);
    Btn_ModemPortDisConnect->setObjectName(QStringLiteral("Btn_ModemPortDisConnect"));
    Btn_ModemPortDisConnect->setStyleSheet(
        QStringLiteral("QPushButton { font-weight: bold; } QPushButton:enabled { color: red; }"));
    // Starts disabled; setPortControlsOpen in the constructor then sets both buttons to the port's
    // real state.
    Btn_ModemPortDisConnect->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("»"), portGroup);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedWidth(24);
    BitBtn1->setToolTip(QStringLiteral("Лог работы программы с модемом"));
    buttons->addWidget(Btn_ModemPortConnect);
    buttons->addWidget(Btn_ModemPortDisConnect);
    buttons->addWidget(BitBtn1);
    portGrid->addLayout(buttons, 4, 0, 1, 3);
    columnLayout->addWidget(portGroup);

    // SMS
    auto* smsGroup = new QGroupBox(QStringLiteral("Настройки СМС"), column);
    auto* smsGrid = new QGridLayout(smsGroup);
    Tighten(smsGrid);
    smsGrid->addWidget(Caption(QStringLiteral("Память СМС:"), smsGroup), 0, 0);
    CB_SMSMem = new QComboBox(smsGroup);
    CB_SMSMem->setObjectName(QStringLiteral("CB_SMSMem"));
    CB_SMSMem->setEditable(true);
    CB_SMSMem->addItems(
        {QString(), QStringLiteral("ME"), QStringLiteral("SM"), QStringLiteral("\"SM\"")});
    smsGrid->addWidget(CB_SMSMem, 0, 1);
    columnLayout->addWidget(smsGroup);

    // Balance
    auto* balanceGroup = new QGroupBox(QStringLiteral("Проверка баланса"), column);
    auto* balanceGrid = new QGridLayout(balanceGroup);
    Tighten(balanceGrid);
    Check_BLAutoRefresh = new QCheckBox(QStringLiteral("Автоматическая проверка"), balanceGroup);
    Check_BLAutoRefresh->setObjectName(QStringLiteral("Check_BLAutoRefresh"));
    balanceGrid->addWidget(Check_BLAutoRefresh, 0, 0, 1, 3);
    balanceGrid->addWidget(Caption(QStringLiteral("Интервал:"), balanceGroup), 1, 0);
    Spin_ChekBLTimeOut = new QSpinBox(balanceGroup);
    Spin_ChekBLTimeOut->setObjectName(QStringLiteral("Spin_ChekBLTimeOut"));
    Spin_ChekBLTimeOut->setRange(1, 120);
    balanceGrid->addWidget(Spin_ChekBLTimeOut, 1, 1);
    balanceGrid->addWidget(Caption(QStringLiteral(",  минут"), balanceGroup), 1, 2);
    balanceGrid->addWidget(Caption(QStringLiteral("Тип проверки:"), balanceGroup), 2, 0);
    CB_CheckBLType = new QComboBox(balanceGroup);
    CB_CheckBLType->setObjectName(QStringLiteral("CB_CheckBLType"));
    CB_CheckBLType->addItems({QStringLiteral("CUSD Команда"), QStringLiteral("Набор номера")});
    balanceGrid->addWidget(CB_CheckBLType, 2, 1, 1, 2);
    balanceGrid->addWidget(Caption(QStringLiteral("Номер:"), balanceGroup), 3, 0);
    balanceGrid->addWidget(Caption(QStringLiteral("Маска/№:"), balanceGroup), 3, 1);
    balanceGrid->addWidget(Caption(QStringLiteral("Длинна:"), balanceGroup), 3, 2);
    Edit_BLPhoneNum = new QLineEdit(balanceGroup);
    Edit_BLPhoneNum->setObjectName(QStringLiteral("Edit_BLPhoneNum"));
    Edit_BLMask = new QLineEdit(balanceGroup);
    Edit_BLMask->setObjectName(QStringLiteral("Edit_BLMask"));
    Spin_BLLen = new QSpinBox(balanceGroup);
    Spin_BLLen->setObjectName(QStringLiteral("Spin_BLLen"));
    Spin_BLLen->setRange(2, 100);  // so at most 3 digits
    balanceGrid->addWidget(Edit_BLPhoneNum, 4, 0);
    balanceGrid->addWidget(Edit_BLMask, 4, 1);
    balanceGrid->addWidget(Spin_BLLen, 4, 2);
    columnLayout->addWidget(balanceGroup);
    columnLayout->addStretch(1);

    // Log, right of the settings: seen when the window is widened.
    auto* logGroup = new QGroupBox(QStringLiteral("Лог работы программы с модемом"), this);
    logGroup->setObjectName(QStringLiteral("GroupBox_Log"));
    // The log group starts at x = 238 + 2 = 240 and is 800 − 238 − 5 = 557 px wide and 366 px
    // high. It is clipped away at kNarrowWidth, and its right edge at 797 fits inside kWideWidth.
    logGroup->setGeometry(kNarrowWidth + 2, 3, kWideWidth - kNarrowWidth - 5, kWindowHeight - 6);
    auto* logLayout = new QVBoxLayout(logGroup);
    CheckBox1 = new QCheckBox(QStringLiteral("Запись в файл \"ModemLog.txt\"."), logGroup);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    logLayout->addWidget(CheckBox1);
    auto* sizeRow = new QHBoxLayout();
    sizeRow->addWidget(Caption(QStringLiteral("Текущий размер файла:"), logGroup));
    Label9 = new QLabel(QStringLiteral("? Кб"), logGroup);
    Label9->setObjectName(QStringLiteral("Label9"));
    sizeRow->addWidget(Label9);
    sizeRow->addStretch(1);
    Label10 = new QLabel(QStringLiteral("Очистить файл"), logGroup);
    Label10->setObjectName(QStringLiteral("Label10"));
    QFont linkFont = Label10->font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    Label10->setFont(linkFont);
    Label10->setStyleSheet(QStringLiteral("color: grey;"));
    Label10->setCursor(Qt::PointingHandCursor);
    Label10->installEventFilter(this);
    sizeRow->addWidget(Label10);
    logLayout->addLayout(sizeRow);
    Memo_ModemLog = new QPlainTextEdit(logGroup);
    Memo_ModemLog->setObjectName(QStringLiteral("Memo_ModemLog"));
    Memo_ModemLog->setReadOnly(true);
    Memo_ModemLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_ModemLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_ModemLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // More than 1000 lines: the oldest goes before the next is added.
    Memo_ModemLog->setMaximumBlockCount(1001);
    logLayout->addWidget(Memo_ModemLog, 1);

    // The window starts narrow; BitBtn1 switches it between the two fixed widths.
    setFixedSize(kNarrowWidth, kWindowHeight);

    // Connect and disconnect go through runShowingErrors, so an exception from the link ends in a
    // message box instead of leaving the slot.
    connect(Btn_ModemPortConnect, &QPushButton::clicked, this,
            [this] { runShowingErrors([this] { Btn_ModemPortConnectClick(); }); });
    connect(Btn_ModemPortDisConnect, &QPushButton::clicked, this,
            [this] { runShowingErrors([this] { Btn_ModemPortDisConnectClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Every change reaches the link at once: there is no OK button.
    auto changed = [this] { settingsChanged(); };
    for (QCheckBox* box : {Check_ModemPortAutoConnect, Check_ModemPortDTR, Check_ModemPortRTS,
                           Check_BLAutoRefresh, CheckBox1})
        connect(box, &QCheckBox::toggled, this, changed);
    // The port name and SMS memory combos are editable, so every typed character reaches the link.
    // The check type is watched by index because its texts are only labels.
    for (QComboBox* combo : {ComCB_ModemPortName, ComCB_ModemPortBaudRate, CB_SMSMem})
        connect(combo, &QComboBox::currentTextChanged, this, changed);
    connect(CB_CheckBLType, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* spin : {Spin_ChekBLTimeOut, Spin_BLLen})
        connect(spin, &QSpinBox::valueChanged, this, changed);
    for (QLineEdit* edit : {Edit_BLPhoneNum, Edit_BLMask})
        connect(edit, &QLineEdit::textChanged, this, changed);
}

// Each item shows the label and carries the port name as both data and tooltip. The stored name is
// then looked up by that data, not by the label.
void TF_Modem::fillPortList(const QString& current) {
    ComCB_ModemPortName->clear();
    for (const SerialPortChoice& port : ListSerialPorts()) {
        ComCB_ModemPortName->addItem(port.label, port.name);
        ComCB_ModemPortName->setItemData(ComCB_ModemPortName->count() - 1, port.name,
                                         Qt::ToolTipRole);
    }
    int index = ComCB_ModemPortName->findData(current);
    // Not silently replaced by the first port of the list: the operator sees that the
    // modem is not there, and the setting stays until another port is chosen.
    if (index < 0 && !current.trimmed().isEmpty() &&
        !QFileInfo::exists(SerialDevicePath(current))) {
        // Example: a stored /dev/ttyUSB3 that is unplugged goes first in red as "/dev/ttyUSB3"
        // plus kMissingPort, with /dev/ttyUSB3 as its data, so portName() still returns the bare
        // path.
        ComCB_ModemPortName->insertItem(0, current + kMissingPort, current);
        ComCB_ModemPortName->setItemData(0, QColor(Qt::red), Qt::ForegroundRole);
        index = 0;
    }
    // A name that is not in the list but whose device exists, such as a typed pseudo-terminal
    // path, is kept as edit text. An empty name leaves the edit text empty.
    if (index >= 0)
        ComCB_ModemPortName->setCurrentIndex(index);
    else
        ComCB_ModemPortName->setEditText(current);
    ComCB_ModemPortName->setToolTip(current);
}

// currentText is a label when an item is chosen and free text when typed. findText turns a label
// back into its item, and the item's data gives the port name; text that matches no item is
// returned as typed.
QString TF_Modem::portName() const {
    const QString text = ComCB_ModemPortName->currentText();
    const int index = ComCB_ModemPortName->findText(text);
    const QVariant port = index >= 0 ? ComCB_ModemPortName->itemData(index) : QVariant();
    return port.isValid() ? port.toString() : text;
}

ModemSettings TF_Modem::controlSettings() const {
    // Starts from the link's settings, so fields this window has no control for keep their values.
    ModemSettings s = link_.Settings();
    s.autoConnect = Check_ModemPortAutoConnect->isChecked();
    s.portName = portName();
    s.baudRate = ComCB_ModemPortBaudRate->currentText();
    s.dtr = Check_ModemPortDTR->isChecked();
    s.rts = Check_ModemPortRTS->isChecked();
    s.smsMemory = CB_SMSMem->currentText();
    s.balanceAutoRefresh = Check_BLAutoRefresh->isChecked();
    s.balanceTimeoutMinutes = Spin_ChekBLTimeOut->value();
    s.balanceCheckMode = CB_CheckBLType->currentIndex();
    s.balanceNumber = Edit_BLPhoneNum->text();
    s.balanceMask = Edit_BLMask->text();
    s.balanceLength = Spin_BLLen->value();
    s.logToFile = CheckBox1->isChecked();
    return s;
}

void TF_Modem::settingsChanged() {
    // Ignored while loading_ is set, that is, while the window itself fills or refills its
    // controls.
    if (!loading_) link_.SetSettings(controlSettings());
}

void TF_Modem::showSettings() {
    const ModemSettings s = link_.Settings();
    // Each setter below fires its change signal. Without loading_, the first one would send the
    // link a mix of new values and controls not yet filled, overwriting the rest of its settings.
    loading_ = true;
    Check_ModemPortAutoConnect->setChecked(s.autoConnect);
    fillPortList(s.portName);
    // A rate the list does not hold is shown as read; connecting uses 9600 for it.
    if (ComCB_ModemPortBaudRate->findText(s.baudRate) < 0)
        ComCB_ModemPortBaudRate->addItem(s.baudRate);
    ComCB_ModemPortBaudRate->setCurrentText(s.baudRate);
    Check_ModemPortDTR->setChecked(s.dtr);
    Check_ModemPortRTS->setChecked(s.rts);
    CB_SMSMem->setEditText(s.smsMemory);
    Check_BLAutoRefresh->setChecked(s.balanceAutoRefresh);
    Spin_ChekBLTimeOut->setValue(s.balanceTimeoutMinutes);
    CB_CheckBLType->setCurrentIndex(s.balanceCheckMode);
    Edit_BLPhoneNum->setText(s.balanceNumber);
    Edit_BLMask->setText(s.balanceMask);
    Spin_BLLen->setValue(s.balanceLength);
    CheckBox1->setChecked(s.logToFile);
    loading_ = false;
}

void TF_Modem::setPortControlsOpen(bool open) {
    // While the port is open, its name, rate and control lines cannot be changed; the SMS, balance
    // and log settings stay editable.
    Btn_ModemPortConnect->setEnabled(!open);
    ComCB_ModemPortName->setEnabled(!open);
    ComCB_ModemPortBaudRate->setEnabled(!open);
    Check_ModemPortDTR->setEnabled(!open);
    Check_ModemPortRTS->setEnabled(!open);
    // A lost port the link is opening again can still be given up.
    Btn_ModemPortDisConnect->setEnabled(open || link_.Reconnecting());
}

void TF_Modem::runShowingErrors(const std::function<void()>& action) {
    // StationError is caught before std::exception so its own message is shown; anything else
    // propagates.
    try {
        action();
    } catch (const StationError& e) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), e.message());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QString::fromUtf8(e.what()));
    }
}

void TF_Modem::Btn_ModemPortConnectClick() {
    // Disabled for the duration of Connect so a second click cannot start another attempt; it is
    // enabled again here only on failure.
    Btn_ModemPortConnect->setEnabled(false);
    if (link_.Connect()) return;
    Btn_ModemPortConnect->setEnabled(true);
    // What to do about it (join the port's group, close the program that holds it); the
    // journal has the link event. Not modal to the program: the station goes on.
    if (link_.PortProblem().isEmpty()) return;
    // open() returns at once, WA_DeleteOnClose frees the box when it is closed, and selectable
    // text lets the operator copy the usermod command from it.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), link_.PortProblem(),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("MessageBox_PortProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->open();
}

void TF_Modem::Btn_ModemPortDisConnectClick() {
    // The controls are unlocked before the link is told, without waiting for its portOpenChanged
    // signal.
    setPortControlsOpen(false);
    link_.Disconnect();
}

void TF_Modem::BitBtn1Click() {
    // Toggles between 238 and 800 px wide; the height stays 372.
    setFixedSize(width() >= kWideWidth ? kNarrowWidth : kWideWidth, height());
    // Widened near the right edge, the window would run off its screen: keep it on it.
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // The right edge is checked first, then the left, so a window wider than the screen ends with
    // its left edge on the screen.
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    move(frame.topLeft());
}

void TF_Modem::Label10Click() {
    // The size label shows the new size with the next log line, and only while logging to a file.
    link_.ClearLogFile();
}

void TF_Modem::addLogLine(const QString& line) {
    // The memo keeps at most 1001 lines (its block limit drops the oldest).
    Memo_ModemLog->appendPlainText(line);
    // The file size label is refreshed only while logging to a file; otherwise it keeps its last
    // text.
    if (link_.Settings().logToFile) Label9->setText(ModemLogSizeText(link_.LogFileSize()));
}

void TF_Modem::showEvent(QShowEvent* event) {
    // The link may have loaded its file after this window was made.
    showSettings();
    // Centred on the first show only; later shows keep the place the operator moved the window to.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TF_Modem::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on Label10 acts as its click and is consumed; every other event goes
    // on to QDialog.
    if (watched == Label10 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label10Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// F_Modem: modem settings window, port connect and disconnect, ModemConfig.ini, modem log.
#include "modem/window/fmodem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ansi.h"
#include "common/hextext.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "modem/linkevents.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "modem/window/modemlog.h"

namespace {

constexpr int kNarrowWidth = 238;  // settings only
constexpr int kWideWidth = 800;    // settings and log
constexpr int kWindowHeight = 372;
constexpr int kMinuteMs = 60000;

const QString kConfigFile = QStringLiteral("ModemConfig.ini");
const QString kLogFile = QStringLiteral("ModemLog.txt");

QString IniPath() {
    return programfolder::FilePath(kConfigFile);
}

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

QStringList ModemBaudRates() {
    return {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
            "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
}

int ModemBaudRate(const QString& text) {
    const QString trimmed = text.trimmed();
    return ModemBaudRates().contains(trimmed) ? trimmed.toInt() : 9600;
}

TF_Modem::TF_Modem(const std::function<void(TModemThread&)>& bindHooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      port_(std::make_unique<PosixSerialPort>()),
      thread_(std::make_unique<TModemThread>()) {
    setObjectName(QStringLiteral("F_Modem"));
    setWindowTitle(QStringLiteral("Настройки модема"));
    buildControls();

    if (bindHooks) bindHooks(*thread_);
    thread_->AddLogLine = [this](const QString& data) { AddLogLine(data); };
    thread_->OnBalansChecked = [this] {
        // The next automatic check comes one full interval after this one.
        if (Timer_RefreshBL->isActive()) Timer_RefreshBL->start();
    };
    thread_->AttachPort(port_.get());
    tick_.start();
    DComLogTime = tick_.elapsed();
    thread_->start();

    loadSettings();
    if (Check_ModemPortAutoConnect->isChecked()) Btn_ModemPortConnectClick();
    Timer_RefreshBL->setInterval(Spin_ChekBLTimeOut->value() * kMinuteMs);
    if (Check_BLAutoRefresh->isChecked()) {
        Timer_RefreshBL->start();
        thread_->RefreshBalans();
    }
}

TF_Modem::~TF_Modem() {
    Timer_RefreshBL->stop();
    // The worker stops first, so the close sequence below never races a command.
    thread_->stop();
    if (port_->isOpen()) port_->close();
    saveSettings();
    thread_->AttachPort(nullptr);
    thread_->AddLogLine = nullptr;
    thread_->OnBalansChecked = nullptr;
    port_->afterOpen = nullptr;
    port_->beforeClose = nullptr;
    thread_.reset();
    port_.reset();
}

void TF_Modem::buildControls() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("Panel_Settings"));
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
    ComCB_ModemPortName = new QComboBox(portGroup);
    ComCB_ModemPortName->setObjectName(QStringLiteral("ComCB_ModemPortName"));
    // Editable: a USB modem or a by-id link may not be in the list of the machine's ports.
    ComCB_ModemPortName->setEditable(true);
    ComCB_ModemPortName->addItems(ListSerialPorts());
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
    Btn_ModemPortConnect->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    Btn_ModemPortDisConnect = new QPushButton(QStringLiteral("Отключить"), portGroup);
    Btn_ModemPortDisConnect->setObjectName(QStringLiteral("Btn_ModemPortDisConnect"));
    Btn_ModemPortDisConnect->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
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

    Timer_RefreshBL = new QTimer(this);
    Timer_RefreshBL->setObjectName(QStringLiteral("Timer_RefreshBL"));

    setFixedSize(kNarrowWidth, kWindowHeight);

    connect(Btn_ModemPortConnect, &QPushButton::clicked, this,
            [this] { Btn_ModemPortConnectClick(); });
    connect(Btn_ModemPortDisConnect, &QPushButton::clicked, this,
            [this] { Btn_ModemPortDisConnectClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Timer_RefreshBL, &QTimer::timeout, this, [this] { Timer_RefreshBLTimer(); });
    connect(Check_BLAutoRefresh, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        if (on)
            Timer_RefreshBL->start();
        else
            Timer_RefreshBL->stop();
    });
    connect(Spin_ChekBLTimeOut, &QSpinBox::valueChanged, this,
            [this](int minutes) { Timer_RefreshBL->setInterval(minutes * kMinuteMs); });

    // Every change reaches the worker at once: there is no OK button.
    auto changed = [this] { settingsChanged(); };
    for (QCheckBox* box : {Check_ModemPortAutoConnect, Check_ModemPortDTR, Check_ModemPortRTS,
                           Check_BLAutoRefresh, CheckBox1})
        connect(box, &QCheckBox::toggled, this, changed);
    for (QComboBox* combo : {ComCB_ModemPortName, ComCB_ModemPortBaudRate, CB_SMSMem})
        connect(combo, &QComboBox::currentTextChanged, this, changed);
    connect(CB_CheckBLType, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* spin : {Spin_ChekBLTimeOut, Spin_BLLen})
        connect(spin, &QSpinBox::valueChanged, this, changed);
    for (QLineEdit* edit : {Edit_BLPhoneNum, Edit_BLMask})
        connect(edit, &QLineEdit::textChanged, this, changed);
}

ModemSettings TF_Modem::Settings() const {
    ModemSettings s;
    s.autoConnect = Check_ModemPortAutoConnect->isChecked();
    s.portName = ComCB_ModemPortName->currentText();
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
    if (!loading_) thread_->SetSettings(Settings());
}

void TF_Modem::loadSettings() {
    const ModemSettings def;
    const IniFile ini(IniPath());
    loading_ = true;
    Check_ModemPortAutoConnect->setChecked(ini.readBool("Connect", "AutoConnect", def.autoConnect));
    ComCB_ModemPortName->setEditText(ini.readString("Connect", "Port", def.portName));
    // A rate the list does not hold is kept as read; connecting uses 9600 for it.
    const QString rate = ini.readString("Connect", "BaudRate", def.baudRate);
    if (ComCB_ModemPortBaudRate->findText(rate) < 0) ComCB_ModemPortBaudRate->addItem(rate);
    ComCB_ModemPortBaudRate->setCurrentText(rate);
    Check_ModemPortDTR->setChecked(ini.readBool("Connect", "DTR", def.dtr));
    Check_ModemPortRTS->setChecked(ini.readBool("Connect", "RTS", def.rts));
    CB_SMSMem->setEditText(HexToAnsi(ini.readString("SMS", "SMSMem", AnsiToHex(def.smsMemory))));
    Check_BLAutoRefresh->setChecked(ini.readBool("Balans", "AutoRefresh", def.balanceAutoRefresh));
    // Out of range reads as the nearest allowed value, as the spin edit itself would take it.
    const qint64 minutes =
        ini.readInteger("Balans", "AutoRefreshTimeOut", def.balanceTimeoutMinutes);
    Spin_ChekBLTimeOut->setValue(int(std::clamp<qint64>(minutes, 1, 120)));
    const qint64 mode = ini.readInteger("Balans", "CheckMode", def.balanceCheckMode);
    CB_CheckBLType->setCurrentIndex(mode == 0 || mode == 1 ? int(mode) : def.balanceCheckMode);
    Edit_BLPhoneNum->setText(ini.readString("Balans", "Number", def.balanceNumber));
    Edit_BLMask->setText(HexToAnsi(ini.readString("Balans", "Mask", AnsiToHex(def.balanceMask))));
    const qint64 length = ini.readInteger("Balans", "BLLen", def.balanceLength);
    Spin_BLLen->setValue(int(std::clamp<qint64>(length, 2, 100)));
    CheckBox1->setChecked(ini.readBool("Log", "ToFile", def.logToFile));
    loading_ = false;
    thread_->SetSettings(Settings());
}

void TF_Modem::saveSettings() {
    const ModemSettings s = Settings();
    IniFile ini(IniPath());
    ini.writeBool("Connect", "AutoConnect", s.autoConnect);
    ini.writeString("Connect", "Port", s.portName);
    ini.writeString("Connect", "BaudRate", s.baudRate);
    ini.writeBool("Connect", "DTR", s.dtr);
    ini.writeBool("Connect", "RTS", s.rts);
    ini.writeString("SMS", "SMSMem", AnsiToHex(s.smsMemory));
    ini.writeBool("Balans", "AutoRefresh", s.balanceAutoRefresh);
    ini.writeInteger("Balans", "AutoRefreshTimeOut", s.balanceTimeoutMinutes);
    ini.writeInteger("Balans", "CheckMode", s.balanceCheckMode);
    ini.writeString("Balans", "Number", s.balanceNumber);
    ini.writeString("Balans", "Mask", AnsiToHex(s.balanceMask));
    ini.writeInteger("Balans", "BLLen", s.balanceLength);
    ini.writeBool("Log", "ToFile", s.logToFile);
    // Runs at program end from a destructor: a read-only folder must not end the program.
    if (!ini.save()) qWarning("ModemConfig.ini could not be written to %s", qPrintable(IniPath()));
}

bool TF_Modem::EnablePort(const QString& portName) {
    return ProbeSerialPort(portName);
}

void TF_Modem::setPortControlsOpen(bool open) {
    Btn_ModemPortConnect->setEnabled(!open);
    ComCB_ModemPortName->setEnabled(!open);
    ComCB_ModemPortBaudRate->setEnabled(!open);
    Check_ModemPortDTR->setEnabled(!open);
    Check_ModemPortRTS->setEnabled(!open);
    Btn_ModemPortDisConnect->setEnabled(open);
}

void TF_Modem::Btn_ModemPortConnectClick() {
    Btn_ModemPortConnect->setEnabled(false);
    const QString name = ComCB_ModemPortName->currentText().trimmed();
    // The open can still fail after a good probe (the port vanished or was taken in
    // between): that reads as the same busy port.
    if (!EnablePort(name) ||
        !port_->open(name, ModemBaudRate(ComCB_ModemPortBaudRate->currentText()))) {
        Btn_ModemPortConnect->setEnabled(true);
        thread_->EmitLinkEvent(linkevent::PortBusy());
        return;
    }
    // A pseudo-terminal has no control lines; that is no reason to refuse the port.
    port_->setDtr(Check_ModemPortDTR->isChecked());
    port_->setRts(Check_ModemPortRTS->isChecked());
    setPortControlsOpen(true);
    thread_->EmitLinkEvent(linkevent::PortOpened(),
                           QStringLiteral(" (") + name + QStringLiteral(")"));
    thread_->EmitLinkEvent(linkevent::WaitingForModem());
}

void TF_Modem::Btn_ModemPortDisConnectClick() {
    setPortControlsOpen(false);
    thread_->ClosePort();
}

void TF_Modem::BitBtn1Click() {
    setFixedSize(width() >= kWideWidth ? kNarrowWidth : kWideWidth, height());
}

void TF_Modem::Label10Click() {
    DComLogClear = true;
}

void TF_Modem::Timer_RefreshBLTimer() {
    thread_->RefreshBalans();
}

void TF_Modem::AddLogLine(const QString& data) {
    const qint64 now = tick_.elapsed();
    const QString line = ModemLogLine(QTime::currentTime(), now - DComLogTime, data);
    Memo_ModemLog->appendPlainText(line);
    DComLogTime = now;
    if (!CheckBox1->isChecked()) return;
    const QString path = programfolder::FilePath(kLogFile);
    QFile file(path);
    const bool fresh = DComLogClear || !file.exists();
    // The log runs on behalf of the worker: a file that cannot be written loses the line
    // in the file (the memo keeps it) and never stops the modem link.
    if (!file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate
                         : QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (fresh) DComLogClear = false;
    file.write(ansi::Encode(line + QStringLiteral("\r\n")));
    file.close();
    Label9->setText(ModemLogSizeText(QFileInfo(path).size()));
}

void TF_Modem::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TF_Modem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label10 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label10Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

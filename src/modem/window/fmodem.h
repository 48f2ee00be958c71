// F_Modem: the modem settings window. Owns the port and the modem thread, keeps
// ModemConfig.ini, connects and disconnects, and shows and files the modem exchange log.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "modem/modemsettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class SerialPort;
class TModemThread;

class TF_Modem : public QDialog {
    Q_OBJECT

public:
    // `bindHooks` runs before the thread starts: the main window binds the notification hooks
    // and status outputs there (OnModemSMS, OnModemEvent, OnModemCall, CL_ModemConnect,
    // CL_GSMReg, ST_GSMSignal, ST_Balans). Then the settings are loaded from ModemConfig.ini
    // in the program folder, the port is opened when automatic connection is on, and the
    // balance timer is set up.
    explicit TF_Modem(const std::function<void(TModemThread&)>& bindHooks = {},
                      QWidget* parent = nullptr);
    // Closes the port (close sequence), writes ModemConfig.ini and stops the thread.
    ~TF_Modem() override;

    TModemThread& ModemThread() { return *thread_; }
    // The settings as the controls hold them now.
    ModemSettings Settings() const;

    // Opens the named port for exclusive access and closes it again: false when it is missing
    // or held by another program.
    static bool EnablePort(const QString& portName);

    // Control actions, also reachable from the controls.
    void Btn_ModemPortConnectClick();
    void Btn_ModemPortDisConnectClick();
    void BitBtn1Click();  // width toggle: settings only / settings and log
    void Label10Click();  // "Очистить файл"
    void Timer_RefreshBLTimer();

    // One log line for a port write or read (runs on the UI thread).
    void AddLogLine(const QString& data);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void loadSettings();
    void saveSettings();
    void settingsChanged();
    void setPortControlsOpen(bool open);

    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<TModemThread> thread_;
    bool loading_ = false;
    bool centred_ = false;

    // Modem log state: tick of the previous line, truncate at the next file write.
    QElapsedTimer tick_;
    qint64 DComLogTime = 0;
    bool DComLogClear = false;

    QCheckBox* Check_ModemPortAutoConnect = nullptr;
    QComboBox* ComCB_ModemPortName = nullptr;
    QComboBox* ComCB_ModemPortBaudRate = nullptr;
    QCheckBox* Check_ModemPortDTR = nullptr;
    QCheckBox* Check_ModemPortRTS = nullptr;
    QPushButton* Btn_ModemPortConnect = nullptr;
    QPushButton* Btn_ModemPortDisConnect = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QComboBox* CB_SMSMem = nullptr;
    QCheckBox* Check_BLAutoRefresh = nullptr;
    QSpinBox* Spin_ChekBLTimeOut = nullptr;
    QComboBox* CB_CheckBLType = nullptr;
    QLineEdit* Edit_BLPhoneNum = nullptr;
    QLineEdit* Edit_BLMask = nullptr;
    QSpinBox* Spin_BLLen = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QPlainTextEdit* Memo_ModemLog = nullptr;
    QTimer* Timer_RefreshBL = nullptr;
};

// The rates of the rate list, as texts.
QStringList ModemBaudRates();
// The rate a text names; a text that names none of the listed rates gives 9600.
int ModemBaudRate(const QString& text);

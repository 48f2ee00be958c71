// F_Modem: the modem settings window. Shows and edits the link's settings, connects and
// disconnects through it, and shows its exchange log.
#pragma once

#include <QDialog>
#include <functional>

#include "modem/modemsettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class ModemLink;

class TF_Modem : public QDialog {
    Q_OBJECT

public:
    // The link outlives the window. Its settings show in the controls (again each time the
    // window is shown) and every control change goes back to it at once: there is no OK button.
    explicit TF_Modem(ModemLink& link, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showSettings();
    // The machine's ports, the stored one selected; a stored port that is gone stays, marked.
    void fillPortList(const QString& current);
    // The port the combo names: an item's port, or the text typed in.
    QString portName() const;
    ModemSettings controlSettings() const;
    void settingsChanged();
    void setPortControlsOpen(bool open);
    void addLogLine(const QString& line);
    // Runs a button's action; a failure is shown here, never passed on through the signal.
    void runShowingErrors(const std::function<void()>& action);

    void Btn_ModemPortConnectClick();
    void Btn_ModemPortDisConnectClick();
    void BitBtn1Click();  // width toggle: settings only / settings and log
    void Label10Click();  // "Очистить файл"

    ModemLink& link_;
    bool loading_ = false;
    bool centred_ = false;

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
};

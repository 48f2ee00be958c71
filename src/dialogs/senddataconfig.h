// Send-target dialog F_SendDataConfig: the selected object, its group or all objects, 5 s to
// choose.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TF_SendDataConfig : public QDialog {
public:
    enum Choice { OnlySelected = 0, CurrentGroup = 1, AllObjects = 2 };

    explicit TF_SendDataConfig(QWidget* parent = nullptr);
    // 0, 1 or 2; kept from one showing to the next (0 at start). The close box keeps it.
    int choice() const { return choice_; }
    // One second of the countdown (Timer1's tick); reaching 0 acts as BitBtn1.
    void Timer1Timer();

    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QLabel* StaticText1;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Choose(int choice);
    int choice_ = OnlySelected;
};

// Time editor F_DataEditor: a signed number of minutes as sign, hours and minutes.
#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// A field value in minutes as the editor shows it: hours = |v div 60| shown at most 23,
// minutes = |v mod 60|, "-" for a negative value.
struct HoursMinutes {
    QString sign;  // "-" or "+"
    int hours = 0;
    int minutes = 0;
};
HoursMinutes SplitMinutes(qint64 minutes);
// The integer read from sign + (hours * 60 + minutes): "-", 2, 5 gives -125.
qint64 JoinMinutes(const HoursMinutes& value);

class TF_DataEditor : public QDialog {
public:
    explicit TF_DataEditor(QWidget* parent = nullptr);
    void setValue(const HoursMinutes& value);
    HoursMinutes value() const;

    QComboBox* CB_Sign;
    QSpinBox* Spin_Hours;
    QSpinBox* Spin_Minutes;
    QPushButton* BitBtn_Apply;   // "Применить"
    QPushButton* BitBtn_Cancel;  // "Отмена"
};

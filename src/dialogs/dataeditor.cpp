// Time editor for hours-and-minutes fields of a panel.
#include "dialogs/dataeditor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/regional.h"

HoursMinutes SplitMinutes(qint64 minutes) {
    HoursMinutes out;
    // C++ division truncates toward zero, as the field's integer division does.
    out.hours = int(qMin<qint64>(qAbs(minutes / 60), 23));
    out.minutes = int(qAbs(minutes % 60));
    out.sign = minutes < 0 ? "-" : "+";
    return out;
}

qint64 JoinMinutes(const HoursMinutes& value) {
    // The sign text is put before the number and parsed: "-", 2, 5 gives "-125", and "+" gives a
    // positive value. Text that does not parse gives 0.
    return regional::TextToIntDef(value.sign + QString::number(value.hours * 60 + value.minutes),
                                  0);
}

TF_DataEditor::TF_DataEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("F_DataEditor");
    setModal(true);
    auto* group = new QGroupBox("Настройка времени", this);
    CB_Sign = new QComboBox(group);
    CB_Sign->setObjectName("CB_Sign");
    // Index 0 is "-" and 1 is "+". setValue() picks by these indices and value() reads
    // currentText(), so the item texts must stay the sign strings.
    CB_Sign->addItems({"-", "+"});
    CB_Sign->setCurrentIndex(1);
    Spin_Hours = new QSpinBox(group);
    Spin_Hours->setObjectName("Spin_Hours");
    // These ranges match what SplitMinutes() produces, so setValue() with its result is never
    // clamped by the spin boxes.
    Spin_Hours->setRange(0, 23);
    Spin_Minutes = new QSpinBox(group);
    Spin_Minutes->setObjectName("Spin_Minutes");
    Spin_Minutes->setRange(0, 59);
    auto* row = new QHBoxLayout(group);
    row->addWidget(CB_Sign);
    row->addWidget(Spin_Hours);
    row->addWidget(new QLabel("ч.", group));
    row->addWidget(Spin_Minutes);
    row->addWidget(new QLabel("м.", group));

    BitBtn_Apply = new QPushButton("Применить", this);
    BitBtn_Cancel = new QPushButton("Отмена", this);
    // The buttons only close the dialog with accept or reject; nothing is written here, and the
    // entered time stays available through value().
    connect(BitBtn_Apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_Apply);
    buttons->addWidget(BitBtn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout's size hint and stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TF_DataEditor::setValue(const HoursMinutes& value) {
    CB_Sign->setCurrentIndex(value.sign == "-" ? 0 : 1);
    Spin_Hours->setValue(value.hours);
    Spin_Minutes->setValue(value.minutes);
}

HoursMinutes TF_DataEditor::value() const {
    return {CB_Sign->currentText(), Spin_Hours->value(), Spin_Minutes->value()};
}

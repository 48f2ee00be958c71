// Send-target dialog: three buttons and a countdown that picks the selected object.
#include "dialogs/senddataconfig.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/regional.h"

// Each of the three buttons, and the countdown through BitBtn1, ends in Choose with one of the
// Choice values.
TF_SendDataConfig::TF_SendDataConfig(QWidget* parent) : QDialog(parent) {
    setObjectName("F_SendDataConfig");
    setWindowTitle("Отправка данных");
    setModal(true);

    auto* group = new QGroupBox("Укажите способ отправки данных", this);
    BitBtn1 = new QPushButton("Отправить только выбранному объекту", group);
    BitBtn1->setObjectName("BitBtn1");
    QFont bold = BitBtn1->font();
    bold.setBold(true);
    BitBtn1->setFont(bold);
    QPalette maroon = BitBtn1->palette();
    // Dark red text is set through the palette's ButtonText role, in addition to the bold font.
    maroon.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
    BitBtn1->setPalette(maroon);
    auto* line = new QFrame(group);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    BitBtn2 = new QPushButton("Отправить всем объектам текущей группы", group);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton("Отправить всем объектам из списка объектов", group);
    BitBtn3->setObjectName("BitBtn3");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(BitBtn1);
    groupLayout->addWidget(line);
    groupLayout->addWidget(BitBtn2);
    groupLayout->addWidget(BitBtn3);

    auto* note = new QLabel(
        "По умолчанию будет осуществлена отправка данных только выбранному объекту через:", this);
    note->setFont(bold);
    note->setWordWrap(true);
    StaticText1 = new QLabel("5", this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setFrameShape(QFrame::Box);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setMinimumWidth(28);
    auto* countdown = new QHBoxLayout;
    countdown->addWidget(note, 1);
    countdown->addWidget(StaticText1);
    countdown->addWidget(new QLabel("сек.", this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(countdown);

    Timer1 = new QTimer(this);
    // One tick per second: from "5", five ticks bring the label to "0".
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TF_SendDataConfig::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Choose(OnlySelected); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Choose(CurrentGroup); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Choose(AllObjects); });
}

void TF_SendDataConfig::Timer1Timer() {
    qint64 left = 0;
    // The label itself holds the countdown. Unreadable text counts as 1, so that tick shows 0 and
    // fires at once. Example: "2" becomes "1", and on the next tick "1" becomes "0", which clicks
    // BitBtn1.
    if (!regional::TryTextToInt(StaticText1->text(), &left)) left = 1;
    StaticText1->setText(QString::number(left - 1));
    // Clicking the button routes the timeout through the same Choose(OnlySelected) path as a click
    // by the operator.
    if (StaticText1->text() == "0") BitBtn1->click();
}

void TF_SendDataConfig::showEvent(QShowEvent* event) {
    // Each showing restarts the countdown at 5 before the timer starts, whatever the label held
    // when the dialog last closed.
    StaticText1->setText("5");
    Timer1->start();
    QDialog::showEvent(event);
}

// Every way of closing (a button, the countdown, the close box) ends up hiding the dialog.
void TF_SendDataConfig::hideEvent(QHideEvent* event) {
    Timer1->stop();
    QDialog::hideEvent(event);
}

void TF_SendDataConfig::Choose(int choice) {
    // Stored before accept(), so choice() read right after exec() returns this choice.
    choice_ = choice;
    accept();
}

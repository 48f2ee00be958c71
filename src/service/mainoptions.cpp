// Options window: changes apply at once; the main window writes them at close.
#include "service/mainoptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "service/sounds.h"

#include <algorithm>

// Builds a modal options dialog of three sound rows and a history-limit spin box, and exposes them
// through getters and setters. The widgets hold the values themselves; no separate copy is kept.
// Each sound row pairs a check box, checked by default, with a preview button that calls the
// SoundPlayer directly whatever the check box says, while PlayIfEnabled consults the matching
// check box first. ClampHistoryLimit keeps the limit in 10..1000 and takes qint64, so out-of-range
// values are clamped rather than wrapped: 5 gives 10, 250 stays 250, 5000 gives 1000.
int ClampHistoryLimit(qint64 value) {
    return int(std::clamp<qint64>(value, 10, 1000));
}

namespace {
// Bold is set on the group box so that its caption is bold; because children inherit it, each
// child is reset with PlainFont.
QGroupBox* BoldGroup(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    QFont font = group->font();
    font.setBold(true);
    group->setFont(font);
    return group;
}
// Children of a bold group box would inherit the bold font; only the caption is bold.
void PlainFont(QWidget* w) {
    QFont font = w->font();
    font.setBold(false);
    w->setFont(font);
}
}  // namespace

TF_MainOptions::TF_MainOptions(SoundPlayer* player, QWidget* parent)
    : QDialog(parent), player_(player) {
    setObjectName("F_MainOptions");
    setWindowTitle("Настройки программы");
    setModal(true);

    auto* sounds = BoldGroup("Звуковые уведомления", this);
    auto* grid = new QGridLayout(sounds);
    // The lambda captures grid and sounds by reference, which is only valid while the constructor
    // runs; the connect lambda instead takes the sound name by value.
    auto addRow = [&](int row, QCheckBox*& check, QPushButton*& button, const QString& text,
                      const char* checkName, const char* buttonName, const char* sound) {
        check = new QCheckBox(text, sounds);
        check->setObjectName(checkName);
        // Sounds start enabled; stored settings reach the boxes only through the setters.
        check->setChecked(true);
        PlainFont(check);
        button = new QPushButton("Прослушать", sounds);
        button->setObjectName(buttonName);
        PlainFont(button);
        grid->addWidget(check, row, 0);
        grid->addWidget(button, row, 1);
        const QString name = QString::fromLatin1(sound);
        // "Прослушать" plays whatever the switch says.
        connect(button, &QPushButton::clicked, this, [this, name] { player_->Play(name); });
    };
    addRow(0, ChB_AlarmSndEnabled, BitBtn_PlayAlarmSnd, "Проигрывать сигнал тревоги",
           "ChB_AlarmSndEnabled", "BitBtn_PlayAlarmSnd", "Alarm");
    addRow(1, ChB_NewDataSndEnabled, BitBtn_PlayNewDataSnd,
           "Проигрывать сигнал при получении данных", "ChB_NewDataSndEnabled",
           "BitBtn_PlayNewDataSnd", "NewData");
    addRow(2, ChB_DataOutSndEnabled, BitBtn_PlayDataOutSnd,
           "Проигрывать сигнал при отправке данных", "ChB_DataOutSndEnabled",
           "BitBtn_PlayDataOutSnd", "DataOut");

    auto* history = BoldGroup("Журнал работы объектов", this);
    auto* historyLayout = new QGridLayout(history);
    auto* label = new QLabel("Количество записей в журнале работы (10-1000)", history);
    PlainFont(label);
    SpinEdit1 = new QSpinBox(history);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(10, 1000);
    SpinEdit1->setSingleStep(10);
    // Default 100 in steps of 10, within the same 10..1000 range that ClampHistoryLimit uses.
    SpinEdit1->setValue(100);
    PlainFont(SpinEdit1);
    // Arrows only: the text itself cannot be typed into.
    if (auto* edit = SpinEdit1->findChild<QLineEdit*>()) edit->setReadOnly(true);
    historyLayout->addWidget(label, 0, 0);
    historyLayout->addWidget(SpinEdit1, 0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sounds);
    layout->addWidget(history);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TF_MainOptions::alarmSoundEnabled() const {
    return ChB_AlarmSndEnabled->isChecked();
}
bool TF_MainOptions::newDataSoundEnabled() const {
    return ChB_NewDataSndEnabled->isChecked();
}
bool TF_MainOptions::dataOutSoundEnabled() const {
    return ChB_DataOutSndEnabled->isChecked();
}
int TF_MainOptions::historyLimit() const {
    return SpinEdit1->value();
}
void TF_MainOptions::setAlarmSoundEnabled(bool on) {
    ChB_AlarmSndEnabled->setChecked(on);
}
void TF_MainOptions::setNewDataSoundEnabled(bool on) {
    ChB_NewDataSndEnabled->setChecked(on);
}
void TF_MainOptions::setDataOutSoundEnabled(bool on) {
    ChB_DataOutSndEnabled->setChecked(on);
}
void TF_MainOptions::setHistoryLimit(int limit) {
    // The int widens to qint64 and is clamped before reaching the spin box, so 0 becomes 10 and
    // 2000 becomes 1000.
    SpinEdit1->setValue(ClampHistoryLimit(limit));
}

void TF_MainOptions::PlayIfEnabled(const QString& name) {
    // Matching is exact and case-sensitive: "alarm" or any other name gives false, and nothing
    // plays.
    const bool on = name == "Alarm"     ? alarmSoundEnabled()
                    : name == "NewData" ? newDataSoundEnabled()
                    : name == "DataOut" ? dataOutSoundEnabled()
                                        : false;
    if (on) player_->Play(name);
}

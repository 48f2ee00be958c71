// Options window F_MainOptions: sound switches, the sounds themselves and the history limit.
#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;
class SoundPlayer;

class TF_MainOptions : public QDialog {
public:
    explicit TF_MainOptions(SoundPlayer* player, QWidget* parent = nullptr);

    // The controls are the settings: other windows read them when they need the values.
    bool alarmSoundEnabled() const;
    bool newDataSoundEnabled() const;
    bool dataOutSoundEnabled() const;
    int historyLimit() const;
    void setAlarmSoundEnabled(bool on);
    void setNewDataSoundEnabled(bool on);
    void setDataOutSoundEnabled(bool on);
    // Brought into 10..1000.
    void setHistoryLimit(int limit);

    // Plays a sound only when its switch is on ("Alarm", "NewData", "DataOut").
    void PlayIfEnabled(const QString& name);
    SoundPlayer* player() const { return player_; }

    QCheckBox* ChB_AlarmSndEnabled;
    QCheckBox* ChB_NewDataSndEnabled;
    QCheckBox* ChB_DataOutSndEnabled;
    QPushButton* BitBtn_PlayAlarmSnd;
    QPushButton* BitBtn_PlayNewDataSnd;
    QPushButton* BitBtn_PlayDataOutSnd;
    QSpinBox* SpinEdit1;

private:
    SoundPlayer* player_;
};

// The history limit range of the options window.
int ClampHistoryLimit(qint64 value);

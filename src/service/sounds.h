// Notification sounds "Alarm", "NewData", "DataOut": WAV files in the program folder.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QSoundEffect;

namespace sounds {
// The file behind a sound name: <program folder>/<name>.wav.
QString SoundFile(const QString& name);
// Copies the shipped WAV files into the folder when they are not there yet; files the
// installer put there are kept.
void InstallDefaultSounds(const QString& folder);
}  // namespace sounds

// Plays by name, never waits for the end; a new sound replaces one still playing. Without
// an audio device (or without the file) it stays quiet.
class SoundPlayer : public QObject {
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    void Play(const QString& name);
    // Names asked for, oldest first (what the operator would have heard).
    const QStringList& history() const { return history_; }

private:
    QSoundEffect* current_ = nullptr;
    QStringList history_;
};

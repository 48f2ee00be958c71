// Notification sounds: shipped WAV files, played with QSoundEffect.
#include "service/sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "common/programfolder.h"

namespace sounds {

QString SoundFile(const QString& name) {
    return programfolder::FilePath(name + ".wav");
}

void InstallDefaultSounds(const QString& folder) {
    for (const char* name : {"Alarm", "NewData", "DataOut"}) {
        const QString target = QDir(folder).filePath(QString::fromLatin1(name) + ".wav");
        if (QFileInfo::exists(target)) continue;
        QFile::copy(QStringLiteral(":/sounds/%1.wav").arg(QLatin1String(name)), target);
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

}  // namespace sounds

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

void SoundPlayer::Play(const QString& name) {
    history_.append(name);
    if (history_.size() > 100) history_.removeFirst();
    if (current_) {
        current_->stop();
        current_->deleteLater();
        current_ = nullptr;
    }
    const QString file = sounds::SoundFile(name);
    if (!QFileInfo::exists(file)) return;
    // A fresh effect per sound: stopping the old one and starting the new one is what
    // "replaces a sound still playing" means, and the effect loads asynchronously.
    current_ = new QSoundEffect(this);
    current_->setSource(QUrl::fromLocalFile(file));
    current_->play();
}

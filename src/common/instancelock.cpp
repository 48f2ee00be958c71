// The program folder's instance lock: flock on "station.lock".
#include "common/instancelock.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace {
const QString kLockFile = QStringLiteral("station.lock");
}

InstanceLock::InstanceLock(const QString& folder) {
    const QString path = QDir(folder).filePath(kLockFile);
    // O_CREAT makes the lock file on the first run, and read-only access is enough for flock;
    // O_CLOEXEC keeps child processes from inheriting the descriptor, which would keep holding the
    // lock after this process ends.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        refusal_ = QStringLiteral("Не удалось открыть файл %1: %2")
                       .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // LOCK_NB makes flock fail at once when another process holds the lock, instead of blocking.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        refusal_ = QStringLiteral(
                       "Станция уже запущена с папкой программы %1.\n"
                       "Вторая копия не запускается: перейдите в окно работающей станции.")
                       .arg(QDir::toNativeSeparators(folder));
        return;
    }
    // fd_ is set only after the lock succeeds, so held() is true exactly then, and the destructor
    // closes only a descriptor that holds the lock.
    fd_ = fd;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
}

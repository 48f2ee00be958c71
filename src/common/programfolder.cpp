// Program folder selection and stored-path resolution.
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace programfolder {
namespace {
// Function-local static: empty until SetPath() runs, and built on first use, so its initialisation
// order does not depend on other files.
QString& Chosen() {
    static QString folder;
    return folder;
}
}  // namespace

QString Path() {
    if (!Chosen().isEmpty()) return Chosen();
    // Without an application object, applicationDirPath() is not available, so the current
    // directory is used instead.
    if (QCoreApplication::instance()) return DefaultPath(QCoreApplication::applicationDirPath());
    return QDir::currentPath();
}

QString DefaultPath(const QString& executableFolder) {
    const QString folder = QDir::cleanPath(executableFolder);
    // cleanPath runs first, so "/usr/bin/" becomes "/usr/bin" and switches to the data folder,
    // while "/opt/station" stays as it is; "/usr" alone does not start with "/usr/" and is kept.
    if (!folder.startsWith(QStringLiteral("/usr/"))) return folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/station");
}

void SetPath(const QString& folder) {
    Chosen() = QDir(folder).absolutePath();
}

bool ApplyHomeArgument(QStringList* arguments, QString* error) {
    for (int i = 0; i < arguments->size(); ++i) {
        QString value;
        int count = 0;
        // Only the first --home is applied; any later one stays in the argument list.
        if (arguments->at(i) == "--home") {
            if (i + 1 >= arguments->size()) {
                *error = "После --home нужно указать папку программы";
                return false;
            }
            value = arguments->at(i + 1);
            count = 2;
        } else if (arguments->at(i).startsWith("--home=")) {
            value = arguments->at(i).mid(7);
            count = 1;
        } else {
            continue;
        }
        // mkpath also succeeds when the folder already exists, so an existing folder is accepted.
        if (!QDir().mkpath(value)) {
            *error = "Не удалось открыть папку программы " + value;
            return false;
        }
        SetPath(value);
        // Removes the flag and its value (two items), or the single "--home=DIR" item.
        arguments->remove(i, count);
        return true;
    }
    const QString folder = Path();
    if (!QDir().mkpath(folder)) {
        *error = "Не удалось открыть папку программы " + folder;
        return false;
    }
    return true;
}

QString FilePath(const QString& name) {
    return Path() + '/' + name;
}

QString Resolve(const QString& stored) {
    QString path = stored;
    path.replace('\\', '/');
    if (path.isEmpty()) return path;
    // A relative path that exists from the current directory is returned unjoined, so "Src/a.txt"
    // in the working directory wins over the program folder.
    if (QFileInfo::exists(path)) return path;
    if (QDir::isAbsolutePath(path)) return path;
    return Path() + '/' + path;
}

QString FindFile(const QString& stored, const QString& folder) {
    if (stored.trimmed().isEmpty()) return {};
    const QString path = QString(stored).replace('\\', '/');
    if (QFileInfo(path).isFile()) return path;
    // An absolute path that is not a file gives empty; only relative paths are joined to folder.
    if (!QDir::isRelativePath(path)) return {};
    const QString joined = folder + '/' + path;
    return QFileInfo(joined).isFile() ? joined : QString();
}

}  // namespace programfolder

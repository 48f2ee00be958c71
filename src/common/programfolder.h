// The program folder: where DB.ABS, the INI files, Src/, Objects/, Reports/ and the log live.
#pragma once

#include <QString>
#include <QStringList>

namespace programfolder {

// The folder chosen with --home, or the executable's folder when none was chosen.
QString Path();
void SetPath(const QString& folder);

// Takes "--home DIR" (or "--home=DIR") out of the argument list and applies it; call
// before any window or store exists. Returns false with a message when DIR is unusable.
bool ApplyHomeArgument(QStringList* arguments, QString* error);

// A file in the program folder.
QString FilePath(const QString& name);

// A path the station stored: "\" reads as "/"; tried as given first, then joined to the
// program folder. Returns the first that exists, else the joined form.
QString Resolve(const QString& stored);

}  // namespace programfolder

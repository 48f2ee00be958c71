// The program folder: where DB.ABS, the INI files, Src/, Objects/, Reports/ and the log live.
#pragma once

#include <QString>
#include <QStringList>

namespace programfolder {

// The folder chosen with --home, or DefaultPath() of the executable's folder.
QString Path();
// The program folder when no --home is given. A build-folder or portable run keeps its
// files beside the executable; an installed station (its executable under /usr) cannot
// write there, so it uses the user's data folder (~/.local/share/station).
QString DefaultPath(const QString& executableFolder);
void SetPath(const QString& folder);

// Takes "--home DIR" (or "--home=DIR") out of the argument list and applies it; call
// before any window or store exists. Without --home the default folder is made when
// missing. Returns false with a message when the folder is unusable.
bool ApplyHomeArgument(QStringList* arguments, QString* error);

// A file in the program folder.
QString FilePath(const QString& name);

// A path the station stored: "\" reads as "/"; tried as given first, then joined to the
// program folder. Returns the first that exists, else the joined form.
QString Resolve(const QString& stored);
// The file a stored path names in `folder`: "\" reads as "/", tried as given, then (when
// relative) joined to the folder. Empty when neither is a file.
QString FindFile(const QString& stored, const QString& folder);

}  // namespace programfolder

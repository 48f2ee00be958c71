// Demo program folder: the demo templates, object panels and objects that `--demo` needs,
// written into a folder that lacks them.
#pragma once

#include <QString>

class DBManager;

namespace demofolder {

// Writes the demo templates (Src/, built from the texts shipped inside the program) and the
// demo objects' panels (Objects/, the templates re-addressed) that the folder lacks; files
// already there are left as they are. StationError when a file cannot be written.
void PrepareFiles(const QString& programFolder);

// Adds the demo objects with their devices and a few stored states, only to a registry that
// holds no object at all, so that a working folder is never touched. True when added.
bool AddDemoObjects(DBManager& db);

}  // namespace demofolder

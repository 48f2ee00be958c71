// ProgrammConfig.ini: the main window's settings, read on show and written on close.
#pragma once
#include <QString>

struct MainSettings {
    int width = 800;
    int height = 600;
    int left = 0;
    int top = 0;
    int listWidth = 240;   // ObjectList/Width: left column
    int treeHeight = 240;  // ObjectList/Height: object tree
    int historyLimit = 100;
    bool playAlarm = true;
    bool playNewData = true;
    bool playDataOut = true;
    QString title;  // APP/Title: read only, never written
};

// Missing file, section or key, or a value that is not a number, gives the default; the
// history limit is brought into 10..1000.
MainSettings ReadMainSettings(const QString& path);
// Writes every key but APP/Title, in the file's order; a failure is not reported.
void WriteMainSettings(const QString& path, const MainSettings& settings);

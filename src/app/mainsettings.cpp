// ProgrammConfig.ini read and write.
#include "app/mainsettings.h"

#include "common/inifile.h"

#include <algorithm>
#include <climits>

namespace {
// The value is read as 64-bit and replaced by def when it does not fit in int. For example, a
// stored 3000000000 gives def rather than a wrapped negative size.
int ReadInt(const IniFile& ini, const char* section, const char* key, int def) {
    const qint64 v = ini.readInteger(section, key, def);
    return (v < INT_MIN || v > INT_MAX) ? def : int(v);
}
}  // namespace

// Each read passes the MainSettings default of its field, so a missing key leaves that field
// unchanged.
MainSettings ReadMainSettings(const QString& path) {
    const IniFile ini(path);
    MainSettings s;
    s.width = ReadInt(ini, "MainForm", "Width", s.width);
    s.height = ReadInt(ini, "MainForm", "Height", s.height);
    s.left = ReadInt(ini, "MainForm", "Left", s.left);
    s.top = ReadInt(ini, "MainForm", "Top", s.top);
    s.listWidth = ReadInt(ini, "ObjectList", "Width", s.listWidth);
    s.treeHeight = ReadInt(ini, "ObjectList", "Height", s.treeHeight);
    // Clamped rather than replaced: a stored 5 becomes 10, 5000 becomes 1000, and a missing key
    // gives 100.
    s.historyLimit =
        int(std::clamp<qint64>(ini.readInteger("Tree_HistoryList", "Limit", 100), 10, 1000));
    s.playAlarm = ini.readBool("Options", "PlayAlarmSnd", true);
    s.playNewData = ini.readBool("Options", "PlayNewDataSnd", true);
    s.playDataOut = ini.readBool("Options", "PlayDataOutSnd", true);
    // Only read here; WriteMainSettings does not write the title back.
    s.title = ini.readString("APP", "Title", QString());
    return s;
}

// Every field is written whether it changed or not, and the result of save is not checked.
void WriteMainSettings(const QString& path, const MainSettings& s) {
    IniFile ini(path);
    ini.writeInteger("MainForm", "Width", s.width);
    ini.writeInteger("MainForm", "Height", s.height);
    ini.writeInteger("MainForm", "Left", s.left);
    ini.writeInteger("MainForm", "Top", s.top);
    ini.writeInteger("ObjectList", "Width", s.listWidth);
    ini.writeInteger("ObjectList", "Height", s.treeHeight);
    ini.writeInteger("Tree_HistoryList", "Limit", s.historyLimit);
    ini.writeBool("Options", "PlayAlarmSnd", s.playAlarm);
    ini.writeBool("Options", "PlayNewDataSnd", s.playNewData);
    ini.writeBool("Options", "PlayDataOutSnd", s.playDataOut);
    ini.save();
}

// Object panels made from templates: the start-up file check and the automatic creation of
// objects for devices heard for the first time.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class DBManager;

namespace programfiles {

// Folders inside the program folder.
inline const QString kTemplateFolder = QStringLiteral("Src");
inline const QString kObjectFolder = QStringLiteral("Objects");

// A device identifier read the way templates are matched: characters 3 to 12 are the
// address, 3 to 6 the model number (hex), 7 to 12 the template key.
struct DeviceParts {
    QString address;  // up to ten characters; exactly ten for a usable identifier
    QString key;
    int modelNumber = 0;  // 0 when the four characters are not hexadecimal
    // Ten address characters, none of them a path separator or NUL: the address becomes
    // part of a file name, and registry texts are typed in by hand.
    bool usable() const;
};
DeviceParts SplitDeviceID(const QString& deviceID);

// The key a template file name carries: the text between the first "[" and the first "]",
// only its last six characters when it is twelve long; empty when there are no brackets.
QString TemplateKey(const QString& fileName);
// The part of the file name before its first "[".
QString TemplatePrefix(const QString& fileName);
// Template file names in the template folder whose key equals the device's key, sorted by
// name. Empty when the folder is missing.
QStringList FittingTemplates(const QString& programFolder, const DeviceParts& device);

// Name of an automatically created object: prefix + "-" + the model number, three digits
// at least ("Шкаф-031").
QString AutoObjectName(const QString& prefix, int modelNumber);
// The panel path stored in the registry, relative to the program folder:
// "Objects/Шкаф-031[00001FA1B2C3].pnlx".
QString ObjectPanelPath(const QString& prefix, const DeviceParts& device);

// Makes an object panel from a template of the template folder: copies it to the object
// folder, re-addresses the template's zero addresses to the device's and saves it in the
// template's container form. Returns the stored (relative) path. StationError naming the
// file when the template cannot be read or the panel cannot be written; a failed panel
// leaves no file behind.
QString MakePanelFromTemplate(const QString& programFolder, const QString& templateName,
                              const DeviceParts& device);

// Restores, at start, the panel of every object whose panel file is missing, from the
// template that fits its devices (all of them of one address). Silently does nothing when
// the template or the object folder is missing. Shows progress through the store's hook.
void CheckProgramFiles(DBManager& db, const QString& programFolder);

// What the main window does when an object was created.
struct RegisterHooks {
    std::function<void()> RefreshObjectList;
    std::function<void(const QString& objectName)> SelectObjectListItem;
};

// True when the device is known after the call: a known device gets the sender's phone
// stored; an unknown one is created with an object for every fitting template and a
// journal row each. Without a fitting template the failure is journalled and the result
// is false. File errors are thrown (StationError); the caller then stores nothing.
bool RegisterDevice(DBManager& db, const QString& programFolder, const QString& packetID,
                    const QString& phone, const RegisterHooks& hooks = {});

}  // namespace programfiles

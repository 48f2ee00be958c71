// Object management without widgets: the devices a panel file names, the checks of what the
// operator entered, and adding, changing and deleting objects with their journal rows. The
// object dialogs and "stationctl object" run the same code.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DBManager;

// One device of an object: its identifier from the panel file, whether the registry knows
// it, and the phone and addresses stored (or to be stored) for it.
struct DeviceRow {
    QString id;
    bool registered = false;
    QString phone;
    QString zigBeeDH;
    QString zigBeeDL;
    QString rs485Adr;
};

// What the operator entered for one object.
struct ObjectInput {
    QString name;
    QString parentName;  // empty: top level
    QString pnlxFile;    // as stored: relative when the file lies in the program folder
    QList<DeviceRow> devices;
};

// The answer to a command: refused with a message for the operator, or done, with the name
// the object was stored under.
struct [[nodiscard]] CommandResult {
    QString refusal;
    QString name;
    bool done() const { return refusal.isEmpty(); }
};

// One line of the object tree: its depth (0 at the top), the object's name, stored panel
// file and device identifiers.
struct ObjectTreeLine {
    int depth = 0;
    QString name;
    QString pnlxFile;
    QStringList deviceIDs;
};

namespace objectmessages {
inline const QString kNameTaken = QStringLiteral(
    "Поле \"Название\" не должно быть пустым и не должно совпадать с названиями уже имеющихся "
    "объектов");
inline const QString kNoObjectSelected = QStringLiteral("Не выбран объект в списке объектов");
inline const QString kHasChildren = QStringLiteral(
    "Прежде чем удалить данный объект, необходимо произвести удаление всех \"дочерних\"");
inline const QString kConfirmDelete = QStringLiteral("Подтверждаете удаление объекта \"%1\"");
inline const QString kFileLoadFailed = QStringLiteral("Ошибка при загрузке файла");
inline const QString kNoDevices = QStringLiteral("Объект не содержит идентификаторов оборудования");
}  // namespace objectmessages

class ObjectCommands {
public:
    // The program folder is the data module's.
    explicit ObjectCommands(DBManager& db);

    // --- Panel files ---
    // The path to store for a chosen file: without the program folder (letter case aside)
    // when the file lies inside it, else as chosen.
    QString StoredPanelPath(const QString& chosen) const;
    // The file a stored or entered path names: as given, else inside the program folder;
    // empty when neither is a file.
    QString FindPanelFile(const QString& path) const;
    // The panel's devices, one per distinct identifier in first-met order, with what the
    // registry holds for them. None when the path names no file; StationError when the file
    // is not a panel.
    QList<DeviceRow> ReadPanelDevices(const QString& path) const;

    // --- The tree ---
    // The objects a parent may be chosen from, in table order: all of them for a new object
    // (empty name), else all but the object itself and the objects below it.
    QStringList ParentChoices(const QString& objectName) const;
    // The parent's name of an object; empty at the top level.
    QString ParentName(const QString& objectName) const;
    // Every object, parents before their children, each level in the locale's order.
    QList<ObjectTreeLine> ObjectTree() const;

    // --- Commands (each writes its journal row in the operator's group) ---
    // Registers the devices with what was entered and adds the object.
    CommandResult AddObject(const ObjectInput& input);
    // Rewrites the object now named `objectName` and its devices.
    CommandResult UpdateObject(const QString& objectName, const ObjectInput& input);
    // Whether the object may be deleted (it exists and has no objects below it).
    CommandResult CheckDelete(const QString& objectName) const;
    // Writes the journal row while the object still exists, then deletes it; its devices and
    // their states stay.
    CommandResult DeleteObject(const QString& objectName);

private:
    // The refusal for what was entered, empty when it may be stored; `objectID` is the edited
    // object's ("" for a new one).
    QString Check(const ObjectInput& input, const QString& objectID) const;
    void SaveDevices(const QList<DeviceRow>& devices);
    QStringList SubtreeIDs(const QString& objectID) const;

    DBManager& db_;
};

// The device list text of an object: one identifier per line, every line ended by CR LF.
QString DeviceListText(const QList<DeviceRow>& devices);

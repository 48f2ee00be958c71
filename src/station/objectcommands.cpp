// Object management: panel devices, checks, add, change, delete and the tree listing.
#include "station/objectcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "codec/panelmodel.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "store/dbmanager.h"

namespace {
// Validates and applies operator edits to the object tree and its devices through DBManager, and
// lists the tree for display. AddObject, UpdateObject and DeleteObject trim or check their input
// first and return a refusal text without touching the store. Only after that do they open a
// DBManager::Transaction, write the devices, the object and a journal row, and commit. Parent
// links are stored as IDs, where "0" means top level; the code also treats "0" from GetObjectID as
// a name that was not found. SubtreeIDs keeps an object out of its own branch and blocks deleting
// objects that have children.
const QString kOperatorGroup = QStringLiteral("Действие оператора");
const QString kAddedEvent = QStringLiteral("Добавление объекта");
const QString kChangedEvent = QStringLiteral("Изменение свойств объекта");
const QString kDeletedEvent = QStringLiteral("Удаление объекта");
const QString kTopLevelID = QStringLiteral("0");

// A number the modem can dial and the phone lookups can match: digits, "+" only in front.
// Twenty digits is the most an SMS address holds.
const QRegularExpression kDiallable(QStringLiteral("^\\+?[0-9]{1,20}$"));
// One to nine digits, so the largest RS485 address, 999999999, still fits in a 32-bit int.
const QRegularExpression kNumber(QStringLiteral("^[0-9]{1,9}$"));

// Splitting on '\n' and trimming also removes the '\r' written by DeviceListText, and blank lines
// are dropped: "A\r\n\r\nB" gives [A, B].
QStringList DeviceListIDs(const QString& deviceList) {
    QStringList ids;
    for (const QString& line : deviceList.split('\n')) {
        const QString id = line.trimmed();
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

// Entered cells lose the blanks around them: a blank typed by mistake is no part of a phone.
DeviceRow Trimmed(DeviceRow row) {
    row.id = row.id.trimmed();
    row.phone = row.phone.trimmed();
    row.zigBeeDH = row.zigBeeDH.trimmed();
    row.zigBeeDL = row.zigBeeDL.trimmed();
    row.rs485Adr = row.rs485Adr.trimmed();
    return row;
}

// Rows whose id is blank after trimming are dropped together with any phone or address typed into
// them. Because the name is trimmed before Check, " X" collides with "X".
ObjectInput Trimmed(const ObjectInput& input) {
    ObjectInput out = input;
    out.name = input.name.trimmed();
    out.pnlxFile = input.pnlxFile.trimmed();
    out.devices.clear();
    for (const DeviceRow& row : input.devices) {
        const DeviceRow trimmed = Trimmed(row);
        if (!trimmed.id.isEmpty()) out.devices << trimmed;
    }
    return out;
}
}  // namespace

// Every ID, the last one included, ends in "\r\n": [A, B] gives "A\r\nB\r\n"; no devices gives an
// empty string.
QString DeviceListText(const QList<DeviceRow>& devices) {
    QString text;
    for (const DeviceRow& row : devices) text += row.id + "\r\n";
    return text;
}

ObjectCommands::ObjectCommands(DBManager& db) : db_(db) {}

// --- Panel files -----------------------------------------------------------------------------

QString ObjectCommands::StoredPanelPath(const QString& chosen) const {
    if (chosen.isEmpty()) return chosen;
    // Slashes are unified and the path cleaned so the prefix test works for either separator. The
    // trailing '/' on the folder keeps "C:/Station2/a" from matching the folder "C:/Station".
    const QString path = QDir::cleanPath(QString(chosen).replace('\\', '/'));
    const QString folder = QDir::cleanPath(db_.ProgramFolder()) + '/';
    if (!path.startsWith(folder, Qt::CaseInsensitive)) return path;
    const QString relative = path.mid(folder.size());
    // Letter case is no difference on the operator's disks, but it is on others: the short
    // form must still name the chosen file.
    const QFileInfo full(path);
    if (full.exists() &&
        full.canonicalFilePath() != QFileInfo(folder + relative).canonicalFilePath())
        return path;
    // With the folder C:/Station, choosing C:\Station\Panels\a.pnlx stores "Panels/a.pnlx"; paths
    // outside the folder are stored in full.
    return relative;
}

QString ObjectCommands::FindPanelFile(const QString& path) const {
    return programfolder::FindFile(path, db_.ProgramFolder());
}

QList<DeviceRow> ObjectCommands::ReadPanelDevices(const QString& path) const {
    const QString file = FindPanelFile(path);
    // A panel that cannot be found yields no rows and raises no error.
    if (file.isEmpty()) return {};
    const codec::PanelModel panel = codec::PanelModel::Load(file);
    QStringList ids, counts;
    panel.CollectPackIDs(ids, counts);
    QList<DeviceRow> rows;
    const DeviceRegistry& devices = db_.devices();
    for (const QString& id : std::as_const(ids)) {
        DeviceRow row;
        row.id = id;
        // Unregistered devices keep empty fields, so the form shows them blank.
        row.registered = devices.DeviceExists(id);
        if (row.registered) {
            row.phone = devices.GetDevicePhone(id);
            row.zigBeeDH = devices.GetDeviceZigBeeDH(id);
            row.zigBeeDL = devices.GetDeviceZigBeeDL(id);
            row.rs485Adr = devices.GetDeviceRS485Adr(id);
        }
        rows << row;
    }
    return rows;
}

// --- The tree --------------------------------------------------------------------------------

QStringList ObjectCommands::SubtreeIDs(const QString& objectID) const {
    const QList<ObjectRecord> objects = db_.objects().GetAllObjects();
    QStringList ids{objectID};
    // The list grows while it is scanned, giving a breadth-first walk. The contains() test keeps a
    // loop in the stored parents from running forever. With A the parent of B and B the parent of
    // C, SubtreeIDs(A) gives [A, B, C].
    for (int i = 0; i < ids.size(); ++i) {
        for (const ObjectRecord& o : objects)
            if (o.parentID == ids[i] && !ids.contains(o.id)) ids << o.id;
    }
    return ids;
}

QStringList ObjectCommands::ParentChoices(const QString& objectName) const {
    const QList<ObjectRecord> objects = db_.objects().GetAllObjects();
    QStringList excluded;
    if (!objectName.isEmpty()) {
        const QString id = db_.objects().GetObjectID(objectName);
        // For a new object (empty name) or an unknown name nothing is excluded. Otherwise the
        // object and its descendants are left out, so picking a parent cannot create a loop.
        if (id != kTopLevelID) excluded = SubtreeIDs(id);
    }
    QStringList names;
    for (const ObjectRecord& o : objects)
        if (!excluded.contains(o.id)) names << o.name;
    return names;
}

QString ObjectCommands::ParentName(const QString& objectName) const {
    const ObjectRegistry& objects = db_.objects();
    // Three chained lookups; for a top-level object the result is whatever GetObjectName gives for
    // "0".
    return objects.GetObjectName(objects.GetObjectParentID(objects.GetObjectID(objectName)));
}

QList<ObjectTreeLine> ObjectCommands::ObjectTree() const {
    const QList<ObjectRecord> objects = db_.objects().GetAllObjects();
    const int n = int(objects.size());
    QHash<QString, QString> nameOfID;
    QHash<QString, int> firstOfName;
    for (int i = 0; i < n; ++i) {
        nameOfID.insert(objects[i].id, objects[i].name);
        // Only the first index of each name is kept, because parents are resolved by name and a
        // repeated name must always resolve the same way.
        if (!firstOfName.contains(objects[i].name)) firstOfName.insert(objects[i].name, i);
    }
    // As the tree window builds it: each object under the first object bearing its parent's
    // name, never under itself or its own subtree.
    QList<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        const QString parentName = nameOfID.value(objects[i].parentID);
        // A parent ID that matches no object, including "0", gives an empty name and leaves the
        // object at the top level.
        if (parentName.isEmpty()) continue;
        const int p = firstOfName.value(parentName, -1);
        bool cycle = false;
        // Climbs from p through the parents assigned so far. If i is reached, the link would close
        // a loop and i stays at the top: once A is under B, B cannot go under A.
        for (int up = p; up >= 0 && !cycle; up = parent[up]) cycle = up == i;
        if (p >= 0 && !cycle) parent[i] = p;
    }
    // Index n is a virtual root whose children are the top-level objects.
    QList<QList<int>> children(n + 1);  // the last list holds the top level
    for (int i = 0; i < n; ++i) children[parent[i] < 0 ? n : parent[i]] << i;
    for (QList<int>& level : children) {
        // Siblings are sorted in locale order; the stable sort keeps equal names in store order.
        std::stable_sort(level.begin(), level.end(), [&objects](int a, int b) {
            return QString::localeAwareCompare(objects[a].name, objects[b].name) < 0;
        });
    }
    QList<ObjectTreeLine> lines;
    // Depth-first and recursive: each object is emitted before its children, with depth 0 at the
    // top level.
    std::function<void(int, int)> walk = [&](int node, int depth) {
        for (int i : children[node]) {
            lines.append({depth, objects[i].name, objects[i].pnlxFile,
                          DeviceListIDs(objects[i].deviceList)});
            walk(i, depth + 1);
        }
    };
    walk(n, 0);
    return lines;
}

// --- Commands --------------------------------------------------------------------------------

QString ObjectCommands::Check(const ObjectInput& input, const QString& objectID) const {
    const ObjectRegistry& objects = db_.objects();
    // An empty name gets the same refusal as a name that is already taken.
    if (input.name.isEmpty() || objects.ObjectNameExists(input.name, objectID))
        return objectmessages::kNameTaken;
    if (!input.parentName.isEmpty()) {
        const QString parentID = objects.GetObjectID(input.parentName);
        if (parentID == kTopLevelID)
            return QStringLiteral("Объект «%1», выбранный в поле \"Ветка\", не найден")
                .arg(input.parentName);
        // Only an existing object has a subtree to check; a new object passes an empty objectID.
        if (!objectID.isEmpty() && SubtreeIDs(objectID).contains(parentID))
            return QStringLiteral(
                "Объект не может находиться в ветке самого себя или своего дочернего объекта");
    }
    // A panel file that cannot be found is accepted; only a found file that fails to parse as a
    // StationError is refused.
    if (!FindPanelFile(input.pnlxFile).isEmpty()) {
        try {
            (void)ReadPanelDevices(input.pnlxFile);
        } catch (const StationError& e) {
            return QStringLiteral("Файл «%1» не является файлом панели объекта: %2")
                .arg(input.pnlxFile, e.message());
        }
    }
    for (const DeviceRow& row : input.devices) {
        // "+79001234567" passes, while "8 900" fails, because trimming removed only the outer
        // blanks.
        if (!row.phone.isEmpty() && !kDiallable.match(row.phone).hasMatch())
            return QStringLiteral(
                       "Номер телефона «%1» устройства %2 нельзя набрать: допускаются только "
                       "цифры (не более 20) и знак «+» в начале")
                .arg(row.phone, row.id);
        if (!row.rs485Adr.isEmpty() && !kNumber.match(row.rs485Adr).hasMatch())
            return QStringLiteral("RS485 адрес «%1» устройства %2 должен быть целым числом")
                .arg(row.rs485Adr, row.id);
    }
    return {};
}

void ObjectCommands::SaveDevices(const QList<DeviceRow>& devices) {
    QStringList ids, phones, dh, dl, rs485;
    for (const DeviceRow& row : devices) {
        ids << row.id;
        phones << row.phone;
        dh << row.zigBeeDH;
        dl << row.zigBeeDL;
        rs485 << row.rs485Adr;
    }
    db_.devices().SaveDevices(0, ids, phones, dh, dl, rs485);
}

CommandResult ObjectCommands::AddObject(const ObjectInput& entered) {
    const ObjectInput input = Trimmed(entered);
    const QString refusal = Check(input, QString());
    if (!refusal.isEmpty()) return {refusal, {}};
    // The devices, the object and its journal row go in together or not at all.
    DBManager::Transaction transaction(db_);
    // Devices are written before the object whose device list names them.
    SaveDevices(input.devices);
    ObjectRegistry& objects = db_.objects();
    const QString parentID =
        input.parentName.isEmpty() ? kTopLevelID : objects.GetObjectID(input.parentName);
    objects.AddObject(input.name, parentID, input.pnlxFile, DeviceListText(input.devices));
    db_.journal().AddEvent(kAddedEvent, kOperatorGroup, input.name, QString(), QString(), 0);
    transaction.Commit();
    return {{}, input.name};
}

CommandResult ObjectCommands::UpdateObject(const QString& objectName, const ObjectInput& entered) {
    ObjectRegistry& objects = db_.objects();
    const QString id = objects.GetObjectID(objectName);
    if (id == kTopLevelID) return {QStringLiteral("Объект «%1» не найден").arg(objectName), {}};
    const ObjectInput input = Trimmed(entered);
    const QString refusal = Check(input, id);
    if (!refusal.isEmpty()) return {refusal, {}};
    DBManager::Transaction transaction(db_);
    SaveDevices(input.devices);
    const QString parentID =
        input.parentName.isEmpty() ? kTopLevelID : objects.GetObjectID(input.parentName);
    objects.UpdateObject(id, input.name, parentID, input.pnlxFile, DeviceListText(input.devices));
    db_.journal().AddEvent(kChangedEvent, kOperatorGroup, input.name, QString(), QString(), 0);
    transaction.Commit();
    return {{}, input.name};
}

CommandResult ObjectCommands::CheckDelete(const QString& objectName) const {
    if (objectName.isEmpty()) return {objectmessages::kNoObjectSelected, {}};
    const QString id = db_.objects().GetObjectID(objectName);
    if (id == kTopLevelID) return {QStringLiteral("Объект «%1» не найден").arg(objectName), {}};
    if (SubtreeIDs(id).size() > 1) return {objectmessages::kHasChildren, {}};
    return {{}, objectName};
}

CommandResult ObjectCommands::DeleteObject(const QString& objectName) {
    CommandResult check = CheckDelete(objectName);
    // A refusal is returned as it is; on success check already carries the name to return.
    if (!check.done()) return check;
    DBManager::Transaction transaction(db_);
    // Written first: the row names the object only while it exists.
    db_.journal().AddEvent(kDeletedEvent, kOperatorGroup, objectName, QString(), QString(), 0);
    // The ID is looked up again inside the transaction, after the journal row is written.
    db_.objects().DeleteObject(db_.objects().GetObjectID(objectName));
    transaction.Commit();
    return check;
}

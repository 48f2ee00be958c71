// The object operations of the registry.
#include "store/objectregistry.h"

#include <QHash>

#include "common/hextext.h"
#include "common/programfolder.h"
#include "store/bindvalue.h"
#include "store/deviceregistry.h"
#include "store/sqlite.h"
#include "store/storesession.h"

// The hook is optional and is called only when set; SetObjectDeviceList never reaches this, so
// changing only a device list raises no list-changed notification.
void ObjectRegistry::Changed() const {
    if (session_.hooks().OnObjectListChanged) session_.hooks().OnObjectListChanged();
}

void ObjectRegistry::AddObject(const QString& name, const QString& parentID,
                               const QString& pnlxFile, const QString& deviceList) {
    // Name and device list are stored through AnsiToHex so that the getters below can decode them
    // with HexToAnsi; IDs pass through NumberOrText here as in every query on ID.
    session_.Insert("Objects", {"Name", "ParentID", "PNLXFile", "DeviceList"},
                    {AnsiToHex(name), NumberOrText(parentID), pnlxFile, AnsiToHex(deviceList)});
    Changed();
}

void ObjectRegistry::UpdateObject(const QString& id, const QString& name, const QString& parentID,
                                  const QString& pnlxFile, const QString& deviceList) {
    session_.Write(
        "UPDATE main.Objects SET Name=?, ParentID=?, PNLXFile=?, DeviceList=? WHERE ID=?",
        {AnsiToHex(name), NumberOrText(parentID), pnlxFile, AnsiToHex(deviceList),
         NumberOrText(id)});
    Changed();
}

void ObjectRegistry::SetObjectDeviceList(const QString& name, const QString& deviceList) {
    // Rows are matched by the encoded name, so every row bearing that name gets the new list, not
    // just the first as in the name lookups below.
    session_.Write("UPDATE main.Objects SET DeviceList=? WHERE Name=?",
                   {AnsiToHex(deviceList), AnsiToHex(name)});
}

void ObjectRegistry::DeleteObject(const QString& id) {
    session_.Write("DELETE FROM main.Objects WHERE ID=?", {NumberOrText(id)});
    Changed();
}

QStringList ObjectRegistry::GetObjectNames() const {
    QStringList names;
    // Rowid order here, in GetAllObjects and in GetParentNames keeps positions aligned: the n-th
    // name belongs with the n-th parent.
    auto q = session_.Db().Cached("SELECT Name FROM main.Objects ORDER BY rowid");
    while (q.Step()) names.append(HexToAnsi(q.Text(0)));
    return names;
}

QList<ObjectRecord> ObjectRegistry::GetAllObjects() const {
    QList<ObjectRecord> objects;
    auto q = session_.Db().Cached(
        "SELECT ID, Name, ParentID, PNLXFile, DeviceList FROM main.Objects ORDER BY rowid");
    while (q.Step()) {
        objects.append(
            {q.Text(0), HexToAnsi(q.Text(1)), q.Text(2), q.Text(3), HexToAnsi(q.Text(4))});
    }
    return objects;
}

QStringList ObjectRegistry::GetParentNames() const {
    QStringList parents;
    {
        // The inner scope ends this cached statement before the name lookups below run their own
        // queries.
        auto q = session_.Db().Cached("SELECT ParentID FROM main.Objects ORDER BY rowid");
        while (q.Step()) parents.append(q.Text(0));
    }
    QStringList names;
    QHash<QString, QString> known;
    for (const QString& parent : std::as_const(parents)) {
        auto it = known.constFind(parent);
        // Each distinct ParentID is looked up once: three objects under parent 5 issue a single
        // GetObjectName query and reuse its answer.
        if (it == known.constEnd()) it = known.insert(parent, GetObjectName(parent));
        names.append(it.value());
    }
    return names;
}

QString ObjectRegistry::GetObjectName(const QString& id) const {
    return HexToAnsi(
        session_.SelectText("SELECT Name FROM main.Objects WHERE ID=?", {NumberOrText(id)}));
}

QString ObjectRegistry::GetObjectID(const QString& name) const {
    const QString id = session_.SelectText(
        "SELECT ID FROM main.Objects WHERE Name=? ORDER BY rowid LIMIT 1", {AnsiToHex(name)});
    // No matching row gives empty text, turned into "0", the parent value RegisterDevice stores
    // for a top-level object.
    return id.isEmpty() ? QStringLiteral("0") : id;
}

QString ObjectRegistry::GetObjectParentID(const QString& id) const {
    return session_.SelectText("SELECT ParentID FROM main.Objects WHERE ID=?", {NumberOrText(id)});
}

QString ObjectRegistry::GetObjectPNLXFile(const QString& id) const {
    return session_.SelectText("SELECT PNLXFile FROM main.Objects WHERE ID=?", {NumberOrText(id)});
}

bool ObjectRegistry::ObjectPNLXFileExists(const QString& name) const {
    // Only the first row bearing the name, by rowid, is checked when names repeat.
    return PanelFileExists(
        session_.SelectText("SELECT PNLXFile FROM main.Objects WHERE Name=? ORDER BY rowid LIMIT 1",
                            {AnsiToHex(name)}),
        session_.ProgramFolder());
}

bool PanelFileExists(const QString& storedPath, const QString& programFolder) {
    // FindFile returns empty text when neither the stored path nor its place in the program folder
    // is found.
    return !programfolder::FindFile(storedPath, programFolder).isEmpty();
}

QString ObjectRegistry::GetObjectDeviceList(const QString& name) const {
    return HexToAnsi(session_.SelectText(
        "SELECT DeviceList FROM main.Objects WHERE Name=? ORDER BY rowid LIMIT 1",
        {AnsiToHex(name)}));
}

QString ObjectRegistry::GetObjectNameByDevice(const QString& deviceID) const {
    return HexToAnsi(session_.SelectText(
        "SELECT Name FROM main.Objects WHERE DeviceList=? ORDER BY rowid LIMIT 1",
        {AnsiToHex(deviceID) + "0D0A"}));
}

QStringList ObjectRegistry::GetObjectIDsByDevice(const QString& deviceID) const {
    QStringList ids;
    // An empty identifier would be "contained" in every list.
    if (deviceID.isEmpty()) return ids;
    auto q = session_.Db().Cached("SELECT ID, DeviceList FROM main.Objects ORDER BY rowid");
    while (q.Step()) {
        // A text test on the whole list, as the registry always did.
        if (HexToAnsi(q.Text(1)).contains(deviceID)) ids.append(q.Text(0));
    }
    return ids;
}

QStringList ObjectRegistry::GetObjectIDsByPhone(const QString& phone) const {
    QStringList ids;
    for (const QString& device : devices_.GetDeviceIDsByPhone(phone)) {
        for (const QString& id : GetObjectIDsByDevice(device))
            if (!ids.contains(id)) ids.append(id);
    }
    return ids;
}

bool ObjectRegistry::ObjectNameExists(const QString& name, const QString& exceptID) const {
    auto q = session_.Db().Cached("SELECT ID, Name FROM main.Objects ORDER BY rowid");
    while (q.Step()) {
        // Only the passed ID is trimmed; the stored ID is compared as text, so the edited row is
        // skipped only when its text matches exactly.
        if (!exceptID.isEmpty() && q.Text(0) == exceptID.trimmed()) continue;
        // Decoded names are compared without regard to letter case, so "Box" and "BOX" count as
        // the same name.
        if (HexToAnsi(q.Text(1)).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

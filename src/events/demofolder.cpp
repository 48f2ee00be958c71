// Demo program folder: templates from the shipped texts, object panels, the demo objects.
#include "events/demofolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "common/errors.h"
#include "common/regional.h"
#include "pnlx/panelfile.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"

namespace demofolder {
namespace {

// Template texts shipped as resources (demo/Src), by the name of the file they become.
const char* const kTemplates[] = {"Насосная", "Освещение", "Шкаф[A1B2C3]"};

// Empty strings mark absent values; the code tests them as *field, the first character.
struct DemoObject {
    const char* name;
    const char* parent;   // empty: top level
    const char* templ;    // the template its panel comes from; empty: no panel
    const char* address;  // ten hex digits of its controller
    const char* phone;
    // Passed unchanged to SetDeviceState and SetDeviceNewDataType for the object's device.
    int deviceState;
    int newData;
};

// "Склад реагентов" names a panel that is not there: the tree shows what a lost file looks like.
const DemoObject kObjects[] = {
    {"Северный район", "", "", "", "", 0, 0},
    {"КНС-1 Лесная", "Северный район", "Насосная", "0000A10001", "+79001234501", 2, 1},
    {"КНС-2 Речная", "Северный район", "Насосная", "0000A10002", "+79001234502", 1, 2},
    {"Освещение ул. Мира", "", "Освещение", "0000B20001", "+79001234503", 2, 0},
    {"Склад реагентов", "", "", "0000C30001", "+79001234504", 0, 0},
};

// A few stored reports, so that the history lists are not empty: hours before now, device
// address, packet text.
struct DemoState {
    int hoursAgo;
    const char* address;
    const char* packet;
};
const DemoState kStates[] = {
    {3, "0000A10001", "010138002900BA005A00000001010000A1000100"},
    {2, "0000A10001", "05012A002B00BF005A00000001010000A1000100"},
    {1, "0000A10001", "05011F002C00CB005A00000001010000A1000100"},
    {2, "0000A10002", "0201C700000000007800000002010000A1000200"},
    {1, "0000B20001", "07043800000000000000000001010000B2000100"},
};

// The literals are UTF-8 source text, including the Cyrillic names.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Example: "0000A10001" becomes "010000A10001"; the same form is used for the object's device
// list, the device record and its states.
QString DeviceId(const char* address) {
    return QStringLiteral("01") + U(address);
}

// Relative to the program folder: the registry stores this form, and PrepareFiles adds the folder
// in front when writing.
QString ObjectPanelPath(const char* name) {
    return programfiles::kObjectFolder + '/' + U(name) + QStringLiteral(".pnlx");
}

// mkpath also succeeds when the folder already exists, so running again on a prepared folder does
// not throw.
void MakeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw StationError(QStringLiteral("Не удалось создать папку %1").arg(path));
}

}  // namespace

// Templates are written first because each object panel below is loaded from its template.
void PrepareFiles(const QString& programFolder) {
    const QString src = programFolder + '/' + programfiles::kTemplateFolder;
    const QString objects = programFolder + '/' + programfiles::kObjectFolder;
    MakeFolder(src);
    MakeFolder(objects);
    for (const char* name : kTemplates) {
        const QString out = src + '/' + U(name) + QStringLiteral(".pnlx");
        // An existing file is kept, so an edited template is never overwritten.
        if (QFileInfo::exists(out)) continue;
        QFile text(QStringLiteral(":/demo/Src/") + U(name) + QStringLiteral(".txt"));
        if (!text.open(QIODevice::ReadOnly))
            throw StationError(
                QStringLiteral("В программе нет демонстрационного шаблона %1").arg(U(name)));
        pnlx::PanelFile file;
        file.root = pnlx::ReadText(QString::fromUtf8(text.readAll()), pnlx::StringStorage::Ansi,
                                   text.fileName());
        // The text is parsed into a panel tree, wrapped in a Res16 container and written as a
        // .pnlx file.
        file.container = pnlx::MakeContainer(pnlx::ContainerForm::Res16, file.root);
        pnlx::WritePanelFile(file, out);
    }
    for (const DemoObject& o : kObjects) {
        // Objects without a template get no panel file.
        if (!*o.templ) continue;
        const QString out = programFolder + '/' + ObjectPanelPath(o.name);
        if (QFileInfo::exists(out)) continue;
        codec::PanelModel model =
            codec::PanelModel::Load(src + '/' + U(o.templ) + QStringLiteral(".pnlx"));
        // The template's package IDs are re-addressed with the object's controller address before
        // the result is saved under the object's own name.
        model.ReplacePackIDs(QStringLiteral("000000000000"), QStringLiteral("00") + U(o.address),
                             false);
        model.Save(out);
    }
}

bool AddDemoObjects(DBManager& db) {
    // Any object already in the registry means nothing is added and false is returned.
    if (!db.objects().GetObjectNames().isEmpty()) return false;
    for (const DemoObject& o : kObjects) {
        // Parents come before their children in kObjects, so GetObjectID finds each parent that
        // has just been added; "0" is the parent of a top-level object.
        const QString parentId = *o.parent ? db.objects().GetObjectID(U(o.parent)) : "0";
        const QString file = *o.address ? ObjectPanelPath(o.name) : QString();
        // The device list is the device ID followed by CRLF; objects without an address get an
        // empty list and no panel path.
        const QString devices = *o.address ? DeviceId(o.address) + QStringLiteral("\r\n") : "";
        db.objects().AddObject(U(o.name), parentId, file, devices);
        // Only objects with an address get a device record, state and new-data type.
        if (!*o.address) continue;
        db.devices().AddDevice(DeviceId(o.address), U(o.phone), "", "", "");
        db.devices().SetDeviceState(DeviceId(o.address), o.deviceState);
        db.devices().SetDeviceNewDataType(DeviceId(o.address), o.newData);
    }
    const QDateTime now = db.clock().Now();
    for (const DemoState& s : kStates) {
        // Example: hoursAgo 3 gives now minus 10800 seconds, so the demo history always lies in
        // the hours before the run.
        const QDateTime at = now.addSecs(-3600 * s.hoursAgo);
        codec::PacketTrailer trailer;
        // The packet's trailer supplies the device state stored next to the packet text.
        codec::ReadPacketTrailer(U(s.packet), &trailer);
        db.states().AddState(DeviceId(s.address), regional::FormatDate(at.date()),
                             regional::FormatTime(at.time()), U(s.packet),
                             QString::number(trailer.deviceState()));
    }
    return true;
}

}  // namespace demofolder

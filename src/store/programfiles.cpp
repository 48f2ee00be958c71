// Object panels made from templates: the start-up file check and the automatic object creation.
#include "store/programfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "codec/elementmeta.h"
#include "codec/panelmodel.h"
#include "common/hextext.h"
#include "store/dbmanager.h"

namespace programfiles {
namespace {

const QString kTemplateAddress = QStringLiteral("000000000000");

QString InFolder(const QString& programFolder, const QString& relative) {
    return QDir(programFolder).filePath(relative);
}

bool IsFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// Registry paths may come from a Windows station ("Objects\x.pnlx"): read "\" as "/", try
// the path as it stands, then inside the program folder. Folders are not panel files.
bool StoredFileExists(const QString& programFolder, const QString& stored) {
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty() && QFileInfo(path).isFile()) return true;
    return QFileInfo(InFolder(programFolder, path)).isFile();
}

// Device list lines as the station has always split them: at CR LF, CR or LF, a final line
// end adding no empty line.
QStringList DeviceListLines(const QString& list) {
    QString text = list;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

}  // namespace

bool DeviceParts::usable() const {
    if (address.size() != 10) return false;
    for (QChar ch : address)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.isNull()) return false;
    return true;
}

DeviceParts SplitDeviceID(const QString& deviceID) {
    DeviceParts parts;
    parts.address = deviceID.mid(2, 10);
    parts.key = deviceID.mid(6, 6);
    const QString model = deviceID.mid(2, 4);
    int value = 0;
    bool hex = !model.isEmpty();
    for (QChar ch : model) {
        const int digit = HexDigitValue(ch);
        if (digit < 0) {
            hex = false;
            break;
        }
        value = value * 16 + digit;
    }
    parts.modelNumber = hex ? value : 0;
    return parts;
}

QString TemplateKey(const QString& fileName) {
    const qsizetype open = fileName.indexOf(QLatin1Char('['));
    const qsizetype close = fileName.indexOf(QLatin1Char(']'));
    if (open < 0 || close < open) return {};
    const QString key = fileName.mid(open + 1, close - open - 1);
    return key.size() == 12 ? key.mid(6) : key;
}

QString TemplatePrefix(const QString& fileName) {
    const qsizetype open = fileName.indexOf(QLatin1Char('['));
    return open < 0 ? fileName : fileName.left(open);
}

QStringList FittingTemplates(const QString& programFolder, const DeviceParts& device) {
    const QDir folder(InFolder(programFolder, kTemplateFolder));
    if (!folder.exists()) return {};
    // Template folders are often filled on Windows, where "*.PNLX" fits too; the listing
    // order there is by name, so it is here.
    QDir listing(folder.path());
    listing.setNameFilters({QStringLiteral("*.pnlx")});
    listing.setFilter(QDir::Files | QDir::Hidden);
    listing.setSorting(QDir::Name);
    QStringList fitting;
    for (const QString& name : listing.entryList()) {
        // A key is compared exactly: letter case counts.
        if (TemplateKey(name) == device.key) fitting << name;
    }
    return fitting;
}

QString AutoObjectName(const QString& prefix, int modelNumber) {
    return prefix + QLatin1Char('-') + codec::ZeroPad3(modelNumber);
}

QString ObjectPanelPath(const QString& prefix, const DeviceParts& device) {
    return kObjectFolder + QLatin1Char('/') + AutoObjectName(prefix, device.modelNumber) +
           QStringLiteral("[00") + device.address + QStringLiteral("].pnlx");
}

QString MakePanelFromTemplate(const QString& programFolder, const QString& templateName,
                              const DeviceParts& device) {
    const QString source =
        InFolder(programFolder, kTemplateFolder + QLatin1Char('/') + templateName);
    const QString stored = ObjectPanelPath(TemplatePrefix(templateName), device);
    const QString target = InFolder(programFolder, stored);
    // The template is read first, so a damaged one never replaces an existing panel.
    codec::PanelModel panel = codec::PanelModel::Load(source);
    panel.ReplacePackIDs(kTemplateAddress, QStringLiteral("00") + device.address, false);
    codec::CopyFileKeepDate(source, target);
    try {
        panel.Save(target);
    } catch (...) {
        // An unaddressed copy would pass for the object's panel at the next start.
        QFile::remove(target);
        throw;
    }
    return stored;
}

void CheckProgramFiles(DBManager& db, const QString& programFolder) {
    if (!IsFolder(InFolder(programFolder, kTemplateFolder)) ||
        !IsFolder(InFolder(programFolder, kObjectFolder)))
        return;
    static const QString caption = QStringLiteral("Проверка файлов программы");
    const QList<ObjectRecord> objects = db.objects().GetAllObjects();
    const int count = int(objects.size());
    for (int row = 0; row < count; ++row) {
        const ObjectRecord& object = objects[row];
        db.ShowProgress(row + 1, count, caption, 500);
        const QStringList devices = DeviceListLines(object.deviceList);
        if (devices.isEmpty() || StoredFileExists(programFolder, object.pnlxFile)) continue;
        const DeviceParts first = SplitDeviceID(devices.first());
        if (!first.usable()) continue;
        // One panel serves one controller: every identifier must carry the same address.
        bool sameAddress = true;
        for (const QString& id : devices)
            if (id.mid(2, 10) != first.address) sameAddress = false;
        if (!sameAddress) continue;
        // Every fitting template makes the panel in turn; the last one's path stays stored.
        for (const QString& name : FittingTemplates(programFolder, first)) {
            const QString stored = MakePanelFromTemplate(programFolder, name, first);
            db.objects().UpdateObject(object.id, object.name, object.parentID, stored,
                                      object.deviceList);
        }
    }
    // The window closes itself once its delay runs out: a zero delay closes it now.
    if (count > 0) db.ShowProgress(count, count, caption, 0);
}

bool RegisterDevice(DBManager& db, const QString& programFolder, const QString& packetID,
                    const QString& phone, const RegisterHooks& hooks) {
    static const QString group = QStringLiteral("Системное событие");
    if (db.devices().DeviceExists(packetID)) {
        if (db.devices().GetDevicePhone(packetID) != phone)
            db.devices().SetDevicePhone(packetID, phone);
        return true;
    }
    const DeviceParts device = SplitDeviceID(packetID);
    bool created = false;
    if (device.usable()) {
        for (const QString& name : FittingTemplates(programFolder, device)) {
            const QString stored = MakePanelFromTemplate(programFolder, name, device);
            // The device row is keyed by its identifier: further templates find it present.
            db.devices().AddDevice(packetID, phone, QString(), QString(), QString());
            const QString objectName = AutoObjectName(TemplatePrefix(name), device.modelNumber);
            db.objects().AddObject(objectName, QStringLiteral("0"), stored,
                                   packetID + QStringLiteral("\r\n"));
            if (hooks.RefreshObjectList) hooks.RefreshObjectList();
            db.journal().AddEvent(QStringLiteral("Автоматическое добавление объекта PackID=[") +
                                      packetID + QLatin1Char(']'),
                                  group, objectName, QString(), QString(), 0);
            if (hooks.SelectObjectListItem) hooks.SelectObjectListItem(objectName);
            created = true;
        }
    }
    if (!created) {
        db.journal().AddEvent(
            QStringLiteral(
                "Автоматическое добавление объекта не удалось - нет исходника PackID=[") +
                packetID + QLatin1Char(']'),
            group, QString(), QString(), QString(), 0);
    }
    return created;
}

}  // namespace programfiles

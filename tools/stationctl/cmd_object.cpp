// "stationctl object list|add|delete": the object tree of a program folder, and adding and
// deleting objects with the checks and journal rows of the object dialogs.
#include <QDir>
#include <QFileInfo>
#include <QMultiMap>
#include <algorithm>
#include <memory>

#include "command.h"
#include "common/errors.h"
#include "station/objectcommands.h"
#include "store/dbmanager.h"

namespace {

const char kListUsage[] = "object list --home DIR";
const char kAddUsage[] =
    "object add --home DIR --name NAME [--parent NAME] [--panel FILE] [--device ID[:PHONE]]...";
const char kDeleteUsage[] = "object delete --home DIR --name NAME";

// Exit codes: a refusal of the command (as the dialogs refuse), and a wrong command line.
constexpr int kRefused = 1;
constexpr int kUsageError = 2;

struct Options {
    QMultiMap<QString, QString> values;
    QString error;
};

// "--key value" pairs; only the keys in `known` are taken, `repeatable` ones more than once.
Options ReadOptions(const QStringList& args, const QStringList& known,
                    const QStringList& repeatable = {}) {
    Options options;
    for (int i = 0; i < args.size(); i += 2) {
        const QString& key = args[i];
        if (!known.contains(key) && !repeatable.contains(key)) {
            options.error = "Неизвестный параметр: " + key;
            return options;
        }
        if (i + 1 >= args.size()) {
            options.error = "Не задано значение параметра " + key;
            return options;
        }
        if (!repeatable.contains(key) && options.values.contains(key)) {
            options.error = "Параметр " + key + " задан дважды";
            return options;
        }
        options.values.insert(key, args[i + 1]);
    }
    for (const QString& key : {QStringLiteral("--home"), QStringLiteral("--name")}) {
        if (known.contains(key) && !options.values.contains(key)) {
            options.error = "Не задан параметр " + key;
            return options;
        }
    }
    return options;
}

int Fail(const QString& message, const char* usage) {
    stationctl::Err(message);
    stationctl::Err(QString("usage: stationctl ") + usage);
    return kUsageError;
}

int Refuse(const QString& message) {
    stationctl::Err(message);
    return kRefused;
}

// The data module of the program folder, opened without the start and exit rows.
std::unique_ptr<DBManager> OpenStore(const QString& home) {
    auto db = std::make_unique<DBManager>(QDir(home).absolutePath());
    db->OpenForTools();
    return db;
}

int RunList(const QStringList& args) {
    const Options options = ReadOptions(args, {"--home"});
    if (!options.error.isEmpty()) return Fail(options.error, kListUsage);
    const auto db = OpenStore(options.values.value("--home"));
    for (const ObjectTreeLine& line : ObjectCommands(*db).ObjectTree()) {
        stationctl::Out(QString(2 * line.depth, ' ') + line.name + '\t' + line.pnlxFile + '\t' +
                        line.deviceIDs.join(','));
    }
    return 0;
}

// The panel path as the file chooser would store it: a file named from the working folder
// is taken with its full path, then cut short when it lies in the program folder.
QString PanelPath(const ObjectCommands& commands, const QString& given) {
    const QFileInfo file(given);
    if (!file.isFile()) return given;
    return commands.StoredPanelPath(file.absoluteFilePath());
}

int RunAdd(const QStringList& args) {
    const Options options =
        ReadOptions(args, {"--home", "--name", "--parent", "--panel"}, {"--device"});
    if (!options.error.isEmpty()) return Fail(options.error, kAddUsage);
    const auto db = OpenStore(options.values.value("--home"));
    ObjectCommands commands(*db);

    ObjectInput input;
    input.name = options.values.value("--name");
    input.parentName = options.values.value("--parent");
    input.pnlxFile = PanelPath(commands, options.values.value("--panel"));
    try {
        input.devices = commands.ReadPanelDevices(input.pnlxFile);
    } catch (const StationError&) {
        // Not a panel: the add below refuses it with the reason.
    }
    // QMultiMap hands out the values of a key newest first.
    QStringList devices = options.values.values("--device");
    std::reverse(devices.begin(), devices.end());
    for (const QString& device : std::as_const(devices)) {
        const QString id = device.section(':', 0, 0).trimmed();
        const bool withPhone = device.contains(':');
        auto row = std::find_if(
            input.devices.begin(), input.devices.end(),
            [&](const DeviceRow& r) { return r.id.compare(id, Qt::CaseInsensitive) == 0; });
        if (row == input.devices.end())
            return Refuse(QString("Устройства %1 нет в файле объекта «%2»")
                              .arg(id, options.values.value("--panel")));
        if (withPhone) row->phone = device.section(':', 1);
    }
    const CommandResult result = commands.AddObject(input);
    return result.done() ? 0 : Refuse(result.refusal);
}

int RunDelete(const QStringList& args) {
    const Options options = ReadOptions(args, {"--home", "--name"});
    if (!options.error.isEmpty()) return Fail(options.error, kDeleteUsage);
    const auto db = OpenStore(options.values.value("--home"));
    const CommandResult result = ObjectCommands(*db).DeleteObject(options.values.value("--name"));
    return result.done() ? 0 : Refuse(result.refusal);
}

const stationctl::Registrar listCommand({"object list", kListUsage, &RunList});
const stationctl::Registrar addCommand({"object add", kAddUsage, &RunAdd});
const stationctl::Registrar deleteCommand({"object delete", kDeleteUsage, &RunDelete});

}  // namespace

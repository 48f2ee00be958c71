// "stationctl panel dump|build|ids|elements|readdress": panel files from the command line.
#include <QFile>
#include <QRegularExpression>

#include <QStringDecoder>

#include "codec/panelmodel.h"
#include "command.h"
#include "common/ansi.h"
#include "pnlx/panelfile.h"

namespace {

using stationctl::Err;
using stationctl::Out;

// Out already ends every line with a newline, so one trailing newline is chopped here to avoid a
// blank line after the dump.
void PrintText(QString text) {
    if (text.endsWith('\n')) text.chop(1);
    Out(text);
}

// Prints the usage line and returns exit code 2. Every Run* function returns this value directly
// when its arguments are wrong.
int Usage(const char* usage) {
    Err(QStringLiteral("usage: stationctl %1").arg(QString::fromUtf8(usage)));
    return 2;
}

// Panel texts are UTF-8; texts saved by older designers are Windows-1251.
QString TextOfFile(const QByteArray& bytes) {
    // The whole buffer is decoded as UTF-8 first, and hasError is read only afterwards. A single
    // invalid sequence anywhere in the file therefore sends the entire text to ansi::Decode.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? ansi::Decode(bytes) : text;
}

constexpr char kDumpUsage[] = "panel dump FILE [--encoded]";
constexpr char kBuildUsage[] =
    "panel build TEXT OUT [--unicode] [--form res16|res32|bare] [--template FILE]";
constexpr char kIdsUsage[] = "panel ids FILE";
constexpr char kElementsUsage[] = "panel elements FILE";
constexpr char kReaddressUsage[] = "panel readdress FILE ADDRESS OUT";

int RunDump(const QStringList& args) {
    // Accepts only "FILE" or "FILE --encoded", with the flag second. Anything else, including a
    // third argument, prints the usage.
    if (args.isEmpty() || args.size() > 2 || (args.size() == 2 && args[1] != "--encoded"))
        return Usage(kDumpUsage);
    const pnlx::PanelFile file = pnlx::ReadPanelFile(args[0]);
    PrintText(pnlx::WriteText(
        file.root, args.size() == 2 ? pnlx::TextStyle::Encoded : pnlx::TextStyle::Readable));
    return 0;
}

int RunBuild(const QStringList& args) {
    // TEXT and OUT are positional and come first. Options are read from index 2 onward, with
    // defaults of ANSI strings and the res16 form.
    if (args.size() < 2) return Usage(kBuildUsage);
    pnlx::StringStorage storage = pnlx::StringStorage::Ansi;
    pnlx::ContainerForm form = pnlx::ContainerForm::Res16;
    QString templatePath;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == "--unicode") {
            storage = pnlx::StringStorage::Unicode;
        } else if (args[i] == "--form" && i + 1 < args.size()) {
            const QString f = args[++i];
            if (f == "res16")
                form = pnlx::ContainerForm::Res16;
            else if (f == "res32")
                form = pnlx::ContainerForm::Res32;
            else if (f == "bare")
                form = pnlx::ContainerForm::Bare;
            else
                return Usage(kBuildUsage);
        } else if (args[i] == "--template" && i + 1 < args.size()) {
            templatePath = args[++i];
        } else {
            return Usage(kBuildUsage);
        }
    }
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        Err(QStringLiteral("Не удалось открыть текст панели «%1»: %2")
                .arg(args[0], in.errorString()));
        return 1;
    }
    pnlx::PanelFile file;
    file.root = pnlx::ReadText(TextOfFile(in.readAll()), storage, args[0]);
    // With --template, any --form is ignored: the form comes from the template instead.
    if (!templatePath.isEmpty()) {
        // A new file takes the container of the template it came from.
        const pnlx::PanelFile tmpl = pnlx::ReadPanelFile(templatePath);
        // If the template's root class matches the new root, its whole container is reused.
        // Otherwise a new container is made in the template's form for the new root.
        file.container = tmpl.root.className == file.root.className
                             ? tmpl.container
                             : pnlx::MakeContainer(tmpl.container.form, file.root);
        // Both branches clear these two parts, so the new file keeps none of the template's extra
        // stream data or trailer.
        file.container.streamExtra.clear();
        file.container.trailer.clear();
    } else {
        file.container = pnlx::MakeContainer(form, file.root);
    }
    pnlx::WritePanelFile(file, args[1]);
    return 0;
}

int RunIds(const QStringList& args) {
    if (args.size() != 1) return Usage(kIdsUsage);
    const codec::PanelModel model = codec::PanelModel::Load(args[0]);
    QStringList ids, counts;
    // CollectPackIDs fills two parallel lists. counts.value(i) returns an empty string rather than
    // failing if counts is shorter than ids.
    model.CollectPackIDs(ids, counts);
    for (int i = 0; i < ids.size(); ++i) Out(ids[i] + '\t' + counts.value(i));
    return 0;
}

int RunElements(const QStringList& args) {
    if (args.size() != 1) return Usage(kElementsUsage);
    const codec::PanelModel model = codec::PanelModel::Load(args[0]);
    // Prints one tab-separated line per element: index, class, name, kind, page, then the hint's
    // key=value pairs joined by "; ".
    for (int i = 0; i < model.count(); ++i) {
        QStringList pairs;
        const QString hint = model.hint(i);
        for (const QString& key : codec::HintKeys(hint))
            pairs << key + '=' + codec::GetHintValue(key, hint);
        Out(QStringList{QString::number(i), model.className(i), model.name(i), model.kindText(i),
                        QString::number(model.page(i)), pairs.join(QStringLiteral("; "))}
                .join('\t'));
    }
    return 0;
}

int RunReaddress(const QStringList& args) {
    if (args.size() != 3) return Usage(kReaddressUsage);
    const QString address = args[1];
    // Exactly ten uppercase hex digits are required. "0123456789" passes, but lowercase
    // "abcdef0123" or a nine-digit value is rejected with exit code 2.
    static const QRegularExpression kAddress(QStringLiteral("^[0-9A-F]{10}$"));
    if (!kAddress.match(address).hasMatch()) {
        Err(QStringLiteral("Адрес «%1» должен состоять из 10 шестнадцатеричных цифр (0-9, A-F)")
                .arg(address));
        return 2;
    }
    codec::PanelModel model = codec::PanelModel::Load(args[0]);
    // The prefix "00" brings the ten-digit address to the twelve characters of a pack identifier.
    // For example, 0123456789 replaces 000000000000 with 000123456789.
    model.ReplacePackIDs(QStringLiteral("000000000000"), QStringLiteral("00") + address, false);
    model.Save(args[2]);
    return 0;
}

// These objects are constructed at static initialisation, which registers each two-word command
// before main parses the arguments.
stationctl::Registrar dumpCommand({"panel dump", kDumpUsage, &RunDump});
stationctl::Registrar buildCommand({"panel build", kBuildUsage, &RunBuild});
stationctl::Registrar idsCommand({"panel ids", kIdsUsage, &RunIds});
stationctl::Registrar elementsCommand({"panel elements", kElementsUsage, &RunElements});
stationctl::Registrar readdressCommand({"panel readdress", kReaddressUsage, &RunReaddress});

}  // namespace

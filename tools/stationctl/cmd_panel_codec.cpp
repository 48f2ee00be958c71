// "stationctl panel decode / panel encode": what a panel shows for packets, what a button sends.
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "command.h"
#include "common/hextext.h"
#include "common/regional.h"

namespace {

using codec::ElementKind;
using codec::PanelModel;
using stationctl::Err;
using stationctl::Out;

// Text in «», with control characters as #N so that nothing invisible hides in a value.
QString Quoted(const QString& text) {
    // Code points below 32 and DEL (127) become #N. For example, "a", tab, "b" is shown as «a#9b»,
    // so a stray tab or newline stays visible.
    QString out = QStringLiteral("«");
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            out += '#' + QString::number(c.unicode());
        } else {
            out += c;
        }
    }
    return out + QStringLiteral("»");
}

// "1 байт", "2 байта", "5 байт", "22 байта".
QString ByteCount(qint64 n) {
    // Russian plural: "байта" when the last digit is 2 to 4 and the last two digits are not 12 to
    // 14; otherwise "байт". For example, 22 gives ones 2 and tens 22, so "22 байта", while 12 has
    // tens 12, so "12 байт".
    const qint64 tens = n % 100;
    const qint64 ones = n % 10;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(n) + (few ? " байта" : " байт");
}

// Shows the decimal value and then the low 32 bits in uppercase hex, padded to at least six
// digits. So 255 becomes "цвет 255 ($0000FF)", and -1 becomes $FFFFFFFF.
QString ColorText(qint64 color) {
    return QString("цвет %1 ($%2)")
        .arg(color)
        .arg(QString::number(static_cast<quint32>(color) & 0xFFFFFFFFu, 16).toUpper(), 6, '0');
}

// Kinds that return false have nothing to show. RunDecode leaves them out of both the per-packet
// element count and the value table.
bool HasDisplayedValue(ElementKind kind) {
    switch (kind) {
        case ElementKind::None:
        case ElementKind::Unknown:
        case ElementKind::HexDataSend:
        case ElementKind::RingSend:
        case ElementKind::SunCalcShow:
            return false;
        default:
            return true;
    }
}

// Exactly these six kinds can be set by NAME=VALUE in RunEncode. Each one is handled by a case of
// the switch there or by its numeric default.
bool IsEditor(ElementKind kind) {
    return kind == ElementKind::HexDataEditor || kind == ElementKind::IntDataEditor ||
           kind == ElementKind::FloatDataEditor || kind == ElementKind::CoordDataEditor ||
           kind == ElementKind::BinDataEditor || kind == ElementKind::ListDataEditor;
}

// The displayed value of an element, as the panel shows it.
QString Displayed(const PanelModel& panel, int i) {
    // The class-name tests run before the kind test. A TEdit or TComboBox therefore shows its text
    // even when its kind is one of the list kinds below.
    const QString cls = panel.className(i);
    const ElementKind kind = panel.kind(i);
    if (cls == "TComLed") return panel.lampOn(i) ? "вкл" : "выкл";
    if (cls == "TScrollBox") return ColorText(panel.color(i));
    if (cls == "TCheckBox") return panel.checked(i) ? "отмечен" : "не отмечен";
    if (cls == "TRxSpinEdit") return codec::SpinText(panel.spin(i));
    if (cls == "TEdit" || cls == "TComboBox" || cls == "TMyComboBox") return Quoted(panel.text(i));
    if (kind == ElementKind::StaticHexDataList || kind == ElementKind::StaticStrDataList ||
        kind == ElementKind::DynamicStrDataList) {
        return Quoted(panel.caption(i)) + ", " + ColorText(panel.color(i));
    }
    return Quoted(panel.caption(i));
}

// Rows of equal-width columns (the last column is not padded).
void PrintTable(const std::vector<QStringList>& rows) {
    // Widths are measured over every column except each row's last. Rows may differ in length, so
    // the vector grows whenever a longer row appears.
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c + 1 < row.size(); ++c) {
            if (qsizetype(widths.size()) <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Padded columns get two spaces beyond the widest entry. Any column that exists in a
            // row already has a width, because the first pass covered it.
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        }
        while (line.endsWith(' ')) line.chop(1);
        Out(line);
    }
}

QString ElementTitle(const PanelModel& panel, int i) {
    // Uses the element's ElementName hint, or "-" when that hint is empty.
    const QString name = panel.hintValue(i, codec::keys::ElementName);
    return name.isEmpty() ? QStringLiteral("-") : name;
}

// A packet argument: hex text (blanks allowed, any case) or "zero:ID" for the packet the
// history gives when nothing was received.
bool ReadPacketArgument(const QString& arg, QString* packet, QString* problem) {
    // The prefix is matched in any case, and the identifier is trimmed and uppercased. Here only
    // its length of 12 is checked before ZeroPacketText builds the packet.
    if (arg.startsWith("zero:", Qt::CaseInsensitive)) {
        const QString id = arg.mid(5).trimmed().toUpper();
        if (id.size() != 12) {
            *problem = "идентификатор после zero: должен содержать 12 цифр";
            return false;
        }
        *packet = codec::ZeroPacketText(id);
        return true;
    }
    QString text = arg;
    // All whitespace is removed wherever it appears, so "0a 1b" becomes "0A1B". Every character
    // must then be a hex digit, and the count must be even.
    text.remove(QRegularExpression("\\s"));
    text = text.toUpper();
    for (QChar c : text) {
        if (HexDigitValue(c) < 0) {
            *problem = QString("символ «%1» не является шестнадцатеричной цифрой").arg(c);
            return false;
        }
    }
    if (text.size() % 2) {
        *problem = "нечётное число цифр: пакет состоит из целых байт";
        return false;
    }
    *packet = text;
    return true;
}

int RunDecode(const QStringList& args) {
    if (args.size() < 2) {
        Err("usage: stationctl panel decode FILE PACKET...  (PACKET: hex text or zero:ID)");
        return 2;
    }
    PanelModel panel = PanelModel::Load(args[0]);
    QStringList packets;
    // Every packet is validated before any decoding. The first bad one stops with exit code 2,
    // numbered from 1 for the argument after FILE.
    for (int n = 1; n < args.size(); ++n) {
        QString packet, problem;
        if (!ReadPacketArgument(args[n], &packet, &problem)) {
            Err(QString("пакет %1: %2").arg(n).arg(problem));
            return 2;
        }
        packets << packet;
    }

    for (int n = 0; n < packets.size(); ++n) {
        const QString& p = packets[n];
        // Counts controls that have a displayed value and whose pack ID matches this packet. The
        // same filter, without the ID test, picks the rows of the table below.
        int bound = 0;
        for (int i = 0; i < panel.count(); ++i) {
            if (panel.isControl(i) && HasDisplayedValue(panel.kind(i)) &&
                codec::PackIDMatches(panel, i, p)) {
                ++bound;
            }
        }
        codec::PacketTrailer t;
        // The text was checked to hold an even number of hex digits, so half its length is the
        // byte count.
        QString line = QString("Пакет %1: %2").arg(n + 1).arg(ByteCount(p.size() / 2));
        if (codec::ReadPacketTrailer(p, &t)) {
            line += QString(", идентификатор %1, состояние %2%3")
                        .arg(t.packId)
                        .arg(t.deviceState())
                        .arg(t.alarm() ? " (авария)" : "");
            // The interval is printed from intervalByte, and only when intervalSeconds() is
            // non-zero.
            if (t.intervalSeconds()) line += QString(", интервал %1 ч").arg(t.intervalByte);
        } else {
            line += " (короче 10 байт: не пакет станции)";
        }
        line += QString(", элементов: %1").arg(bound);
        Out(line);
        if (bound == 0) Out("  ни один элемент панели не относится к этому идентификатору");
    }

    QString failure;
    // All packets are decoded in one call. A StationError is kept rather than returned, so the
    // table still shows the values set before it, and the exit code becomes 1.
    try {
        codec::DecodePackets(panel, packets);
    } catch (const StationError& e) {
        failure = e.message();
    }

    std::vector<QStringList> rows = {{"Компонент", "Вид", "Идентификатор", "Элемент", "Значение"}};
    for (int i = 0; i < panel.count(); ++i) {
        if (!panel.isControl(i) || !HasDisplayedValue(panel.kind(i))) continue;
        const QString id = panel.hintValue(i, codec::keys::PackID);
        rows.push_back({panel.name(i), panel.kindText(i), id.isEmpty() ? "-" : id,
                        ElementTitle(panel, i), Displayed(panel, i)});
    }
    Out("");
    PrintTable(rows);
    if (!failure.isEmpty()) {
        Err("Ошибка декодирования: " + failure);
        Err("Значения выше показаны такими, какими их оставило декодирование до ошибки.");
        return 1;
    }
    return 0;
}

bool ReadBool(const QString& text, bool* value) {
    static const QStringList yes = {"1", "да", "true", "вкл", "on", "yes"};
    static const QStringList no = {"0", "нет", "false", "выкл", "off", "no"};
    // Matching ignores case through toLower. The comma expression stores the value and then
    // returns true.
    if (yes.contains(text.toLower())) return *value = true, true;
    if (no.contains(text.toLower())) return *value = false, true;
    return false;
}

int FindEditor(const PanelModel& panel, const QString& name) {
    // The element name from the hints is tried first, so it wins over a component whose name is
    // the same.
    const int byElement = panel.FindElementByName(name);
    if (byElement >= 0) return byElement;
    return panel.findByComponentName(name);
}

int RunEncode(const QStringList& args) {
    if (args.size() < 2) {
        Err("usage: stationctl panel encode FILE BUTTON [NAME=VALUE ...]");
        return 2;
    }
    PanelModel panel = PanelModel::Load(args[0]);
    // When no send button matches, the error lists every HexDataSend element as its element name
    // plus its component name, or "нет" if there are none.
    const int button = codec::FindSendButton(panel, args[1]);
    if (button < 0) {
        QStringList names;
        for (int i = 0; i < panel.count(); ++i) {
            if (panel.kind(i) == ElementKind::HexDataSend) {
                names << Quoted(panel.hintValue(i, codec::keys::ElementName)) + " (" +
                             panel.name(i) + ")";
            }
        }
        Err(QString("кнопка отправки %1 не найдена; кнопки панели: %2")
                .arg(Quoted(args[1]), names.isEmpty() ? "нет" : names.join(", ")));
        return 2;
    }
    // The shown panel has always been decoded, which puts integer and coordinate editors into
    // the mode their descriptions ask for; values given here are taken the same way.
    for (int i = 0; i < panel.count(); ++i) {
        if (panel.isControl(i)) codec::ApplyEditorMode(panel, i);
    }

    for (int n = 2; n < args.size(); ++n) {
        const qsizetype eq = args[n].indexOf('=');
        // A result of -1 means no '=', and 0 means an empty name; both are rejected. Only the
        // first '=' splits, so the value may itself contain '=' or be empty.
        if (eq <= 0) {
            Err(QString("аргумент %1: ожидается ИМЯ=ЗНАЧЕНИЕ").arg(Quoted(args[n])));
            return 2;
        }
        const QString name = args[n].left(eq);
        const QString value = args[n].mid(eq + 1);
        const int i = FindEditor(panel, name);
        if (i < 0) {
            Err(QString("элемент %1 не найден на панели").arg(Quoted(name)));
            return 2;
        }
        const ElementKind kind = panel.kind(i);
        if (!IsEditor(kind)) {
            Err(QString("элемент %1 (%2) не является редактором")
                    .arg(Quoted(name), panel.kindText(i)));
            return 2;
        }
        codec::CheckElementClass(panel, i);
        switch (kind) {
            case ElementKind::HexDataEditor:
                panel.setText(i, value);
                break;
            case ElementKind::ListDataEditor:
                // A value missing from the list only produces a warning. The text is still set,
                // and the command continues to exit code 0.
                if (ListLookup(panel.hintValue(i, codec::keys::ValueList), value, 0).isEmpty()) {
                    Err(QString("предупреждение: %1 нет в списке значений элемента %2; "
                                "поле останется нулевым")
                            .arg(Quoted(value), Quoted(name)));
                }
                panel.setText(i, value);
                break;
            case ElementKind::BinDataEditor: {
                bool on = false;
                if (!ReadBool(value, &on)) {
                    Err(QString("элемент %1: ожидается 1 или 0 (да/нет), получено %2")
                            .arg(Quoted(name), Quoted(value)));
                    return 2;
                }
                panel.setChecked(i, on);
                break;
            }
            // The default case covers the integer, float and coordinate editors, the remaining
            // kinds IsEditor accepts.
            default: {
                // The regional comma, or a point for convenience on the command line.
                double number = 0;
                QString text = value;
                // Every '.' is replaced by the regional decimal separator. With a comma separator,
                // "12.5" becomes "12,5" before parsing.
                text.replace('.', regional::DecimalSeparator());
                if (!regional::TryTextToFloat(text, &number)) {
                    Err(QString("элемент %1: %2 не является числом")
                            .arg(Quoted(name), Quoted(value)));
                    return 2;
                }
                panel.setSpinValue(i, number);
                break;
            }
        }
    }

    // Prints the full command text first, then a table of the button's own data and each field's
    // byte range, hex, element and displayed value.
    const codec::EncodedCommand command = codec::EncodeCommandDetailed(panel, button);
    Out(command.text());
    std::vector<QStringList> rows;
    rows.push_back({"данные кнопки", command.prefix.isEmpty() ? "-" : command.prefix, "", ""});
    for (const codec::EncodedField& f : command.fields) {
        // Ranges are inclusive: byteNo 3 with 2 bytes prints "байт 3..4".
        const QString bytes = f.bytes > 1
                                  ? QString("байт %1..%2").arg(f.byteNo).arg(f.byteNo + f.bytes - 1)
                                  : QString("байт %1").arg(f.byteNo);
        rows.push_back({bytes, f.hex.isEmpty() ? "-" : f.hex,
                        ElementTitle(panel, f.index) + " (" + panel.kindText(f.index) + ")",
                        "= " + Displayed(panel, f.index)});
    }
    PrintTable(rows);
    // The total is half the length of the hex command text.
    Out("всего " + ByteCount(command.text().size() / 2));
    return 0;
}

stationctl::Registrar decodeCommand(
    {"panel decode",
     "panel decode FILE PACKET...   show every bound element after the packets "
     "(PACKET: hex text, or zero:ID)",
     &RunDecode});
stationctl::Registrar encodeCommand(
    {"panel encode",
     "panel encode FILE BUTTON [NAME=VALUE ...]   command text of a send button with editor values",
     &RunEncode});

}  // namespace

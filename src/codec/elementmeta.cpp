// Element kinds, control classes, Hint key access and description value readers.
#include "codec/elementmeta.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <limits>

#include "common/errors.h"
#include "common/regional.h"

namespace codec {

namespace {

struct KindInfo {
    ElementKind kind;
    const char16_t* text;
    const char* classes;  // comma-separated
};

// Builds the table once, on the first call. Every ElementKind except None and Unknown has exactly
// one row, so those two get no text and no classes. Row order is the order that KindFromText and
// InfoOf search.
const std::array<KindInfo, 22>& Kinds() {
    static const std::array<KindInfo, 22> kinds = {{
        {ElementKind::Panel, u"Панель", "TScrollBox"},
        {ElementKind::BinDataLed, u"Лампочка BinDataLed", "TComLed"},
        {ElementKind::HexDataLed, u"Лампочка HexDataLed", "TComLed"},
        {ElementKind::HexDataField, u"Поле HexDataField", "TPanel"},
        {ElementKind::StrDataField, u"Поле StrDataField", "TPanel"},
        {ElementKind::DynamicStrDataField, u"Поле DynamicStrDataField", "TPanel"},
        {ElementKind::IntDataField, u"Поле IntDataField", "TPanel"},
        {ElementKind::FloatDataField, u"Поле FloatDataField", "TPanel"},
        {ElementKind::DblFloatDataField, u"Поле DblFloatDataField", "TPanel"},
        {ElementKind::CalcDataField, u"Поле CalcDataField", "TPanel"},
        {ElementKind::StaticHexDataList, u"Список StaticHexDataList", "TPanel"},
        {ElementKind::StaticStrDataList, u"Список StaticStrDataList", "TPanel"},
        {ElementKind::DynamicStrDataList, u"Список DynamicStrDataList", "TPanel"},
        {ElementKind::HexDataEditor, u"Поле HexDataEditor", "TEdit"},
        {ElementKind::IntDataEditor, u"Поле IntDataEditor", "TRxSpinEdit"},
        {ElementKind::FloatDataEditor, u"Поле FloatDataEditor", "TRxSpinEdit"},
        {ElementKind::CoordDataEditor, u"Поле CoordDataEditor", "TRxSpinEdit"},
        {ElementKind::BinDataEditor, u"Поле BinDataEditor", "TCheckBox"},
        {ElementKind::ListDataEditor, u"Поле ListDataEditor", "TComboBox,TMyComboBox"},
        {ElementKind::HexDataSend, u"Кнопка HexDataSend", "TBitBtn"},
        {ElementKind::RingSend, u"Кнопка RingSend", "TBitBtn"},
        {ElementKind::SunCalcShow, u"Кнопка SunCalcShow", "TBitBtn"},
    }};
    return kinds;
}

// Linear search of the table. It returns nullptr for None and Unknown, which KindText and
// KindClasses turn into an empty text or an empty list.
const KindInfo* InfoOf(ElementKind kind) {
    for (const KindInfo& k : Kinds())
        if (k.kind == kind) return &k;
    return nullptr;
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

ElementKind KindFromText(const QString& text) {
    if (text.isEmpty()) return ElementKind::None;
    for (const KindInfo& k : Kinds())
        if (text == QStringView(k.text)) return k.kind;
    return ElementKind::Unknown;
}

QString KindText(ElementKind kind) {
    const KindInfo* info = InfoOf(kind);
    return info ? QString::fromUtf16(info->text) : QString();
}

QStringList KindClasses(ElementKind kind) {
    const KindInfo* info = InfoOf(kind);
    // Splitting at ',' turns "TComboBox,TMyComboBox" into two entries; nothing is trimmed, so the
    // table strings must not contain spaces.
    return info ? QString::fromLatin1(info->classes).split(',') : QStringList();
}

bool KindAcceptsClass(ElementKind kind, const QString& className) {
    // Exact, case-sensitive membership in the kind's class list; None and Unknown accept no class.
    return KindClasses(kind).contains(className);
}

const QStringList& PanelControlClasses() {
    static const QStringList classes = {
        "TLabel",      "TPanel",      "TBitBtn",         "TComLed",     "TEdit",
        "TImage",      "TRxSpinEdit", "TRxCheckListBox", "TMyComboBox", "TRxSpinButton",
        "TTabSet",     "TScrollBox",  "TrmSpeedButton",  "TComboBox",   "TCheckBox",
        "TrmCheckBox", "TRxClock",    "TrmNewComboBox"};
    return classes;
}

bool IsControlClass(const QString& className) {
    // Non-visual components a designer may drop on a window; a panel must not hold them.
    static const QStringList nonVisual = {
        "TTimer",      "TMainMenu",   "TPopupMenu",   "TMenuItem",
        "TImageList",  "TActionList", "TAction",      "TOpenDialog",
        "TSaveDialog", "TFontDialog", "TColorDialog", "TPrintDialog",
        "TFindDialog", "TDataSource", "TComPort",     "TApplicationEvents"};
    // Works as a blacklist: any class not listed, including an unknown or misspelt one, counts as
    // a control.
    return !nonVisual.contains(className);
}

// Traces: "a\r\nb\n" gives ["a", "b"], "a\n\nb" gives ["a", "", "b"], "\r\r" gives ["", ""], and
// an empty text gives an empty list.
QStringList SplitHelpLines(const QString& helpKeyword) {
    // As the toolkit's string lists take a text: a line break ends a line, and a break at
    // the very end does not start another one.
    QStringList lines;
    const qsizetype n = helpKeyword.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && helpKeyword[end] != '\r' && helpKeyword[end] != '\n') ++end;
        lines << helpKeyword.mid(pos, end - pos);
        pos = end;
        // CR followed by LF is consumed as one break, while LF followed by CR counts as two
        // breaks.
        if (pos < n && helpKeyword[pos] == '\r') ++pos;
        if (pos < n && helpKeyword[pos] == '\n') ++pos;
    }
    return lines;
}

QString KindTextOf(const QString& helpKeyword) {
    const QStringList lines = SplitHelpLines(helpKeyword);
    return lines.size() >= 2 ? lines[1] : QString();
}

int PageOf(const QString& helpKeyword) {
    const QStringList lines = SplitHelpLines(helpKeyword);
    if (lines.size() < 3) return -1;
    return static_cast<int>(ReadIntValue(lines[2], -1));
}

QString GetHintValue(const QString& key, const QString& hint) {
    const QString search = key + '=';
    // This is a plain, case-sensitive substring search, so "Key=" also matches at the end of a
    // longer key such as "XKey="; the first occurrence in the text wins.
    const qsizetype at = hint.indexOf(search);
    if (at < 0) return {};
    const qsizetype begin = at + search.size();
    const qsizetype end = hint.indexOf(kCrLf, begin);
    // Example: in "A=1\r\nB=2", key B has no CR LF after its value and reads as empty.
    if (end < 0) return {};
    return hint.mid(begin, end - begin);
}

QString SetHintValue(const QString& key, const QString& value, const QString& hint) {
    const QString search = key + '=';
    const qsizetype at = hint.indexOf(search);
    if (at < 0) {
        // The station only re-addresses keys a Hint holds; a missing key gets its own line,
        // after a line break when the last line lacks one, so no other value changes.
        QString text = hint;
        // Examples: "A=1" with B=2 becomes "A=1\r\nB=2\r\n", and an empty hint becomes "B=2\r\n".
        if (!text.isEmpty() && !text.endsWith(kCrLf)) text += kCrLf;
        return text + search + value + kCrLf;
    }
    const qsizetype p = at + search.size();
    qsizetype end = p;
    while (end < hint.size() && hint[end].unicode() > 13) ++end;
    QString text = hint;
    text.replace(p, end - p, value);
    return text;
}

// Lines are split as in SplitHelpLines, so a lone CR or LF also ends a line here, unlike
// GetHintValue. The key is the text before the first '='; a line starting with '=' yields an empty
// key, and duplicate keys are kept.
QStringList HintKeys(const QString& hint) {
    QStringList keys;
    for (const QString& line : SplitHelpLines(hint)) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0) keys << line.left(eq);
    }
    return keys;
}

qint64 ReadIntValue(const QString& text, qint64 fallback) {
    // The target reads these as 32-bit integers: hex up to $FFFFFFFF is the bit pattern,
    // anything beyond the 32-bit range is invalid.
    QString t = text.trimmed();
    bool negative = false;
    // Only one sign is taken: "+-5" leaves "-5", which fails the digit check and gives the
    // fallback.
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    }
    bool hex = false;
    // The sign must come before the hex mark. "$0x12" fails because 'x' is not a hex digit, and
    // "0x" alone leaves an empty text, which gives the fallback.
    if (t.startsWith('$')) {
        hex = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        hex = true;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return fallback;
    for (QChar c : t) {
        // Characters above 127 are rejected first, because isDigit would accept non-ASCII digits
        // and isxdigit needs a Latin-1 byte.
        if (c.unicode() >= 128) return fallback;
        if (hex ? !isxdigit(c.toLatin1()) : !c.isDigit()) return fallback;
    }
    bool ok = false;
    const quint64 magnitude = t.toULongLong(&ok, hex ? 16 : 10);
    // A digit string too long for 64 bits fails here and gives the fallback.
    if (!ok) return fallback;
    qint64 v;
    if (hex) {
        if (magnitude > 0xFFFFFFFFull) return fallback;
        // Hex is read as a 32-bit pattern: "$FFFFFFFF" reads as -1, and "-$1" also reads as -1.
        v = static_cast<qint32>(static_cast<quint32>(magnitude));
    } else {
        // 2147483648 is let through so that "-2147483648" can pass. Unsigned, it fails the range
        // check below, as does "-$80000000", whose negation exceeds the 32-bit maximum.
        if (magnitude > 2147483648ull) return fallback;
        v = static_cast<qint64>(magnitude);
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return fallback;
    return v;
}

double ReadRealValue(const QString& text, double fallback) {
    return regional::TextToFloatDef(text, fallback);
}

qint64 ReadColorValue(const QString& text, qint64 fallback) {
    // Uses the integer rules unchanged, so a colour name such as "clRed" gives the fallback here;
    // ColorFromIdent handles names.
    return ReadIntValue(text, fallback);
}

int ReadSizeValue(const QString& text) {
    // The texts must match exactly; nothing is trimmed, so "1 байт " gives 0.
    if (text == QStringLiteral("1 байт")) return 1;
    if (text == QStringLiteral("2 байта")) return 2;
    if (text == QStringLiteral("4 байта")) return 4;
    if (text == QStringLiteral("6 байт")) return 6;
    if (text == QStringLiteral("8 байт")) return 8;
    return 0;
}

// The fixed names are tried first, then the system names, both case-insensitive. *color is written
// only when the result is true.
bool ColorFromIdent(const QString& ident, qint64* color) {
    struct Named {
        const char* name;
        qint64 value;
    };
    static const Named kFixed[] = {
        {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},
        {"clOlive", 0x008080},  {"clNavy", 0x800000},       {"clPurple", 0x800080},
        {"clTeal", 0x808000},   {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},    {"clLtGray", 0xC0C0C0},
        {"clDkGray", 0x808080}, {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000},
    };
    static const char* const kSystem[] = {"clScrollBar",
                                          "clBackground",
                                          "clActiveCaption",
                                          "clInactiveCaption",
                                          "clMenu",
                                          "clWindow",
                                          "clWindowFrame",
                                          "clMenuText",
                                          "clWindowText",
                                          "clCaptionText",
                                          "clActiveBorder",
                                          "clInactiveBorder",
                                          "clAppWorkSpace",
                                          "clHighlight",
                                          "clHighlightText",
                                          "clBtnFace",
                                          "clBtnShadow",
                                          "clGrayText",
                                          "clBtnText",
                                          "clInactiveCaptionText",
                                          "clBtnHighlight",
                                          "cl3DDkShadow",
                                          "cl3DLight",
                                          "clInfoText",
                                          "clInfoBk",
                                          nullptr,
                                          "clHotLight",
                                          "clGradientActiveCaption",
                                          "clGradientInactiveCaption",
                                          "clMenuHighlight",
                                          "clMenuBar"};
    for (const Named& n : kFixed) {
        if (ident.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *color = n.value;
            return true;
        }
    }
    // A system colour's code is its index ORed into 0xFF000000 as signed 32 bits: "clScrollBar"
    // (index 0) gives -16777216 and "clBtnFace" (index 15) gives -16777201. The null slot matches
    // no identifier, so "clHotLight" keeps index 26.
    for (int i = 0; i < int(sizeof(kSystem) / sizeof(kSystem[0])); ++i) {
        if (kSystem[i] && ident.compare(QLatin1String(kSystem[i]), Qt::CaseInsensitive) == 0) {
            *color = static_cast<qint32>(0xFF000000u | static_cast<quint32>(i));
            return true;
        }
    }
    return false;
}

QString ZeroPad3(int n) {
    if (n >= 0 && n <= 9) return QStringLiteral("00") + QString::number(n);
    if (n >= 10 && n <= 99) return QStringLiteral("0") + QString::number(n);
    // Negative values and values above 99 are not padded: -5 gives "-5" and 1234 gives "1234".
    return QString::number(n);
}

void CopyFileKeepDate(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw StationError(
            QStringLiteral("Не удалось открыть файл «%1»: %2").arg(source, in.errorString()));
    // The whole source is read into memory before the target is touched.
    const QByteArray bytes = in.readAll();
    // The modification time is taken while the source is still open.
    const QDateTime modified = in.fileTime(QFileDevice::FileModificationTime);
    in.close();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw StationError(
            QStringLiteral("Не удалось записать файл «%1»: %2").arg(target, out.errorString()));
    // The copy is already committed at this point; opening it ReadWrite does not truncate it, and
    // the file must be open for setFileTime. If this step fails, the copy stays but its time is
    // not set.
    QFile stamped(target);
    if (!stamped.open(QIODevice::ReadWrite) ||
        !stamped.setFileTime(modified, QFileDevice::FileModificationTime))
        throw StationError(QStringLiteral("Не удалось установить время изменения файла «%1»: %2")
                               .arg(target, stamped.errorString()));
}

}  // namespace codec

// Element metadata of panel controls: kinds, description keys, and readers of their values.
#pragma once

#include <QString>
#include <QStringList>

namespace codec {

// Element kinds (line 2 of a control's HelpKeyword).
enum class ElementKind {
    None,  // fewer than two HelpKeyword lines: not bound to data
    Panel,
    BinDataLed,
    HexDataLed,
    HexDataField,
    StrDataField,
    DynamicStrDataField,
    IntDataField,
    FloatDataField,
    DblFloatDataField,
    CalcDataField,
    StaticHexDataList,
    StaticStrDataList,
    DynamicStrDataList,
    HexDataEditor,
    IntDataEditor,
    FloatDataEditor,
    CoordDataEditor,
    BinDataEditor,
    ListDataEditor,
    HexDataSend,
    RingSend,
    SunCalcShow,
    Unknown,  // a line 2 that names none of the above
};

// "Лампочка BinDataLed" <-> ElementKind::BinDataLed (exact text); Unknown for other text,
// None for the empty text.
ElementKind KindFromText(const QString& text);
QString KindText(ElementKind kind);  // empty for None and Unknown
// Control classes an element of the kind must have ("TRxSpinEdit"; "TComboBox" or
// "TMyComboBox"); empty for None and Unknown.
QStringList KindClasses(ElementKind kind);
bool KindAcceptsClass(ElementKind kind, const QString& className);

// The 18 control classes a panel may hold.
const QStringList& PanelControlClasses();
// False for well-known non-visual component classes (timers, menus, image lists, dialogs)
// that can sit in a window stream but are not controls; true for everything else.
bool IsControlClass(const QString& className);

// HelpKeyword lines: the text split at CR LF, CR or LF.
QStringList SplitHelpLines(const QString& helpKeyword);
QString KindTextOf(const QString& helpKeyword);  // line 2 or empty
int PageOf(const QString& helpKeyword);          // line 3 as an integer, -1 when missing/bad

// Key=Value lines of a Hint, exactly as the station has always read them:
// the value follows the first "Key=" up to the next CR LF; no CR LF after it: empty.
QString GetHintValue(const QString& key, const QString& hint);
// Replaces the value after the first "Key=": removes characters above code 13 there, then
// inserts Value. A hint without "Key=" gets the line "Key=Value" CR LF appended.
QString SetHintValue(const QString& key, const QString& value, const QString& hint);
// Keys in order of their lines ("Key=..." lines; a line without "=" is skipped).
QStringList HintKeys(const QString& hint);

// Readers of description values; absent or invalid text gives the fallback, never an error.
qint64 ReadIntValue(const QString& text, qint64 fallback);    // decimal, "$" or "0x" hex
double ReadRealValue(const QString& text, double fallback);   // regional decimal separator
qint64 ReadColorValue(const QString& text, qint64 fallback);  // integer colour 0xBBGGRR
int ReadSizeValue(const QString& text);  // "1 байт".."8 байт" -> 1,2,4,6,8; other text 0

// Colour constants of the window toolkit ("clRed", "clBtnFace"); system colours give their
// toolkit code (0xFF000000 | index, as a signed 32-bit value). False when unknown.
bool ColorFromIdent(const QString& ident, qint64* color);

// Decimal text of n with leading zeros to three digits: 5 -> "005", 123 -> "123".
QString ZeroPad3(int n);
// Copies a file, creating or overwriting the target, and gives the copy the source's
// modification time. Throws StationError (Russian message naming the file) on failure.
void CopyFileKeepDate(const QString& source, const QString& target);

// Description keys.
namespace keys {
inline const QString PackID = QStringLiteral("Идентификатор пакета");
inline const QString ByteNo = QStringLiteral("Номер байта");
inline const QString BitNo = QStringLiteral("Номер бита");
inline const QString ColorSet = QStringLiteral("Цвет при установленном бите");
inline const QString ColorClear = QStringLiteral("Цвет при снятом бите");
inline const QString BinaryMask = QStringLiteral("Бинарная маска");
inline const QString LitValue = QStringLiteral("Значение свечения");
inline const QString ByteCount = QStringLiteral("Количество байт");
inline const QString CharNo = QStringLiteral("Номер символа");
inline const QString CharCount = QStringLiteral("Количество символов");
inline const QString Marker = QStringLiteral("Идентификатор в строке");
inline const QString ValueList = QStringLiteral("Список значений");
inline const QString DataSize = QStringLiteral("Размер данных");
inline const QString NumberFormat = QStringLiteral("Формат числа");
inline const QString Multiplier = QStringLiteral("Множитель");
inline const QString Decimals = QStringLiteral("Длинна дробной части");
inline const QString Function = QStringLiteral("Функция");
inline const QString IntByteNo = QStringLiteral("Номер байта целой части");
inline const QString IntSize = QStringLiteral("Размер целой части");
inline const QString FracByteNo = QStringLiteral("Номер байта дробной части");
inline const QString FracSize = QStringLiteral("Размер дробной части");
inline const QString Formula = QStringLiteral("Формула");
inline const QString RecvByteNo = QStringLiteral("Номер байта при приёме");
inline const QString RecvBitNo = QStringLiteral("Номер бита при приёме");
inline const QString ElementName = QStringLiteral("Название элемента");
inline const QString Data = QStringLiteral("Данные");
inline const QString ButtonName = QStringLiteral("Название кнопки");
inline const QString SendByteNo = QStringLiteral("Номер байта при отправке");
inline const QString SendBitNo = QStringLiteral("Номер бита при отправке");
inline const QString Group1 = QStringLiteral("Название группы №1");
inline const QString Group2 = QStringLiteral("Название группы №2");
inline const QString Link = QStringLiteral("Ссылка");
inline const QString DataEditor = QStringLiteral("Редактор данных");
inline const QString LatitudeField = QStringLiteral("Поле широты");
inline const QString LongitudeField = QStringLiteral("Поле долготы");
inline const QString TimeZoneField = QStringLiteral("Поле часового пояса");
inline const QString SeasonField = QStringLiteral("Поле сезона");
inline const QString AutoDstField = QStringLiteral("Поле автоперехода");
inline const QString SunriseShiftField = QStringLiteral("Поле смещения восхода");
inline const QString SunsetShiftField = QStringLiteral("Поле смещения заката");
}  // namespace keys

}  // namespace codec

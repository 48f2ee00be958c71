// Packet decoding into panel elements: trailer, identifiers, kind rules, formulas, failures.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "common/hextext.h"
#include "support/files.h"
#include "support/printers.h"
#include "support/text.h"

namespace {

using codec::PanelModel;
using Hint = std::vector<std::pair<QString, QString>>;

// Twelve hex digits, six octets. The first octet is read as the packet type, 01 here, as the
// trailer test shows.
const QString kId = "01A1B2C3D4E5";

// A packet of the given data octets followed by interval, status, identifier, last octet.
QString Packet(const QString& data, const QString& id = kId) {
    // The trailer is read from the end: interval octet 00, status octet 00, the identifier and a
    // final octet. The data octets therefore sit at bytes 1, 2 and onward.
    return data + "0000" + id + "00";
}

pnlx::Component Control(const QString& cls, const QString& name, const QString& kind,
                        const Hint& hint) {
    pnlx::Component c;
    c.className = cls;
    c.name = name;
    QString text;
    // Each hint pair becomes a key=value line ended by CR LF in the Hint property. The kind goes
    // on the second line of HelpKeyword, after the element name. An empty hint or kind leaves its
    // property unset, as for the timer and the label below.
    for (const auto& [key, value] : hint) text += key + '=' + value + "\r\n";
    if (!hint.empty()) c.setString("Hint", text);
    if (!kind.isEmpty()) c.setString("HelpKeyword", name + "\r\n" + kind);
    return c;
}

PanelModel MakePanel(std::vector<pnlx::Component> controls) {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    // The controls become children of a root form, and their order gives the element indexes used
    // by Shown and the checks: the first control is index 0.
    file.root.children = std::move(controls);
    return PanelModel(std::move(file));
}

// What the element shows, in one text, whatever its class.
QString Shown(const PanelModel& panel, int i) {
    // Reads the property each class shows: lamp state, scroll box colour, check state, spin text,
    // or the text of edits and combo boxes. Any other class, TPanel included, shows its caption.
    const QString cls = panel.className(i);
    if (cls == "TComLed") return panel.lampOn(i) ? "on" : "off";
    if (cls == "TScrollBox") return QString::number(panel.color(i));
    if (cls == "TCheckBox") return panel.checked(i) ? "checked" : "unchecked";
    if (cls == "TRxSpinEdit") return codec::SpinText(panel.spin(i));
    if (cls == "TEdit" || cls == "TComboBox" || cls == "TMyComboBox") return panel.text(i);
    return panel.caption(i);
}

TEST(PacketTrailer, TenOctetPacket) {
    codec::PacketTrailer t;
    // Here octet 2 is the interval byte 18 and octet 3 the status 02, whose parts read as alarm
    // set, device state 1 and new-data type 2. The identifier's first octet gives packet type 01,
    // the only type for which the interval counts.
    ASSERT_TRUE(codec::ReadPacketTrailer("00180201A1B2C3D4E500", &t));
    EXPECT_EQ(t.packId, "01A1B2C3D4E5");
    EXPECT_EQ(t.packetType(), "01");
    EXPECT_EQ(t.statusByte, 2);
    EXPECT_TRUE(t.alarm());
    EXPECT_EQ(t.deviceState(), 1);
    EXPECT_EQ(t.newDataType(), 2);
    EXPECT_EQ(t.intervalByte, 0x18);
    EXPECT_EQ(t.intervalSeconds(), 86400);

    // Status 05 gives device state 3. The identifier 05A1B2C3D4E5 makes this packet type 05, so
    // its interval reads as 0 seconds.
    ASSERT_TRUE(codec::ReadPacketTrailer("AA180305A1B2C3D4E5FF", &t));
    EXPECT_EQ(t.deviceState(), 3);
    EXPECT_EQ(t.intervalSeconds(), 0) << "interval only counts for type 01";
    ASSERT_TRUE(codec::ReadPacketTrailer("00180101A1B2C3D4E500", &t));
    EXPECT_EQ(t.deviceState(), 2);
    EXPECT_EQ(t.newDataType(), 1);
    EXPECT_FALSE(codec::ReadPacketTrailer("180201A1B2C3D4E500", &t)) << "shorter than 10 octets";
}

TEST(PacketFields, FieldAndIdentifierPositions) {
    const QString p = "0102030405";
    // Byte numbers are 1-based and the count is in octets. The start is clamped to byte 1 and the
    // count to what is left, so even the largest 64-bit count returns the whole packet. A count of
    // 0, or a start beyond the end, gives empty text.
    EXPECT_EQ(codec::PacketField(p, 1, 1), "01");
    EXPECT_EQ(codec::PacketField(p, 2, 2), "0203");
    EXPECT_EQ(codec::PacketField(p, 4, 4), "0405") << "short packet gives what is left";
    EXPECT_EQ(codec::PacketField(p, 9, 1), "") << "beyond the packet";
    EXPECT_EQ(codec::PacketField(p, 0, 1), "01") << "byte 0 reads from the start";
    EXPECT_EQ(codec::PacketField(p, -5, 2), "0102");
    EXPECT_EQ(codec::PacketField(p, 1, 0), "");
    EXPECT_EQ(codec::PacketField(p, 1, 0x7FFFFFFFFFFFFFFF), p);

    struct Case {
        const char* name;
        QString id;
        QString packet;
        bool matches;
    };
    // The element's identifier is compared case-sensitively with the packet's, so a lower-case
    // form never matches. With packet text shorter than 14 digits, as in the 13-digit row, the
    // comparison starts at the beginning of the text.
    const Case cases[] = {
        {"exact identifier", kId, "00180201A1B2C3D4E500", true},
        {"lower-case element identifier never matches", "01a1b2c3d4e5", "00180201A1B2C3D4E500",
         false},
        {"other address", "01A1B2C3D4E6", "00180201A1B2C3D4E500", false},
        {"empty identifier", "", "00180201A1B2C3D4E500", false},
        {"text shorter than 14: from the start", "ABCDEF012345", "ABCDEF0123456", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codec::PackIDMatches(c.id, c.packet), c.matches) << c.name;

    // A zero packet is 282 digits, 141 octets, and carries the identifier it was built for, so it
    // matches that identifier's elements.
    EXPECT_EQ(codec::ZeroPacketText(kId).size(), 282);
    EXPECT_TRUE(codec::PackIDMatches(kId, codec::ZeroPacketText(kId)));
}

TEST(Formula, ParseFormulaSplitsOperandsAndOperators) {
    struct Case {
        const char* name;
        QString formula;
        QStringList operands;
        QString operators;
    };
    // Operands are the texts inside brackets, blanks and commas included. The operators are the
    // characters found after each closing bracket, so the M after the last operand is still listed
    // although no operand follows it. Text with no brackets yields nothing.
    const Case cases[] = {
        {"three operands", "[A]+[B]*[2]", {"A", "B", "2"}, "+*"},
        {"names with blanks and commas",
         U("[Ток насоса 1]*[0,38]"),
         {U("Ток насоса 1"), "0,38"},
         "*"},
        {"trailing operator ignored", "[A]D[B]M", {"A", "B"}, "DM"},
        {"no brackets", "A+B", {}, ""},
        {"empty", "", {}, ""},
    };
    for (const Case& c : cases) {
        const codec::ParsedFormula f = codec::ParseFormula(c.formula);
        EXPECT_EQ(f.operands, c.operands) << c.name;
        EXPECT_EQ(f.operators, c.operators) << c.name;
    }
}

// One element and one packet per row: what the element shows afterwards.
struct KindCase {
    const char* name;
    QString cls;
    QString kind;
    Hint hint;
    QString data;  // data octets of the packet (the trailer is added)
    // This is the expected result of Shown. For TPanel rows the preset caption means the decoder
    // left the element untouched.
    QString shown;
};

TEST(DecodeKinds, EachKindShowsItsField) {
    // Rows whose identifier differs, even only in case, leave the element alone.
    const QString id = U("Идентификатор пакета");
    // A byte number may be written with a $ prefix, so $02 reads as byte 2.
    const QString byte = U("Номер байта");
    // Bits count from 1 at the lowest bit: 05 = 00000101 has bits 1 and 3 set and bit 2 clear. Bit
    // 8 is the top bit of its byte, and bit 9 reads as clear even in FF.
    const QString bit = U("Номер бита");
    const QString size = U("Размер данных");
    // Multipliers need a decimal comma. 0.1 is not a number, so the 0A row shows 10 without
    // scaling, while FFF6 × 0,1 reads as -10 × 0,1 = -1,0 with 1 decimal.
    const QString mul = U("Множитель");
    // Without this key a FloatDataField shows 2 decimals, so 3FC00000 gives 1,50. On a spin editor
    // a negative fractional multiplier adds one decimal: FB = -5, and × -0,5 = 2,5, shown with 2 +
    // 1 = 3 decimals.
    const QString dec = U("Длинна дробной части");
    // Only the exact unsigned format text reads FFF6 as 65526; without the key the field is
    // signed.
    const QString fmt = U("Формат числа");
    // Editors read from their own receive-side byte and bit keys, not from the display keys.
    const QString rbyte = U("Номер байта при приёме");
    const QString count = U("Количество байт");
    // String kinds turn octets into Latin-1 characters as HexToChars does, so 41 C8 42 shows AÈB.
    // The dynamic kinds take the given count of characters right after the marker text and show
    // nothing when the marker is absent.
    const QString chars = U("Количество символов");
    const QString list = U("Список значений");
    // Colours 255 and 65280 go with keys 00 and 01. A list display shows the text for the key read
    // from the packet, and a key not in the list shows empty text.
    const QString displayList = U("00:Выкл:255;01:Вкл:65280");
    // Integer functions on 0096 = 150: DIV 60 gives 2 and MOD 60 gives 30, while FF6A = -150 DIV
    // 60 gives -2. An 8-byte integer stays empty, function or not, as HexToIntText does. The
    // masked hex lamp lights when the byte ANDed with the mask equals the glow value: 35 & 0F =
    // 05, but 36 & 0F = 06.
    const KindCase cases[] = {
        {"bit 1 of 05 is set",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "1"}, {bit, "1"}},
         "05",
         "on"},
        {"bit 2 of 05 is clear",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "1"}, {bit, "2"}},
         "05",
         "off"},
        {"bit 3 of 05 is set",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "1"}, {bit, "3"}},
         "05",
         "on"},
        {"bit 8 is the top bit",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "2"}, {bit, "8"}},
         "0080",
         "on"},
        {"bit number 9 reads as clear",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "1"}, {bit, "9"}},
         "FF",
         "off"},
        {"byte number written $02",
         "TComLed",
         U("Лампочка BinDataLed"),
         {{id, kId}, {byte, "$02"}, {bit, "1"}},
         "0001",
         "on"},
        {"masked hex lamp lit: 35 masked is 05",
         "TComLed",
         U("Лампочка HexDataLed"),
         {{id, kId},
          {byte, "1"},
          {U("Бинарная маска"), "00001111"},
          {U("Значение свечения"), "05"}},
         "35",
         "on"},
        {"masked hex lamp off for 36",
         "TComLed",
         U("Лампочка HexDataLed"),
         {{id, kId},
          {byte, "1"},
          {U("Бинарная маска"), "00001111"},
          {U("Значение свечения"), "05"}},
         "36",
         "off"},
        {"hex lamp without mask compares the byte",
         "TComLed",
         U("Лампочка HexDataLed"),
         {{id, kId}, {byte, "1"}, {U("Значение свечения"), "35"}},
         "35",
         "on"},
        {"panel colour for a set bit",
         "TScrollBox",
         U("Панель"),
         {{id, kId},
          {byte, "1"},
          {bit, "3"},
          {U("Цвет при установленном бите"), "255"},
          {U("Цвет при снятом бите"), "$00FF00"}},
         "04",
         "255"},
        {"panel colour for a clear bit",
         "TScrollBox",
         U("Панель"),
         {{id, kId},
          {byte, "1"},
          {bit, "1"},
          {U("Цвет при установленном бите"), "255"},
          {U("Цвет при снятом бите"), "$00FF00"}},
         "04",
         "65280"},
        {"hex field",
         "TPanel",
         U("Поле HexDataField"),
         {{id, kId}, {byte, "2"}, {count, "2"}},
         "00ABCD",
         "ABCD"},
        {"hex field beyond a short packet is empty",
         "TPanel",
         U("Поле HexDataField"),
         {{id, kId}, {byte, "40"}, {count, "2"}},
         "00",
         ""},
        {"string field as Latin-1 characters",
         "TPanel",
         U("Поле StrDataField"),
         {{id, kId}, {U("Номер символа"), "2"}, {chars, "3"}},
         "0041C842",
         U("AÈB")},
        {"characters after the marker",
         "TPanel",
         U("Поле DynamicStrDataField"),
         {{id, kId}, {U("Идентификатор в строке"), "T="}, {chars, "3"}},
         AnsiToHex("xxT=123yy"),
         "123"},
        {"marker absent shows nothing",
         "TPanel",
         U("Поле DynamicStrDataField"),
         {{id, kId}, {U("Идентификатор в строке"), "Q="}, {chars, "3"}},
         AnsiToHex("xxT=123yy"),
         ""},
        {"hex list text",
         "TPanel",
         U("Список StaticHexDataList"),
         {{id, kId}, {byte, "1"}, {count, "1"}, {list, displayList}},
         "01",
         U("Вкл")},
        {"hex list key not in the list",
         "TPanel",
         U("Список StaticHexDataList"),
         {{id, kId}, {byte, "1"}, {count, "1"}, {list, displayList}},
         "02",
         ""},
        {"character list",
         "TPanel",
         U("Список StaticStrDataList"),
         {{id, kId},
          {U("Номер символа"), "1"},
          {chars, "2"},
          {list, U("OK:Норма:0;ER:Ошибка:255")}},
         AnsiToHex("ER"),
         U("Ошибка")},
        {"list after a marker",
         "TPanel",
         U("Список DynamicStrDataList"),
         {{id, kId},
          {U("Идентификатор в строке"), "S:"},
          {chars, "1"},
          {list, U("1:Да:0;0:Нет:0")}},
         AnsiToHex("..S:1"),
         U("Да")},
        {"signed FFF6 × 0,1 with 1 decimal",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("2 байта")}, {mul, "0,1"}, {dec, "1"}},
         "FFF6",
         "-1,0"},
        {"unsigned FFF6",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("2 байта")}, {fmt, U("Без знака")}},
         "FFF6",
         "65526"},
        {"VALUE DIV 60 of 150",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("2 байта")}, {U("Функция"), "VALUE DIV 60"}},
         "0096",
         "2"},
        {"VALUE MOD 60 of 150",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("2 байта")}, {U("Функция"), "VALUE MOD 60"}},
         "0096",
         "30"},
        {"VALUE DIV 60 truncates toward zero",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("2 байта")}, {U("Функция"), "VALUE DIV 60"}},
         "FF6A",
         "-2"},
        {"8-byte integer is empty",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("8 байт")}},
         "0000000000000001",
         ""},
        {"8-byte integer with a function is empty too",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("8 байт")}, {U("Функция"), "VALUE DIV 60"}},
         "0000000000000001",
         ""},
        {"multiplier with a point is not a number",
         "TPanel",
         U("Поле IntDataField"),
         {{id, kId}, {byte, "1"}, {size, U("1 байт")}, {mul, "0.1"}},
         "0A",
         "10"},
        {"single with 2 decimals by default",
         "TPanel",
         U("Поле FloatDataField"),
         {{id, kId}, {byte, "1"}, {size, U("4 байта")}},
         "3FC00000",
         "1,50"},
        {"48-bit real",
         "TPanel",
         U("Поле FloatDataField"),
         {{id, kId}, {byte, "1"}, {size, U("6 байт")}, {dec, "1"}},
         "200000000084",
         "10,0"},
        {"real of unknown size is empty",
         "TPanel",
         U("Поле FloatDataField"),
         {{id, kId}, {byte, "1"}, {size, U("3 байта")}},
         "3FC00000",
         ""},
        {"whole part and fraction part",
         "TPanel",
         U("Поле DblFloatDataField"),
         {{id, kId},
          {U("Номер байта целой части"), "1"},
          {U("Размер целой части"), U("4 байта")},
          {U("Номер байта дробной части"), "5"},
          {U("Размер дробной части"), U("4 байта")}},
         "40B000003F400000",
         "5,75"},
        {"both parts keep the sign",
         "TPanel",
         U("Поле DblFloatDataField"),
         {{id, kId},
          {U("Номер байта целой части"), "1"},
          {U("Размер целой части"), U("4 байта")},
          {U("Номер байта дробной части"), "1"},
          {U("Размер дробной части"), U("4 байта")}},
         "C0300000",
         "-2,75"},
        {"missing fraction part shows the whole part as read",
         "TPanel",
         U("Поле DblFloatDataField"),
         {{id, kId}, {U("Номер байта целой части"), "1"}, {U("Размер целой части"), U("4 байта")}},
         "40B00000",
         "5,5"},
        {"hex editor",
         "TEdit",
         U("Поле HexDataEditor"),
         {{id, kId}, {rbyte, "2"}, {count, "2"}},
         "001A2B",
         "1A2B"},
        {"integer editor with multiplier 1 is in integer mode",
         "TRxSpinEdit",
         U("Поле IntDataEditor"),
         {{id, kId}, {rbyte, "1"}, {size, U("2 байта")}},
         "FFFE",
         "-2"},
        {"integer editor with multiplier 0,1 shows 2 decimals",
         "TRxSpinEdit",
         U("Поле IntDataEditor"),
         {{id, kId}, {rbyte, "1"}, {size, U("2 байта")}, {mul, "0,1"}},
         "007D",
         "12,50"},
        {"negative fractional multiplier shows one more decimal",
         "TRxSpinEdit",
         U("Поле IntDataEditor"),
         {{id, kId}, {rbyte, "1"}, {size, U("1 байт")}, {mul, "-0,5"}, {dec, "2"}},
         "FB",
         "2,500"},
        {"float editor keeps the file's integer mode and rounds",
         "TRxSpinEdit",
         U("Поле FloatDataEditor"),
         {{id, kId}, {rbyte, "1"}, {size, U("8 байт")}},
         "3FF8000000000000",
         "2"},
        {"coordinate 0D11 is 55,45",
         "TRxSpinEdit",
         U("Поле CoordDataEditor"),
         {{id, kId}, {rbyte, "1"}},
         "0D11",
         "55,45"},
        {"coordinate F2EF is -55,45",
         "TRxSpinEdit",
         U("Поле CoordDataEditor"),
         {{id, kId}, {rbyte, "1"}},
         "F2EF",
         "-55,45"},
        {"bit editor",
         "TCheckBox",
         U("Поле BinDataEditor"),
         {{id, kId}, {rbyte, "2"}, {U("Номер бита при приёме"), "8"}},
         "0080",
         "checked"},
        {"list editor",
         "TComboBox",
         U("Поле ListDataEditor"),
         {{id, kId}, {rbyte, "1"}, {count, "1"}, {list, U("00:Ручной;01:Авто")}},
         "01",
         U("Авто")},
        {"list editor on the station's own combo box",
         "TMyComboBox",
         U("Поле ListDataEditor"),
         {{id, kId}, {rbyte, "1"}, {count, "1"}, {list, U("00:Ручной;01:Авто")}},
         "00",
         U("Ручной")},
        {"element of another packet is left alone",
         "TPanel",
         U("Поле HexDataField"),
         {{id, "01A1B2C3D4E6"}, {byte, "1"}, {count, "1"}},
         "AB",
         U("как было")},
        {"lower-case identifier is left alone",
         "TPanel",
         U("Поле HexDataField"),
         {{id, "01a1b2c3d4e5"}, {byte, "1"}, {count, "1"}},
         "AB",
         U("как было")},
        {"unknown kind is left alone",
         "TPanel",
         U("Поле NoSuchField"),
         {{id, kId}, {byte, "1"}, {count, "1"}},
         "AB",
         U("как было")},
    };
    // Every row gets a fresh one-element panel, so no decoded value or edit carries over between
    // rows.
    for (const KindCase& c : cases) {
        pnlx::Component control = Control(c.cls, "Element", c.kind, c.hint);
        // The preset caption lets an untouched TPanel be told apart from one cleared to empty
        // text.
        if (c.cls == "TPanel") control.setString("Caption", U("как было"));
        // DblFloatDataField rows add the whole-number part of the first real to the fractional
        // part of the second. 5,5 and 0,75 give 5,75; C0300000 read for both parts gives -2 - 0,75
        // = -2,75; and without a fraction part the first real shows as read, 5,5.
        PanelModel panel = MakePanel({control});
        // Spin editors built here set no ValueType, so they keep integer mode unless a fractional
        // multiplier gives 2 decimals. 007D × 0,1 = 12,50, while the float editor's
        // 3FF8000000000000 = 1,5 is rounded to 2. Coordinate editors show 0D11 = 3345 minutes as
        // 55,45.
        codec::DecodePackets(panel, {Packet(c.data)});
        EXPECT_EQ(Shown(panel, 0), c.shown) << c.name;
    }
}

TEST(DecodeKinds, ListColourAndSpinRange) {
    const Hint listHint = {{U("Идентификатор пакета"), kId},
                           {U("Номер байта"), "1"},
                           {U("Количество байт"), "1"},
                           {U("Список значений"), U("00:Выкл:255;01:Вкл:65280;02:Без цвета:")}};
    struct Case {
        const char* name;
        QString data;
        qint64 colour;
    };
    // A list display takes its colour from the entry's third field. A key not in the list, or an
    // entry with an empty colour, gives 16777215, white.
    const Case cases[] = {
        {"colour of the entry", "01", 65280},
        {"key not in the list gives white", "07", 16777215},
        {"empty colour gives white", "02", 16777215},
    };
    for (const Case& c : cases) {
        PanelModel panel =
            MakePanel({Control("TPanel", "List", U("Список StaticHexDataList"), listHint)});
        codec::DecodePackets(panel, {Packet(c.data)});
        EXPECT_EQ(panel.color(0), c.colour) << c.name;
    }

    // The editor's own range from the panel file holds the decoded value.
    pnlx::Component spin = Control("TRxSpinEdit", "Spin", U("Поле IntDataEditor"),
                                   {{U("Идентификатор пакета"), kId},
                                    {U("Номер байта при приёме"), "1"},
                                    {U("Размер данных"), U("2 байта")}});
    // The decoded 01F4 = 500 is held to the file's MaxValue of 100, and the editor stays in
    // integer mode.
    spin.setReal("MinValue", 0);
    spin.setReal("MaxValue", 100);
    PanelModel panel = MakePanel({spin});
    codec::DecodePackets(panel, {Packet("01F4")});
    EXPECT_EQ(panel.spin(0).value, 100);
    EXPECT_EQ(panel.spin(0).mode, codec::SpinMode::Integer);
}

TEST(DecodeKinds, ShortPacketReadsAsEmptyOrZero) {
    // Every element addresses byte 30; the packet has 10 octets.
    const QString id = U("Идентификатор пакета");
    pnlx::Component lamp = Control("TComLed", "Lamp", U("Лампочка BinDataLed"),
                                   {{id, kId}, {U("Номер байта"), "30"}, {U("Номер бита"), "1"}});
    // Each element starts with a value that the checks below show replaced: the lamp is on, the
    // caption is 17, the spin is 9 and the box is checked.
    lamp.setIdent("State", "lsOn");
    pnlx::Component number =
        Control("TPanel", "Number", U("Поле IntDataField"),
                {{id, kId}, {U("Номер байта"), "30"}, {U("Размер данных"), U("2 байта")}});
    number.setString("Caption", "17");
    pnlx::Component list = Control("TPanel", "List", U("Список StaticHexDataList"),
                                   {{id, kId},
                                    {U("Номер байта"), "30"},
                                    {U("Количество байт"), "1"},
                                    {U("Список значений"), U("%%:Любое:255")}});
    pnlx::Component spin = Control(
        "TRxSpinEdit", "Spin", U("Поле IntDataEditor"),
        {{id, kId}, {U("Номер байта при приёме"), "30"}, {U("Размер данных"), U("2 байта")}});
    spin.setReal("Value", 9);
    pnlx::Component check = Control(
        "TCheckBox", "Check", U("Поле BinDataEditor"),
        {{id, kId}, {U("Номер байта при приёме"), "30"}, {U("Номер бита при приёме"), "1"}});
    check.setBool("Checked", true);
    PanelModel panel = MakePanel({lamp, number, list, spin, check});
    // The bare 10-octet trailer carries kId, so every element is applied. Byte 30 lies beyond the
    // packet, so each field reads as empty text: the lamp goes off, the number field empties, and
    // the spin editor and check box read as 0.
    codec::DecodePackets(panel, {"00180201A1B2C3D4E500"});
    EXPECT_EQ(Shown(panel, 0), "off");
    EXPECT_EQ(Shown(panel, 1), "");
    EXPECT_EQ(Shown(panel, 2), "") << "an empty key matches no entry, not even a catch-all";
    EXPECT_EQ(Shown(panel, 3), "0");
    EXPECT_EQ(Shown(panel, 4), "unchecked");
}

// An editor the operator changed keeps the operator's value while packets arrive; the
// displays beside it follow them. Taking the edit back shows the newest packet held for it,
// or, without one, what the editor showed before the edit.
TEST(DecodeOperatorEdits, AnEditedEditorIsHeldAndRevertedToTheNewestPacket) {
    const QString id = U("Идентификатор пакета");
    pnlx::Component field =
        Control("TPanel", "Field", U("Поле IntDataField"),
                {{id, kId}, {U("Номер байта"), "1"}, {U("Размер данных"), U("1 байт")}});
    pnlx::Component spin =
        Control("TRxSpinEdit", "Spin", U("Поле IntDataEditor"),
                {{id, kId}, {U("Номер байта при приёме"), "1"}, {U("Размер данных"), U("1 байт")}});
    pnlx::Component check =
        Control("TCheckBox", "Check", U("Поле BinDataEditor"),
                {{id, kId}, {U("Номер байта при приёме"), "1"}, {U("Номер бита при приёме"), "1"}});
    PanelModel panel = MakePanel({field, spin, check});
    codec::DecodePackets(panel, {Packet("05")});
    // Before any edit the spin editor follows the packet, so 05 shows 5.
    ASSERT_EQ(Shown(panel, 1), "5");

    panel.markEdited(0);  // a display is never marked
    EXPECT_FALSE(panel.isEdited(0));
    panel.markEdited(1);
    // The editor is marked first, then given the operator's value. The later packets 07 and 09
    // update the display field but are only held for the two edited editors.
    panel.setSpinValue(1, 42);
    panel.markEdited(2);
    panel.setChecked(2, false);
    codec::DecodePackets(panel, {Packet("07")});
    codec::DecodePackets(panel, {Packet("09")});
    EXPECT_EQ(Shown(panel, 0), "9");
    EXPECT_EQ(Shown(panel, 1), "42");
    EXPECT_EQ(Shown(panel, 2), "unchecked");

    // RevertEdit clears the mark and shows the newest held packet, 09, not 07 or the operator's
    // 42.
    codec::RevertEdit(panel, 1);
    EXPECT_FALSE(panel.isEdited(1));
    EXPECT_EQ(Shown(panel, 1), "9");

    panel.forgetEdit(2);  // sent: the operator's value stays until the next packet
    EXPECT_EQ(Shown(panel, 2), "unchecked");
    // 0B = 00001011 has bit 1 set, and the check box, no longer marked, takes it again.
    codec::DecodePackets(panel, {Packet("0B")});
    EXPECT_EQ(Shown(panel, 2), "checked");

    // No packet arrives between this edit and its revert, so the spin editor returns to 0B = 11,
    // the value it showed before the edit.
    panel.markEdited(1);
    panel.setSpinValue(1, 3);
    codec::RevertEdit(panel, 1);
    EXPECT_EQ(Shown(panel, 1), "11") << "no packet since the edit: the value before it";
}

// A panel of two value fields A and B, a spin editor S and one calculated field.
PanelModel FormulaPanel(const QString& formula, const QString& a = "3", const QString& b = "4") {
    // The value fields carry only an element name and no packet identifier, so decoding never
    // changes them. Their captions hold the values the formulas read.
    auto field = [](const QString& name, const QString& caption) {
        pnlx::Component c =
            Control("TPanel", name, U("Поле HexDataField"), {{U("Название элемента"), name}});
        c.setString("Caption", caption);
        return c;
    };
    pnlx::Component spin =
        Control("TRxSpinEdit", "S", U("Поле FloatDataEditor"), {{U("Название элемента"), "S"}});
    // This is a float-mode spin editor holding 2,5, and formulas read its shown text: [S]*[A] =
    // 2,5 × 3 = 7,5.
    spin.setIdent("ValueType", "vtFloat");
    spin.setReal("Value", 2.5);
    // The lamp named L is a class that formulas pass over.
    pnlx::Component lamp =
        Control("TComLed", "L", U("Лампочка BinDataLed"), {{U("Название элемента"), "L"}});
    pnlx::Component calc = Control("TPanel", "Calc", U("Поле CalcDataField"),
                                   {{U("Формула"), formula}, {U("Название элемента"), "C"}});
    // This caption stays when no operand resolves to a value.
    calc.setString("Caption", U("прежнее"));
    return MakePanel({field("A", a), field("B", b), spin, lamp, calc});
}

TEST(Formula, EvaluatesLeftToRight) {
    struct Case {
        const char* name;
        QString formula;
        QString a;
        QString b;
        QString result;
    };
    // Operators apply left to right with no precedence: (3 + 4) × 2 = 14. Missing operands and
    // unknown operators are skipped, leaving the accumulator, which starts at 0, so [Z]+[A] is 0 +
    // 3. D truncates toward zero, so -7,9 D 2 = -3. M works beyond 32 bits, so 9007199254740991 M
    // 10 = 1.
    const Case cases[] = {
        {"no precedence", "[A]+[B]*[2]", "3", "4", "14"},
        {"missing element skipped", "[A]/[Z]", "3", "4", "3"},
        {"operand 0 names no element", "[A]+[0]", "3", "4", "3"},
        {"regional decimals", "[A]*[0,5]", "3", "4", "1,5"},
        {"captions with decimal comma", "[A]-[B]", "-1,0", "0,25", "-1,25"},
        {"integer quotient truncates toward zero", "[A]D[B]", "-7,9", "2", "-3"},
        {"integer remainder", "[A]M[B]", "150", "60", "30"},
        {"remainder of a value beyond 32 bits", "[A]M[B]", "9007199254740991", "10", "1"},
        {"spin editor text", "[S]*[A]", "3", "4", "7,5"},
        {"element of another class is passed over", "[A]+[L]", "3", "4", "3"},
        {"first operand missing keeps acc 0", "[Z]+[A]", "3", "4", "3"},
        {"all operands missing keeps the caption", "[Z]", "3", "4", U("прежнее")},
        {"unknown operator leaves acc", "[A]^[B]", "3", "4", "3"},
        {"empty caption reads as 0", "[A]+[B]", "", "4", "4"},
    };
    for (const Case& c : cases) {
        PanelModel panel = FormulaPanel(c.formula, c.a, c.b);
        codec::EvaluateCalcFields(panel);
        EXPECT_EQ(panel.caption(4), c.result) << c.name;
    }
}

TEST(Formula, DivisionByZeroFails) {
    // For D and M the divisor 0,4 already counts as zero, while / needs B's caption set to exactly
    // 0. Each throws DivisionError whose message names the calculated element, Calc.
    for (const QString formula : {"[A]/[B]", "[A]D[B]", "[A]M[B]"}) {
        PanelModel panel = FormulaPanel(formula, "3", "0,4");
        if (formula == "[A]/[B]") panel.setCaption(1, "0");
        try {
            codec::EvaluateCalcFields(panel);
            ADD_FAILURE() << formula.toStdString() << ": no error";
        } catch (const DivisionError& e) {
            EXPECT_TRUE(e.message().contains("Calc")) << e.message().toStdString();
        }
    }
}

TEST(Formula, IntegerOperationBeyond64BitsFails) {
    // 1E30 lies beyond the 64-bit integer range D works in, so StationError is thrown. The caption
    // keeps the accumulator from before that step, the value of A.
    PanelModel panel = FormulaPanel("[A]D[B]", "1E30", "2");
    try {
        codec::EvaluateCalcFields(panel);
        FAIL() << "no error";
    } catch (const StationError& e) {
        EXPECT_TRUE(e.message().contains(U("вне диапазона"))) << e.message().toStdString();
    }
    EXPECT_EQ(panel.caption(4), "1E30") << "the caption shows the value before the operation";
}

TEST(Formula, CalculatedFieldsRunInOrderAfterAPacket) {
    // C1 reads C2 before C2 is recomputed; a division error stops the fields after it.
    auto calc = [](const QString& name, const QString& formula, const QString& caption) {
        pnlx::Component c = Control("TPanel", name, U("Поле CalcDataField"),
                                    {{U("Формула"), formula}, {U("Название элемента"), name}});
        c.setString("Caption", caption);
        return c;
    };
    pnlx::Component value = Control("TPanel", "V", U("Поле IntDataField"),
                                    {{U("Идентификатор пакета"), kId},
                                     {U("Номер байта"), "1"},
                                     {U("Размер данных"), U("1 байт")},
                                     {U("Название элемента"), "V"}});
    {
        // Calculated fields run in panel order, so C1 uses C2's old caption: 100 + 1 = 101, then
        // C2 = 5 × 2 = 10. The next packet gives C1 = 10 + 1 = 11.
        PanelModel panel =
            MakePanel({value, calc("C1", "[C2]+[1]", "0"), calc("C2", "[V]*[2]", "100")});
        codec::DecodePackets(panel, {Packet("05")});
        EXPECT_EQ(panel.caption(1), "101") << "sees the previous result of a later field";
        EXPECT_EQ(panel.caption(2), "10");
        codec::DecodePackets(panel, {Packet("05")});
        EXPECT_EQ(panel.caption(1), "11");
    }
    {
        // Zero comes last and still shows its preset 0 when C2 divides by it. C2 therefore throws
        // after C1 is updated, and no field after C2 is recomputed.
        PanelModel panel =
            MakePanel({value, calc("C1", "[V]*[2]", "0"), calc("C2", "[V]/[Zero]", "x"),
                       calc("C3", "[V]", "y"), calc("Zero", "[V]-[V]", "0")});
        EXPECT_THROW(codec::DecodePackets(panel, {Packet("05")}), DivisionError);
        EXPECT_EQ(panel.caption(0), "5") << "the packet was applied";
        EXPECT_EQ(panel.caption(1), "10") << "earlier calculated field updated";
        // The failing field holds the accumulator from before the division, V = 5, not its preset
        // x.
        EXPECT_EQ(panel.caption(2), "5")
            << "the failing field shows what it had before the division";
        EXPECT_EQ(panel.caption(3), "y") << "later fields not updated";
    }
    {
        // No packet: calculated fields are not recomputed.
        PanelModel panel = MakePanel({value, calc("C1", "[V]*[2]", "keep")});
        codec::DecodePackets(panel, {});
        EXPECT_EQ(panel.caption(1), "keep");
    }
}

TEST(DecodeFailures, WrongClassStopsAtTheElement) {
    const Hint lampHint = {{U("Идентификатор пакета"), kId},
                           {U("Номер байта"), "1"},
                           {U("Номер бита"), "1"},
                           {U("Название элемента"), U("Лампа")}};
    pnlx::Component before = Control("TComLed", "Led_Before", U("Лампочка BinDataLed"), lampHint);
    pnlx::Component wrong =
        Control("TPanel", "Panel_WrongClass", U("Лампочка BinDataLed"), lampHint);
    pnlx::Component after = Control("TComLed", "Led_After", U("Лампочка BinDataLed"), lampHint);
    // The middle element has the lamp kind but a TPanel class, so applying the packet throws
    // InvalidClassError naming the element and the class the kind needs. Elements are applied in
    // order, so the first lamp is already on and the last stays off.
    PanelModel panel = MakePanel({before, wrong, after});
    try {
        codec::DecodePackets(panel, {Packet("01")});
        FAIL() << "no error";
    } catch (const InvalidClassError& e) {
        EXPECT_TRUE(e.message().contains("Panel_WrongClass")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("TComLed")) << e.message().toStdString();
    }
    EXPECT_TRUE(panel.lampOn(0)) << "earlier element keeps what was applied";
    EXPECT_FALSE(panel.lampOn(2)) << "later element not applied";

    // The wrong class only matters when its packet is applied.
    PanelModel other = MakePanel({before, wrong, after});
    EXPECT_NO_THROW(codec::DecodePackets(other, {Packet("01", "01A1B2C3D4E6")}));

    // A component that is not a control fails whatever packet comes.
    pnlx::Component timer = Control("TTimer", "Timer1", "", {});
    PanelModel withTimer = MakePanel({before, timer});
    EXPECT_THROW(codec::DecodePackets(withTimer, {Packet("01", "01A1B2C3D4E6")}),
                 InvalidClassError);
}

TEST(DecodeObservers, EveryChangedElementIsReported) {
    const Hint lampHint = {
        {U("Идентификатор пакета"), kId}, {U("Номер байта"), "1"}, {U("Номер бита"), "1"}};
    PanelModel panel = MakePanel({Control("TComLed", "A", U("Лампочка BinDataLed"), lampHint),
                                  Control("TLabel", "Caption", "", {}),
                                  Control("TComLed", "B", U("Лампочка BinDataLed"), lampHint)});
    std::vector<int> changed;
    // The observer receives the index of each element the decoder changed, in panel order. The
    // label at index 1 has no kind, is not changed and is not reported.
    panel.addObserver([&](int index) { changed.push_back(index); });
    codec::DecodePackets(panel, {Packet("01")});
    EXPECT_EQ(changed, (std::vector<int>{0, 2}));
}

// --- Fixture panels ----------------------------------------------------------------------

int ByName(const PanelModel& panel, const char* elementName) {
    // A missing name records a failure and returns a negative index, which callers check before
    // reading the element.
    const int index = panel.FindElementByName(U(elementName));
    EXPECT_GE(index, 0) << elementName;
    return index;
}

TEST(DecodeFixtures, CabinetTemplateShowsAPacket) {
    // The cabinet fixture holds type-01 displays and type-05 editors. The data octets below are
    // decoded with identifier 010000000000, so only the displays change.
    PanelModel panel = PanelModel::Load(PanelFixture("Шкаф[A1B2C3].pnlx"));
    // Byte 1: pumps 1 and 2 running, door open, mains (bit 8); byte 2: mode 01; byte 3: 35;
    // bytes 4-5: pressure 0x0190 = 400 × 0,01; 6-7: current 0x007D = 125 × 0,1;
    // 8-11: 150 minutes; 12-15: single 21,5; 16-19 and 20-23: 1234,0 and 0,5;
    // 24-27 serial; 28-35 version text.
    const QString data =
        "93"
        "01"
        "35"
        "0190"
        "007D"
        "00000096"
        "41AC0000"
        "449A4000"
        "3F000000"
        "DEADBEEF" +
        AnsiToHex("v1.2.3-r");
    // Worked values: 93 = 10010011 has bits 1, 2, 5 and 8 set, and 0190 = 400 × 0,01 = 4,00.
    // 00000096 = 150 minutes splits by DIV and MOD into 2 and 30. 449A4000 and 3F000000 are 1234,0
    // and 0,5, joined as a whole and a fraction part into 1234,50.
    codec::DecodePackets(panel, {Packet(data, "010000000000")});

    struct Case {
        const char* element;
        QString shown;
    };
    const Case cases[] = {
        {"Насос 1 в работе", "on"},
        {"Насос 2 в работе", "on"},
        {"Авария насоса 1", "off"},
        {"Дверь шкафа открыта", "on"},
        {"Наличие сети 380 В", "on"},
        {"Режим ожидания", "on"},
        {"Режим работы шкафа", U("Автоматический")},
        {"Давление на выходе", "4,00"},
        {"Ток насоса 1", "12,5"},
        {"Наработка насоса 1, ч", "2"},
        {"Наработка насоса 1, мин", "30"},
        {"Температура в шкафу", "21,5"},
        {"Электроэнергия", "1234,50"},
        {"Серийный номер", "DEADBEEF"},
        {"Версия ПО", "v1.2.3-r"},
        {"Мощность насоса 1", "6,984875"},  // 12,5 × 0,38 × 1,73 × 0,85
        {"Фон шапки (авария насоса 1)", "12632256"},
    };
    for (const Case& c : cases) {
        const int index = ByName(panel, c.element);
        // Skipping a missing element avoids reading at a negative index; ByName has already
        // recorded the failure.
        if (index >= 0) {
            EXPECT_EQ(Shown(panel, index), c.shown) << c.element;
        }
    }
    // Mode 01 also gives the list display the colour of its entry, 65280.
    EXPECT_EQ(panel.color(ByName(panel, "Режим работы шкафа")), 65280);
    // Editors belong to packet type 05 and keep the values stored in the file.
    EXPECT_EQ(panel.text(ByName(panel, "Пароль доступа")), "1A2B");
}

TEST(DecodeFixtures, PumpStationTakesBothPacketTypes) {
    PanelModel panel = PanelModel::Load(PanelFixture("КНС-042[00002A5B6C7D].pnlx"));
    QStringList ids, counts;
    // Both identifiers are gathered from the fixture's elements; the expected pair, types 01 and
    // 03, supplies the packets below.
    panel.CollectPackIDs(ids, counts);
    ASSERT_EQ(ids, (QStringList{"01002A5B6C7D", "03002A5B6C7D"}));
    // Type 01: lamps 05, currents 12,5 and 10,0, pressures -1,00 and 2,00, level 300,
    // level set point 250. Type 03: energies 1234,5 and 2,5 (singles), station 123456,7
    // (double).
    const QString states =
        "05"
        "00"
        "007D"
        "0064"
        "FF9C"
        "00C8"
        "012C"
        "00FA";
    const QString energy =
        "449A5000"
        "40200000"
        "40FE240B33333333";
    // Each packet reaches only the elements with its identifier. FF9C = -100 × 0,01 = -1,00, 012C
    // = 300 and 00FA = 250. 449A5000 = 1234,5 and 40200000 = 2,5 as singles, and the double
    // 40FE240B33333333 = 123456,7. The total current 22,5 is 12,5 + 10,0.
    codec::DecodePackets(panel, {Packet(states, ids[0]), Packet(energy, ids[1])});
    struct Case {
        const char* element;
        QString shown;
    };
    const Case cases[] = {
        {"Работа насоса 1", "on"},       {"Авария насоса 1", "off"},
        {"Работа насоса 2", "on"},       {"Авария насоса 2", "off"},
        {"Ток насоса 1", "12,5"},        {"Ток насоса 2", "10,0"},
        {"Давление насоса 1", "-1,00"},  {"Давление насоса 2", "2,00"},
        {"Уровень в резервуаре", "300"}, {"Уставка уровня пуска", "250"},
        {"Энергия насоса 1", "1234,5"},  {"Энергия насоса 2", "2,5"},
        {"Энергия станции", "123456,7"}, {"Суммарный ток", "22,5"},
    };
    for (const Case& c : cases) {
        const int index = ByName(panel, c.element);
        if (index >= 0) {
            EXPECT_EQ(Shown(panel, index), c.shown) << c.element;
        }
    }
}

TEST(DecodeFixtures, ZeroPacketsClearEveryField) {
    PanelModel panel = PanelModel::Load(PanelFixture("Шкаф[A1B2C3].pnlx"));
    // Zero packets for both types clear displays and editors alike. Each field shows zero with its
    // own decimals, lists show the text selected by an all-zero key, and the 8-character text
    // field holds eight zero characters.
    codec::DecodePackets(
        panel, {codec::ZeroPacketText("010000000000"), codec::ZeroPacketText("050000000000")});
    struct Case {
        const char* element;
        QString shown;
    };
    const Case cases[] = {
        {"Насос 1 в работе", "off"},         {"Режим ожидания", "off"},
        {"Давление на выходе", "0,00"},      {"Ток насоса 1", "0,0"},
        {"Наработка насоса 1, ч", "0"},      {"Температура в шкафу", "0,0"},
        {"Серийный номер", "00000000"},      {"Электроэнергия", "0,00"},
        {"Мощность насоса 1", "0"},          {"Режим работы шкафа", U("Ручной")},
        {"Пароль доступа", "0000"},          {"Уставка давления", "0,00"},
        {"Широта объекта", "0,00"},          {"Автозапуск после пропадания сети", "unchecked"},
        {"Режим работы", U("Ручной")},       {"Коэффициент датчика давления", "0,000"},
        {"Версия ПО", QString(8, QChar(0))},
    };
    for (const Case& c : cases) {
        const int index = ByName(panel, c.element);
        if (index >= 0) {
            EXPECT_EQ(Shown(panel, index), c.shown) << c.element;
        }
    }
}

TEST(DecodeFixtures, TrickyPanelFailsOnTheWrongClassAndIgnoresLowerCase) {
    PanelModel panel = PanelModel::Load(PanelFixture("Щит учёта[7E57AB].pnlx"));
    // This zero packet reaches an element whose class does not fit its kind, so InvalidClassError
    // is thrown.
    EXPECT_THROW(codec::DecodePackets(panel, {codec::ZeroPacketText("020000000000")}),
                 InvalidClassError);
    // A fresh load is used so that nothing applied by the failed decode carries over into the next
    // check.
    PanelModel again = PanelModel::Load(PanelFixture("Щит учёта[7E57AB].pnlx"));
    // Neither the lower-case identifier nor the upper-case form of it reaches the wrong class.
    EXPECT_NO_THROW(codec::DecodePackets(
        again, {codec::ZeroPacketText("0A0000000000"), codec::ZeroPacketText("05FFFFFFFFFF")}));
}

}  // namespace

// Command encoding from a send button's editors: fields, overlaps, bits, lists and failures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "support/files.h"
#include "support/printers.h"
#include "support/text.h"

namespace {

using codec::PanelModel;
using Hint = std::vector<std::pair<QString, QString>>;

// The button's "Название элемента" hint carries this name, and every editor's "Название кнопки"
// hint points back to it. That shared name is what ties the editors to the button.
const QString kButtonName = U("Записать");

// Hint keys become "key=value" lines, each ended by CRLF. HelpKeyword holds the component name and
// the kind on two lines. Either property is left unset when its input is empty.
pnlx::Component Control(const QString& cls, const QString& name, const QString& kind,
                        const Hint& hint) {
    pnlx::Component c;
    c.className = cls;
    c.name = name;
    QString text;
    for (const auto& [key, value] : hint) text += key + '=' + value + "\r\n";
    if (!hint.empty()) c.setString("Hint", text);
    if (!kind.isEmpty()) c.setString("HelpKeyword", name + "\r\n" + kind);
    return c;
}

// The button's "Данные" hint holds the command prefix. An empty name omits the "Название элемента"
// key, giving a button that no editor can point to.
pnlx::Component Button(const QString& data, const QString& name = kButtonName) {
    Hint hint = {{U("Идентификатор пакета"), "050000000000"}};
    if (!name.isEmpty()) hint.push_back({U("Название элемента"), name});
    hint.push_back({U("Данные"), data});
    return Control("TBitBtn", "BitBtn_Send", U("Кнопка HexDataSend"), hint);
}

// An editor of the button: kind, class and keys, plus its current value.
struct Editor {
    QString kind;
    Hint hint;
    QString text;          // hex and list editors
    double value = 0;      // spin editors
    bool checked = false;  // bit editors
};

// The component class is chosen from the editor kind, and an unknown kind keeps TPanel. The hint
// gains the button's name, and n numbers the components Editor1, Editor2 and so on. Spin editors
// store a float Value, bit editors Checked, and all others Text.
pnlx::Component MakeEditor(const Editor& e, int n) {
    static const std::pair<const char*, const char*> classes[] = {
        {"Поле HexDataEditor", "TEdit"},         {"Поле IntDataEditor", "TRxSpinEdit"},
        {"Поле FloatDataEditor", "TRxSpinEdit"}, {"Поле CoordDataEditor", "TRxSpinEdit"},
        {"Поле BinDataEditor", "TCheckBox"},     {"Поле ListDataEditor", "TComboBox"},
    };
    QString cls = "TPanel";
    for (const auto& [kind, c] : classes) {
        if (e.kind == U(kind)) cls = c;
    }
    Hint hint = e.hint;
    hint.push_back({U("Название кнопки"), kButtonName});
    pnlx::Component c = Control(cls, QString("Editor%1").arg(n), e.kind, hint);
    if (cls == "TRxSpinEdit") {
        c.setIdent("ValueType", "vtFloat");
        c.setReal("Value", e.value);
    } else if (cls == "TCheckBox") {
        c.setBool("Checked", e.checked);
    } else {
        c.setString("Text", e.text);
    }
    return c;
}

// The button is always child 0 and the editors follow in list order. The tests therefore encode
// button index 0, and the first editor has index 1.
PanelModel MakePanel(const QString& data, const std::vector<Editor>& editors) {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    file.root.children.push_back(Button(data));
    int n = 0;
    for (const Editor& e : editors) file.root.children.push_back(MakeEditor(e, ++n));
    return PanelModel(std::move(file));
}

const QString kSend = U("Номер байта при отправке");
const QString kSize = U("Размер данных");
const QString kMul = U("Множитель");
const QString kCount = U("Количество байт");
const QString kBit = U("Номер бита при отправке");
const QString kList = U("Список значений");

// Size names are the panel's own strings, such as "2 байта". A multiplier, when given, uses a
// decimal comma.
Editor Int(const char* byteNo, const char* size, double value, const char* mul = nullptr) {
    Editor e{U("Поле IntDataEditor"), {{kSend, byteNo}, {kSize, U(size)}}, {}, value};
    if (mul) e.hint.push_back({kMul, U(mul)});
    return e;
}
Editor Bit(const char* byteNo, const char* bit, bool checked) {
    return {U("Поле BinDataEditor"), {{kSend, byteNo}, {kBit, bit}}, {}, 0, checked};
}
Editor Hex(const char* byteNo, const char* count, const QString& text) {
    return {U("Поле HexDataEditor"), {{kSend, byteNo}, {kCount, count}}, text};
}
// The list string pairs keys and captions as "key:caption", separated by semicolons. text is the
// caption currently chosen.
Editor List(const char* byteNo, const char* count, const QString& list, const QString& text) {
    return {U("Поле ListDataEditor"), {{kSend, byteNo}, {kCount, count}, {kList, list}}, text};
}
// A coordinate editor has no size key; the cases below show it writing two bytes.
Editor Coord(const char* byteNo, double value) {
    return {U("Поле CoordDataEditor"), {{kSend, byteNo}}, {}, value};
}
Editor Float(const char* byteNo, const char* size, double value) {
    return {U("Поле FloatDataEditor"), {{kSend, byteNo}, {kSize, U(size)}}, {}, value};
}

TEST(EncodeCommand, FieldsOfEveryEditorKind) {
    struct Case {
        const char* name;
        QString prefix;
        std::vector<Editor> editors;
        QString command;
    };
    // Worked examples: 12,5 / 0,1 = 125 = 007D, written big-endian into bytes 2–3 after prefix 01,
    // with byte 1 padded 00. Coordinate 55,45 is 55*60+45 = 3345 = 0D11, and -3345 in two bytes is
    // F2EF. Bit n sets 1 << (n-1), so bits 1 and 8 together make 81.
    const Case cases[] = {
        {"integer 12,5 with multiplier 0,1 at byte 2",
         "01",
         {Int("2", "2 байта", 12.5, "0,1")},
         "0100007D"},
        {"two bits of one byte combine", "", {Bit("1", "1", true), Bit("1", "8", true)}, "81"},
        {"only bit 8 checked", "", {Bit("1", "1", false), Bit("1", "8", true)}, "80"},
        {"bit editor alone at byte 3", "", {Bit("3", "1", true)}, "000001"},
        {"bit number defaults to 1",
         "",
         {{U("Поле BinDataEditor"), {{kSend, "1"}}, {}, 0, true}},
         "01"},
        {"bit number outside 1..8 changes nothing", "", {Bit("1", "9", true)}, "00"},
        {"coordinate 55,45", "", {Coord("1", 55.45)}, "0D11"},
        {"coordinate -55,45", "", {Coord("1", -55.45)}, "F2EF"},
        {"integer -1 in 1 byte", "", {Int("1", "1 байт", -1)}, "FF"},
        {"integer -1 in 4 bytes", "", {Int("1", "4 байта", -1)}, "FFFFFFFF"},
        {"quotient 2,5 rounds to even 2", "", {Int("1", "1 байт", 1.25, "0,5")}, "02"},
        {"quotient 3,5 rounds to even 4", "", {Int("1", "1 байт", 1.75, "0,5")}, "04"},
        {"negative multiplier", "", {Int("1", "2 байта", 2.5, "-0,5")}, "FFFB"},
        {"hex text 1g cleaned to 10", "", {Hex("1", "2", "1g")}, "1000"},
        {"hex text longer than its field is cut", "", {Hex("1", "1", "ABCD")}, "AB"},
        {"list choice Авто", "", {List("1", "1", U("00:Ручной;01:Авто"), U("Авто"))}, "01"},
        {"one-digit key fills the field from the left",
         "",
         {List("1", "1", U("0:Выкл;1:Вкл"), U("Вкл"))},
         "10"},
        {"choice in no entry writes no key",
         "",
         {List("2", "1", U("00:Ручной;01:Авто"), "?")},
         "0000"},
        {"single 1,5", "", {Float("1", "4 байта", 1.5)}, "3FC00000"},
        {"48-bit real 1", "", {Float("1", "6 байт", 1)}, "000000000081"},
        {"double -2", "", {Float("1", "8 байт", -2)}, "C000000000000000"},
        {"unknown size pads to the byte before", "", {Int("3", "3 байта", 7)}, "0000"},
        {"later editor wins where fields overlap",
         "",
         {Hex("1", "2", "AAAA"), Hex("2", "1", "BB")},
         "AABB"},
        {"bit after a byte-wide editor changes one bit",
         "",
         {Int("1", "1 байт", 0x80), Bit("1", "1", true)},
         "81"},
        {"bit editor clears a bit an earlier editor set",
         "",
         {Hex("1", "1", "FF"), Bit("1", "8", false)},
         "7F"},
        {"prefix taken as written", "05a1", {Hex("1", "1", "01")}, "05a101"},
    };
    // Quotients round half to even: 2,5 becomes 2 and 3,5 becomes 4. 2,5 / -0,5 = -5 = FFFB. An
    // unknown size writes nothing for its field, but the bytes before it are still padded, so byte
    // 3 gives 0000. Later editors overwrite overlapping bytes, and an unchecked bit editor clears
    // its bit, turning FF into 7F.
    for (const Case& c : cases) {
        const PanelModel panel = MakePanel(c.prefix, c.editors);
        EXPECT_EQ(codec::EncodeCommand(panel, 0), c.command) << c.name;
    }
}

// An editor whose "Название кнопки" names another button, here "X", is ignored even though it
// targets byte 2. A button with no name encodes to its prefix alone.
TEST(EncodeCommand, OnlyTheButtonsOwnEditorsAndNothingChanges) {
    pnlx::Component foreign = Control("TEdit", "Other", U("Поле HexDataEditor"),
                                      {{kSend, "2"}, {kCount, "1"}, {U("Название кнопки"), "X"}});
    foreign.setString("Text", "BB");
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    file.root.children = {Button("0C01"), MakeEditor(Hex("1", "1", "AA"), 1), foreign,
                          Button("77", "")};
    PanelModel mixed(std::move(file));
    std::vector<int> changed;
    // The observer records every element index the model reports as changed; encoding must report
    // none.
    mixed.addObserver([&](int index) { changed.push_back(index); });
    EXPECT_EQ(codec::EncodeCommand(mixed, 0), "0C01AA");
    EXPECT_EQ(codec::EncodeCommand(mixed, 3), "77") << "a button without a name: prefix alone";
    EXPECT_TRUE(changed.empty()) << "encoding changes nothing on the panel";

    // The detailed result lists each contributing editor with its component index, byte number and
    // written hex. Only the button's one own editor appears.
    const codec::EncodedCommand detailed = codec::EncodeCommandDetailed(mixed, 0);
    ASSERT_EQ(detailed.fields.size(), 1u);
    EXPECT_EQ(detailed.fields[0].index, 1);
    EXPECT_EQ(detailed.fields[0].byteNo, 1);
    EXPECT_EQ(detailed.fields[0].hex, "AA");
    // FindSendButton matches either the button's element name or its component name, and returns
    // -1 when neither matches.
    EXPECT_EQ(codec::FindSendButton(mixed, kButtonName), 0);
    EXPECT_EQ(codec::FindSendButton(mixed, "BitBtn_Send"), 0) << "by component name";
    EXPECT_EQ(codec::FindSendButton(mixed, "nothing"), -1);
}

TEST(EncodeCommand, FailuresProduceNoCommand) {
    struct Case {
        const char* name;
        QString prefix;
        std::vector<Editor> editors;
        const char* messagePart;
    };
    // Each case expects a StationError whose message contains the given fragment. The cases cover
    // a zero multiplier and a real beyond the single range, whose error names the editor. They
    // also cover byte numbers below 1, an odd-length or non-hex prefix, fields past one SMS, and a
    // button that produces nothing.
    const Case cases[] = {
        {"multiplier 0 divides by zero", "01", {Int("1", "2 байта", 5, "0")}, "Деление на ноль"},
        {"real too large for a single", "01", {Float("1", "4 байта", 1e39)}, "Editor1"},
        {"editor without a byte number", "01", {Hex("0", "1", "AA")}, "номер байта"},
        {"byte number below 1", "01", {Bit("-1", "1", true)}, "номер байта"},
        {"odd prefix", "012", {Hex("1", "1", "AA")}, "нечётное"},
        {"prefix that is not hex", "0X", {}, "шестнадцатеричные"},
        {"field beyond one SMS", "01", {Hex("140", "1", "AA")}, "СМС"},
        {"huge byte number refused before any padding", "", {Hex("2000000000", "1", "AA")}, "СМС"},
        {"nothing to send", "", {}, "не формирует"},
    };
    for (const Case& c : cases) {
        const PanelModel panel = MakePanel(c.prefix, c.editors);
        try {
            // A returned command means the case failed; only the exception path passes.
            const QString command = codec::EncodeCommand(panel, 0);
            ADD_FAILURE() << c.name << ": gave " << command.toStdString();
        } catch (const StationError& e) {
            EXPECT_TRUE(e.message().contains(U(c.messagePart)))
                << c.name << ": " << e.message().toStdString();
        }
    }
    // The division and overflow failures are also thrown as the more specific DivisionError and
    // OverflowError types.
    EXPECT_THROW(codec::EncodeCommand(MakePanel("01", {Int("1", "2 байта", 5, "0")}), 0),
                 DivisionError);
    // 1e300 is beyond the 6-byte real's range too. The last check counts 1 prefix byte plus 139
    // field bytes: 140 bytes, or 280 hex digits.
    EXPECT_THROW(codec::EncodeCommand(MakePanel("01", {Float("1", "6 байт", 1e300)}), 0),
                 OverflowError);
    // 139 bytes after a one-byte prefix is the most one SMS carries.
    EXPECT_EQ(codec::EncodeCommand(MakePanel("01", {Hex("139", "1", "AA")}), 0).size(), 280);
}

// MakeEditor builds an IntDataEditor on TRxSpinEdit, but here it is a TEdit. The error must name
// the component, Edit_Wrong.
TEST(EncodeCommand, WrongClassOfAnEditorFails) {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    pnlx::Component wrong =
        Control("TEdit", "Edit_Wrong", U("Поле IntDataEditor"),
                {{kSend, "1"}, {kSize, U("1 байт")}, {U("Название кнопки"), kButtonName}});
    file.root.children = {Button("01"), wrong};
    PanelModel panel(std::move(file));
    try {
        codec::EncodeCommand(panel, 0);
        FAIL() << "no error";
    } catch (const InvalidClassError& e) {
        EXPECT_TRUE(e.message().contains("Edit_Wrong")) << e.message().toStdString();
    }
}

// --- Fixture panels ----------------------------------------------------------------------

TEST(EncodeFixtures, CabinetSettingsFromStoredValues) {
    // Both fixture files must give the same command from the values stored in the panel, and the
    // button is found by its element name.
    for (const char* file : {"Шкаф[A1B2C3].pnlx", "Шкаф[01000AD4E5F6].pnlx"}) {
        PanelModel panel = PanelModel::Load(PanelFixture(file));
        const int button = codec::FindSendButton(panel, U("Записать уставки"));
        ASSERT_GE(button, 0) << file;
        // 1A2B | 4,5 / 0,01 = 450 | single 1,25 | 55,45 = 3345 min | bit 1 | Автоматический.
        EXPECT_EQ(codec::EncodeCommand(panel, button),
                  "05A1"
                  "1A2B"
                  "01C2"
                  "3FA00000"
                  "0D11"
                  "01"
                  "01")
            << file;
    }
}

TEST(EncodeFixtures, DecodedValuesEncodeBack) {
    // A settings packet shown on the panel and sent back unchanged gives the same bytes.
    PanelModel panel = PanelModel::Load(PanelFixture("Шкаф[A1B2C3].pnlx"));
    // The settings fields are C0DE, then 0190 = 400, then single 40200000 = 2,5. Next come F2EF =
    // -3345 as a coordinate, bit byte 01 and list key 02.
    const QString settings =
        "C0DE"
        "0190"
        "40200000"
        "F2EF"
        "01"
        "02";
    // The packet is the settings, then 0000, the panel's identifier and a final 00. Decoding it
    // writes the values into the panel's editors, and the button then encodes them back after its
    // 05A1 prefix.
    codec::DecodePackets(panel, {settings + "0000"
                                            "050000000000"
                                            "00"});
    const int button = codec::FindSendButton(panel, U("Записать уставки"));
    EXPECT_EQ(codec::EncodeCommand(panel, button), "05A1" + settings);
}

TEST(EncodeFixtures, LightingSettingsStoredAndDecoded) {
    // Traced from the stored values: 37,37 = 37*60+37 = 2257 = 08D1. Sunrise -15 is FFF1 in two
    // bytes, and 18,30 is written as 1830 = 0726.
    PanelModel panel = PanelModel::Load(PanelFixture("Освещение-018[000012C0FFEE].pnlx"));
    const int button = codec::FindSendButton(panel, U("Записать настройки освещения"));
    ASSERT_GE(button, 0);
    // 55,45 | 37,37 | zone 3 | sunrise -15 | sunset 20 | no auto change | Зима | 18,30.
    EXPECT_EQ(codec::EncodeCommand(panel, button),
              "0C01"
              "0D11"
              "08D1"
              "03"
              "FFF1"
              "0014"
              "00"
              "00"
              "0726");
    // Settings shown from a packet go back out unchanged: -0,30 | 37,37 | zone -2 |
    // +30 | -45 | auto change | Лето | 16,00.
    const QString settings =
        "FFE2"
        "08D1"
        "FE"
        "001E"
        "FFD3"
        "01"
        "01"
        "0640";
    // Decoded values: -0,30 gives -30 = FFE2, zone -2 is FE in one byte, 30 is 001E, -45 is FFD3,
    // and 16,00 is 1600 = 0640.
    codec::DecodePackets(panel, {settings + "0000"
                                            "0C0012C0FFEE"
                                            "00"});
    // After decoding, the list editor named "Сезон" shows the caption for key 01.
    EXPECT_EQ(panel.text(panel.FindElementByName(U("Сезон"))), U("Лето"));
    EXPECT_EQ(codec::EncodeCommand(panel, button), "0C01" + settings);
}

TEST(EncodeFixtures, TrickyPanelCombinesBitsOnOneByte) {
    PanelModel panel = PanelModel::Load(PanelFixture("Щит учёта[7E57AB].pnlx"));
    const int button = codec::FindSendButton(panel, U("Отправить"));
    ASSERT_GE(button, 0);
    // −0,5 / −0,5 = 1 at byte 2; bits 1 and 8 on byte 1 (both checked) after it; the list
    // choice "Второй" at byte 4.
    const codec::EncodedCommand command = codec::EncodeCommandDetailed(panel, button);
    // In order: prefix 02, then byte 1 with bits 1 and 8 giving 81, then bytes 2–3 holding 1 as
    // 0001, then byte 4 with list key 01. The bit editors come after the integer editor yet still
    // land on byte 1.
    EXPECT_EQ(command.text(),
              "02"
              "81"
              "0001"
              "01");
    // The four fields are the integer, the two bit editors and the list editor.
    EXPECT_EQ(command.fields.size(), 4u);
}

}  // namespace

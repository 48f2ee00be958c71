// Panel model and element metadata: Hint keys, kinds, panel operations on real panel files.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "codec/panelmodel.h"
#include "common/ansi.h"
#include "support/files.h"
#include "support/tools.h"

using namespace codec;

namespace {

// Every fixture name here leaves off the extension, and this helper adds ".pnlx" before resolving
// it through PanelFixture. The bracketed part belongs to the file name and is passed through
// unchanged.
QString Fixture(const QString& name) {
    return PanelFixture(name + QStringLiteral(".pnlx"));
}

// A panel made in code: one TPanel per Hint, in order.
PanelModel PanelOf(const QStringList& hints, const QString& extraClass = {}) {
    // The root gets the class TF_Main and the name F_Pnl. Each Hint becomes a TPanel named
    // Panel_0, Panel_1 and so on, pushed in order, so element index i holds hints[i]. An extra
    // component, when asked for, comes last at index hints.size(). For example, PanelOf({"a"},
    // "TTimer") gives the panel at 0 and the timer at 1.
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    for (int i = 0; i < hints.size(); ++i) {
        pnlx::Component c;
        c.className = "TPanel";
        c.name = QStringLiteral("Panel_%1").arg(i);
        // Even an empty string is stored as a Hint property, so every generated panel has one.
        c.setString("Hint", hints[i]);
        file.root.children.push_back(c);
    }
    // The default empty extraClass adds nothing. A class name adds one bare component, used below
    // to bring in a class that is not a control.
    if (!extraClass.isEmpty()) {
        pnlx::Component c;
        c.className = extraClass;
        c.name = "Extra";
        file.root.children.push_back(c);
    }
    // The model takes the assembled file by move.
    return PanelModel(std::move(file));
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// A key matches only at the start of a line, spelled exactly and followed directly by '='. A
// longer key that begins with the same words is not a match. The value runs to the next CR LF, so
// a final line without one reads as empty, and a lone LF stays inside the value. When a key
// appears twice, the first occurrence is used. An absent key and an empty value both read as an
// empty string.
TEST(HintKeys, GetHintValue) {
    struct Row {
        const char* what;
        QString hint;
        QString key;
        QString expected;
    };
    // Both lines end in CR LF, so either key can be read from this one text.
    const QString two = "Номер байта=5\r\nНомер бита=3\r\n";
    const Row rows[] = {
        {"first key of two lines", two, keys::ByteNo, "5"},
        {"second key of two lines", two, keys::BitNo, "3"},
        {"absent key reads empty", two, keys::DataSize, ""},
        {"last line without CR LF reads empty", "Номер байта=5", keys::ByteNo, ""},
        {"a longer key does not count as the key", "Номер байта при приёме=7\r\n", keys::ByteNo,
         ""},
        {"key found after a longer key", "Номер байта при приёме=7\r\nНомер байта=3\r\n",
         keys::ByteNo, "3"},
        {"first of two equal keys counts", "Номер байта=2\r\nНомер байта=9\r\n", keys::ByteNo, "2"},
        {"empty value", "Идентификатор пакета=\r\nНомер байта=1\r\n", keys::PackID, ""},
        {"LF alone does not end the value", "Номер байта=5\nНомер бита=3\r\n", keys::ByteNo,
         "5\nНомер бита=3"},
        {"value keeps its equals signs and blanks", "Формула=[A]+[B] = x \r\n", keys::Formula,
         "[A]+[B] = x "},
        {"case matters", "номер байта=5\r\n", keys::ByteNo, ""},
        {"empty hint", "", keys::ByteNo, ""},
    };
    // SCOPED_TRACE tags each failure with the row's description, because every row runs through
    // the same assertion.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The key comes first and the Hint text second.
        EXPECT_EQ(GetHintValue(r.key, r.hint), r.expected);
    }
}

// SetHintValue returns the new text rather than editing in place. Only the value of the first
// exact key match is replaced. Unlike GetHintValue, the value may end at CR LF, at a tab or at the
// end of the text. A missing key is appended as a line of its own ending in CR LF, and a CR LF is
// first added when the last line lacks one.
TEST(HintKeys, SetHintValue) {
    struct Row {
        const char* what;
        QString hint;
        QString key;
        QString value;
        QString expected;
    };
    // Worked example from the tab row: in "Данные=05A1\tx\r\n", only "05A1" is removed, so writing
    // "07" gives "Данные=07\tx\r\n". The row "Номер бита=12" with no CR LF is still replaced, even
    // though GetHintValue would read that line as empty.
    const Row rows[] = {
        {"replaces exactly the identifier of the first line",
         "Идентификатор пакета=0A0000000000\r\nНомер байта=3\r\n", keys::PackID, "0A0000001234",
         "Идентификатор пакета=0A0000001234\r\nНомер байта=3\r\n"},
        {"value at the end without CR LF", "Номер байта=3\r\nНомер бита=12", keys::BitNo, "4",
         "Номер байта=3\r\nНомер бита=4"},
        {"removal stops at a tab", "Данные=05A1\tx\r\n", keys::Data, "07", "Данные=07\tx\r\n"},
        {"an empty value is filled", "Идентификатор пакета=\r\n", keys::PackID, "020000000000",
         "Идентификатор пакета=020000000000\r\n"},
        {"only the first of two equal keys", "Номер байта=2\r\nНомер байта=9\r\n", keys::ByteNo,
         "5", "Номер байта=5\r\nНомер байта=9\r\n"},
        {"a longer key is left alone", "Номер байта при приёме=7\r\nНомер байта=3\r\n",
         keys::ByteNo, "4", "Номер байта при приёме=7\r\nНомер байта=4\r\n"},
        {"missing key gets a line of its own", "Номер байта=3\r\n", keys::BitNo, "1",
         "Номер байта=3\r\nНомер бита=1\r\n"},
        {"missing key after a last line without CR LF", "Номер байта=3", keys::BitNo, "1",
         "Номер байта=3\r\nНомер бита=1\r\n"},
        {"missing key in an empty hint", "", keys::BitNo, "1", "Номер бита=1\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The argument order is key, value, then the old Hint.
        EXPECT_EQ(SetHintValue(r.key, r.value, r.hint), r.expected);
    }
}

// A HelpKeyword text is split into lines at CR LF, CR alone or LF alone. Line two holds the kind
// text and line three the page. The page reads like an integer ("$2" gives 2) and is -1 when it is
// missing or not a number. A break at the very end starts no new line. An empty kind line still
// leaves the page readable.
TEST(ElementMeta, KindAndPageFromHelpKeyword) {
    struct Row {
        const char* what;
        QString helpKeyword;
        QString kind;
        int page;
    };
    const Row rows[] = {
        {"CR LF lines", "Давление\r\nПоле IntDataField\r\n1", "Поле IntDataField", 1},
        {"CR alone", "a\rЛампочка BinDataLed\r0", "Лампочка BinDataLed", 0},
        {"LF alone, page not a number", "a\nПоле IntDataField\nx", "Поле IntDataField", -1},
        {"one line has no kind", "Поле IntDataField", "", -1},
        {"empty text", "", "", -1},
        {"break at the end starts no line", "a\r\nПанель\r\n", "Панель", -1},
        {"empty kind line with a page", "Насос\r\n\r\n1", "", 1},
        {"hex page number", "a\r\nb\r\n$2", "b", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Kind and page are read separately from the same text, so each row checks both readers.
        EXPECT_EQ(KindTextOf(r.helpKeyword), r.kind);
        EXPECT_EQ(PageOf(r.helpKeyword), r.page);
    }
    // Kind text is matched exactly and with case. An unrecognised text gives Unknown, while an
    // empty one gives None, so callers can tell "no kind" from "bad kind".
    EXPECT_EQ(KindFromText("Поле CoordDataEditor"), ElementKind::CoordDataEditor);
    EXPECT_EQ(KindFromText("Поле coordDataEditor"), ElementKind::Unknown);
    EXPECT_EQ(KindFromText(""), ElementKind::None);
    // KindAcceptsClass checks a kind against the component class that carries it. A list editor
    // may sit on TMyComboBox, but a bit lamp may not sit on a TPanel.
    EXPECT_TRUE(KindAcceptsClass(ElementKind::ListDataEditor, "TMyComboBox"));
    EXPECT_FALSE(KindAcceptsClass(ElementKind::BinDataLed, "TPanel"));
    // This pins the number of control classes the model recognises. Adding or removing one changes
    // this count.
    EXPECT_EQ(PanelControlClasses().size(), 18);
}

// Only the five "Поле …DataEditor" kinds count as editors. CoordDataEditor ends with the same word
// but does not count, and send buttons and display fields do not count either.
TEST(ElementMeta, IsDataEditorKinds) {
    const struct {
        const char* kind;
        bool editor;
    } rows[] = {
        {"Поле HexDataEditor", true},
        {"Поле IntDataEditor", true},
        {"Поле FloatDataEditor", true},
        {"Поле BinDataEditor", true},
        {"Поле ListDataEditor", true},
        {"Поле CoordDataEditor", false},
        {"Кнопка HexDataSend", false},
        {"Поле IntDataField", false},
        {"", false},
    };
    // The kind text is streamed with each failure to show which row broke.
    for (const auto& r : rows) EXPECT_EQ(IsDataEditorKind(r.kind), r.editor) << r.kind;
}

// Accepted forms are decimal, "$" hex or "0x" hex, with an optional sign even before "0x" and
// surrounding blanks ignored. The result must fit 32 bits. "$FFFFFFFF" wraps to -1, but
// "2147483648" and "$100000000" fall back to the default. Trailing characters, a comma or an empty
// text also give the default.
TEST(ElementMeta, DescriptionNumberReaders) {
    struct IntRow {
        const char* text;
        qint64 expected;
    };
    const IntRow ints[] = {
        {"5", 5},
        {"$01", 1},
        {"0x2", 2},
        {"$0000FF", 255},
        {"-16777201", -16777201},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", -7},
        {"$100000000", -7},
        {"5x", -7},
        {"", -7},
        {"0,5", -7},
        {" 12 ", 12},
        {"-0x10", -16},
    };
    // The default -7 differs from every valid result, so a wrongly taken fallback shows up as a
    // failure.
    for (const IntRow& r : ints) EXPECT_EQ(ReadIntValue(r.text, -7), r.expected) << r.text;

    struct RealRow {
        const char* text;
        double expected;
    };
    // ReadRealValue takes a comma as the decimal separator and accepts an exponent: "1,5E2" gives
    // 150. A dot is not accepted, so "0.1" gives the default 1, the same as an empty text.
    const RealRow reals[] = {
        {"0,01", 0.01}, {"-0,5", -0.5}, {"0.1", 1}, {"", 1}, {"2", 2}, {"1,5E2", 150},
    };
    for (const RealRow& r : reals) EXPECT_DOUBLE_EQ(ReadRealValue(r.text, 1), r.expected) << r.text;

    // Only these exact phrases for 1, 2, 4, 6 and 8 bytes are recognised. The wrong word ending
    // ("2 байт") or an unsupported size (3) gives 0.
    const struct {
        const char* text;
        int bytes;
    } sizes[] = {{"1 байт", 1}, {"2 байта", 2}, {"4 байта", 4}, {"6 байт", 6},
                 {"8 байт", 8}, {"3 байта", 0}, {"2 байт", 0},  {"", 0}};
    for (const auto& r : sizes) EXPECT_EQ(ReadSizeValue(r.text), r.bytes) << r.text;

    // ColorFromIdent writes through the pointer and returns true only for a known name. Names like
    // clBtnFace give a negative value, the same -16777201 that the integer reader accepts above.
    // Plain colours such as clRed give small positive values.
    qint64 color = 0;
    EXPECT_TRUE(ColorFromIdent("clBtnFace", &color));
    EXPECT_EQ(color, -16777201);
    EXPECT_TRUE(ColorFromIdent("clRed", &color));
    EXPECT_EQ(color, 255);
    EXPECT_FALSE(ColorFromIdent("clNoSuchColour", &color));
}

TEST(PanelUtilities, ZeroPad3) {
    const struct {
        int n;
        const char* text;
    } rows[] = {{0, "000"},  {5, "005"},   {9, "009"},   {10, "010"},   {42, "042"},
                {99, "099"}, {100, "100"}, {123, "123"}, {1000, "1000"}};
    // Numbers are padded with zeros to at least three digits and never cut, so 1000 stays "1000".
    for (const auto& r : rows) EXPECT_EQ(ZeroPad3(r.n), r.text) << r.n;
}

// The target's content is replaced whole and it takes the source's modification time. A missing
// source or a target in a missing folder throws StationError. A failed copy leaves the existing
// target as it was.
TEST(PanelUtilities, CopyFileKeepDate) {
    QTemporaryDir dir;
    const QString source = dir.filePath("Шкаф.pnlx");
    const QString target = dir.filePath("Objects_Шкаф-001.pnlx");
    QFile s(source);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("panel bytes");
    // The write is flushed before the time is set, so no buffered write lands afterwards and moves
    // the stamp. The stamp is set while the file is still open, because QFile::setFileTime works
    // on an open file.
    s.flush();
    const QDateTime stamp(QDate(2013, 3, 21), QTime(7, 5, 9));
    ASSERT_TRUE(s.setFileTime(stamp, QFileDevice::FileModificationTime));
    s.close();
    // An older, longer target is overwritten whole.
    ASSERT_TRUE(WriteBytes(target, QByteArray(100, 'x')));

    CopyFileKeepDate(source, target);
    EXPECT_EQ(ReadBytes(target), QByteArray("panel bytes"));
    // This checks the source first, so a file system that drops the stamp fails here and not at
    // the target check.
    ASSERT_EQ(QFileInfo(source).lastModified(), stamp);
    EXPECT_EQ(QFileInfo(target).lastModified(), stamp);

    EXPECT_THROW(CopyFileKeepDate(dir.filePath("none.pnlx"), target), StationError);
    EXPECT_THROW(CopyFileKeepDate(source, dir.filePath("no/such/dir.pnlx")), StationError);
    // Neither failed call touched the earlier good copy.
    EXPECT_EQ(ReadBytes(target), QByteArray("panel bytes"));
}

// Identifier lists of the fixtures, as the shown panel builds them.
TEST(PanelModelFixtures, CollectPackIDs) {
    // Identifiers are listed in first-seen order, with counts as decimal strings at the same
    // positions. An empty identifier and a lower-case one ("0a…") are listed like any other, and
    // case is kept. The element count covers every component in the tree.
    struct Row {
        const char* name;
        int elements;
        QStringList ids;
        QStringList counts;
    };
    const Row rows[] = {
        {"Шкаф[A1B2C3]", 49, {"010000000000", "050000000000"}, {"17", "7"}},
        {"Шкаф[01000AD4E5F6]", 49, {"010000000000", "050000000000"}, {"17", "7"}},
        {"Освещение-018[000012C0FFEE]",
         44,
         {"010012C0FFEE", "0C0012C0FFEE", "01000AD4E5F6", "01001FA1B2C3"},
         {"8", "9", "1", "1"}},
        {"КНС-042[00002A5B6C7D]", 27, {"01002A5B6C7D", "03002A5B6C7D"}, {"12", "3"}},
        {"Щит учёта[7E57AB]",
         27,
         {"020000000000", "", "0a0000000000", "05FFFFFFFFFF"},
         {"12", "1", "1", "2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PanelModel model = PanelModel::Load(Fixture(QString::fromUtf8(r.name)));
        EXPECT_EQ(model.count(), r.elements);
        QStringList ids, counts;
        // The first call starts from empty lists, so it gives exactly the fixture's list.
        model.CollectPackIDs(ids, counts);
        EXPECT_EQ(ids, r.ids);
        EXPECT_EQ(counts, r.counts);
        // The lists are not cleared first: a second pass adds to the counts.
        model.CollectPackIDs(ids, counts);
        EXPECT_EQ(ids, r.ids);
        for (int i = 0; i < counts.size(); ++i)
            EXPECT_EQ(counts[i].toInt(), 2 * r.counts[i].toInt());
    }
    // Elements 0 and 2 share "A", giving A with 2 and B with 1. The last Hint has no identifier
    // key at all and adds nothing, unlike an element whose key is present but empty.
    QStringList ids, counts;
    PanelOf({"Идентификатор пакета=A\r\n", "Идентификатор пакета=B\r\n",
             "Идентификатор пакета=A\r\n", "Номер байта=1\r\n"})
        .CollectPackIDs(ids, counts);
    EXPECT_EQ(ids, QStringList({"A", "B"}));
    EXPECT_EQ(counts, QStringList({"2", "1"}));
}

// Re-addressing a fixture as the automatic object creation does: after saving and reading
// back, exactly the re-addressed identifiers differ and every other property is the same.
TEST(PanelModelFixtures, ReplacePackIDsChangesOnlyTheIdentifiers) {
    // In address mode (last argument false), the first two characters, the packet type, are kept.
    // The other ten are replaced with the new address wherever they match the old one. Each
    // fixture is re-addressed, saved and read back, then compared property by property with an
    // untouched load.
    QTemporaryDir dir;
    for (const char* name : {"Щит учёта[7E57AB]", "Шкаф[01000AD4E5F6]", "Шкаф[A1B2C3]"}) {
        SCOPED_TRACE(name);
        const QString path = Fixture(QString::fromUtf8(name));
        // A second, separate load keeps an unmodified copy to compare against.
        const PanelModel original = PanelModel::Load(path);
        PanelModel model = PanelModel::Load(path);
        int told = 0;
        // The observer is called once per changed element, which is checked against the number of
        // changed Hint properties below.
        model.addObserver([&](int) { ++told; });
        model.ReplacePackIDs("000000000000", "00AB12CD34EF", false);
        const QString saved = dir.filePath("object.pnlx");
        model.Save(saved);
        const PanelModel back = PanelModel::Load(saved);
        // Saving keeps the container form of the file it was loaded from.
        EXPECT_EQ(back.file().container.form, original.file().container.form);
        ASSERT_EQ(back.count(), original.count());
        int changed = 0;
        for (int i = 0; i < back.count(); ++i) {
            const pnlx::Component& a = original.component(i);
            const pnlx::Component& b = back.component(i);
            // Properties are compared by position, so the same count and names mean none was
            // added, removed or reordered.
            ASSERT_EQ(a.properties.size(), b.properties.size());
            for (size_t p = 0; p < a.properties.size(); ++p) {
                const pnlx::Property& pa = a.properties[p];
                const pnlx::Property& pb = b.properties[p];
                ASSERT_EQ(pa.name, pb.name);
                if (pa == pb) continue;
                // Only a Hint may differ, only in its identifier, with its type kept.
                ASSERT_EQ(pa.name, "Hint") << a.name.toStdString();
                EXPECT_EQ(pa.value.type, pb.value.type);
                const QString oldId = GetHintValue(keys::PackID, pa.value.text());
                const QString newId = GetHintValue(keys::PackID, pb.value.text());
                // Worked example: "050000000000" becomes "05" + "AB12CD34EF" = "05AB12CD34EF".
                EXPECT_EQ(newId, oldId.left(2) + "AB12CD34EF");
                EXPECT_EQ(oldId.mid(2), "0000000000");
                // Writing the old identifier back into the new Hint gives the original text
                // exactly. This shows that nothing in the Hint besides the identifier value
                // changed.
                EXPECT_EQ(SetHintValue(keys::PackID, oldId, pb.value.text()), pa.value.text());
                ++changed;
            }
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(told, changed);
        QStringList ids, counts;
        back.CollectPackIDs(ids, counts);
        // No identifier still carries the template address after the change.
        for (const QString& id : ids) EXPECT_FALSE(id.endsWith("0000000000")) << id.toStdString();
    }
}

// Element 0 carries a second key that must survive. Element 2 has another address, element 3 an
// empty identifier and element 4 no key. Element 5 has a ten-character identifier.
TEST(PanelModelOperations, ReplacePackIDsRules) {
    const QStringList hints = {
        "Идентификатор пакета=050000000000\r\nНомер байта=3\r\n",
        "Идентификатор пакета=070000000000\r\n",
        "Идентификатор пакета=05FFFFFFFFFF\r\n",
        "Идентификатор пакета=\r\n",
        "Номер байта=1\r\n",
        "Идентификатор пакета=0500000000\r\n",
    };
    struct Row {
        const char* what;
        QString oldId;
        QString newId;
        bool whole;
        QStringList ids;  // identifiers after the call, in element order
    };
    // In address mode, only identifiers whose last ten characters match are changed, and each
    // keeps its own type ("07…" stays "07"). In whole mode, an identifier must equal the old one
    // exactly and gets all twelve new characters, type included. If either argument is not twelve
    // characters long, nothing changes.
    const Row rows[] = {
        {"address only: the packet type of each element is kept",
         "000000000000",
         "00AB12CD34EF",
         false,
         {"05AB12CD34EF", "07AB12CD34EF", "05FFFFFFFFFF", "", "", "0500000000"}},
        {"whole identifier: only exact matches",
         "050000000000",
         "06AB12CD34EF",
         true,
         {"06AB12CD34EF", "070000000000", "05FFFFFFFFFF", "", "", "0500000000"}},
        {"old identifier not 12 characters: nothing",
         "00000000000",
         "00AB12CD34EF",
         false,
         {"050000000000", "070000000000", "05FFFFFFFFFF", "", "", "0500000000"}},
        {"new identifier not 12 characters: nothing",
         "000000000000",
         "00AB12CD34E",
         false,
         {"050000000000", "070000000000", "05FFFFFFFFFF", "", "", "0500000000"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh panel, so one row's changes don't carry into the next.
        PanelModel model = PanelOf(hints);
        model.ReplacePackIDs(r.oldId, r.newId, r.whole);
        QStringList ids;
        // hintValue reads the key per element, and element 4, which has no key, reads as empty.
        for (int i = 0; i < model.count(); ++i) ids << model.hintValue(i, keys::PackID);
        EXPECT_EQ(ids, r.ids);
        // The call must leave other keys and keyless Hints exactly as they were.
        EXPECT_EQ(model.hintValue(0, keys::ByteNo), "3");
        EXPECT_EQ(model.hint(4), "Номер байта=1\r\n");
    }
}

// A component that is not a control fails both identifier operations, before any change;
// the name lookup passes over it.
TEST(PanelModelOperations, NonControlComponents) {
    // Element 0 is a panel and element 1 a TTimer, and both will carry the same element name.
    PanelModel model =
        PanelOf({"Название элемента=Таймер\r\nИдентификатор пакета=050000000000\r\n"}, "TTimer");
    // The timer is given a Hint with a name but no identifier, so the failure below comes from its
    // class and not from a missing key.
    model.component(1).setString("Hint", "Название элемента=Таймер\r\n");
    QStringList ids, counts;
    // The throw comes before anything is appended, even though element 0 alone would have been
    // listed.
    EXPECT_THROW(model.CollectPackIDs(ids, counts), StationError);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_THROW(model.ReplacePackIDs("000000000000", "00AB12CD34EF", false), StationError);
    // Element 0's identifier is unchanged, so the class check runs before any element is
    // re-addressed.
    EXPECT_EQ(model.hintValue(0, keys::PackID), "050000000000");
    EXPECT_EQ(model.FindElementByName("Таймер"), 0);
    // Once the panel's name is cleared, the timer is the only element named "Таймер". The lookup
    // still returns -1, so it passes over non-controls.
    model.component(0).setString("Hint", "");
    EXPECT_EQ(model.FindElementByName("Таймер"), -1);
}

// This fixture holds the edge cases: nesting, every line break, duplicate and reordered keys,
// empty Hints and mismatched classes. It checks that the model's per-element readers agree with
// the free functions tested above.
TEST(PanelModelFixtures, ElementsOfTheTrickyPanel) {
    const PanelModel m = PanelModel::Load(Fixture("Щит учёта[7E57AB]"));
    // EXPECT_GE reports a missing component name but lets the test go on. The -1 it returns then
    // makes the dependent checks fail visibly.
    const auto at = [&](const char* name) {
        const int i = m.findByComponentName(name);
        EXPECT_GE(i, 0) << name;
        return i;
    };
    EXPECT_EQ(m.kind(at("ScrollBox_Alarm")), ElementKind::Panel);
    // parentIndex gives the element index of the enclosing control, and -1 for a child of the root
    // form.
    EXPECT_EQ(m.parentIndex(at("ComLed_Input")), at("Panel_Inner"));
    EXPECT_EQ(m.parentIndex(at("ScrollBox_Alarm")), -1);
    // A one-line HelpKeyword has no kind line, so the kind text is empty.
    EXPECT_EQ(m.kindText(at("Panel_OneLine")), "");
    EXPECT_EQ(m.kind(at("Panel_CR")), ElementKind::IntDataField);
    EXPECT_EQ(m.page(at("Panel_CR")), 0);
    EXPECT_EQ(m.kind(at("Panel_LF")), ElementKind::IntDataField);
    EXPECT_EQ(m.page(at("Panel_LF")), -1);
    // The byte number is found whatever the line order, and for a duplicated key the first value,
    // 2, wins.
    EXPECT_EQ(m.hintInt(at("Panel_KeyOrder"), keys::ByteNo, 0), 3);
    EXPECT_EQ(m.hintInt(at("Panel_DupKey"), keys::ByteNo, 0), 2);
    // The result equals the default passed in, 1.
    EXPECT_EQ(m.hintReal(at("Panel_BadMul"), keys::Multiplier, 1), 1);
    EXPECT_EQ(m.hintInt(at("ScrollBox_Alarm"), keys::ColorSet, 0), 255);
    EXPECT_EQ(m.hintInt(at("ScrollBox_Alarm"), keys::BitNo, 0), 2);
    EXPECT_EQ(m.hint(at("Panel_EmptyHint")), "");
    // An empty Hint reads as empty, but the property itself still exists in the component.
    EXPECT_TRUE(m.component(at("Panel_EmptyHint")).findProperty(u"Hint"));
    // An empty name matches nothing, even though elements without a name entry read as empty.
    EXPECT_EQ(m.FindElementByName(""), -1);
    // The element is found by the name in its Hint even though it has no kind.
    EXPECT_EQ(m.FindElementByName("Кнопка без вида"), at("rmSpeedButton_NoKind"));
    // The model keeps a kind and a class that do not fit together and leaves the check to the
    // caller.
    EXPECT_FALSE(
        KindAcceptsClass(m.kind(at("Panel_WrongClass")), m.className(at("Panel_WrongClass"))));
    // A combo box with no stored Items gives an empty list.
    EXPECT_EQ(m.items(at("MyComboBox_NoItems")), QStringList());
    EXPECT_EQ(m.color(at("ScrollBox_Alarm")), -16777201);  // clBtnFace
}

// Displayed properties as stored, and edits that reach the tree, tell the observers once
// and survive a save.
TEST(PanelModelFixtures, DisplayedPropertiesReadAndWrite) {
    // The getters read the stored properties of each control class: text, check state, lamp state,
    // colour and spin-editor settings.
    PanelModel m = PanelModel::Load(Fixture("Шкаф[A1B2C3]"));
    const auto at = [&](const char* name) { return m.findByComponentName(name); };
    EXPECT_EQ(m.text(at("Edit_Pass")), "1A2B");
    EXPECT_EQ(m.text(at("ComboBox_Mode")), "Автоматический");
    EXPECT_TRUE(m.checked(at("CheckBox_Auto")));
    EXPECT_TRUE(m.lampOn(at("ComLed_Standby")));
    EXPECT_FALSE(m.lampOn(at("ComLed_Door")));
    EXPECT_EQ(m.color(at("Panel_Pressure")), 0xFFFFFF);  // clWhite
    // A colour stored as a plain number is returned as that number.
    EXPECT_EQ(m.color(at("ScrollBox_Head")), 12632256);
    const SpinState k = m.spin(at("RxSpinEdit_K"));
    EXPECT_EQ(k.mode, SpinMode::Float);
    EXPECT_EQ(k.decimals, 3);
    EXPECT_DOUBLE_EQ(k.value, 1.25);
    EXPECT_DOUBLE_EQ(k.maxValue, 10);
    // valueType reports how the spin value is stored in the file, which decides how it is written
    // back.
    EXPECT_EQ(k.valueType, pnlx::ValueType::Extended);
    EXPECT_DOUBLE_EQ(m.spin(at("RxSpinEdit_Lat")).value, 55.45);
    EXPECT_DOUBLE_EQ(m.spin(at("RxSpinEdit_Lat")).minValue, -90);

    std::vector<int> told;
    // addObserver returns an id for removing the observer later. The callback gets the index of
    // the changed element.
    const int id = m.addObserver([&](int index) { told.push_back(index); });
    m.setText(at("Edit_Pass"), "FFFF");
    m.setText(at("Edit_Pass"), "FFFF");  // unchanged: nobody is told
    m.setChecked(at("CheckBox_Auto"), false);
    m.setLampOn(at("ComLed_Door"), true);
    m.setColor(at("Panel_Pressure"), 255);
    m.setCaption(at("Panel_Pressure"), "1,25");
    m.setSpinValue(at("RxSpinEdit_K"), 2.34567);
    // There is one notification per effective change, in call order, so Panel_Pressure appears
    // twice, once for its colour and once for its caption.
    EXPECT_EQ(told,
              std::vector<int>({at("Edit_Pass"), at("CheckBox_Auto"), at("ComLed_Door"),
                                at("Panel_Pressure"), at("Panel_Pressure"), at("RxSpinEdit_K")}));
    m.removeObserver(id);
    m.setText(at("Edit_Pass"), "0000");
    // After removeObserver the last edit still reaches the model, as the read-back below shows,
    // but no one is told.
    EXPECT_EQ(told.size(), 6u);

    QTemporaryDir dir;
    m.Save(dir.filePath("p.pnlx"));
    const PanelModel back = PanelModel::Load(dir.filePath("p.pnlx"));
    EXPECT_EQ(back.text(at("Edit_Pass")), "0000");
    EXPECT_FALSE(back.checked(at("CheckBox_Auto")));
    // An unchecked box is stored as the State identifier cbUnchecked.
    EXPECT_EQ(back.component(at("CheckBox_Auto")).identValue(u"State"), "cbUnchecked");
    EXPECT_TRUE(back.lampOn(at("ComLed_Door")));
    EXPECT_EQ(back.color(at("Panel_Pressure")), 255);
    EXPECT_EQ(back.caption(at("Panel_Pressure")), "1,25");
    // RxSpinEdit_K shows three decimals, so 2.34567 is stored as 2.346.
    EXPECT_DOUBLE_EQ(back.spin(at("RxSpinEdit_K")).value, 2.346);
}

// A spin editor holds its value as it shows it: rounded in integer mode, to its decimals in
// real mode, and inside its range when the range is set.
TEST(PanelModelOperations, SpinValueFollowsTheEditor) {
    // The table sets up each editor and checks the value it holds after setSpinValue. Worked
    // examples: 18.304 with two decimals gives 18.3, and 2.7 with none gives 3. A range applies
    // only when its bounds differ. With MinValue 10 and MaxValue -10, the value 5 comes out as 10.
    struct Row {
        const char* what;
        SpinMode mode;
        int decimals;
        double min, max, value, expected;
    };
    const Row rows[] = {
        {"integer mode rounds", SpinMode::Integer, 2, 0, 0, 4.6, 5},
        {"integer mode rounds halves to even", SpinMode::Integer, 2, 0, 0, 2.5, 2},
        {"real mode keeps its decimals", SpinMode::Float, 2, 0, 0, 18.304, 18.3},
        {"real mode with no decimals", SpinMode::Float, 0, 0, 0, 2.7, 3},
        {"above the range", SpinMode::Float, 2, -90, 90, 120, 90},
        {"below the range", SpinMode::Integer, 0, -720, 720, -800, -720},
        {"equal bounds mean no range", SpinMode::Integer, 0, 0, 0, -800, -800},
        {"bounds stored the wrong way round", SpinMode::Integer, 0, 10, -10, 5, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A single TPanel is turned into a spin editor by changing its class directly on the
        // component, since the model reads the class from the component.
        PanelModel m = PanelOf({""});
        pnlx::Component& c = m.component(0);
        c.className = "TRxSpinEdit";
        // The range is stored before the value because setSpinValue applies it when writing.
        c.setReal("MinValue", r.min);
        c.setReal("MaxValue", r.max);
        // The mode and decimals are set before the value because the rounding follows them.
        m.setSpinMode(0, r.mode, r.decimals);
        m.setSpinValue(0, r.value);
        const SpinState s = m.spin(0);
        EXPECT_EQ(s.mode, r.mode);
        EXPECT_EQ(s.decimals, r.decimals);
        EXPECT_DOUBLE_EQ(s.value, r.expected);
    }
}

// A caption edited with a character the 8-bit string cannot hold widens, and the panel
// still reads back after saving.
TEST(PanelModelOperations, EditedStringsKeepOrWidenTheirType) {
    PanelModel m = PanelModel::Load(Fixture("КНС-042[00002A5B6C7D]"));
    const int i = m.findByComponentName("Label_Title");
    ASSERT_GE(i, 0);
    // The caption starts as an 8-bit String.
    ASSERT_EQ(m.component(i).value(u"Caption")->type, pnlx::ValueType::String);
    // Cyrillic alone still fits the 8-bit string, so the type is kept.
    m.setCaption(i, "КНС-43");
    EXPECT_EQ(m.component(i).value(u"Caption")->type, pnlx::ValueType::String);
    m.setCaption(i, QString::fromUtf8("КНС-43 ✓"));  // UTF-8 is shorter than UTF-16 here
    EXPECT_EQ(m.component(i).value(u"Caption")->type, pnlx::ValueType::Utf8String);
    QTemporaryDir dir;
    m.Save(dir.filePath("p.pnlx"));
    // Element indexes survive the save, so i still names Label_Title after the reload.
    EXPECT_EQ(PanelModel::Load(dir.filePath("p.pnlx")).caption(i), QString::fromUtf8("КНС-43 ✓"));
}

// The command-line tool on the fixtures: re-addressing to the template address gives the
// very same file; a real address changes the identifiers; a bad address is refused.
TEST(PanelCommands, ReaddressAndIds) {
    QTemporaryDir dir;
    // The lambda returns only the exit code, for calls whose output is not checked.
    const auto run = [](const QStringList& args) { return RunStationctl(args).code; };
    for (const char* name : {"Шкаф[A1B2C3]", "Шкаф[01000AD4E5F6]", "Освещение-018[000012C0FFEE]",
                             "КНС-042[00002A5B6C7D]", "Щит учёта[7E57AB]"}) {
        SCOPED_TRACE(name);
        const QString in = Fixture(QString::fromUtf8(name));
        const QString out = dir.filePath("same.pnlx");
        // Re-addressing to the all-zero address must reproduce the input byte for byte. The tool's
        // save therefore changes nothing else in the file, including its container.
        ASSERT_EQ(run({"panel", "readdress", in, "0000000000", out}), 0);
        EXPECT_EQ(ReadBytes(out), ReadBytes(in));
    }
    const QString out = dir.filePath("obj.pnlx");
    // The tool takes the ten-character address, without the type. The ids command then prints each
    // identifier as type plus address, a tab and the count. Here that is "01" + "1FA1B2C301" with
    // 17 uses, the same counts CollectPackIDs gave for this fixture.
    ASSERT_EQ(run({"panel", "readdress", Fixture("Шкаф[A1B2C3]"), "1FA1B2C301", out}), 0);
    const ToolRun ids = RunStationctl({"panel", "ids", out});
    ASSERT_EQ(ids.code, 0);
    EXPECT_EQ(ids.out, "011FA1B2C301\t17\n051FA1B2C301\t7\n");
    // A lower-case address and a short one are both refused with exit code 2.
    EXPECT_EQ(run({"panel", "readdress", Fixture("Шкаф[A1B2C3]"), "1fa1b2c301", out}), 2);
    EXPECT_EQ(run({"panel", "readdress", Fixture("Шкаф[A1B2C3]"), "1FA1", out}), 2);

    // The dumped text is rebuilt with the original file as template. The container form and
    // language value come from the template, and the component tree matches the original's text
    // form.
    const ToolRun dump = RunStationctl({"panel", "dump", Fixture("Щит учёта[7E57AB]")});
    ASSERT_EQ(dump.code, 0);
    const QString text = dir.filePath("p.txt");
    ASSERT_TRUE(WriteBytes(text, dump.out.toUtf8()));
    ASSERT_EQ(run({"panel", "build", text, dir.filePath("b.pnlx"), "--template",
                   Fixture("Щит учёта[7E57AB]")}),
              0);
    const pnlx::PanelFile built = pnlx::ReadPanelFile(dir.filePath("b.pnlx"));
    const pnlx::PanelFile original = pnlx::ReadPanelFile(Fixture("Щит учёта[7E57AB]"));
    EXPECT_EQ(built.container.form, pnlx::ContainerForm::Res32);
    EXPECT_EQ(built.container.language, 0x0419);
    EXPECT_EQ(pnlx::WriteText(built.root), pnlx::WriteText(original.root));
    // Dumping a missing file gives a non-zero exit code.
    EXPECT_NE(run({"panel", "dump", dir.filePath("none.pnlx")}), 0);
}

// The designer's text of the cabinet panel builds both cabinet files byte for byte: 8-bit
// strings in the 16-bit container, and Unicode strings in the container of a template.
TEST(PanelCommands, BuildFromDesignerText) {
    // The same designer text is written both as UTF-8 and through ansi::Encode. Without options,
    // both encodings build the 8-bit fixture exactly. With --unicode and a template, the build
    // gives the Unicode fixture in that template's container.
    QTemporaryDir dir;
    const QString utf8Text = PanelFixture("Шкаф[A1B2C3].dfm.txt");
    const QString ansiText = dir.filePath("ansi.txt");
    ASSERT_TRUE(WriteBytes(ansiText, ansi::Encode(QString::fromUtf8(ReadBytes(utf8Text)))));
    struct Row {
        const char* what;
        QString text;
        QStringList options;
        QString expected;
    };
    const Row rows[] = {
        {"UTF-8 text, 8-bit strings", utf8Text, {}, Fixture("Шкаф[A1B2C3]")},
        {"Windows-1251 text, 8-bit strings", ansiText, {}, Fixture("Шкаф[A1B2C3]")},
        {"Unicode strings in the template's container",
         utf8Text,
         {"--unicode", "--template", Fixture("Шкаф[01000AD4E5F6]")},
         Fixture("Шкаф[01000AD4E5F6]")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString out = dir.filePath("built.pnlx");
        // The options follow the positional arguments.
        const ToolRun run = RunStationctl(QStringList{"panel", "build", r.text, out} + r.options);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(ReadBytes(out), ReadBytes(r.expected));
    }
}

// Panel file reader and writer: fixtures, hand-made streams, text form, containers, bad input.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "pnlx/panelfile.h"
#include "support/files.h"

using namespace pnlx;

namespace {

// Fixture names are the .pnlx files in the fixture directory, sorted by name. chopped(5) drops
// ".pnlx" so the other suffixes can be added.
QStringList FixtureNames() {
    QStringList names;
    for (const QString& f : QDir(PANEL_FIXTURES_DIR).entryList({"*.pnlx"}, QDir::Files, QDir::Name))
        names << f.chopped(5);
    return names;
}

QString Fixture(const QString& name, const QString& suffix) {
    return PanelFixture(name + suffix);
}

// QByteArray::fromHex skips characters that are not hex digits, so spaces may group the bytes in
// the rows below.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex));
}

// Writes four little-endian bytes: Dword(32) gives 20 00 00 00, as 32-bit container headers store
// sizes.
QByteArray Dword(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A stream whose root "X: TX" carries the given property bytes (name and value).
QByteArray StreamWith(const QByteArray& propertyBytes) {
    // The bytes are the signature, class length 02 with "TX", and name length 01 with "X". The
    // explicit length 9 keeps the literal exact. The two zero bytes after the properties end the
    // property list and the child list.
    return QByteArray("TPF0\x02TX\x01X", 9) + propertyBytes + QByteArray(2, '\0');
}

// A name is stored with one length byte in front: "P" becomes 01 50, followed by the value's type
// code and payload.
QByteArray Prop(const char* name, const QByteArray& value) {
    return QByteArray(1, char(qstrlen(name))) + name + value;
}

// The part of a fixture file that is the stream itself.
QByteArray StreamOf(const QByteArray& file) {
    // The stream's length is found by writing the parsed root again, which matches the file only
    // because write-back is byte-exact.
    const qsizetype at = file.indexOf("TPF0");
    return file.mid(at, WriteStream(ReadPanelBytes(file).root).size());
}

}  // namespace

// Every fixture reads, writes back byte for byte and shows the same values as its dump, in
// the notation of the dump (8-bit strings as their stored bytes, reals to 21 digits).
TEST(PanelFixtures, ReadMatchDumpAndWriteBackExactly) {
    const QStringList names = FixtureNames();
    // The fixture set must hold exactly five files, so a lost or extra fixture fails here instead
    // of being skipped.
    ASSERT_EQ(names.size(), 5);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadBytes(Fixture(name, ".pnlx"));
        const PanelFile file = ReadPanelBytes(bytes, name);
        // Writing the parsed file must reproduce every byte, container included.
        EXPECT_EQ(WritePanelBytes(file), bytes);
        const QStringList dump =
            QString::fromUtf8(ReadBytes(Fixture(name, ".dump.txt"))).trimmed().split('\n');
        // TextStyle::Encoded is the dump's notation. Both sides are trimmed so a final newline
        // does not add an empty line.
        const QStringList mine = WriteText(file.root, TextStyle::Encoded).trimmed().split('\n');
        // Sizes are asserted first so the line loop below never indexes past either list.
        ASSERT_EQ(mine.size(), dump.size());
        for (int i = 0; i < dump.size(); ++i)
            ASSERT_EQ(mine[i].toStdString(), dump[i].toStdString()) << "line " << i + 1;
    }
}

TEST(PanelFixtures, ContainerDetailsAsStored) {
    struct Row {
        const char* name;
        ContainerForm form;
        const char* resourceName;
        quint16 language;
        bool padded;
        qsizetype trailer;
    };
    // Two fixtures share the base name Шкаф but differ in container form, language and padding.
    // Every fixture has memory flags 0x1030, no trailer and nothing extra after its stream.
    const Row rows[] = {
        {"Шкаф[A1B2C3]", ContainerForm::Res16, "TF_MAIN", 0, false, 0},
        {"Шкаф[01000AD4E5F6]", ContainerForm::Res32, "TF_MAIN", 0x0419, true, 0},
        {"Освещение-018[000012C0FFEE]", ContainerForm::Res16, "TF_MAIN", 0, false, 0},
        {"КНС-042[00002A5B6C7D]", ContainerForm::Res32, "TF_MAIN", 0, false, 0},
        {"Щит учёта[7E57AB]", ContainerForm::Res32, "TFORM1", 0x0419, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PanelFile f = ReadPanelFile(Fixture(QString::fromUtf8(r.name), ".pnlx"));
        EXPECT_EQ(f.container.form, r.form);
        EXPECT_EQ(f.container.resourceName, QString::fromLatin1(r.resourceName));
        EXPECT_EQ(f.container.memoryFlags, 0x1030);
        EXPECT_EQ(f.container.language, r.language);
        EXPECT_EQ(f.container.padded, r.padded);
        EXPECT_EQ(f.container.trailer.size(), r.trailer);
        EXPECT_TRUE(f.container.streamExtra.isEmpty());
    }
}

// The stream value types the fixtures lack (and the rest, for completeness) from hand-made
// bytes: read, write back identically, show in text, and read back from that text.
TEST(PanelStream, EveryValueTypeRoundTrips) {
    struct Row {
        const char* what;
        QByteArray value;  // value type code and payload
        ValueType type;
        const char* text;           // readable text form
        // WString and LString rows read back from text as another string type, so only their text
        // is compared.
        bool textKeepsType = true;  // the text form does not say how a string was stored
    };
    // Payloads are little-endian. Currency 40E2010000000000 is 123456, shown as 123456 / 10000 =
    // 12.3456. Int64 00F2052A01000000 is 0x012A05F200 = 5000000000. In the collection row, 02 03
    // is index 3, each 01 opens an item holding C, each 00 closes one, and the last 00 ends the
    // collection.
    const Row rows[] = {
        {"single 1.5", Hex("0F0000C03F"), ValueType::Single, "1.5s"},
        {"currency 12.3456", Hex("1040E2010000000000"), ValueType::Currency, "12.3456c"},
        {"negative currency", Hex("10C01DFEFFFFFFFFFF"), ValueType::Currency, "-12.3456c"},
        {"date with time of day", Hex("110000000008F9E540"), ValueType::Date, "45000.25d"},
        {"double 0.1", Hex("159A9999999999B93F"), ValueType::Double, "0.1f"},
        {"extended -0.5", Hex("050000000000000080FEBF"), ValueType::Extended, "-0.5"},
        {"int64 beyond 32 bits", Hex("1300F2052A01000000"), ValueType::Int64, "5000000000"},
        {"int8 -128", Hex("0280"), ValueType::Int8, "-128"},
        {"wide string", Hex("120200000029047800"), ValueType::WString, "'Щx'", false},
        {"utf-8 string", Hex("1403000000D0AF21"), ValueType::Utf8String, "'Я!'"},
        {"long string", Hex("0C02000000C0C1"), ValueType::LString, "'АБ'", false},
        {"quote and control characters", Hex("06056127620D0A"), ValueType::String, "'a''b'#13#10"},
        {"empty string", Hex("0600"), ValueType::String, "''"},
        {"identifier", Hex("0703616C54"), ValueType::Ident, "alT"},
        {"false", Hex("08"), ValueType::False, "False"},
        {"true", Hex("09"), ValueType::True, "True"},
        {"nil", Hex("0D"), ValueType::Nil, "nil"},
        {"null", Hex("00"), ValueType::Null, "Null"},
        {"binary", Hex("0A03000000ABCDEF"), ValueType::Binary, "{\n    ABCDEF}"},
        {"set of two", Hex("0B0461614C650461615470 00"), ValueType::Set, "[aaLe, aaTp]"},
        {"empty set", Hex("0B00"), ValueType::Set, "[]"},
        {"nested list", Hex("01 0205 01 0206 00 0600 00"), ValueType::List,
         "(\n    5\n    (\n      6)\n    '')"},
        {"empty list", Hex("0100"), ValueType::List, "()"},
        {"collection with and without item indices",
         Hex("0E 02 03 01 0143 0201 00 01 0143 0202 00 00"), ValueType::Collection,
         "<\n    item [3]\n      C = 1\n    end\n    item\n      C = 2\n    end>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each value sits as the single property P of the root "X: TX".
        const QByteArray stream = StreamWith(Prop("P", r.value));
        const Component root = ReadStream(stream);
        ASSERT_EQ(root.properties.size(), 1u);
        EXPECT_EQ(root.properties[0].value.type, r.type);
        EXPECT_EQ(WriteStream(root), stream);
        const QString text = WriteText(root);
        const QString expected =
            QStringLiteral("object X: TX\n  P = %1\nend\n").arg(QString::fromUtf8(r.text));
        EXPECT_EQ(text.toStdString(), expected.toStdString());
        // Strings read back from text are stored as Unicode here.
        const Component back = ReadText(text, StringStorage::Unicode);
        // For type-keeping rows the text must rebuild the identical stream.
        if (r.textKeepsType)
            EXPECT_EQ(WriteStream(back), stream);
        else
            EXPECT_EQ(back.properties[0].value.text(), root.properties[0].value.text());
    }
}

TEST(PanelStream, RealAndCollectionPayloads) {
    const Component root = ReadStream(
        StreamWith(Prop("S", Hex("0F0000C03F")) + Prop("C", Hex("1040E2010000000000")) +
                   Prop("D", Hex("110000000008F9E540")) + Prop("E", Hex("050000000000000080FEBF")) +
                   Prop("L", Hex("0E 02 03 01 0143 0201 00 01 0143 0202 00 00"))));
    // realValue returns a long double for every real kind: single, currency, date and extended.
    EXPECT_EQ(root.realValue(u"S"), 1.5L);
    EXPECT_EQ(root.realValue(u"C"), 12.3456L);
    EXPECT_EQ(root.realValue(u"D"), 45000.25L);
    EXPECT_EQ(root.realValue(u"E"), -0.5L);
    const Value* coll = root.value(u"L");
    ASSERT_TRUE(coll);
    ASSERT_EQ(coll->collection.size(), 2u);
    EXPECT_TRUE(coll->collection[0].hasIndex);
    EXPECT_EQ(coll->collection[0].index.integer, 3);
    EXPECT_FALSE(coll->collection[1].hasIndex);
    EXPECT_EQ(coll->collection[1].properties[0].value.integer, 2);
}

TEST(PanelStream, ComponentFlagsAndChildren) {
    struct Row {
        const char* what;
        QByteArray child;  // the child object's bytes
        quint8 flags;
        qint64 childPos;
        const char* header;  // its first text line
        bool textKeepsBytes;
    };
    // A leading F0–F7 byte carries the flags in its low bits, as the rows show. F2 is followed by
    // the position value 02 02, an int8 of 2. A zero name length gives an unnamed child.
    const Row rows[] = {
        {"plain child", Hex("02544301430000"), 0, 0, "  object C: TC", true},
        {"inherited child", Hex("F102544301430000"), FlagInherited, 0, "  inherited C: TC", true},
        {"inline child", Hex("F402544301430000"), FlagInline, 0, "  inline C: TC", true},
        {"child position 2", Hex("F2020202544301430000"), FlagChildPos, 2, "  object C: TC[2]",
         true},
        {"flags byte without flags", Hex("F002544301430000"), 0, 0, "  object C: TC", false},
        {"unnamed child", Hex("025443000000"), 0, 0, "  object TC", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The explicit length 10 keeps the \x00 that ends the root's empty property list. The
        // final zero ends its child list.
        const QByteArray stream = QByteArray("TPF0\x02TX\x01X\x00", 10) + r.child + '\0';
        const Component root = ReadStream(stream);
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0].flags, r.flags);
        if (r.flags & FlagChildPos) {
            EXPECT_EQ(root.children[0].childPos.integer, r.childPos);
        }
        EXPECT_EQ(WriteStream(root), stream);
        const QString text = WriteText(root);
        EXPECT_EQ(text.split('\n')[1].toStdString(), r.header);
        // Text cannot show a flags byte with no flags, so the F0 row rebuilds from text without
        // that byte and the streams differ.
        EXPECT_EQ(WriteStream(ReadText(text)) == stream, r.textKeepsBytes);
    }
}

// A changed string keeps its type, or widens only when the new text needs it.
TEST(PanelValues, ChangedStringKeepsOrWidensItsType) {
    struct Row {
        const char* what;
        ValueType from;
        QString text;
        ValueType to;
    };
    const QString cjk = QString::fromUtf8("中");
    // Setting a text keeps the type while it can hold the text. An 8-bit string over 255 bytes
    // becomes long. Text outside the code page becomes UTF-8, or wide when UTF-8 would not be
    // shorter.
    const Row rows[] = {
        {"8-bit stays 8-bit for Cyrillic", ValueType::String, "Насос 1", ValueType::String},
        {"8-bit grows long past 255 bytes", ValueType::String, QString(256, 'a'),
         ValueType::LString},
        {"8-bit to UTF-8 for a mostly ASCII text outside the code page", ValueType::String,
         "abc" + cjk, ValueType::Utf8String},
        {"8-bit to wide when UTF-8 is not shorter", ValueType::String, cjk + cjk,
         ValueType::WString},
        {"long string stays long when short", ValueType::LString, "a", ValueType::LString},
        {"wide stays wide for ASCII", ValueType::WString, "abc", ValueType::WString},
        {"UTF-8 stays UTF-8 for Cyrillic only", ValueType::Utf8String, "Зима",
         ValueType::Utf8String},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Value v;
        v.type = r.from;
        // A short ASCII text first proves setText keeps the starting type before the row's text is
        // tried.
        v.setText(QStringLiteral("x"));
        EXPECT_EQ(v.type, r.from);
        v.setText(r.text);
        EXPECT_EQ(v.type, r.to);
        EXPECT_EQ(v.text(), r.text);
        // The value goes through the binary stream, so the chosen type must also survive writing
        // and reading.
        const Component root = ReadStream(WriteStream([&] {
            Component c;
            c.className = "TX";
            c.properties.push_back({"P", v});
            return c;
        }()));
        EXPECT_EQ(root.properties[0].value.type, r.to);
        EXPECT_EQ(root.properties[0].value.text(), r.text);
    }
}

// The text form keeps every value: readable text reads back into a tree with the same text,
// the designer's text of a fixture builds the fixture's stream, and values match the file.
TEST(PanelText, RoundTripAndDesignerText) {
    for (const QString& name : FixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadBytes(Fixture(name, ".pnlx"));
        const Component root = ReadPanelBytes(bytes).root;
        const QString text = WriteText(root);
        // Text read back with Unicode storage must print identically, so the text form loses no
        // value.
        EXPECT_EQ(WriteText(ReadText(text, StringStorage::Unicode)).toStdString(),
                  text.toStdString());
        // The designer's text read with Ansi storage must print the same text as the parsed
        // fixture.
        const Component designed =
            ReadText(QString::fromUtf8(ReadBytes(Fixture(name, ".dfm.txt"))), StringStorage::Ansi);
        EXPECT_EQ(WriteText(designed).toStdString(), text.toStdString());
    }
    // The storage choice alone decides which fixture's stream the same designer text builds: Ansi
    // gives the Res16 file's bytes, Unicode the Res32 file's.
    const QString shkafText = QString::fromUtf8(ReadBytes(Fixture("Шкаф[A1B2C3]", ".dfm.txt")));
    EXPECT_EQ(WriteStream(ReadText(shkafText, StringStorage::Ansi)),
              StreamOf(ReadBytes(Fixture("Шкаф[A1B2C3]", ".pnlx"))));
    EXPECT_EQ(WriteStream(ReadText(shkafText, StringStorage::Unicode)),
              StreamOf(ReadBytes(Fixture("Шкаф[01000AD4E5F6]", ".pnlx"))));
}

TEST(PanelText, NotationDetails) {
    // The text covers string pieces joined by +, #13 and #$D character codes, a $FF hex integer,
    // the lowest int64, an exponent real, a set, and binary data across lines.
    const Component root =
        ReadText(QStringLiteral("object F: TF\n"
                                "  Hint =\n"
                                "    'Номер байта=5'#13#10 +\n"
                                "    'Номер бита=3'#$D#10\n"
                                "  Tag = $FF\n"
                                "  Big = -9223372036854775808\n"
                                "  Sci =  5.54500000000000000007E+0001\n"
                                "  Anchors = [akLeft, akTop]\n"
                                "  Data = {\n"
                                "    0102\n"
                                "    03}\n"
                                "  object C: TC\n"
                                "  end\n"
                                "end\n"));
    EXPECT_EQ(root.stringValue(u"Hint"), QStringLiteral("Номер байта=5\r\nНомер бита=3\r\n"));
    // 255 is stored as Int16, not Int8.
    EXPECT_EQ(root.value(u"Tag")->type, ValueType::Int16);
    EXPECT_EQ(root.intValue(u"Tag"), 255);
    EXPECT_EQ(root.intValue(u"Big"), std::numeric_limits<qint64>::min());
    // A real written with an exponent is read as Extended: 5.545…E+0001 is 55.45.
    EXPECT_EQ(root.value(u"Sci")->type, ValueType::Extended);
    EXPECT_EQ(root.realValue(u"Sci"), 55.45L);
    EXPECT_EQ(root.setValue(u"Anchors"), QStringList({"akLeft", "akTop"}));
    EXPECT_EQ(root.value(u"Data")->data, Hex("010203"));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "C");
}

TEST(PanelText, BadTextNamesTheLine) {
    struct Row {
        const char* what;
        const char* text;
        int line;
    };
    const Row rows[] = {
        {"missing end", "object F: TF\n  Tag = 1\n", 3},
        {"unclosed string", "object F: TF\n  Caption = 'abc\nend\n", 2},
        {"property without equals sign", "object F: TF\n  Tag 1\nend\n", 2},
        {"odd count of binary digits", "object F: TF\n  Data = {ABC}\nend\n", 2},
        {"character code out of range", "object F: TF\n\n  Caption = #1114112\nend\n", 3},
        {"plus without a string", "object F: TF\n  Caption = 'a' +\n  5\nend\n", 3},
        {"text after the last end", "object F: TF\nend\nobject", 3},
        {"not an object", "Tag = 1", 1},
        {"integer beyond 64 bits", "object F: TF\n  Tag = 99999999999999999999\nend\n", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            ReadText(QString::fromUtf8(r.text), StringStorage::Ansi, "x.txt");
            ADD_FAILURE() << "no error";
        } catch (const PanelFileError& e) {
            // For text input the error's offset holds the line number, and the message names both
            // the file and "строка N".
            EXPECT_EQ(e.offset(), r.line) << e.what();
            EXPECT_TRUE(e.message().contains("x.txt"));
            EXPECT_TRUE(e.message().contains(QStringLiteral("строка %1").arg(r.line)));
        }
    }
}

// Files made in code take the container form asked for and read back as written; an edit
// that changes the stream size updates the size fields and the padding.
TEST(PanelContainer, NewFilesAndResizedStreams) {
    const Component root = ReadPanelFile(Fixture("Щит учёта[7E57AB]", ".pnlx")).root;
    // Each container form is built around the same root and must read back with that form and
    // root, then write the same bytes again.
    for (ContainerForm form : {ContainerForm::Bare, ContainerForm::Res16, ContainerForm::Res32}) {
        SCOPED_TRACE(int(form));
        PanelFile file{MakeContainer(form, root), root};
        const QByteArray bytes = WritePanelBytes(file);
        const PanelFile back = ReadPanelBytes(bytes);
        EXPECT_EQ(back.container.form, form);
        EXPECT_EQ(back.root, root);
        EXPECT_EQ(WritePanelBytes(back), bytes);
        if (form == ContainerForm::Res16) {
            // A Res16 file starts with FF 0A 00, the name TFORM1 with its zero byte, and memory
            // flags 0x1030 stored little-endian as 30 10.
            EXPECT_TRUE(bytes.startsWith(Hex("FF0A00") + "TFORM1" + Hex("003010")));
            EXPECT_EQ(back.container.resourceName, "TFORM1");
        }
        if (form == ContainerForm::Res32) {
            EXPECT_EQ(bytes.size() % 4, 0);
            EXPECT_EQ(back.container.resourceName, "TFORM1");
        }
    }
    // A longer Hint on the first child changes the stream size. Size fields must follow it while
    // padding and trailer stay as read.
    for (const char* name : {"Щит учёта[7E57AB]", "КНС-042[00002A5B6C7D]", "Шкаф[A1B2C3]"}) {
        SCOPED_TRACE(name);
        PanelFile file = ReadPanelFile(Fixture(QString::fromUtf8(name), ".pnlx"));
        const QByteArray before = WritePanelBytes(file);
        file.root.children[0].setString("Hint", "Номер байта=1\r\n");
        const QByteArray after = WritePanelBytes(file);
        const PanelFile back = ReadPanelBytes(after);
        EXPECT_EQ(back.root, file.root);
        EXPECT_EQ(back.container.padded, file.container.padded);
        EXPECT_EQ(back.container.trailer, file.container.trailer);
        // Padded Res32 files must keep a total size that is a multiple of four after the resize.
        if (file.container.form == ContainerForm::Res32 && file.container.padded) {
            EXPECT_EQ(after.size() % 4, 0);
        }
        EXPECT_NE(after.size(), before.size());
    }
}

TEST(PanelContainer, WriteFileReplacesTargetWhole) {
    QTemporaryDir dir;
    const QString target = dir.filePath("p.pnlx");
    const PanelFile file = ReadPanelFile(Fixture("КНС-042[00002A5B6C7D]", ".pnlx"));
    // The target first holds 20000 bytes, so equality afterwards shows no tail of the old content
    // is left.
    ASSERT_TRUE(WriteBytes(target, QByteArray(20000, 'x')));
    WritePanelFile(file, target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Fixture("КНС-042[00002A5B6C7D]", ".pnlx")));
    // A write into a missing directory fails with StationError, while reading a missing file fails
    // with PanelFileError.
    EXPECT_THROW(WritePanelFile(file, dir.filePath("missing/p.pnlx")), StationError);
    EXPECT_THROW(ReadPanelFile(dir.filePath("none.pnlx")), PanelFileError);
}

// Damaged and hostile files fail with a message naming the file, what is wrong and where.
TEST(PanelBadInput, ErrorsNameFileProblemAndOffset) {
    // 100000 list openers nest lists 100000 deep. Each object "0254430000" has class TC, no name
    // and an empty property list but no end of children, so the 5000 objects nest inside each
    // other.
    QByteArray deepLists = StreamWith(Prop("P", QByteArray(100000, '\x01')));
    QByteArray deepObjects("TPF0", 4);
    for (int i = 0; i < 5000; ++i) deepObjects += Hex("0254430000");
    // A 32-byte empty 32-bit resource header. The two dwords after it are the next resource's data
    // size and header size.
    const QByteArray res32Empty =
        Hex("0000000020000000FFFF0000FFFF000000000000000000000000000000000000");
    struct Row {
        const char* what;
        QByteArray bytes;
        qint64 offset;
        const char* fragment;
    };
    // Offsets are file positions. In a bare stream, type code 16 (22) sits at 11, after TPF0,
    // 02TX, 01X and 01P. A string's missing bytes start at 13, or at 16 after a four-byte length.
    // In the 16-bit row the stream starts at 11 and is cut to 12 bytes, so the missing int8
    // payload is at 23. An offset of -2 marks rows whose offset is not checked.
    const Row rows[] = {
        {"empty file", QByteArray(), 0, "пуст"},
        {"neither stream nor resource", "ABCDEFGH", 0, "не файл панели"},
        {"signature only", "TPF0", 4, "оборваны"},
        {"unknown value type 22", StreamWith(Prop("P", Hex("16"))), 11, "тип значения 22"},
        {"short string past the end", StreamWith(Prop("P", Hex("06FF61"))), 13, "оборваны"},
        {"long string of 4 GB", StreamWith(Prop("P", Hex("0CFFFFFFFF"))), 16, "оборваны"},
        {"wide string of 2 G characters", StreamWith(Prop("P", Hex("12FFFFFF7F"))), 16, "оборваны"},
        {"collection item without a list", StreamWith(Prop("P", Hex("0E05"))), 12, "коллекции"},
        {"child position that is not an integer", QByteArray("TPF0\xF2\x06", 6), 5, "целое"},
        {"empty class name", QByteArray("TPF0\x00\x00", 6), 4, "имя класса"},
        {"lists nested past any window", deepLists, -2, "вложенность"},
        {"objects nested past any window", deepObjects, -2, "вложенность"},
        {"16-bit size past the end", Hex("FF0A0041003010FF000000") + "TPF0", 7, "больше"},
        {"16-bit name without its zero", Hex("FF0A00414243"), 3, "нулём"},
        {"16-bit header cut short", Hex("FF0A"), 1, "оборван"},
        {"32-bit header size too small", res32Empty + Dword(4) + Dword(8), 36, "заголовка"},
        {"32-bit data past the end", res32Empty + Dword(100) + Dword(32) + QByteArray(24, 0), 32,
         "больше"},
        {"32-bit file without a stream",
         res32Empty + Dword(4) + Dword(32) + Hex("FFFF0A00FFFF0100") + QByteArray(16, 0) + "ABCD",
         32, "нет потока"},
        {"stream in a 16-bit resource cut short",
         Hex("FF0A0041003010") + Dword(12) + StreamWith(Prop("P", Hex("0201"))).left(12), 23,
         "оборваны"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            ReadPanelBytes(r.bytes, "bad.pnlx");
            ADD_FAILURE() << "no error";
        } catch (const PanelFileError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("«bad.pnlx»"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(r.fragment))) << e.what();
            // Only rows with a real offset check it, both as a number and in the message text
            // "смещение N".
            if (r.offset >= 0) {
                EXPECT_EQ(e.offset(), r.offset) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("смещение %1").arg(r.offset)))
                    << e.what();
            }
        }
    }
}

// Cuts of a real file fail cleanly, at an offset inside what is left: every cut near the
// start and the end, and a spread of cuts in between.
TEST(PanelBadInput, EveryTruncationFailsCleanly) {
    // Each fixture is cut both as the file up to the stream's end and as the bare stream.
    for (const QString& name : FixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadBytes(Fixture(name, ".pnlx"));
        const QByteArray stream = StreamOf(bytes);
        const qsizetype streamEnd = bytes.indexOf("TPF0") + stream.size();
        for (const QByteArray& whole : {bytes.left(streamEnd), stream}) {
            for (qsizetype n = 0; n < whole.size();
                 n += (n < 400 || n > whole.size() - 400) ? 1 : 37) {
                try {
                    ReadPanelBytes(whole.left(n), name);
                    ADD_FAILURE() << "cut at " << n << " read without error";
                    // After one cut reads without error, the rest of that input is skipped so the
                    // failure is reported once.
                    break;
                } catch (const PanelFileError& e) {
                    // The reported offset must lie within the bytes that were kept, from 0 to n.
                    ASSERT_LE(e.offset(), n);
                    ASSERT_GE(e.offset(), 0);
                }
            }
        }
    }
}

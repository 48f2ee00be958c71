// Hex text, the code page, regional formats, INI files, the program folder and its lock.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "common/ansi.h"
#include "common/hextext.h"
#include "common/inifile.h"
#include "common/instancelock.h"
#include "common/programfolder.h"
#include "common/regional.h"
#include "support/files.h"

// Decoding all 256 bytes and encoding them back must return the same bytes, so the code page maps
// one-to-one. A byte with no letter, such as 0x98, decodes to the code point of the same number.
TEST(CommonAnsi, EveryByteSurvivesTheRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = ansi::Decode(all);
    EXPECT_EQ(ansi::Encode(text), all);
    EXPECT_EQ(text[0x98].unicode(), 0x98);
    EXPECT_EQ(text[0xC8], QChar(0x0418));  // И
    EXPECT_EQ(text[0xB9], QChar(0x2116));  // №
}

TEST(CommonAnsi, CharacterOutsideTheCodePageBecomesQuestionMark) {
    // A character the code page has is encoded as its byte; one it lacks becomes '?'. IsMappable
    // reports the same decision ahead of encoding.
    EXPECT_EQ(ansi::Encode(QString::fromUtf8("a€中")), QByteArray("a\x88?"));
    EXPECT_FALSE(ansi::IsMappable(QChar(0x4E2D)));
}

TEST(CommonHexText, AnsiToHexWritesUpperCasePairs) {
    // Each byte is written as two upper-case hex digits with no separator, so an empty text gives
    // an empty string.
    EXPECT_EQ(AnsiToHex(QString::fromUtf8("Котельная №1")), "CAEEF2E5EBFCEDE0FF20B931");
    EXPECT_EQ(AnsiToHex(""), "");
    EXPECT_EQ(AnsiToHex("\"SM\""), "22534D22");
}

TEST(CommonHexText, HexToAnsiReadsPairs) {
    struct Case {
        const char* name;
        QString hex;
        QString text;
    };
    // Lower-case digits are accepted, a pair that is not hex becomes a blank, and a lone trailing
    // digit is dropped. Control bytes such as CR LF pass through unchanged.
    const Case cases[] = {
        {"cyrillic name", "CAEEF2E5EBFCEDE0FF20B931", QString::fromUtf8("Котельная №1")},
        {"lower-case digits read", "cAeE", QString::fromUtf8("Ко")},
        {"invalid pair gives a blank", "41G142", "A B"},
        {"odd last character dropped", "414", "A"},
        {"empty", "", ""},
        {"CR LF kept", "0D0A", "\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToAnsi(c.hex), c.text) << c.name;
}

TEST(CommonRegional, FloatGeneralForm) {
    struct Case {
        double value;
        const char* text;
    };
    // A comma separates the fraction. Up to 15 significant digits are kept, so 1/3 shows 15
    // threes. Plain notation holds from 0.0001 up to 15 integer digits; beyond either end the
    // exponent form is used, such as 1E15 and 1E-5.
    const Case cases[] = {
        {0, "0"},           {123.45, "123,45"},
        {-3.25, "-3,25"},   {2456376.5, "2456376,5"},
        {0.1, "0,1"},       {1e20, "1E20"},
        {1.5e-7, "1,5E-7"}, {0.0001, "0,0001"},
        {0.00001, "1E-5"},  {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {1.0 / 3.0, "0,333333333333333"},
        {100, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regional::FloatToText(c.value), QString::fromUtf8(c.text)) << c.value;
    struct Fixed {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding goes half away from zero on the decimal text: 0.25 gives 0,3 and -0.25 gives -0,3.
    // 1.005 rounds up to 1,01, and a negative value rounded to zero keeps its sign, as in -0,0.
    const Fixed fixed[] = {
        {12.5, 2, "12,50"},
        {0.25, 1, "0,3"},
        {1.005, 2, "1,01"},
        {-0.25, 1, "-0,3"},
        {-0.004, 1, "-0,0"},
        {9.996, 2, "10,00"},
        {0, 0, "0"},
        {2.5, 0, "3"},
        {123456.789, 1, "123456,8"},
        {0.000123, 5, "0,00012"},
        {1e-20, 2, "0,00"},
        {55.45, 2, "55,45"},
    };
    for (const Fixed& f : fixed)
        EXPECT_EQ(regional::FloatToFixed(f.value, f.decimals), f.text)
            << f.value << " " << f.decimals;
}

TEST(CommonRegional, ReadingNumbers) {
    double v = 0;
    // Surrounding blanks are skipped and an exponent with a sign is accepted. A point, an empty
    // text and a bare "e" are all refused.
    EXPECT_TRUE(regional::TryTextToFloat(" 0,38 ", &v));
    EXPECT_DOUBLE_EQ(v, 0.38);
    EXPECT_TRUE(regional::TryTextToFloat("-1,5E3", &v));
    EXPECT_DOUBLE_EQ(v, -1500);
    EXPECT_FALSE(regional::TryTextToFloat("0.1", &v)) << "a point is not the separator";
    EXPECT_FALSE(regional::TryTextToFloat("", &v));
    EXPECT_FALSE(regional::TryTextToFloat("1e", &v));
    // Integers accept a "$" or "0x" hex prefix. Any trailing non-digit gives the default, as does
    // an empty text.
    EXPECT_EQ(regional::TextToIntDef("$01", -1), 1);
    EXPECT_EQ(regional::TextToIntDef("0x2", -1), 2);
    EXPECT_EQ(regional::TextToIntDef("$0000FF", -1), 255);
    EXPECT_EQ(regional::TextToIntDef("-16777201", 0), -16777201);
    EXPECT_EQ(regional::TextToIntDef("12a", 7), 7);
    EXPECT_EQ(regional::TextToIntDef("", 7), 7);
}

TEST(CommonRegional, DatesInBothYearForms) {
    QDateTime m;
    ASSERT_TRUE(regional::ParseDateTime("21.03.2013 07:05:09", &m));
    EXPECT_EQ(m, QDateTime(QDate(2013, 3, 21), QTime(7, 5, 9)));
    // A two-digit year is read as 20xx here. A date alone sets midnight, while an impossible day
    // or the ISO form is refused.
    ASSERT_TRUE(regional::ParseDateTime("21.03.13 07:05:09", &m));
    EXPECT_EQ(m.date(), QDate(2013, 3, 21));
    ASSERT_TRUE(regional::ParseDateTime("01.02.2024", &m));
    EXPECT_EQ(m.time(), QTime(0, 0));
    EXPECT_FALSE(regional::ParseDateTime("31.02.2024 10:00:00", &m));
    EXPECT_FALSE(regional::ParseDateTime("2024-02-01", &m));
    EXPECT_EQ(regional::FormatHistoryTime(QDateTime(QDate(2013, 3, 21), QTime(7, 5, 9))),
              "21.03.13 07:05:09");
}

// Each test gets a fresh temporary folder holding Config.ini, written and read as raw bytes.
class CommonIni : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("Config.ini"); }
    void writeRaw(const QByteArray& bytes) { ASSERT_TRUE(WriteBytes(path(), bytes)); }
    QByteArray readRaw() const { return ReadBytes(path()); }
};

TEST_F(CommonIni, MissingFileSectionKeyOrNumberGivesDefault) {
    IniFile none(dir.filePath("absent.ini"));
    EXPECT_EQ(none.readInteger("Main", "Width", 800), 800);
    // Values are trimmed of blanks unless quoted, the quotes are removed, and only the first '='
    // splits key from value.
    writeRaw("[Main]\r\nWidth=abc\r\nHeight= 600 \r\nTitle=a=b\r\nQuoted=\" x \"\r\nOn=1\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("Main", "Width", 800), 800);
    EXPECT_EQ(ini.readInteger("main", "HEIGHT", 1), 600) << "names ignore case";
    EXPECT_EQ(ini.readString("Main", "Title", ""), "a=b") << "value after the first =";
    EXPECT_EQ(ini.readString("Main", "Quoted", ""), " x ");
    EXPECT_TRUE(ini.readBool("Main", "On", false));
    EXPECT_FALSE(ini.readBool("Other", "On", false));
    EXPECT_TRUE(ini.readBool("Main", "Missing", true));
}

TEST_F(CommonIni, WritingKeepsUnknownKeysAndOrderInCp1251CrLf) {
    // Saving keeps the comment, the blank line and the unknown section in place. Z is changed
    // where it stands, and New is added at the end of its own section before the blank line. The
    // unseen section B goes last, and every line ends in CR LF.
    writeRaw("; comment\n[A]\nZ=1\nKeep=me\n\n[Unknown]\nX=y\n");
    IniFile ini(path());
    ini.writeInteger("A", "Z", 2);
    ini.writeString("A", "New", QString::fromUtf8("Имя"));
    ini.writeBool("B", "Flag", true);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readRaw(), QByteArray("; comment\r\n[A]\r\nZ=2\r\nKeep=me\r\nNew=\xC8\xEC\xFF\r\n\r\n"
                                    "[Unknown]\r\nX=y\r\n[B]\r\nFlag=1\r\n"));
    IniFile again(path());
    EXPECT_EQ(again.readString("A", "New", ""), QString::fromUtf8("Имя"));
    // Keys come back in file order, with the new key last.
    EXPECT_EQ(again.keys("A"), QStringList({"Z", "Keep", "New"}));
}

TEST(CommonProgramFolder, HomeArgumentAndStoredPaths) {
    QTemporaryDir dir;
    QStringList args{"station", "--home", dir.path(), "--demo"};
    QString error;
    // The option and its value are removed from the arguments, and the folder becomes the program
    // folder that Resolve builds on, with backslashes turned into slashes.
    ASSERT_TRUE(programfolder::ApplyHomeArgument(&args, &error));
    EXPECT_EQ(args, QStringList({"station", "--demo"}));
    EXPECT_EQ(programfolder::Path(), dir.path());
    EXPECT_EQ(programfolder::Resolve("Objects\\A.pnlx"), dir.path() + "/Objects/A.pnlx");
    // "--home" with no value fails and fills the error text.
    QStringList bad{"station", "--home"};
    EXPECT_FALSE(programfolder::ApplyHomeArgument(&bad, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Without --home: a station run from its build folder or unpacked anywhere keeps its files
// beside itself; one installed under /usr, where it cannot write, uses the user's data folder.
TEST(CommonProgramFolder, DefaultFolderIsPortableOrTheUsersDataFolder) {
    QTemporaryDir data;
    // XDG_DATA_HOME is pointed at a temporary folder for the checks and restored afterwards, or
    // unset if it was unset.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const struct {
        const char* why;
        QString executableFolder;
        QString expected;
    } rows[] = {
        {"build folder", "/work/station/build/bin", "/work/station/build/bin"},
        {"portable copy", "/opt/station", "/opt/station"},
        {"package", "/usr/bin", data.path() + "/station"},
        {"installed by hand", "/usr/local/bin", data.path() + "/station"},
        {"a folder merely named like /usr", "/usrdata/station", "/usrdata/station"},
        {"/usr reached through ..", "/opt/../usr/bin", data.path() + "/station"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(programfolder::DefaultPath(row.executableFolder), row.expected) << row.why;
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST(CommonInstanceLock, ASecondStationOnTheFolderIsRefusedUntilTheFirstEnds) {
    QTemporaryDir home;
    // The first lock lives on the heap so it can be released mid-test with reset.
    auto first = std::make_unique<InstanceLock>(home.path());
    ASSERT_TRUE(first->held()) << first->refusal().toStdString();
    {
        // A second lock on the same folder is refused, and its refusal names the folder. It is
        // destroyed at the closing brace, so it cannot disturb the later checks.
        const InstanceLock second(home.path());
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.refusal().contains("Станция уже запущена"))
            << second.refusal().toStdString();
        EXPECT_TRUE(second.refusal().contains(home.path()));
    }
    QTemporaryDir other;
    EXPECT_TRUE(InstanceLock(other.path()).held()) << "another folder is another station";
    first.reset();
    // Destroying the first lock frees the folder for a new one.
    EXPECT_TRUE(InstanceLock(home.path()).held()) << "free again once the first has ended";
}

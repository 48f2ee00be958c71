// Value conversions of packet text: bits, integers, reals, characters, lists, coordinates.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "codec/conversions.h"
#include "common/hextext.h"
#include "support/printers.h"
#include "support/text.h"

namespace {

// HexToAnsi reads two digits per character. "61626" gives "ab" because the odd trailing digit is
// dropped. The invalid pair "6G" still yields one character, a blank, instead of failing;
// HexToChars below throws in the same case.
TEST(HexText, SharedHelpersRoundTheExamples) {
    EXPECT_EQ(AnsiToHex("abc"), "616263");
    EXPECT_EQ(HexToAnsi("61626"), "ab");
    EXPECT_EQ(HexToAnsi("6G"), " ");
}

TEST(HexToChars, OctetsBecomeLatin1Characters) {
    struct Case {
        const char* name;
        QString hex;
        QString text;
    };
    // Each octet becomes the character with the same code point, so C8 stays U+00C8 and no code
    // page is applied. A zero octet stays inside the string as QChar(0), and an odd trailing digit
    // is dropped.
    const Case cases[] = {
        {"ascii", "414243", "ABC"},
        {"octet C8 is Latin-1, not Cyrillic", "C8", QString(QChar(0xC8))},
        {"zero octet kept", "4100", QString("A") + QChar(0)},
        {"odd last character dropped", "41424", "AB"},
        {"lower-case digits read", "6a", "j"},
        {"empty", "", ""},
    };
    // The row name is streamed into the failure message so that a failing row of the loop can be
    // identified; every other table loop here does the same.
    for (const Case& c : cases) EXPECT_EQ(HexToChars(c.hex), c.text) << c.name;
}

// A non-hex pair makes HexToChars throw ConversionError, and the message quotes the pair, here G1.
// FAIL() is reached only when nothing is thrown.
TEST(HexToChars, InvalidPairIsAConversionError) {
    try {
        HexToChars("41G1");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_TRUE(e.message().contains("G1")) << e.message().toStdString();
    }
}

TEST(BitText, HexToBitTextPadsAndExpands) {
    struct Case {
        const char* name;
        QString hex;
        int bytes;
        QString bits;
    };
    // Worked: "A" for 1 byte is padded in front to 0A = 00001010. "1" for 2 bytes first becomes
    // 01, then zeros are added at the end up to 2 bytes, giving 0100. "FF01" for 1 byte keeps only
    // FF. A non-hex digit such as G reads as 0000, and 0 bytes gives empty text whatever the
    // input.
    const Case cases[] = {
        {"one byte", "05", 1, "00000101"},
        {"odd digit padded in front", "A", 1, "00001010"},
        {"odd then padded at the end", "1", 2, "0000000100000000"},
        {"longer text cut to the bytes", "FF01", 1, "11111111"},
        {"non-hex digit reads as zero bits", "G5", 1, "00000101"},
        {"empty reads as clear bits", "", 1, "00000000"},
        {"no bytes gives nothing", "FF", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToBitText(c.hex, c.bytes), c.bits) << c.name;
}

TEST(BitText, BitTextToHexGroupsFours) {
    struct Case {
        const char* name;
        QString bits;
        QString hex;
    };
    // Bits are zero-padded in front to whole bytes, then grouped in fours. "101" becomes 00000101
    // = 05, and the 9 digits of "100000001" become 0000000100000001 = 0101. Any character other
    // than 0 or 1 turns the whole result into 00, as does empty text.
    const Case cases[] = {
        {"full byte", "00000101", "05"},
        {"short text padded in front", "101", "05"},
        {"single zero", "0", "00"},
        {"single one", "1", "01"},
        {"character other than 0 and 1 fails to 00", "1021", "00"},
        {"empty", "", "00"},
        {"two bytes", "1000000100000001", "8101"},
        {"odd digit count padded", "100000001", "0101"},
    };
    for (const Case& c : cases) EXPECT_EQ(BitTextToHex(c.bits), c.hex) << c.name;
}

TEST(CleanHexText, NonHexCharactersBecomeZero) {
    // Length and case are kept. Each character that is not a hex digit, including '-', a blank and
    // a Cyrillic letter, becomes '0'.
    EXPECT_EQ(CleanHex("1g"), "10");
    EXPECT_EQ(CleanHex("aB-9 "), "aB090");
    EXPECT_EQ(CleanHex(U("Ж1")), "01");
    EXPECT_EQ(CleanHex(""), "");
}

TEST(SizesAndFormats, SizeTextsAndSignedness) {
    // Only five exact size texts are recognised, case included, so a count of 3 and a capitalised
    // unit both give 0. IsSignedFormat is false only for the exact capitalised unsigned text, so
    // empty text and the lower-case form count as signed.
    EXPECT_EQ(DataSizeFromText(U("1 байт")), 1);
    EXPECT_EQ(DataSizeFromText(U("2 байта")), 2);
    EXPECT_EQ(DataSizeFromText(U("4 байта")), 4);
    EXPECT_EQ(DataSizeFromText(U("6 байт")), 6);
    EXPECT_EQ(DataSizeFromText(U("8 байт")), 8);
    EXPECT_EQ(DataSizeFromText(U("3 байта")), 0);
    EXPECT_EQ(DataSizeFromText(U("2 Байта")), 0);
    EXPECT_EQ(DataSizeFromText(""), 0);
    EXPECT_FALSE(IsSignedFormat(U("Без знака")));
    EXPECT_TRUE(IsSignedFormat(U("Со знаком")));
    EXPECT_TRUE(IsSignedFormat(""));
    EXPECT_TRUE(IsSignedFormat(U("без знака")));
}

TEST(HexToInt, LengthChoosesTheWidth) {
    struct Case {
        const char* name;
        QString hex;
        bool isSigned;
        QString text;
    };
    // The digit count picks the width: 2 digits for a byte, 4 for a word, 8 for a double word. 1,
    // 6 or 16 digits, or any non-hex digit, give empty text. Signed reading is two's complement:
    // FFF6 = 65526 - 65536 = -10, and 80000000 is -2147483648 signed but 2147483648 unsigned.
    const Case cases[] = {
        {"byte FF signed", "FF", true, "-1"},
        {"byte FF unsigned", "FF", false, "255"},
        {"word FFFF signed", "FFFF", true, "-1"},
        {"word FFF6 signed", "FFF6", true, "-10"},
        {"word 7FFF signed", "7FFF", true, "32767"},
        {"dword 80000000 unsigned", "80000000", false, "2147483648"},
        {"dword 80000000 signed", "80000000", true, "-2147483648"},
        {"lower-case digits", "ff", false, "255"},
        {"6 digits is empty", "00FF00", true, ""},
        {"6 digits unsigned too", "00FF00", false, ""},
        {"8-byte integer is empty", "0000000000000001", true, ""},
        {"short field is empty", "F", true, ""},
        {"non-hex is empty", "GG", true, ""},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToIntText(c.hex, c.isSigned), c.text) << c.name;
}

TEST(HexToFloat, ThreeFormatsInGeneralForm) {
    struct Case {
        const char* name;
        QString hex;
        QString text;
    };
    // Output uses a decimal comma and general form. Single 3DCCCCCD shows 15 significant digits of
    // its exact value, double 0,1 prints as 0,1, and 1E21 switches to exponent form. In the 6-byte
    // real the last octet is the exponent, so exponent 00 gives 0 whatever the other octets hold.
    // Only 8, 12 or 16 digits are decoded.
    const Case cases[] = {
        {"single 1", "3F800000", "1"},
        {"single -2,5", "C0200000", "-2,5"},
        {"single 0,1 shows its 15 digits", "3DCCCCCD", "0,100000001490116"},
        {"double -2", "C000000000000000", "-2"},
        {"double 0,1", "3FB999999999999A", "0,1"},
        {"double 1E21", "444B1AE4D6E2EF50", "1E21"},
        {"48-bit real 1", "000000000081", "1"},
        {"48-bit real -1,5", "C00000000081", "-1,5"},
        {"48-bit real 10", "200000000084", "10"},
        {"48-bit exponent 0 is zero whatever the rest", "FFFFFFFFFF00", "0"},
        {"zero packet single", "00000000", "0"},
        {"other length is empty", "3F80", ""},
        {"non-hex is empty", "3F80000G", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToFloatText(c.hex), c.text) << c.name;
}

TEST(IntToHex, WidthsAndTwosComplement) {
    struct Case {
        const char* name;
        qint32 value;
        int bytes;
        QString hex;
    };
    // The low bytes*8 bits of the value are written as bytes*2 digits, so 300 = 0x12C keeps 2C in
    // one byte. Above 4 bytes the 32-bit pattern is padded with zeros, not sign-extended, so -1 in
    // 6 bytes is 0000FFFFFFFF.
    const Case cases[] = {
        {"-2 in 2 bytes", -2, 2, "FFFE"},
        {"300 in 1 byte keeps the low byte", 300, 1, "2C"},
        {"-1 in 6 bytes is not sign-extended", -1, 6, "0000FFFFFFFF"},
        {"-1 in 1 byte", -1, 1, "FF"},
        {"-1 in 4 bytes", -1, 4, "FFFFFFFF"},
        {"125 in 2 bytes", 125, 2, "007D"},
        {"1 in 8 bytes", 1, 8, "0000000000000001"},
        {"0 bytes is empty", 5, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IntToHexField(c.value, c.bytes), c.hex) << c.name;
}

TEST(FloatToHex, ThreeFormats) {
    struct Case {
        const char* name;
        int bytes;
        double value;
        QString hex;
    };
    // The byte count selects the format: 4 is single, 8 is double, and 6 is the 48-bit real with
    // its exponent in the last octet. Zero encodes as all zero digits, and any other count gives
    // empty text.
    const Case cases[] = {
        {"1,5 single", 4, 1.5, "3FC00000"},
        {"-2 double", 8, -2, "C000000000000000"},
        {"1 as 48-bit real", 6, 1, "000000000081"},
        {"-1,5 as 48-bit real", 6, -1.5, "C00000000081"},
        {"0 as 48-bit real", 6, 0, "000000000000"},
        {"largest single", 4, FLT_MAX, "7F7FFFFF"},
        {"other size is empty", 2, 1.0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToHexField(c.bytes, c.value), c.hex) << c.name;
}

TEST(FloatToHex, RoundTripsThroughTheDecoder) {
    // Each value is encoded, decoded to text and parsed back. Comparing back/v with 1 makes the
    // tolerance relative, 1e-7 for singles and 1e-12 for the 6- and 8-byte formats, across
    // magnitudes from 1e-30 to 7,25e30.
    for (double v : {55.45, -0.001, 123456.789, 1e-30, -7.25e30}) {
        for (int bytes : {4, 6, 8}) {
            const double back = TextToFloatOrZero(HexToFloatText(FloatToHexField(bytes, v)));
            const double tolerance = bytes == 4 ? 1e-7 : 1e-12;
            EXPECT_NEAR(back / v, 1.0, tolerance) << v << " in " << bytes << " bytes";
        }
    }
}

TEST(FloatToHex, TooLargeForTheFormatIsAnOverflowError) {
    // The 6-byte real accepts 2^126 but throws OverflowError at 2^127 and for large negative
    // values. 1e39 is beyond single range, while 1e300 still fits a double.
    EXPECT_THROW(FloatToHexField(4, 1e39), OverflowError);
    EXPECT_THROW(FloatToHexField(6, std::ldexp(1.0, 127)), OverflowError);
    EXPECT_THROW(FloatToHexField(6, -1e300), OverflowError);
    EXPECT_NO_THROW(FloatToHexField(6, std::ldexp(1.0, 126)));
    EXPECT_NO_THROW(FloatToHexField(8, 1e300));
}

TEST(PutHex, FieldsPadAndOverwrite) {
    QString buffer;
    // The arguments after the text are the 1-based byte number and the field size in bytes. Into
    // an empty buffer, byte 3 with size 2 first pads bytes 1 and 2 with 00, giving 0000ABCD. Later
    // calls overwrite in place: a short text is padded at its right end and a long one is cut to
    // the size.
    PutHexField(buffer, "ABCD", 3, 2);
    EXPECT_EQ(buffer, "0000ABCD");
    PutHexField(buffer, "7", 1, 1);
    EXPECT_EQ(buffer, "7000ABCD") << "short text fills from the left";
    PutHexField(buffer, "123456", 2, 1);
    EXPECT_EQ(buffer, "7012ABCD") << "long text cut to the field";
    // Byte 6 with size 0 still pads the buffer up to byte 5 and writes nothing. Byte 0 then
    // inserts in front and grows the buffer.
    PutHexField(buffer, "99", 6, 0);
    EXPECT_EQ(buffer, "7012ABCD00") << "size 0 pads to the byte before";
    PutHexField(buffer, "EE", 0, 1);
    EXPECT_EQ(buffer, "EE7012ABCD00") << "byte number 0 goes in front";
}

TEST(ListLookupModes, DisplayListTextAndColour) {
    const QString list = U("00:Выкл:255;01:Вкл:65280");
    struct Case {
        const char* name;
        QString list;
        QString key;
        int mode;
        QString out;
    };
    // Entries are key:text:colour separated by ';'. Mode 1 returns the text, 2 the colour, and 3
    // reads key:text editor lists; an unknown mode gives empty text. A %% entry wins even over an
    // earlier exact key. In a key such as %1 each % matches any one character, so 31 matches %1
    // while 02 falls through to its own entry.
    const Case cases[] = {
        {"text of key 01", list, "01", 1, U("Вкл")},
        {"colour of key 01", list, "01", 2, "65280"},
        {"text of key 00", list, "00", 1, U("Выкл")},
        {"missing key text", list, "02", 1, ""},
        {"missing key colour", list, "02", 2, ""},
        {"empty key finds nothing", list, "", 1, ""},
        {"catch-all wins over exact key", U("00:Норма:65280;%%:Авария:255"), "00", 1, U("Авария")},
        {"catch-all colour", U("00:Норма:65280;%%:Авария:255"), "00", 2, "255"},
        {"partial wildcard", U("%1:Первый:1;02:Второй:2"), "31", 1, U("Первый")},
        {"partial wildcard misses other keys", U("%1:Первый:1;02:Второй:2"), "02", 1, U("Второй")},
        {"character keys", U("AB:Старт:255;CD:Стоп:0"), "CD", 1, U("Стоп")},
        {"trailing semicolon allowed", U("00:Выкл:255;01:Вкл:65280;"), "01", 2, "65280"},
        {"editor list text", U("00:Ручной;01:Авто"), "01", 3, U("Авто")},
        {"editor list missing key", U("00:Ручной;01:Авто"), "02", 3, ""},
        {"unknown mode", list, "01", 7, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ListLookup(c.list, c.key, c.mode), c.out) << c.name;
}

TEST(ListLookupModes, TextToKeyForEditorLists) {
    struct Case {
        const char* name;
        QString list;
        QString text;
        QString key;
    };
    // Mode 0 reverses the lookup and returns the key whose text equals the whole choice, so an
    // earlier entry whose text only begins with it is passed over. Empty text finds nothing, even
    // against an entry with an empty text.
    const Case cases[] = {
        {"second entry", U("00:Ручной;01:Авто"), U("Авто"), "01"},
        {"first entry", U("00:Ручной;01:Авто"), U("Ручной"), "00"},
        {"text in no entry", U("00:Ручной;01:Авто"), U("Стоп"), ""},
        {"empty text", U("00:Ручной;01:Авто"), "", ""},
        {"earlier text that only begins with the choice is not taken", U("00:Авто режим;01:Авто"),
         U("Авто"), "01"},
        {"one-digit key", U("0:Выкл;1:Вкл"), U("Вкл"), "1"},
        {"list with an empty text", U("00:;01:Да"), "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ListLookup(c.list, c.text, 0), c.key) << c.name;
}

TEST(Coordinates, DecodingAndEncoding) {
    // The minute count is split into degrees and minutes written after the decimal point: 3345 =
    // 55 × 60 + 45 gives 55,45, and -30 gives -0,30.
    EXPECT_DOUBLE_EQ(CoordFromMinutes(3345), 55.45);
    EXPECT_DOUBLE_EQ(CoordFromMinutes(-3345), -55.45);
    EXPECT_DOUBLE_EQ(CoordFromMinutes(-30), -0.30);
    EXPECT_DOUBLE_EQ(CoordFromMinutes(0), 0);

    struct Case {
        const char* name;
        double value;
        qint32 minutes;
        QString hex;
    };
    // Encoding reverses this and writes 2 bytes of two's complement: 37,37 gives 37 × 60 + 37 =
    // 2257 = 08D1, and -3345 is F2EF. A half minute rounds to even: 0,125 is 12,5 minutes and
    // gives 12, while -0,375 is 37,5 minutes and gives -38.
    const Case cases[] = {
        {"55,45", 55.45, 3345, "0D11"},
        {"-55,45", -55.45, -3345, "F2EF"},
        {"-0,30", -0.30, -30, "FFE2"},
        {"37,37", 37.37, 2257, "08D1"},
        {"zero", 0, 0, "0000"},
        {"half minute rounds to even, down", 0.125, 12, "000C"},
        {"half minute rounds to even, up", -0.375, -38, "FFDA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoordToMinutes(c.value), c.minutes) << c.name;
        EXPECT_EQ(CoordToHexField(c.value), c.hex) << c.name;
    }
}

TEST(NumberHelpers, RoundingAndNarrowing) {
    struct Case {
        double in;
        double out;
    };
    // Ties go to the even neighbour: 2,5 gives 2, 3,5 gives 4, and -0,5 gives a zero that compares
    // equal to 0.
    const Case rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                             {2.4, 2}, {2.6, 3}, {-0.5, 0},  {125.0, 125}};
    for (const Case& c : rounding) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    // Low32Bits keeps the value modulo 2^32 as a signed number, so 4294967295 is -1 and 2^32 + 5
    // is 5; NaN gives 0.
    EXPECT_EQ(Low32Bits(4294967295.0), -1);
    EXPECT_EQ(Low32Bits(4294967296.0 + 5), 5);
    EXPECT_EQ(Low32Bits(-1), -1);
    EXPECT_EQ(Low32Bits(NAN), 0);
    // Text outside the int32 range gives 0, though INT32_MIN itself is accepted. TextToFloatOrZero
    // takes only a decimal comma and rejects INF.
    EXPECT_EQ(TextToInt32OrZero("2147483648"), 0);
    EXPECT_EQ(TextToInt32OrZero("-2147483648"), INT32_MIN);
    EXPECT_EQ(TextToInt32OrZero(""), 0);
    EXPECT_EQ(TextToFloatOrZero("0.5"), 0) << "a point is not the separator";
    EXPECT_EQ(TextToFloatOrZero("0,5"), 0.5);
    EXPECT_EQ(TextToFloatOrZero("INF"), 0);
}

}  // namespace

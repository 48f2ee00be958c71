// Tests of the panel view's building blocks: colours, fonts, stored pictures, lamp and clock.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include "panelview/comled.h"
#include "panelview/rxclock.h"
#include "panelview/vclcolor.h"
#include "panelview/vclfont.h"
#include "panelview/vclgraphic.h"

namespace {

// Each row pairs stored colour text with the colour it must decode to. An integer holds blue,
// green and red bytes with red lowest, so 255 is pure red and 65280 (0xFF00) is pure green. The
// dollar hex form keeps that byte order, so $FF0000 puts FF in the blue byte and gives pure blue.
TEST(VclColor, IntegerNamedAndSystemColours) {
    struct Row {
        const char* what;
        QString text;
        QColor expected;
    };
    const Row rows[] = {
        {"integer is blue-green-red with red lowest", "255", QColor(255, 0, 0)},
        {"integer green", "65280", QColor(0, 255, 0)},
        {"integer white", "16777215", QColor(255, 255, 255)},
        {"hex dollar form", "$FF0000", QColor(0, 0, 255)},
        {"named navy is blue half", "clNavy", QColor(0, 0, 128)},
        {"named maroon is red half", "clMaroon", QColor(128, 0, 0)},
        {"named names ignore case", "CLWHITE", QColor(255, 255, 255)},
        {"system button face by name", "clBtnFace", QColor(0xF0, 0xF0, 0xF0)},
        {"system button face as stored integer", "-16777201", QColor(0xF0, 0xF0, 0xF0)},
        {"system window text", "clWindowText", QColor(0, 0, 0)},
        {"old-style system colour mark", "$8000000F", QColor(0xF0, 0xF0, 0xF0)},
        {"clNone is see-through", "clNone", QColor(Qt::transparent)},
    };
    for (const Row& r : rows) {
        // SCOPED_TRACE adds the row's description to any failure inside this loop pass, so a
        // failing row can be told apart from the others.
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vcl::ColorFromText(r.text), r.expected);
    }
    // clDefault and unknown names give an invalid QColor rather than a fallback colour, so callers
    // can tell "not set" from black.
    EXPECT_FALSE(vcl::ColorFromText("clDefault").isValid());
    EXPECT_FALSE(vcl::ColorFromText("clНетТакого").isValid());
    // The value is passed through ColorFromValue as a 64-bit integer, the path that stored numbers
    // take.
    EXPECT_FALSE(vcl::ColorFromValue(qint64(0xFF0000FF)).isValid()) << "unknown system index";
}

TEST(VclFont, HeightSizeStyleAndFamilies) {
    // Every later spec is applied on top of this base, so a spec that stores nothing must leave
    // its size of 11 pixels unchanged.
    const QFont base = vcl::DefaultFont();
    EXPECT_EQ(base.pixelSize(), 11);

    vcl::FontSpec negative;
    negative.name = "Tahoma";
    negative.hasHeight = true;
    negative.height = -16;
    negative.hasStyle = true;
    negative.style = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    const QFont f = vcl::ApplyFont(base, negative);
    // A negative height is taken as a pixel height with the sign dropped, so -16 gives a pixelSize
    // of 16.
    EXPECT_EQ(f.pixelSize(), 16) << "negative height is the character height in pixels";
    EXPECT_TRUE(f.bold() && f.italic() && f.underline() && f.strikeOut());

    vcl::FontSpec points;
    points.hasSize = true;
    points.size = 12;
    // A point size is turned into pixels at 96 dpi: 12 * 96 / 72 = 16.
    EXPECT_EQ(vcl::ApplyFont(base, points).pixelSize(), 16) << "12 pt at 96 dpi";

    vcl::FontSpec keep;  // nothing stored: the parent's font stays as it is
    keep.hasStyle = false;
    QFont bold = base;
    bold.setBold(true);
    EXPECT_TRUE(vcl::ApplyFont(bold, keep).bold());

    vcl::FontSpec cleared;
    cleared.hasStyle = true;  // an empty style set clears an inherited bold
    // A stored but empty style list clears bold, whereas hasStyle false keeps it, so the flag and
    // not the list decides whether style is replaced.
    EXPECT_FALSE(vcl::ApplyFont(bold, cleared).bold());

    // Windows font names resolve to installed fonts that have Cyrillic letters.
    for (const char* name :
         {"MS Sans Serif", "Tahoma", "Arial", "Times New Roman", "Courier New"}) {
        SCOPED_TRACE(name);
        // Only the name is set here, so size and style come from the base font.
        const QFont mapped = vcl::ApplyFont(base, vcl::FontSpec{name});
        const QFontInfo info(mapped);
        // U+0416 is a Cyrillic capital letter; inFont checks that the face Qt actually resolved
        // has a glyph for it, and the resolved family is printed on failure.
        EXPECT_TRUE(QFontMetrics(mapped).inFont(QChar(0x0416))) << info.family().toStdString();
    }
}

// The faces drawn for the designers' Windows fonts have those fonts' widths (the packages of
// scripts/deps.sh), so captions keep the widths they were given.
TEST(VclFont, WindowsFontsAreDrawnWithMetricCompatibleFaces) {
    struct Row {
        const char* windowsName;
        const char* face;
    };
    const Row rows[] = {
        {"Tahoma", "Tahoma"},
        {"MS Sans Serif", "Tahoma"},  // the dialog face Windows itself puts in its place
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.windowsName);
        const QFont mapped = vcl::ApplyFont(vcl::DefaultFont(), vcl::FontSpec{r.windowsName});
        // QFontInfo reports the face that was matched on this system, not the requested name, so
        // this checks the substitution and depends on those fonts being installed.
        EXPECT_EQ(QFontInfo(mapped).family(), r.face);
    }
    EXPECT_EQ(QFontInfo(vcl::DefaultFont()).family(), "Tahoma");
}

// Saves the image into an in-memory buffer in the given format; if Qt cannot write that format the
// result is empty, which the assert at the top of the picture test catches.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Four bytes, least significant first, as the stored size word.
QByteArray Dword(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// One length byte followed by the name's characters, e.g. "TBitmap" becomes the byte 7 then seven
// letters; names must stay under 256 characters for the length byte to hold them.
QByteArray ClassName(const char* name) {
    return QByteArray(1, char(qstrlen(name))) + name;
}

TEST(VclGraphic, PictureDataInEveryStoredForm) {
    QImage source(8, 6, QImage::Format_RGB32);
    source.fill(QColor(10, 200, 30));
    const QByteArray bmp = Encoded(source, "BMP");
    const QByteArray png = Encoded(source, "PNG");
    const QByteArray jpg = Encoded(source, "JPEG");
    const QByteArray ico = Encoded(source, "ICO");
    ASSERT_FALSE(bmp.isEmpty() || png.isEmpty() || jpg.isEmpty() || ico.isEmpty());
    struct Row {
        const char* what;
        QByteArray data;
        bool bitmap;
    };
    // Only the TBitmap row is expected to set isBitmap; the PNG and icon rows show that the size
    // word may be present or absent before the encoded data.
    const Row rows[] = {
        {"bitmap with class name and size", ClassName("TBitmap") + Dword(bmp.size()) + bmp, true},
        {"JPEG with class name and size", ClassName("TJPEGImage") + Dword(jpg.size()) + jpg, false},
        {"PNG with class name, no size", ClassName("TPngImage") + png, false},
        {"PNG with class name and size", ClassName("TPNGObject") + Dword(png.size()) + png, false},
        {"icon with class name, no size", ClassName("TIcon") + ico, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vcl::Graphic g = vcl::DecodePictureData(r.data);
        ASSERT_FALSE(g.image.isNull());
        EXPECT_EQ(g.image.size(), QSize(8, 6));
        EXPECT_EQ(g.isBitmap, r.bitmap);
        const QColor px = g.image.pixelColor(3, 3);
        // The tolerance of 8 leaves room for JPEG's lossy encoding of the fill colour.
        EXPECT_NEAR(px.green(), 200, 8);
        EXPECT_NEAR(px.red(), 10, 8);
    }
    // Glyph data has no class name: it starts directly with the size word and then the bitmap.
    const vcl::Graphic glyph = vcl::DecodeGlyphData(Dword(bmp.size()) + bmp);
    EXPECT_EQ(glyph.image.size(), QSize(8, 6)) << "bare glyph bitmap after its size";
}

TEST(VclGraphic, DamagedDataGivesNoPictureAndNoError) {
    // Each case must decode to a null image without throwing, covering empty input, truncated name
    // and data, a class not drawn here and a JPEG too short to hold an image.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x07TBit", 5),                          // name longer than the data
        ClassName("TBitmap") + Dword(5000) + "BM\x01\x02",  // size beyond the data
        ClassName("TMetafile") + QByteArray(40, '\x11'),    // a format not drawn here
        ClassName("TJPEGImage") + Dword(4) + "\xFF\xD8\x00\x00",
    };
    for (const QByteArray& d : cases) EXPECT_TRUE(vcl::DecodePictureData(d).image.isNull());
    // Two bytes are too few even for the four-byte size word.
    EXPECT_TRUE(vcl::DecodeGlyphData(QByteArray("\x02\x00", 2)).image.isNull());
}

TEST(VclGraphic, TransparentCornerAndGlyphStrip) {
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    strip.setPixelColor(5, 5, Qt::red);    // first glyph
    strip.setPixelColor(21, 5, Qt::blue);  // second glyph
    // The 32-pixel-wide strip is cut into 2 glyphs of 16 pixels; index 1 covers x 16 to 31, so the
    // blue pixel at x 21 lands at x 5.
    const QImage second = vcl::GlyphPart(strip, 2, 1);
    EXPECT_EQ(second.size(), QSize(16, 16));
    EXPECT_EQ(second.pixelColor(5, 5), QColor(Qt::blue));
    // The colour of the bottom-left pixel, white here, is made clear everywhere it appears, so the
    // white corner turns fully transparent while the red pixel keeps its colour.
    const QImage clear = vcl::WithTransparentCorner(vcl::GlyphPart(strip, 2, 0));
    EXPECT_EQ(clear.pixelColor(0, 0).alpha(), 0) << "the bottom-left colour becomes clear";
    EXPECT_EQ(clear.pixelColor(5, 5), QColor(Qt::red));
}

TEST(VclGraphic, FixtureImageDecodes) {
    // Picture.Data of Image_Pump in the pump station template, as its text form stores it.
    const QByteArray hex =
        "07544269746D6170F6000000424DF60000000000000076000000280000001000"
        "0000100000000100040000000000800000000000000000000000100000000000"
        "000000000000000080000080000000808000800000008000800080800000C0C0"
        "C000808080000000FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFF"
        "FF00FFFFFFFFFFFFFFFFFFFFF888888FFFFFFFF88777777888FFFF8777CCCC77"
        "78FFFF877CCCCCC778FFF877CCFFFFCC778FF87CCFFFFFFCC788F87CCFF00FFC"
        "C788F87CCFF00FFCC788F87CCFFFFFFCC788F877CCFFFFCC7788FF877CCCCCC7"
        "78FFFF8777CCCC7778FFFFF88777777887FFFFFFF888888FFFFFFFFFFFFFFFFF"
        "FFFF";
    // fromHex turns the stored text form back into bytes before decoding.
    const vcl::Graphic g = vcl::DecodePictureData(QByteArray::fromHex(hex));
    EXPECT_EQ(g.className, "TBitmap");
    ASSERT_EQ(g.image.size(), QSize(16, 16));
    EXPECT_EQ(g.image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(g.image.pixelColor(7, 7), QColor(0, 0, 0)) << "the dark centre of the pump";
}

TEST(ComLedWidget, KindsAndStates) {
    struct Row {
        const char* kind;
        QColor lit;
    };
    const Row rows[] = {{"lkRedLight", QColor(255, 0, 0)},
                        {"lkGreenLight", QColor(0, 220, 0)},
                        {"lkBlueLight", QColor(40, 90, 255)},
                        {"lkYellowLight", QColor(255, 230, 0)},
                        {"lkSomethingNew", QColor(255, 0, 0)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        ComLed led;
        // The widget is never shown; grab renders it into a pixmap at this 25 by 25 size, so (14,
        // 14) lies near the lamp's centre.
        led.resize(25, 25);
        led.setKind(ComLed::KindFromName(r.kind));
        led.setOn(true);
        EXPECT_EQ(led.lampColor(), r.lit);
        const QImage on = led.grab().toImage();
        led.setOn(false);
        // Switching off changes the lamp colour away from the lit one, and the grabbed centre must
        // also be darker.
        EXPECT_NE(led.lampColor(), r.lit);
        const QImage off = led.grab().toImage();
        // The centre of a lit lamp is brighter than the centre of the same lamp unlit.
        EXPECT_GT(QColor(on.pixel(14, 14)).value(), QColor(off.pixel(14, 14)).value());
    }
}

TEST(RxClockWidget, ShowsTimeWithOrWithoutSeconds) {
    RxClock clock;
    // Hours, minutes and seconds are zero-padded to two digits.
    EXPECT_EQ(clock.textFor(QTime(7, 5, 9)), "07:05:09");
    clock.setShowSeconds(false);
    // With seconds hidden they are dropped rather than rounded, so 23:59:01 shows as 23:59.
    EXPECT_EQ(clock.textFor(QTime(23, 59, 1)), "23:59");
}

}  // namespace

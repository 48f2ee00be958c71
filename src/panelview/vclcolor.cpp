// Colour table of the window toolkit: named colours and the classic Windows system colours.
#include "panelview/vclcolor.h"

#include "common/regional.h"

namespace vcl {
namespace {

// Values are tested against these constants after masking to 32 bits: kSystemColor as a high-byte
// marker, kNone and kDefault by equality with the whole value.
constexpr qint64 kSystemColor = 0xFF000000LL;
constexpr qint64 kNone = 0x1FFFFFFFLL;
constexpr qint64 kDefault = 0x20000000LL;

struct NamedColor {
    const char* name;
    qint64 value;
};

// System colours carry the Windows COLOR_* index in the low byte.
constexpr NamedColor kNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", kNone},
    {"clDefault", kDefault},
    {"clScrollBar", kSystemColor | 0},
    {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},
    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},
    {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},
    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},
    {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},
    {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuBar", kSystemColor | 30},
};

// The standard Windows scheme, as RGB, by COLOR_* index; -1 where Windows has no entry.
constexpr qint64 kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, -1,       0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

}  // namespace

// Masking to 32 bits lets negative stored values match. For example -16777201 becomes 0xFF00000F,
// a system colour with index 15.
QColor ColorFromValue(qint64 value) {
    const qint64 v = value & 0xFFFFFFFFLL;
    if (v == kNone) return QColor(Qt::transparent);
    if (v == kDefault) return QColor();
    // Older toolkit versions marked system colours with 0x80000000.
    if ((v & 0xFF000000LL) == kSystemColor || (v & 0xFF000000LL) == 0x80000000LL) {
        const qint64 index = v & 0xFF;
        // Indexes past the end of the table, or entries holding -1, give an invalid QColor.
        if (index >= qint64(std::size(kSystemRgb)) || kSystemRgb[index] < 0) return QColor();
        return QColor(QRgb(kSystemRgb[index]));
    }
    // The high byte of other values selects palette behaviour on Windows; the colour is the rest.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// A linear, case-insensitive search where the first match wins. *value is written only on success.
bool ColorValueFromName(const QString& name, qint64* value) {
    for (const NamedColor& c : kNames) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            *value = c.value;
            return true;
        }
    }
    return false;
}

QColor ColorFromText(const QString& text) {
    qint64 v = 0;
    // The name lookup gets the trimmed text, while the number parse is handed the text as given.
    // An invalid QColor results when neither succeeds.
    if (ColorValueFromName(text.trimmed(), &v) || regional::TryTextToInt(text, &v))
        return ColorFromValue(v);
    return QColor();
}

}  // namespace vcl

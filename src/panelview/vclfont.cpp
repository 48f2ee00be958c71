// Maps Windows font names, heights and styles to the fonts installed on this system.
#include "panelview/vclfont.h"

#include <QFile>
#include <QFontDatabase>

namespace vcl {

namespace {

// Wine's metric-compatible Tahoma (Debian's fonts-wine) lies outside the font folders the
// system searches; the program loads it itself, once. Wine's MS Sans Serif is left out: its
// bitmap strikes draw "и" like a Latin "u" and "TM" as one sign.
void LoadWineFonts() {
    static const bool loaded = [] {
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
            if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
        }
        return true;
    }();
    (void)loaded;
}

}  // namespace

QStringList FamiliesFor(const QString& windowsName) {
    LoadWineFonts();
    const QString n = windowsName.trimmed().toLower();
    // Panels were laid out with Windows fonts: a face with the same character widths keeps
    // every caption inside the width the designer gave it. Where Debian has none, the
    // condensed face comes closest for the narrow UI fonts.
    if (n == "tahoma") return {"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"};
    if (n.isEmpty() || n == "ms sans serif" || n == "microsoft sans serif" || n == "ms shell dlg" ||
        n == "ms shell dlg 2")
        return {"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"};
    // DejaVu Sans comes from the face Verdana's proportions were matched by.
    if (n == "verdana") return {"DejaVu Sans"};
    if (n == "segoe ui") return {"DejaVu Sans Condensed", "DejaVu Sans"};
    if (n == "arial" || n == "helvetica" || n == "arial cyr")
        return {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"};
    if (n == "arial narrow")
        return {"Liberation Sans Narrow", "Nimbus Sans Narrow", "DejaVu Sans Condensed"};
    if (n == "times new roman" || n == "times new roman cyr" || n == "ms serif")
        return {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"};
    if (n == "courier new" || n == "courier" || n == "lucida console" || n == "fixedsys")
        return {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"};
    return {windowsName.trimmed(), "DejaVu Sans"};
}

QFont ApplyFont(const QFont& base, const FontSpec& stored) {
    QFont f = base;
    if (!stored.name.isEmpty()) f.setFamilies(FamiliesFor(stored.name));
    if (stored.hasHeight && stored.height != 0) {
        // A negative height is the character height without internal leading; a positive one
        // is the cell height, of which the character takes about 5/6.
        const int px = stored.height < 0 ? -stored.height : qMax(1, stored.height * 5 / 6);
        f.setPixelSize(px);
    } else if (stored.hasSize && stored.size != 0) {
        const int pt = stored.size < 0 ? -stored.size : stored.size;
        f.setPixelSize(qMax(1, (pt * 96 + 36) / 72));
    }
    if (stored.hasStyle) {
        f.setBold(stored.style.contains("fsBold"));
        f.setItalic(stored.style.contains("fsItalic"));
        f.setUnderline(stored.style.contains("fsUnderline"));
        f.setStrikeOut(stored.style.contains("fsStrikeOut"));
    }
    return f;
}

QFont DefaultFont() {
    QFont f;
    f.setFamilies(FamiliesFor("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

}  // namespace vcl

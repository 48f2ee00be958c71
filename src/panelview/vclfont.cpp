// Maps Windows font names, heights and styles to the fonts installed on this system.
#include "panelview/vclfont.h"

namespace vcl {

QStringList FamiliesFor(const QString& windowsName) {
    const QString n = windowsName.trimmed().toLower();
    // Panels were laid out with narrow Windows UI fonts; the condensed face keeps captions
    // inside the widths the designer gave them.
    if (n.isEmpty() || n == "ms sans serif" || n == "tahoma" || n == "verdana" ||
        n == "microsoft sans serif" || n == "segoe ui" || n == "ms shell dlg" ||
        n == "ms shell dlg 2")
        return {"DejaVu Sans Condensed", "DejaVu Sans"};
    if (n == "arial" || n == "helvetica" || n == "arial cyr")
        return {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"};
    if (n == "arial narrow") return {"Nimbus Sans Narrow", "DejaVu Sans Condensed"};
    if (n == "times new roman" || n == "times new roman cyr" || n == "ms serif")
        return {"Nimbus Roman", "DejaVu Serif"};
    if (n == "courier new" || n == "courier" || n == "lucida console" || n == "fixedsys")
        return {"DejaVu Sans Mono", "Nimbus Mono PS"};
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

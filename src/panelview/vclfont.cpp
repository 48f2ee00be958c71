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

QFont ApplyFont(const QFont& base, const FontSpec& spec) {
    QFont f = base;
    if (!spec.name.isEmpty()) f.setFamilies(FamiliesFor(spec.name));
    if (spec.hasHeight && spec.height != 0) {
        // A negative height is the character height without internal leading; a positive one
        // is the cell height, of which the character takes about 5/6.
        const int px = spec.height < 0 ? -spec.height : qMax(1, spec.height * 5 / 6);
        f.setPixelSize(px);
    } else if (spec.hasSize && spec.size != 0) {
        const int pt = spec.size < 0 ? -spec.size : spec.size;
        f.setPixelSize(qMax(1, (pt * 96 + 36) / 72));
    }
    if (spec.hasStyle) {
        f.setBold(spec.style.contains("fsBold"));
        f.setItalic(spec.style.contains("fsItalic"));
        f.setUnderline(spec.style.contains("fsUnderline"));
        f.setStrikeOut(spec.style.contains("fsStrikeOut"));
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

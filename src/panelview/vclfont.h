// Fonts of panel controls: the stored Font.* properties mapped to a QFont on this system.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace vcl {

// What a designer stores of a font; fields left unset keep the inherited value.
struct FontSpec {
    QString name;            // Font.Name
    bool hasHeight = false;  // Font.Height: negative = character height in pixels at 96 dpi
    int height = 0;
    bool hasSize = false;  // Font.Size: points
    int size = 0;
    bool hasStyle = false;  // Font.Style set members: fsBold, fsItalic, fsUnderline, fsStrikeOut
    QStringList style;
    QColor color;  // Font.Color, invalid when not stored
};

// The families a Windows font name is drawn with here (fonts with Cyrillic glyphs).
QStringList FamiliesFor(const QString& windowsName);

// Applies the stored font settings over `base` (the parent's font) and returns the result.
QFont ApplyFont(const QFont& base, const FontSpec& stored);

// The toolkit's default font: MS Sans Serif, height -11.
QFont DefaultFont();

}  // namespace vcl

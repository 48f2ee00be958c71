// Pictures stored in panel files: Picture.Data of images and Glyph.Data of buttons.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vcl {

struct Graphic {
    QString className;      // "TBitmap", "TIcon", "TJPEGImage", "TPngImage"...; empty for glyphs
    QImage image;           // null when the data could not be read
    bool isBitmap = false;  // bitmaps take their transparent colour from the bottom-left pixel
};

// Picture.Data: a length-prefixed graphic class name, then the graphic's own data (bitmaps
// and JPEG images carry a dword size first; icons and PNG images may not). Unreadable data
// gives a null image, never an error: a broken picture must not stop a panel from showing.
Graphic DecodePictureData(const QByteArray& data);

// Glyph.Data of a button: a dword size, then a BMP file.
Graphic DecodeGlyphData(const QByteArray& data);

// A bitmap drawn transparently: every pixel of the bottom-left pixel's colour becomes clear.
QImage WithTransparentCorner(const QImage& image);

// One glyph of a strip of `numGlyphs` equal glyphs side by side (0 = normal, 1 = disabled).
QImage GlyphPart(const QImage& strip, int numGlyphs, int index);

}  // namespace vcl

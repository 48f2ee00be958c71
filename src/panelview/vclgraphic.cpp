// Reads the graphics a panel designer embeds: BMP, icon, JPEG and PNG, with or without a size
// prefix.
#include "panelview/vclgraphic.h"

#include <QtEndian>

namespace vcl {
namespace {

// The format a block of bytes starts with, or nullptr.
const char* SniffFormat(const QByteArray& d) {
    if (d.startsWith("BM")) return "BMP";
    if (d.startsWith(QByteArray("\x89PNG", 4))) return "PNG";
    if (d.startsWith(QByteArray("\xFF\xD8", 2))) return "JPEG";
    if (d.size() >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0)
        return "ICO";
    if (d.startsWith("GIF8")) return "GIF";
    return nullptr;
}

QImage LoadImage(const QByteArray& bytes) {
    if (const char* fmt = SniffFormat(bytes)) {
        QImage img;
        if (img.loadFromData(bytes, fmt)) return img;
    }
    return QImage();
}

// The graphic's bytes: after a dword size when one is there and fits, else as they stand.
QImage LoadSized(const QByteArray& body) {
    if (body.size() >= 4) {
        const quint32 size = qFromLittleEndian<quint32>(body.constData());
        const QByteArray rest = body.mid(4);
        if (size > 0 && size <= quint32(rest.size())) {
            QImage img = LoadImage(rest.left(int(size)));
            if (!img.isNull()) return img;
        }
    }
    return LoadImage(body);
}

}  // namespace

Graphic DecodePictureData(const QByteArray& data) {
    Graphic g;
    if (data.isEmpty()) return g;
    const int nameLen = quint8(data[0]);
    if (1 + nameLen > data.size()) return g;
    g.className = QString::fromLatin1(data.mid(1, nameLen));
    g.image = LoadSized(data.mid(1 + nameLen));
    g.isBitmap = g.className.compare("TBitmap", Qt::CaseInsensitive) == 0 ||
                 data.mid(1 + nameLen + 4).startsWith("BM");
    return g;
}

Graphic DecodeGlyphData(const QByteArray& data) {
    Graphic g;
    g.image = LoadSized(data);
    g.isBitmap = true;
    return g;
}

QImage WithTransparentCorner(const QImage& image) {
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    return out;
}

QImage GlyphPart(const QImage& strip, int numGlyphs, int index) {
    if (strip.isNull() || numGlyphs <= 1) return strip;
    const int w = strip.width() / numGlyphs;
    if (w <= 0 || index >= numGlyphs) return strip;
    return strip.copy(index * w, 0, w, strip.height());
}

}  // namespace vcl

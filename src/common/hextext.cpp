// Hex text conversions shared by the store, the modem settings and the packet path.
#include "common/hextext.h"

#include "common/ansi.h"

// Accepts ASCII digits and A-F in either case; any other character gives -1.
int HexDigitValue(QChar ch) {
    char16_t c = ch.unicode();
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Each character becomes its code-page byte as two upper-case digits, so "A" gives "41". A
// character outside the code page comes out as 3F, the byte of '?'.
QString AnsiToHex(const QString& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    QString hex;
    hex.resize(text.size() * 2);
    QChar* out = hex.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char b = ansi::ToByte(text[i]);
        out[2 * i] = QChar(kDigits[b >> 4]);
        out[2 * i + 1] = QChar(kDigits[b & 15]);
    }
    return hex;
}

QString HexToAnsi(const QString& hex) {
    // Integer division drops an odd trailing digit, so "414" gives "A".
    const qsizetype pairs = hex.size() / 2;
    QString text;
    text.resize(pairs);
    QChar* out = text.data();
    for (qsizetype i = 0; i < pairs; ++i) {
        int hi = HexDigitValue(hex[2 * i]);
        int lo = HexDigitValue(hex[2 * i + 1]);
        // A pair holding a non-hex character becomes a space, so "4G" gives " ".
        out[i] = (hi < 0 || lo < 0) ? QChar(' ')
                                    : ansi::ToChar(static_cast<unsigned char>(hi * 16 + lo));
    }
    return text;
}

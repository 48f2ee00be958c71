// Value conversions: bits, integers, reals, characters and value lists in packet text.
#include "codec/conversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/hextext.h"
#include "common/regional.h"

namespace {

// Indexed by a nibble value 0..15, so UpperHex and BitTextToHex always produce upper-case digits.
const char kHexDigits[] = "0123456789ABCDEF";

// Parses all of `hex` as an unsigned number; false when a character is not a hex digit.
bool ParseHex(const QString& hex, quint64* value) {
    // Empty text gives 0 and true. Each digit shifts the value 4 bits left, so only the last 16
    // digits survive in the 64 bits. Callers check the length (at most 16 digits) before calling.
    quint64 v = 0;
    for (QChar c : hex) {
        const int d = HexDigitValue(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<quint64>(d);
    }
    *value = v;
    return true;
}

// Fills the string from its right end, one nibble per digit. UpperHex(0x1A, 4) gives "001A". If
// there are fewer digits than the value needs, only its low nibbles are kept.
QString UpperHex(quint64 value, int digits) {
    QString out(digits, '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(kHexDigits[value & 0xF]);
        value >>= 4;
    }
    return out;
}

// Delphi-style Pos: 1-based position of needle in text, 0 when absent.
qsizetype Pos(const QString& needle, const QString& text) {
    // indexOf returns -1 when the needle is absent, so adding one yields 0 for "absent" and
    // 1-based positions otherwise.
    return text.indexOf(needle) + 1;
}

}  // namespace

QString HexToChars(const QString& hex) {
    QString out;
    out.reserve(hex.size() / 2);
    // The condition i + 1 < size is why an odd last character is dropped. For example, "4142F"
    // gives "AB".
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i]);
        const int lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            throw ConversionError(
                QString("«%1» не является шестнадцатеричным числом").arg(hex.mid(i, 2)));
        }
        // The octet becomes the character code directly, so "E9" is U+00E9 whatever the local code
        // page is.
        out += QChar(static_cast<char16_t>(hi * 16 + lo));
    }
    return out;
}

QString HexToBitText(const QString& hex, int bytes) {
    if (bytes <= 0) return QString();
    QString h = hex;
    // An odd digit count gets a leading "0" first. "A" with 1 byte becomes "0A", which gives
    // "00001010".
    if (h.size() % 2 == 1) h.prepend('0');
    const qsizetype digits = 2 * static_cast<qsizetype>(bytes);
    // Only the first 2 × bytes digits are read. "AB" with 2 bytes becomes "AB00"; "ABCD" with 1
    // byte reads "AB" only.
    if (h.size() < digits) h += QString(digits - h.size(), '0');
    QString out;
    out.reserve(digits * 4);
    for (qsizetype i = 0; i < digits; ++i) {
        const int d = HexDigitValue(h[i]);
        // An invalid digit counts as 0, so the output always has exactly 8 × bytes characters.
        const int v = d < 0 ? 0 : d;
        for (int bit = 3; bit >= 0; --bit) out += (v >> bit) & 1 ? '1' : '0';
    }
    return out;
}

QString BitTextToHex(const QString& bits) {
    if (bits == "0" || bits.isEmpty()) return "00";
    QString b = bits;
    if (b.size() % 4 != 0) b.prepend(QString(4 - b.size() % 4, '0'));
    QString out;
    out.reserve(b.size() / 4 + 1);
    for (qsizetype i = 0; i < b.size(); i += 4) {
        int v = 0;
        for (int j = 0; j < 4; ++j) {
            const QChar c = b[i + j];
            // One stray character anywhere rejects the whole input, not just its group.
            if (c != '0' && c != '1') return "00";
            v = v * 2 + (c == '1');
        }
        out += QLatin1Char(kHexDigits[v]);
    }
    if (out.size() % 2 == 1) out.prepend('0');
    return out;
}

QString CleanHex(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // The length and the case of valid digits are kept, so field positions in the text do not
        // shift.
        if (HexDigitValue(c) < 0) c = '0';
    }
    return out;
}

// An exact match is required. The 0 for any other text makes PacketField return empty in the
// decoder, so the numeric field shows nothing.
int DataSizeFromText(const QString& text) {
    if (text == QStringLiteral("1 байт")) return 1;
    if (text == QStringLiteral("2 байта")) return 2;
    if (text == QStringLiteral("4 байта")) return 4;
    if (text == QStringLiteral("6 байт")) return 6;
    if (text == QStringLiteral("8 байт")) return 8;
    return 0;
}

bool IsSignedFormat(const QString& text) {
    // Any other text, including an empty one, is treated as signed.
    return text != QStringLiteral("Без знака");
}

QString HexToIntText(const QString& hex, bool isSigned) {
    const int bits = static_cast<int>(hex.size()) * 4;
    // The digit count alone picks the width: "FF" is 8 bits and "0080" is 16 bits. 12 or 16 digits
    // are rejected here.
    if (bits != 8 && bits != 16 && bits != 32) return QString();
    quint64 u;
    if (!ParseHex(hex, &u)) return QString();
    if (!isSigned) return QString::number(u);
    qint64 v = static_cast<qint64>(u);
    // The top bit is tested because u holds at most `bits` bits. When it is set, 2^bits is
    // subtracted: "FF" gives 255 − 256 = −1, and "8000" gives 32768 − 65536 = −32768.
    if (u >> (bits - 1)) v -= qint64(1) << bits;
    return QString::number(v);
}

double Real48ToDouble(const unsigned char o[6]) {
    // The last octet is the biased exponent (bias 129). An exponent of 0 means zero whatever the
    // fraction bits hold.
    const int e = o[5];
    if (e == 0) return 0.0;
    const bool negative = o[0] & 0x80;
    const quint64 f = (quint64(o[0] & 0x7F) << 32) | (quint64(o[1]) << 24) | (quint64(o[2]) << 16) |
                      (quint64(o[3]) << 8) | quint64(o[4]);
    // 39 fraction bits with an implied leading 1. Octets 00 00 00 00 00 81 give (1 + 0) ×
    // 2^(129−129) = 1.0. The sign is the top bit of the first octet.
    const double magnitude = std::ldexp(1.0 + std::ldexp(double(f), -39), e - 129);
    return negative ? -magnitude : magnitude;
}

QString HexToFloatText(const QString& hex) {
    const qsizetype n = hex.size();
    if (n != 8 && n != 12 && n != 16) return QString();
    quint64 u;
    if (!ParseHex(hex, &u)) return QString();
    double value;
    if (n == 8) {
        const quint32 bits = static_cast<quint32>(u);
        float f;
        // The hex number's bits are copied into the float, so the text is the IEEE pattern, most
        // significant first: "3F800000" gives 1.0.
        std::memcpy(&f, &bits, sizeof f);
        value = f;
    } else if (n == 16) {
        std::memcpy(&value, &u, sizeof value);
    } else {
        unsigned char octets[6];
        // The first hex pair becomes octets[0], matching Real48ToDouble's most-significant-first
        // order.
        for (int i = 0; i < 6; ++i) octets[i] = static_cast<unsigned char>(u >> (8 * (5 - i)));
        value = Real48ToDouble(octets);
    }
    return regional::FloatToText(value, 15);
}

QString IntToHexField(qint32 value, int bytes) {
    if (bytes <= 0) return QString();
    // The 32-bit pattern's hex, zero-extended on the left: a negative value is not
    // sign-extended beyond 4 bytes.
    const quint32 pattern = static_cast<quint32>(value);
    const int digits = 2 * bytes;
    // Examples: value −1 with 2 bytes gives "FFFF" (right end kept); with 6 bytes it gives
    // "0000FFFFFFFF"; 300 with 1 byte gives "2C".
    const QString full = UpperHex(pattern, 8);
    if (digits >= 8) return QString(digits - 8, '0') + full;
    return full.right(digits);
}

QString FloatToHexField(int bytes, double value) {
    switch (bytes) {
        case 4: {
            const float f = static_cast<float>(value);
            // Only a finite double that becomes infinite as a float is rejected. An infinite or
            // NaN input is encoded as its own float pattern.
            if (std::isinf(f) && std::isfinite(value)) {
                throw OverflowError(
                    QString("Значение %1 слишком велико для 4-байтного вещественного числа")
                        .arg(regional::FloatToText(value, 15)));
            }
            quint32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            return UpperHex(bits, 8);
        }
        case 8: {
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            return UpperHex(bits, 16);
        }
        case 6: {
            if (!std::isfinite(value)) {
                throw OverflowError(
                    "Значение не является конечным числом и не записывается в 6 байт");
            }
            if (value == 0) return QString(12, '0');
            int ex;
            const double m = std::frexp(std::fabs(value), &ex);  // |value| = m·2^ex, m in [0.5, 1)
            // |value| = 2m × 2^(ex−1) with 2m in [1, 2). Dropping the implied 1 leaves 2m − 1,
            // which is scaled to 39 bits and rounded. The exponent byte (ex − 1) + 129 gives ex +
            // 128. For 1.0: m = 0.5 and ex = 1, so fraction = 0 and e = 129, giving
            // "000000000081".
            double fraction = RoundHalfEven(std::ldexp(2 * m - 1, 39));
            int e = ex + 128;
            // Rounding up to 2^39 would overflow the 39-bit field. It becomes 1.0 at the next
            // exponent instead.
            if (fraction == std::ldexp(1.0, 39)) {
                fraction = 0;
                ++e;
            }
            if (e > 255) {
                throw OverflowError(
                    QString("Значение %1 слишком велико для 6-байтного вещественного числа")
                        .arg(regional::FloatToText(value, 15)));
            }
            if (e < 1) return QString(12, '0');  // below the smallest magnitude: zero
            // The layout is sign at bit 47, fraction at bits 8..46 and exponent at bits 0..7: the
            // same bits Real48ToDouble reads back.
            const quint64 bits =
                (quint64(value < 0) << 47) | (static_cast<quint64>(fraction) << 8) | quint64(e);
            return UpperHex(bits, 12);
        }
        default:
            return QString();
    }
}

void PutHexField(QString& buffer, const QString& hex, int byteNo, int bytes) {
    // The field's last character, 1-based. Byte 3 for 2 bytes ends at character 8, so a shorter
    // buffer is padded to 8 characters first.
    const qint64 end = 2 * (qint64(byteNo) + bytes - 1);
    if (buffer.size() < end) buffer += QString(end - buffer.size(), '0');
    // A hex text shorter than the field replaces only that many characters. The rest of the field
    // keeps its old digits.
    const qint64 n = std::min<qint64>(2 * qint64(bytes), hex.size());
    if (n <= 0) return;
    const qint64 start = 2 * qint64(byteNo) - 1;  // 1-based
    const QString part = hex.left(n);
    if (start < 1) {
        // Nothing is replaced: the text goes in front and everything moves back.
        buffer.prepend(part);
        return;
    }
    // Replaces n characters with n characters, so the buffer length stays the same. start − 1 + n
    // never exceeds the padded end.
    buffer.replace(start - 1, n, part);
}

QString ListLookup(const QString& list, const QString& key, int mode) {
    // The added ";" lets the last entry be found by the same ";"-terminated searches as the
    // others.
    const QString s = list + ';';
    if (mode == 0) {
        // The chosen text must be a whole entry text: ":" + text + ";". Its key is what
        // lies between the previous ";" and that ":", so an earlier entry whose text only
        // begins with the chosen text is not taken by mistake.
        if (key.isEmpty()) return QString();
        const qsizetype at = s.indexOf(':' + key + ';');
        if (at < 0) return QString();
        const qsizetype from = s.lastIndexOf(';', at - 1) + 1;  // 0 when there is none
        // Example: with "01:On;02:Off", key "Off" is found as ":Off;". The previous ";" starts the
        // entry, so the result is "02".
        return s.mid(from, at - from);
    }
    // An empty key (a field beyond a short packet) names no entry.
    if (mode < 1 || mode > 3 || key.isEmpty()) return QString();

    QString k = key;
    // Wildcard keys first: for each run of "%" (length r) try the key with its first r
    // characters replaced by "%".
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] != '%') {
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < s.size() && s[i + run] == '%') ++run;
        // A run longer than the key replaces the whole key. The first run (in list order) whose
        // candidate appears before a ":" wins. For example, key "125" with a list entry "%%5:..."
        // becomes "%%5".
        const qsizetype r = std::min(run, k.size());
        const QString candidate = QString(r, '%') + k.mid(r);
        if (s.contains(candidate + ':')) {
            k = candidate;
            break;
        }
        i += run;
    }

    // The first place anywhere in the list where the key is followed by ":".
    const qsizetype p = Pos(k + ':', s);
    if (p == 0) return QString();
    // p − 1 is the 0-based start of the key; skipping the key and its ":" leaves the entry's
    // remaining fields.
    QString rest = s.mid(p - 1 + k.size() + 1);
    // For "01:On:255;02:Off:0" and key "02", rest is "Off:0;". Mode 1 gives "Off", mode 2 gives
    // "0", and mode 3 gives "Off:0".
    switch (mode) {
        case 1:
            return rest.left(Pos(":", rest) - 1);
        case 3:
            return rest.left(Pos(";", rest) - 1);
        default:
            rest.remove(0, Pos(":", rest));
            return rest.left(Pos(";", rest) - 1);
    }
}

double CoordFromMinutes(int minutes) {
    // Integer division and remainder both truncate toward zero. 3345 gives 55 + 45/100 = 55.45,
    // and −3345 gives −55 − 0.45 = −55.45.
    return minutes / 60 + (minutes % 60) / 100.0;
}

qint32 CoordToMinutes(double value) {
    const double sign = value >= 0 ? 1 : -1;
    const double whole = std::trunc(value);
    // 55.45 gives |round(0.45 × 100)| + 55 × 60 = 3345. Rounding absorbs float error such as
    // 44.999…. The sign is applied after both parts are made positive.
    const double minutes = std::fabs(RoundHalfEven((value - whole) * 100)) + std::fabs(whole * 60);
    return Low32Bits(sign * minutes);
}

QString CoordToHexField(double value) {
    // Only the low 16 bits of the 32-bit pattern remain. −3345 (FFFFF2EF) is sent as "F2EF".
    return IntToHexField(CoordToMinutes(value), 2);
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and −2.5 (floor −3, odd)
    // gives −2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

qint32 Low32Bits(double integral) {
    if (!std::isfinite(integral)) return 0;
    // fmod keeps the sign of the dividend, so a negative remainder is lifted by 2^32. For example,
    // −1 becomes 4294967295, which is read back as −1, and 2^32 + 5 becomes 5.
    double low = std::fmod(std::trunc(integral), 4294967296.0);
    if (low < 0) low += 4294967296.0;
    return static_cast<qint32>(static_cast<quint32>(low));
}

qint32 TextToInt32OrZero(const QString& text) {
    qint64 v;
    if (!regional::TryTextToInt(text, &v)) return 0;
    // Out-of-range values become 0 rather than being clamped to the nearest limit.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
        return 0;
    }
    return static_cast<qint32>(v);
}

double TextToFloatOrZero(const QString& text) {
    return regional::TextToFloatDef(text, 0.0);
}

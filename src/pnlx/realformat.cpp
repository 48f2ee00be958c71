// Extended reals: raw bytes to long double and back, and their texts.
#include "pnlx/realformat.h"

#include <locale.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pnlx {

namespace {

// The stream's texts always use a point, whatever the process locale says.
locale_t CLocale() {
    // The C locale is created once and then reused. Both CNumericScope and the strtold_l calls use
    // this same object, so printing and reading reals always agree on the point as the separator.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// While one of these is alive, the calling thread uses the C locale; the destructor restores the
// previous one. It must be created before any snprintf call, or a locale that uses a decimal comma
// would put commas into the text.
class CNumericScope {
public:
    CNumericScope() : previous_(uselocale(CLocale())) {}
    ~CNumericScope() { uselocale(previous_); }

private:
    locale_t previous_;
};

}  // namespace

// The 10-byte memcpy calls below depend on long double being the x87 format, whose first 10 bytes
// in memory are exactly the stored value.
static_assert(LDBL_MANT_DIG == 64, "the extended type needs the x87 80-bit long double");

long double ExtendedToLongDouble(const QByteArray& bytes) {
    // Any size other than 10 gives 0, so a truncated value is never read past its end.
    if (bytes.size() != 10) return 0;
    long double value = 0;
    std::memcpy(&value, bytes.constData(), 10);
    return value;
}

QByteArray LongDoubleToExtended(long double value) {
    // The buffer is as large as a long double and zeroed, but only its first 10 bytes go into the
    // result.
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &value, 10);
    return QByteArray(reinterpret_cast<const char*>(raw), 10);
}

QString FormatExtendedScientific(const QByteArray& bytes) {
    const long double value = ExtendedToLongDouble(bytes);
    if (std::isnan(value)) return QStringLiteral(" NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral(" INF");
    CNumericScope scope;
    char buf[64];
    // The magnitude is printed with one digit before the point and 20 after, giving 21 significant
    // digits. The sign is handled separately so that a blank can stand in its place.
    std::snprintf(buf, sizeof buf, "%.20Le", std::fabs(value));
    // buf is d.ddddddddddddddddddde[+-]x..x
    const char* e = std::strchr(buf, 'e');
    if (!e) return QString::fromLatin1(buf);
    const int exponent = std::atoi(e + 1);
    char out[80];
    // The digits are copied up to the 'e', and the exponent is rewritten as a sign plus four
    // digits: "5.54500000000000000007e+01" becomes " 5.54500000000000000007E+0001". signbit gives
    // "-" for -0 as well.
    std::snprintf(out, sizeof out, "%c%.*sE%c%04d", std::signbit(value) ? '-' : ' ',
                  static_cast<int>(e - buf), buf, exponent < 0 ? '-' : '+', std::abs(exponent));
    return QString::fromLatin1(out);
}

QString FormatRealShortest(long double value, RealWidth width) {
    // These counts are enough for any float, double or x87 value to read back unchanged.
    const int maxDigits = width == RealWidth::Single ? 9 : width == RealWidth::Double ? 17 : 21;
    // Equal once narrowed to the stored width.
    const auto same = [width](long double a, long double b) {
        if (width == RealWidth::Single) return static_cast<float>(a) == static_cast<float>(b);
        if (width == RealWidth::Double) return static_cast<double>(a) == static_cast<double>(b);
        return a == b;
    };
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    CNumericScope scope;
    char buf[80];
    int digits = 1;
    for (; digits <= maxDigits; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, value);
        const long double back = strtold_l(buf, nullptr, CLocale());
        if (same(back, value) && std::signbit(back) == std::signbit(value)) break;
    }
    digits = std::min(digits, maxDigits);
    // Plain notation for everyday magnitudes, as panels are written by hand.
    const char* e = std::strchr(buf, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    // For exponents from -5 to 20, fixed notation is tried with digits-1-exponent decimals. For
    // example, 1234.5 gives "1.2345e+03", so 5 digits and exponent 3 give one decimal: "1234.5".
    // The fixed text is kept only if it also reads back the same.
    if (value != 0 && exponent > -6 && exponent < 21) {
        char fixed[80];
        std::snprintf(fixed, sizeof fixed, "%.*Lf", std::max(digits - 1 - exponent, 0), value);
        if (same(strtold_l(fixed, nullptr, CLocale()), value))
            std::memcpy(buf, fixed, sizeof fixed);
    } else if (value == 0) {
        std::snprintf(buf, sizeof buf, "%s", std::signbit(value) ? "-0" : "0");
    }
    QString text = QString::fromLatin1(buf).toUpper();
    // A point or an exponent is always present, so the text reader's number() takes the text as a
    // real and not as an integer.
    if (!text.contains('.') && !text.contains('E')) text += QStringLiteral(".0");
    return text;
}

bool ParseRealText(const QString& text, long double* value) {
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty()) return false;
    if (latin == "NAN") {
        *value = NAN;
        return true;
    }
    if (latin == "INF" || latin == "-INF") {
        *value = latin.startsWith('-') ? -INFINITY : INFINITY;
        return true;
    }
    // Only digits, a point, e/E and signs are allowed. This turns away hex, lowercase "inf" and
    // other forms strtold_l would accept, before parsing starts.
    for (char c : latin)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
              c == '+' || c == '-'))
            return false;
    char* end = nullptr;
    const long double v = strtold_l(latin.constData(), &end, CLocale());
    // The whole text must be used up: "1.5x" is rejected, not read as 1.5.
    if (end != latin.constData() + latin.size()) return false;
    *value = v;
    return true;
}

}  // namespace pnlx

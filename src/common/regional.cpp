// Regional formats: one place for separators, date patterns and number texts.
#include "common/regional.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace regional {

// These separators are fixed values; the system locale is never read.
QChar DecimalSeparator() {
    return ',';
}
QChar DateSeparator() {
    return '.';
}
QChar TimeSeparator() {
    return ':';
}

QString FormatDate(const QDate& date) {
    return date.toString("dd.MM.yyyy");
}
QString FormatTime(const QTime& time) {
    return time.toString("HH:mm:ss");
}
QString FormatDateTime(const QDateTime& moment) {
    return moment.toString("dd.MM.yyyy HH:mm:ss");
}
QString FormatHistoryTime(const QDateTime& moment) {
    return moment.toString("dd.MM.yy HH:mm:ss");
}

namespace {

// Two-digit years land in the window of the hundred years starting 50 years ago.
int ExpandYear(int year, int digits) {
    // Three- and four-digit years are kept: "5.1.123" gives year 123. One digit counts as
    // two-digit, so ".5" expands too.
    if (digits > 2) return year;
    const int base = QDate::currentDate().year() - 50;
    // With base 1975: "24" gives 1900 + 24 = 1924, which is below base, so 2024; "80" gives 1980.
    int full = (base / 100) * 100 + year;
    if (full < base) full += 100;
    return full;
}

}  // namespace

bool ParseDate(const QString& text, QDate* date) {
    // Order is day, month, year, with dots only; a date that does not exist, such as 31.02, passes
    // the regex and is then rejected by isValid().
    static const QRegularExpression re(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{1,4})\s*$)");
    auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int year = ExpandYear(m.captured(3).toInt(), m.captured(3).size());
    QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return false;
    *date = d;
    return true;
}

bool ParseTime(const QString& text, QTime* time) {
    // Seconds are optional: "7:5" gives 07:05:00. "24:00" passes the regex but fails isValid().
    static const QRegularExpression re(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)");
    auto m = re.match(text);
    if (!m.hasMatch()) return false;
    QTime t(m.captured(1).toInt(), m.captured(2).toInt(),
            m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid()) return false;
    *time = t;
    return true;
}

bool ParseDateTime(const QString& text, QDateTime* moment) {
    const QString trimmed = text.trimmed();
    // Splits at the first blank only; the time part may still start with more blanks, which the
    // regex in ParseTime accepts.
    const qsizetype blank = trimmed.indexOf(' ');
    QDate date;
    QTime time(0, 0, 0);
    if (blank < 0) {
        if (!ParseDate(trimmed, &date)) return false;
    } else if (!ParseDate(trimmed.left(blank), &date) ||
               !ParseTime(trimmed.mid(blank + 1), &time)) {
        return false;
    }
    *moment = QDateTime(date, time);
    return true;
}

QString FloatToText(double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";
    // Round to the wanted significant digits first, then decide the form on the
    // rounded number's decimal exponent, as the target's general format does.
    char buf[64];
    // "%.*e" with precision − 1 rounds to precision significant digits: 123.45 with 15 prints
    // "1.23450000000000e+02", exponent 2, and digits become "12345" once the zeros are chopped.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf('e');
    const int exponent = s.mid(e + 1).toInt();  // value = d.ddd x 10^exponent
    QString mantissa = s.left(e);
    const bool negative = mantissa.startsWith('-');
    if (negative) mantissa.remove(0, 1);
    QString digits = mantissa;
    digits.remove('.');
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);

    QString out;
    // "0.ddd x 10^(exponent+1)" in the target's terms: fixed while that power is in
    // -3 .. precision, otherwise scientific.
    const int pointPos = exponent + 1;
    // 1e20 at precision 15 gives pointPos 21 > 15, so "1E20"; 1.5e-7 gives pointPos -6 < -3, so
    // "1,5E-7"; 0.00123 gives pointPos -2, so the next branch makes "0,00123".
    if (pointPos > precision || pointPos < -3) {
        out = digits.left(1);
        if (digits.size() > 1) out += DecimalSeparator() + digits.mid(1);
        out += 'E' + QString::number(exponent);
    } else if (pointPos <= 0) {
        out = QString("0") + DecimalSeparator() + QString(-pointPos, '0') + digits;
    } else if (digits.size() <= pointPos) {
        // All digits fall before the point and zeros fill the gap: 1200 gives digits "12",
        // pointPos 4, so "1200".
        out = digits + QString(pointPos - digits.size(), '0');
    } else {
        // For 123.45, pointPos 3 splits "12345" into "123,45".
        out = digits.left(pointPos) + DecimalSeparator() + digits.mid(pointPos);
    }
    return negative ? "-" + out : out;
}

QString FloatToFixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 18);
    if (!std::isfinite(value)) return FloatToText(value);
    // The target's fixed format works on the decimal digits of the value (15 significant
    // ones for a double) and rounds a half away from zero: 0,25 -> 0,3 and 1,005 -> 1,01,
    // where plain binary rounding would give 0,2 and 1,00.
    char buf[64];
    // "%.14e" gives 15 significant decimal digits, so the double nearest 1.005 prints as
    // "1.00500000000000e+00", and the decimal rounding below sees the 5.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf('e');
    const int exponent = s.mid(e + 1).toInt();
    QString mantissa = s.left(e);
    const bool negative = mantissa.startsWith('-');
    if (negative) mantissa.remove(0, 1);
    QString digits = mantissa.remove('.');  // 15 digits, value = 0.digits x 10^(exponent+1)
    int pointPos = exponent + 1;            // digits before the decimal point
    // For small values, zeros are prepended so that digits starts at the ones place: 0.00123 gives
    // exponent -3 and pointPos -2, so "00" is added and pointPos becomes 0.
    if (pointPos < 0) {
        digits = QString(-pointPos, '0') + digits;
        pointPos = 0;
    }
    // Padding makes sure digits[pointPos + decimals], the rounding digit, exists.
    if (digits.size() < pointPos + decimals + 1)
        digits += QString(pointPos + decimals + 1 - digits.size(), '0');
    // Keep pointPos + decimals digits, round on the next one.
    QString kept = digits.left(pointPos + decimals);
    // With 0.25 and decimals 1, kept is "2" and the next digit is '5', so the result is "0,3".
    // With 9.96 and decimals 1, kept "99" carries to "00" with i = -1, so "1" is prepended and
    // pointPos becomes 2: "10,0".
    if (digits[pointPos + decimals].unicode() >= '5') {
        int i = kept.size() - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0)
            kept[i] = QChar(kept[i].unicode() + 1);
        else {
            kept.prepend('1');
            ++pointPos;
        }
    }
    QString whole = kept.left(pointPos);
    while (whole.size() > 1 && whole.startsWith('0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = "0";
    QString out = whole;
    if (decimals > 0) out += DecimalSeparator() + kept.mid(pointPos, decimals);
    return negative ? "-" + out : out;
}

bool TryTextToFloat(const QString& text, double* value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    QString plain;
    if (i < n && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    int mantissaDigits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        plain += t[i++];
        ++mantissaDigits;
    }
    if (i < n && t[i] == DecimalSeparator()) {
        plain += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            plain += t[i++];
            ++mantissaDigits;
        }
    }
    // Digits are needed on at least one side of the comma: "5," and ",5" pass, while "," and "-"
    // fail.
    if (mantissaDigits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) plain += t[i++];
        int expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            plain += t[i++];
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    // Any leftover character fails the whole text, including a point: "1.5" is rejected.
    if (i != n) return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

double TextToFloatDef(const QString& text, double fallback) {
    double v;
    return TryTextToFloat(text, &v) ? v : fallback;
}

bool TryTextToInt(const QString& text, qint64* value) {
    QString t = text.trimmed();
    bool negative = false;
    // The sign comes before the hex prefix: "-$10" gives -16, while "$-10" fails the digit check.
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t) {
        if (c.unicode() >= 128) return false;
        if (base == 10 ? !c.isDigit() : !isxdigit(c.toLatin1())) return false;
    }
    bool ok = false;
    qint64 v;
    if (base == 16) {
        // Hex reads as the bit pattern: $FFFFFFFF is -1 in 32 bits on the target, but we
        // keep 64-bit values and let callers narrow.
        quint64 u = t.toULongLong(&ok, 16);
        // Values above the qint64 range wrap: "$FFFFFFFFFFFFFFFF" gives -1. More than 16 hex
        // digits fail in toULongLong.
        v = static_cast<qint64>(u);
    } else {
        // A decimal that does not fit in qint64 sets ok to false and is rejected.
        v = t.toLongLong(&ok, 10);
    }
    if (!ok) return false;
    *value = negative ? -v : v;
    return true;
}

qint64 TextToIntDef(const QString& text, qint64 fallback) {
    qint64 v;
    return TryTextToInt(text, &v) ? v : fallback;
}

}  // namespace regional

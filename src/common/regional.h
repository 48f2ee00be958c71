// Regional settings of the target system (Russian): decimal comma, dd.MM.yyyy, HH:mm:ss.
// Nothing else in the program hard-codes a separator or a date pattern.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace regional {

QChar DecimalSeparator();  // ','
QChar DateSeparator();     // '.'
QChar TimeSeparator();     // ':'

QString FormatDate(const QDate& date);               // 21.03.2013
QString FormatTime(const QTime& time);               // 07:05:09
QString FormatDateTime(const QDateTime& moment);     // 21.03.2013 07:05:09
QString FormatHistoryTime(const QDateTime& moment);  // 21.03.13 07:05:09

// Accept day.month.year with a four- or two-digit year (two-digit years fall in the
// hundred years around today, as the target's date conversion does), times as H:mm or
// H:mm:ss, and a date-time as date, blanks, time (the time may be left out: midnight).
bool ParseDate(const QString& text, QDate* date);
bool ParseTime(const QString& text, QTime* time);
bool ParseDateTime(const QString& text, QDateTime* moment);

// Reals with the regional separator. General form: at most `precision` significant
// digits, no trailing zeros, exponent form only for very large or very small magnitudes
// (123,45; 1E20; 1,5E-7). Fixed form: exactly `decimals` digits after the separator, a
// half rounded away from zero on the value's 15 significant digits.
QString FloatToText(double value, int precision = 15);
QString FloatToFixed(double value, int decimals);

// Reads a real written with the regional separator (blanks around allowed, exponent
// allowed); a point is not a separator here.
bool TryTextToFloat(const QString& text, double* value);
double TextToFloatDef(const QString& text, double fallback);

// Reads an integer: decimal with sign, or hex after "$" or "0x"; blanks around allowed.
bool TryTextToInt(const QString& text, qint64* value);
qint64 TextToIntDef(const QString& text, qint64 fallback);

}  // namespace regional

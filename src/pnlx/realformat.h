// Reals of the component stream: 10-byte extended values and their text forms.
#pragma once

#include <QByteArray>
#include <QString>

namespace pnlx {

// The 10 stored bytes of an extended value as a long double (x87 80-bit on the target);
// a short or long array reads as 0.
long double ExtendedToLongDouble(const QByteArray& bytes);
QByteArray LongDoubleToExtended(long double value);

// " 5.54500000000000000007E+0001": sign or blank, 21 significant digits, 4-digit exponent.
QString FormatExtendedScientific(const QByteArray& bytes);
// Width of a stored real: the text must read back to the same value in that width.
enum class RealWidth { Single, Double, Extended };
// Shortest decimal text (point separator, always with a point or an exponent) that reads
// back to the same value in the given width.
QString FormatRealShortest(long double value, RealWidth width);
// Reads a real written with a decimal point ("-0.5", "1.5E+20"); false when not one.
bool ParseRealText(const QString& text, long double* value);

}  // namespace pnlx

// Value conversions shared by the packet decoder and the command encoder, and their errors.
#pragma once

#include <QString>

#include "common/errors.h"

// A hex pair that is not hex where characters were expected.
class ConversionError : public StationError {
public:
    using StationError::StationError;
};

// A real that does not fit the binary format asked for.
class OverflowError : public StationError {
public:
    using StationError::StationError;
};

// Division by zero in a formula or by an editor's multiplier.
class DivisionError : public StationError {
public:
    using StationError::StationError;
};

// An element whose control class is not the one its kind requires, or a component that is
// not a control, met while decoding or encoding.
class InvalidClassError : public StationError {
public:
    using StationError::StationError;
};

// --- Text and hex -------------------------------------------------------------------------

// Each pair becomes the character whose code equals the octet (0..255, Latin-1, not the code
// page). An odd last character is dropped; a pair that is not hex throws ConversionError.
QString HexToChars(const QString& hex);

// 8 × bytes characters "0"/"1", most significant bit of the first byte first. An odd hex is
// padded in front, a short one at its end; a non-hex digit gives "0000".
QString HexToBitText(const QString& hex, int bytes);

// Groups of four bits to hex digits, an even count of them; "00" for empty or bad input.
QString BitTextToHex(const QString& bits);

// Every character other than 0-9, A-F, a-f becomes "0"; valid ones stay as they are.
QString CleanHex(const QString& text);

// --- Numbers from hex ---------------------------------------------------------------------

// "1 байт", "2 байта", "4 байта", "6 байт", "8 байт"; any other text is 0.
int DataSizeFromText(const QString& text);

// Only "Без знака" is unsigned.
bool IsSignedFormat(const QString& text);

// 2, 4 or 8 hex digits as an 8-, 16- or 32-bit integer in decimal; anything else is empty.
QString HexToIntText(const QString& hex, bool isSigned);

// 8, 12 or 16 hex digits as single, 48-bit real or double, in the general form with the
// regional separator; anything else is empty.
QString HexToFloatText(const QString& hex);

// Value of a 48-bit real given as its 6 octets, most significant first.
double Real48ToDouble(const unsigned char octets[6]);

// --- Numbers to hex -----------------------------------------------------------------------

// The 32-bit value in 2 × bytes upper-case hex digits (padded left, cut to the right end).
QString IntToHexField(qint32 value, int bytes);

// 4: single, 6: 48-bit real, 8: double, as upper-case hex; other sizes give empty.
// Throws OverflowError when the value is beyond the chosen format's range.
QString FloatToHexField(int bytes, double value);

// Writes hex into a command buffer at byte byteNo (from 1) for `bytes` bytes: pads the
// buffer with "0" to the field's end, then overwrites from the field's start with at most
// 2 × bytes digits. A byte number below 1 inserts in front of the buffer.
void PutHexField(QString& buffer, const QString& hex, int byteNo, int bytes);

// --- Lists and coordinates ----------------------------------------------------------------

// Value list lookup. Mode 0: key of the entry whose text is `key` (editor lists).
// Modes 1, 2, 3: display text, colour, editor text of the entry keyed `key`, with "%"
// wildcard keys tried first. Nothing found (or another mode) gives empty.
QString ListLookup(const QString& list, const QString& key, int mode);

// Received signed minutes to the displayed D.MM value (55.45 = 55 degrees 45 minutes).
double CoordFromMinutes(int minutes);

// Displayed D.MM value to signed minutes (halves to even) and to its 2-byte field.
qint32 CoordToMinutes(double value);
QString CoordToHexField(double value);

// --- Number helpers shared by decoder and encoder -------------------------------------------

// Nearest integer, halves to even.
double RoundHalfEven(double value);

// Low 32 bits of an integral real as a signed integer (0 for non-finite values).
qint32 Low32Bits(double integral);

// Text as a 32-bit signed integer, 0 when it is not one.
qint32 TextToInt32OrZero(const QString& text);

// Text as a real with the regional separator, 0 when it is not one.
double TextToFloatOrZero(const QString& text);

// Hex text: a text as its ANSI bytes, two upper-case hex digits each, and back.
#pragma once

#include <QString>

// "Котельная" -> "CAEEF2E5EBFCEDE0FF". Characters outside the code page become '?' (3F).
QString AnsiToHex(const QString& text);

// Pairs back to characters; an invalid pair gives a blank, an odd last character is dropped.
QString HexToAnsi(const QString& hex);

// Value of one hex digit, or -1.
int HexDigitValue(QChar ch);

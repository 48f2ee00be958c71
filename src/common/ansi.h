// The system ANSI code page (Windows-1251): all 256 byte values map to characters and back.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace ansi {

// Character of a byte; 0x98, unassigned in Windows-1251, maps to U+0098.
QChar ToChar(unsigned char byte);

// Byte of a character; characters outside the code page give '?'.
unsigned char ToByte(QChar ch);

// True when the character has a byte of its own in the code page.
bool IsMappable(QChar ch);

QString Decode(const QByteArray& bytes);
QByteArray Encode(const QString& text);

}  // namespace ansi

// The window toolkit's colour values (0x00BBGGRR, named clXxx and system colours) as QColor.
#pragma once

#include <QColor>
#include <QString>

namespace vcl {

// An integer colour value: 0x00BBGGRR, or a system colour (0xFF0000nn, e.g. -16777201 for
// clBtnFace). clNone gives a transparent colour; clDefault and unknown system indexes give
// an invalid QColor, meaning "keep what the control would have by default".
QColor ColorFromValue(qint64 value);

// A colour identifier as stored by the designer ("clNavy", "clBtnFace"); false when unknown.
bool ColorValueFromName(const QString& name, qint64* value);

// Either form as text: an identifier, or a decimal / $hex / 0x number.
QColor ColorFromText(const QString& text);

}  // namespace vcl

// Line and size texts of the modem exchange log shown in the settings window and filed in
// ModemLog.txt.
#pragma once

#include <QString>
#include <QTime>

// One log line: time of day, "(+" elapsed ms (at least 4 digits) "мс):   ", then the data
// with every CR and LF shown as ".".
QString ModemLogLine(const QTime& timeOfDay, qint64 elapsedMs, const QString& data);

// The size label: fewer than 4 digits of bytes shows "1 Кб", otherwise kilobytes of 1000
// bytes rounded to the nearest, halves to even ("12 Кб").
QString ModemLogSizeText(qint64 bytes);

// State packets as controllers send them: the hex text of a packet, and the message text the
// modem thread hands over (one character per octet).
#pragma once

#include <QByteArray>
#include <QLatin1Char>
#include <QString>

#include "common/ansi.h"

// Packet text: data octets, then interval, status, identifier and the last octet.
inline QString Packet(const QString& id, int status, int interval = 0,
                      const QString& data = QStringLiteral("0000")) {
    return data +
           QStringLiteral("%1%2")
               .arg(interval, 2, 16, QLatin1Char('0'))
               .arg(status, 2, 16, QLatin1Char('0'))
               .toUpper() +
           id + QStringLiteral("00");
}

// A received message of `size` octets: `fill` up to the trailer, interval 0, the status,
// the identifier and the last octet.
inline QString StateSms(const QString& id, int status, char fill = '\x35', int size = 160) {
    QByteArray bytes(size - 9, fill);
    bytes.append(char(0));  // interval
    bytes.append(char(status));
    bytes.append(QByteArray::fromHex(id.toLatin1()));
    bytes.append(char(0));
    return ansi::Decode(bytes);
}

// SMS PDUs as the simulated modem sees them: SMS-DELIVER built for its memory, SMS-SUBMIT read.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace gsmsim {

enum class Coding { EightBit, SevenBit, Ucs2 };

// An SMS-DELIVER PDU as a modem's memory holds it (upper-case hex, service-centre address
// first). `sender` starting with "+" is international (type 91), otherwise unknown (81).
// For EightBit `payload` is the user data octets; for SevenBit and Ucs2 it is a text
// encoded in the GSM default alphabet (ASCII part) or UCS2.
// `header` (8-bit only) goes before the payload as a user-data header; `dataCoding` >= 0
// replaces the coding octet (an 8-bit coding with a message class, say).
QString EncodeDeliverPdu(const QString& serviceCentre, const QString& sender,
                         const QDateTime& timestamp, Coding coding, const QByteArray& payload,
                         const QString& text = QString(), const QByteArray& header = {},
                         int dataCoding = -1);

// Octets of a PDU after its service-centre part: what +CMGR reports and AT+CMGS counts.
int TpduLength(const QString& pdu);

// The parts of an SMS-SUBMIT PDU that a test wants to see.
struct SubmitPdu {
    bool valid = false;
    QString error;        // why it is not valid
    int tpduLength = 0;   // octets after the service-centre part
    QString destination;  // "+" and digits for type 91
    int dataCoding = 0;
    QByteArray userData;  // octets as sent
};

SubmitPdu DecodeSubmitPdu(const QString& hex);

// Semi-octet digits: "70001112233" -> "0700112132F3".
QString SwapDigits(const QString& digits);

}  // namespace gsmsim

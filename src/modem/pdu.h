// SMS PDUs of the data messages the station exchanges: SMS-SUBMIT out, SMS-DELIVER in.
#pragma once

#include <QString>

// SMS-SUBMIT for an 8-bit data message: no centre address, international destination,
// validity 4 days. `phone` may start with "+"; `data` is hex text, one octet per pair.
QString SubmitPDU(const QString& phone, const QString& data);
// The length AT+CMGS wants: octets after the centre-length octet.
int SubmitLength(const QString& pdu);
// Why a message cannot be sent (Russian, for the operator), or empty when it can: the phone
// must be digits after an optional "+", the data hex pairs of at most 140 octets. Anything
// else would give a PDU the modem refuses, or a control character inside it that ends the
// PDU early and turns the rest into a modem command.
QString SubmitProblem(const QString& phone, const QString& data);

struct DeliveredSMS {
    QString phone;  // "+" and the sender's digits; empty when the message is not supported
    QString date;   // DD.MM.YY as the centre stamped it
    QString time;   // hh:mm:ss
    QString text;   // user data octets as characters of the ANSI code page
};

// Decodes an SMS-DELIVER that starts with a 7-octet international centre address ("0791...").
// 7-bit and UCS2 messages and senders shorter than 4 digits give all fields empty; bad input
// never throws.
DeliveredSMS DeliverPDU(const QString& pdu);

// The PDU inside an AT+CMGR reply: the run of upper-case hex digits from the first "0791";
// empty when the reply is shorter than 66 characters or has no "0791".
QString PDUFromCMGR(const QString& reply);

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
    QString text;   // user data octets as characters of the ANSI code page, header removed
    // One part of a concatenated message (from its user-data header); total 0 when whole.
    int partReference = -1;
    int partCount = 0;
    int partNumber = 0;
    // Every field was there: false for a cut or garbled PDU, true for a whole message even
    // when its coding is not supported.
    bool readable = false;
};

// Decodes an SMS-DELIVER whatever its centre address ("0791..." most often, "00" when the
// module leaves it out). Every 8-bit data coding is taken (general group with or without a
// message class, F4..F7); 7-bit and UCS2 messages and senders shorter than 4 digits give all
// fields empty; bad input never throws. A user-data header is removed from the text and its
// concatenation element (8- or 16-bit reference) read.
DeliveredSMS DeliverPDU(const QString& pdu);

// Whether a data coding scheme octet means 8-bit data.
bool IsEightBitCoding(int dcs);

// The PDU inside an AT+CMGR reply: the run of upper-case hex digits from the first "0791";
// when there is none, the hex line after the "+CMGR:" line (a PDU without a centre address).
// Empty when neither holds one.
QString PDUFromCMGR(const QString& reply);

// SMS-DELIVER encoder and SMS-SUBMIT decoder of the modem simulator (3GPP TS 23.040).
#include "simpdu.h"

#include <QStringList>

namespace gsmsim {

namespace {

QString Octet(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Address field: length in digits, type of address, swapped digits.
QString AddressField(const QString& number) {
    // The first octet counts digits, not octets; "+79001112233" has 11 digits and gives "0B", then
    // "91", then "9700112132F3" with the padding F at the end.
    const bool international = number.startsWith(QLatin1Char('+'));
    const QString digits = international ? number.mid(1) : number;
    return Octet(int(digits.size())) +
           (international ? QStringLiteral("91") : QStringLiteral("81")) + SwapDigits(digits);
}

// An invalid moment stands for the current local time; each two-digit pair of yyMMddHHmmss is then
// swapped, so the year digits "24" travel as "42".
QString TimestampField(const QDateTime& moment) {
    const QDateTime local = moment.isValid() ? moment : QDateTime::currentDateTime();
    const QString plain = local.toString(QStringLiteral("yyMMddHHmmss"));
    // Quarter hours east of UTC, swapped like the digits; a sign bit for the west.
    const int quarters = local.offsetFromUtc() / 900;
    const QString zone = QStringLiteral("%1").arg(qAbs(quarters), 2, 10, QLatin1Char('0'));
    QString zoneField = SwapDigits(zone);
    if (quarters < 0) {
        // West of UTC the swapped digits are read back as hex nibbles so bit 3, in the tens
        // digit's nibble, can carry the sign; for example -5 h gives -20 quarters, "20" swapped to
        // "02", then 0x02 | 0x08 = "0A".
        const int value = zoneField.toInt(nullptr, 16) | 0x08;
        zoneField = Octet(value);
    }
    return SwapDigits(plain) + zoneField;
}

// GSM 7-bit default alphabet for the ASCII letters and digits that a test needs;
// anything else travels as "?".
QByteArray ToGsmSeptets(const QString& text) {
    // Each character gives exactly one septet, so the septet count equals the text's length in
    // UTF-16 units; characters outside the accepted range, including all non-ASCII ones, become
    // '?'.
    QByteArray septets;
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '@')
            septets.append(char(0));
        else if (u >= 0x20 && u < 0x7F && u != '$' && u != '_' && u != '[' && u != ']' &&
                 u != '{' && u != '}' && u != '\\' && u != '^' && u != '~' && u != '|' && u != '`')
            septets.append(char(u));
        else
            septets.append('?');
    }
    return septets;
}

// Septets are laid end to end from the low bit upwards, and a byte is emitted whenever eight bits
// are waiting; for example "hi" (0x68, 0x69) builds 0x34E8 after two septets, emits E8 and then
// the leftover 34.
QByteArray PackSeptets(const QByteArray& septets) {
    QByteArray packed;
    int bits = 0;
    unsigned int buffer = 0;
    for (char s : septets) {
        buffer |= (unsigned(s) & 0x7F) << bits;
        bits += 7;
        while (bits >= 8) {
            packed.append(char(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    }
    // Leftover bits are zero-padded into a last octet; eight septets fill exactly seven octets and
    // leave nothing.
    if (bits > 0) packed.append(char(buffer & 0xFF));
    return packed;
}

// ok is only ever cleared and never set, so a caller can chain several reads and test once; a read
// past the end gives 0.
int HexValue(const QString& hex, int pos, bool* ok) {
    if (pos + 2 > hex.size()) {
        *ok = false;
        return 0;
    }
    bool good = false;
    const int v = hex.mid(pos, 2).toInt(&good, 16);
    if (!good) *ok = false;
    return v;
}

}  // namespace

QString SwapDigits(const QString& digits) {
    QString padded = digits;
    if (padded.size() % 2) padded += QLatin1Char('F');
    QString out;
    for (int i = 0; i + 1 < padded.size(); i += 2) out += padded[i + 1] + QString(padded[i]);
    return out.toUpper();
}

// The service-centre length octet counts octets including the type octet; "+79000000100" has 11
// digits, which become 6 octets, plus 1 gives "07". The type is written as 91 whether or not a "+"
// was given.
QString EncodeDeliverPdu(const QString& serviceCentre, const QString& sender,
                         const QDateTime& timestamp, Coding coding, const QByteArray& payload,
                         const QString& text, const QByteArray& header, int dataCoding) {
    const QString centreDigits =
        serviceCentre.startsWith(QLatin1Char('+')) ? serviceCentre.mid(1) : serviceCentre;
    const QString centre = SwapDigits(centreDigits);
    QString pdu = Octet(int(centre.size() / 2) + 1) + QStringLiteral("91") + centre;
    // A header is used only with 8-bit coding; for other codings it is ignored.
    const bool withHeader = coding == Coding::EightBit && !header.isEmpty();
    // SMS-DELIVER, no more messages waiting; a user-data header is flagged in the same octet.
    pdu += withHeader ? QStringLiteral("44") : QStringLiteral("04");
    pdu += AddressField(sender);
    pdu += QStringLiteral("00");  // protocol identifier
    QByteArray userData;
    int userDataLength = 0;
    switch (coding) {
        case Coding::EightBit:
            pdu += dataCoding >= 0 ? Octet(dataCoding) : QStringLiteral("04");
            // The header-length octet goes first, and the user-data length then counts that octet,
            // the header and the payload.
            if (withHeader) userData = char(header.size()) + header;
            userData += payload;
            userDataLength = int(userData.size());
            break;
        case Coding::SevenBit: {
            pdu += QStringLiteral("00");
            const QByteArray septets = ToGsmSeptets(text);
            userData = PackSeptets(septets);
            // The 7-bit length counts septets, not packed octets; "hi" has length 2 and two
            // octets, and 8 septets give length 8 in 7 octets.
            userDataLength = int(septets.size());
            break;
        }
        case Coding::Ucs2:
            pdu += QStringLiteral("08");
            for (QChar ch : text) {
                // Each UTF-16 unit is written high byte first, so the length is twice the number
                // of units.
                userData.append(char(ch.unicode() >> 8));
                userData.append(char(ch.unicode() & 0xFF));
            }
            userDataLength = int(userData.size());
            break;
    }
    pdu += TimestampField(timestamp);
    pdu += Octet(userDataLength);
    pdu += QString::fromLatin1(userData.toHex().toUpper());
    return pdu;
}

// This is total octets minus the length octet minus the centre octets; a 40-octet PDU starting
// "07" gives 40 - 1 - 7 = 32. Unreadable text gives 0, and the result is never negative.
int TpduLength(const QString& pdu) {
    bool ok = true;
    const int centreLength = HexValue(pdu, 0, &ok);
    if (!ok) return 0;
    return qMax(0, int(pdu.size() / 2) - 1 - centreLength);
}

SubmitPdu DecodeSubmitPdu(const QString& text) {
    SubmitPdu result;
    const QString hex = text.trimmed().toUpper();
    // The lambda returns a copy of result, so fields filled before the failure stay in what is
    // returned.
    auto fail = [&](const QString& why) {
        result.valid = false;
        result.error = why;
        return result;
    };
    if (hex.isEmpty() || hex.size() % 2) return fail(QStringLiteral("odd or empty hex text"));
    for (QChar ch : hex)
        if (!ch.isDigit() && (ch < QLatin1Char('A') || ch > QLatin1Char('F')))
            return fail(QStringLiteral("not hex"));
    bool ok = true;
    int pos = 0;
    const int centreLength = HexValue(hex, pos, &ok);
    // A centre length that runs past the text is not caught here; the next read then clears ok.
    pos += 2 + centreLength * 2;
    // This is set before any check passes, so invalid results can still carry it.
    result.tpduLength = int(hex.size() / 2) - 1 - centreLength;
    const int first = HexValue(hex, pos, &ok);
    pos += 2;
    if (!ok) return fail(QStringLiteral("truncated before the first octet"));
    // The two low bits are the message type, and 01 is SMS-SUBMIT.
    if ((first & 0x03) != 0x01) return fail(QStringLiteral("not an SMS-SUBMIT"));
    // Bits 3 and 4 give the validity-period format.
    const int validityFormat = (first >> 3) & 0x03;
    pos += 2;  // message reference
    const int digits = HexValue(hex, pos, &ok);
    const int type = HexValue(hex, pos + 2, &ok);
    pos += 4;
    if (!ok) return fail(QStringLiteral("truncated address"));
    // An odd digit count is padded with an F nibble, so 11 digits take 12 characters.
    const int addressChars = digits + (digits % 2);
    if (pos + addressChars > hex.size()) return fail(QStringLiteral("truncated address"));
    QString number;
    for (int i = 0; i < addressChars; i += 2) number += hex[pos + i + 1] + QString(hex[pos + i]);
    // Truncating drops the swapped-in padding F.
    number.truncate(digits);
    result.destination = (type == 0x91 ? QStringLiteral("+") : QString()) + number;
    pos += addressChars;
    pos += 2;  // protocol identifier
    result.dataCoding = HexValue(hex, pos, &ok);
    pos += 2;
    // Format 0 has no validity field, format 2 has one relative octet, and formats 1 and 3 have
    // seven octets (14 characters).
    pos += validityFormat == 0 ? 0 : validityFormat == 2 ? 2 : 14;
    const int userDataLength = HexValue(hex, pos, &ok);
    pos += 2;
    if (!ok) return fail(QStringLiteral("truncated header"));
    // A coding with bits 2-3 clear is 7-bit, so its length is in septets and the octets are
    // rounded up; 160 septets give (1120 + 7) / 8 = 140.
    const int octets =
        (result.dataCoding & 0x0C) == 0 ? (userDataLength * 7 + 7) / 8 : userDataLength;
    // The remaining text must match the length exactly, so trailing octets are refused as well as
    // missing ones.
    if (hex.size() - pos != octets * 2)
        return fail(QStringLiteral("user data length %1 does not match %2 octets")
                        .arg(userDataLength)
                        .arg((hex.size() - pos) / 2));
    // 7-bit user data stays packed here.
    result.userData = QByteArray::fromHex(hex.mid(pos).toLatin1());
    result.valid = true;
    return result;
}

}  // namespace gsmsim

// SMS-SUBMIT building and SMS-DELIVER decoding for the modem worker and stationctl.
#include "modem/pdu.h"

#include "common/hextext.h"

#include <algorithm>

namespace {

// Two upper-case hex digits of the low byte only: 11 gives "0B", 300 gives "2C".
QString Hex2(int value) {
    return QString::asprintf("%02X", value & 0xFF);
}

// Semi-octets: digits swapped in pairs, an odd last digit padded with F before it.
QString SwapDigits(const QString& digits) {
    // Works both ways. "12345" becomes "2143F5", and swapping "2143F5" again gives "12345F", whose
    // F DeliverPDU cuts off with left(length).
    QString out;
    out.reserve(digits.size() + 1);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        out += i + 1 < digits.size() ? digits[i + 1] : QChar('F');
        out += digits[i];
    }
    return out;
}

bool IsUpperHex(QChar ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

}  // namespace

// Traced for "+12345" and data "ABCD": "001100", "05" digits, "91", "2143F5", "0004AA", "02"
// octets, "ABCD". That is 28 characters, or 14 octets.
QString SubmitPDU(const QString& phone, const QString& data) {
    const QString number = phone.startsWith('+') ? phone.mid(1) : phone;
    return "001100" + Hex2(int(number.size())) + "91" + SwapDigits(number) + "0004AA" +
           Hex2(int(data.size() / 2)) + data;
}

// Leaves out the leading "00" centre-length octet, so the 14-octet PDU above gives 13.
int SubmitLength(const QString& pdu) {
    return int(pdu.size() / 2 - 1);
}

// Checks run in order and the first failure is returned. "+" alone leaves the number empty. 280
// hex characters (140 octets) pass, and 282 report 141.
QString SubmitProblem(const QString& phone, const QString& data) {
    const QString number = phone.startsWith('+') ? phone.mid(1) : phone;
    if (number.isEmpty()) return QStringLiteral("Не задан номер телефона");
    for (QChar ch : number)
        if (ch < '0' || ch > '9')
            return QStringLiteral("Номер телефона \"%1\" содержит недопустимые символы").arg(phone);
    for (QChar ch : data)
        if (HexDigitValue(ch) < 0)
            return QStringLiteral("Данные сообщения не являются шестнадцатеричным текстом");
    if (data.size() / 2 > 140)
        return QStringLiteral("Данные сообщения длиннее 140 байт (%1 байт)").arg(data.size() / 2);
    return QString();
}

// 0x04, 0x14 and 0x44 are taken. 0x00 (alphabet 00) and 0x08 (alphabet 10) are not. In the upper
// group only 0xF4 to 0xF7 match.
bool IsEightBitCoding(int dcs) {
    // General data coding (00xx xxxx) and automatic deletion (01xx xxxx): not compressed,
    // alphabet bits 01; the class bits do not matter. Data coding/message class: 1111 x1xx.
    if ((dcs & 0x80) == 0) return (dcs & 0x20) == 0 && ((dcs >> 2) & 0x03) == 1;
    return (dcs & 0xFC) == 0xF4;
}

DeliveredSMS DeliverPDU(const QString& pdu) {
    DeliveredSMS sms;
    bool ok = false;
    // ok is sticky: one bad or one-character octet spoils every later check. The size test is
    // needed because a lone trailing "A" still parses as 10.
    auto octet = [&](qsizetype at) {
        bool good = false;
        const int value = pdu.mid(at, 2).toInt(&good, 16);
        ok = ok && good && pdu.mid(at, 2).size() == 2;
        return value;
    };
    ok = true;
    const int centre = octet(0);
    if (!ok || centre > 12) return sms;
    // A centre of 7 octets puts base at 16.
    const qsizetype base = 2 + 2 * centre;  // first octet of the message itself
    const int firstOctet = octet(base);
    const int length = octet(base + 2);
    if (!ok) return sms;
    // An odd digit count carries an F filler, so 11 digits take 12 characters. DCS then sits at
    // 16+8+12=36 and user data at 16+26+12=54.
    const int padded = length % 2 ? length + 1 : length;
    const int dcs = octet(base + 8 + padded);
    const qsizetype userData = base + 26 + padded;
    // readable is set only once every header field parsed and the PDU reaches the user data. A
    // short sender or other coding then returns readable with empty fields.
    if (!ok || pdu.size() < userData) return sms;
    sms.readable = true;
    if (length < 4 || !IsEightBitCoding(dcs)) return sms;

    sms.phone = "+" + SwapDigits(pdu.mid(base + 6, padded)).left(length);
    const QString d = pdu.mid(base + 10 + padded, 6);
    const QString t = pdu.mid(base + 16 + padded, 6);
    // The centre's stamp is only un-swapped, never checked: a short stamp stays short.
    auto swapped = [](const QString& six, int pair) {
        QString two = six.mid(pair * 2, 2);
        std::reverse(two.begin(), two.end());
        return two;
    };
    sms.date = swapped(d, 2) + "." + swapped(d, 1) + "." + swapped(d, 0);
    sms.time = swapped(t, 0) + ":" + swapped(t, 1) + ":" + swapped(t, 2);
    QString data = pdu.mid(userData);
    // Header example "050003A70201": length 5, element 00 of size 3 gives reference 167, count 2,
    // part 1. The text then skips 12 characters. Elements of other ids are stepped over by their
    // size.
    if (firstOctet & 0x40) {
        // A user-data header: its length octet, then elements of id, length, value.
        const QByteArray bytes = QByteArray::fromHex(data.left(2 * 256).toLatin1());
        const int headerLength = bytes.isEmpty() ? 0 : quint8(bytes[0]);
        for (int at = 1; at + 1 < 1 + headerLength && at + 1 < bytes.size();) {
            const int id = quint8(bytes[at]);
            const int size = quint8(bytes[at + 1]);
            const QByteArray value = bytes.mid(at + 2, size);
            if (id == 0x00 && size == 3 && value.size() == 3) {
                sms.partReference = quint8(value[0]);
                sms.partCount = quint8(value[1]);
                sms.partNumber = quint8(value[2]);
            } else if (id == 0x08 && size == 4 && value.size() == 4) {
                sms.partReference = quint8(value[0]) << 8 | quint8(value[1]);
                sms.partCount = quint8(value[2]);
                sms.partNumber = quint8(value[3]);
            }
            at += 2 + size;
        }
        data = data.mid(2 * (1 + headerLength));
    }
    sms.text = HexToAnsi(data);
    return sms;
}

// The match may start anywhere in the reply. In this branch a reply under 66 characters gives
// empty, and the run stops at the first lower-case or non-hex character.
QString PDUFromCMGR(const QString& reply) {
    const qsizetype start = reply.indexOf(QLatin1String("0791"));
    if (start < 0) {
        // No centre address of the usual form: the PDU is the line after the header.
        const qsizetype header = reply.indexOf(QLatin1String("+CMGR:"));
        const qsizetype line = header < 0 ? -1 : reply.indexOf('\n', header);
        if (line < 0) return QString();
        qsizetype end = line + 1;
        while (end < reply.size() && IsUpperHex(reply[end])) ++end;
        const QString pdu = reply.mid(line + 1, end - line - 1);
        // Fewer than 4 hex digits count as no PDU.
        return pdu.size() >= 4 ? pdu : QString();
    }
    if (reply.size() < 66) return QString();
    qsizetype end = start;
    while (end < reply.size() && IsUpperHex(reply[end])) ++end;
    return reply.mid(start, end - start);
}

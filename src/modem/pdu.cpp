// SMS-SUBMIT building and SMS-DELIVER decoding for the modem worker and stationctl.
#include "modem/pdu.h"

#include "common/hextext.h"

#include <algorithm>

namespace {

QString Hex2(int value) {
    return QString::asprintf("%02X", value & 0xFF);
}

// Semi-octets: digits swapped in pairs, an odd last digit padded with F before it.
QString SwapDigits(const QString& digits) {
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

// Positions as the PDU layout counts them, from 1; past the end reads as empty.
QString At(const QString& text, int position, int count) {
    return text.mid(position - 1, count);
}

}  // namespace

QString SubmitPDU(const QString& phone, const QString& data) {
    const QString number = phone.startsWith('+') ? phone.mid(1) : phone;
    return "001100" + Hex2(int(number.size())) + "91" + SwapDigits(number) + "0004AA" +
           Hex2(int(data.size() / 2)) + data;
}

int SubmitLength(const QString& pdu) {
    return int(pdu.size() / 2 - 1);
}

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

DeliveredSMS DeliverPDU(const QString& pdu) {
    DeliveredSMS sms;
    bool ok = false;
    const int length = At(pdu, 19, 2).toInt(&ok, 16);
    if (!ok || length < 4) return sms;
    const int padded = length % 2 ? length + 1 : length;
    if (At(pdu, 25 + padded, 2) != QLatin1String("04")) return sms;

    sms.phone = "+" + SwapDigits(At(pdu, 23, padded)).left(length);
    const QString d = At(pdu, 27 + padded, 6);
    const QString t = At(pdu, 33 + padded, 6);
    // The centre's stamp is only un-swapped, never checked: a short stamp stays short.
    auto swapped = [](const QString& six, int pair) {
        QString two = six.mid(pair * 2, 2);
        std::reverse(two.begin(), two.end());
        return two;
    };
    sms.date = swapped(d, 2) + "." + swapped(d, 1) + "." + swapped(d, 0);
    sms.time = swapped(t, 0) + ":" + swapped(t, 1) + ":" + swapped(t, 2);
    sms.text = HexToAnsi(pdu.mid(42 + padded));
    return sms;
}

QString PDUFromCMGR(const QString& reply) {
    const qsizetype start = reply.indexOf(QLatin1String("0791"));
    if (reply.size() < 66 || start < 0) return QString();
    qsizetype end = start;
    while (end < reply.size() && IsUpperHex(reply[end])) ++end;
    return reply.mid(start, end - start);
}

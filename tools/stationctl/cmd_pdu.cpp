// "stationctl pdu": builds the SMS-SUBMIT the station sends and reads an SMS-DELIVER it receives.
#include "command.h"
#include "common/hextext.h"
#include "modem/pdu.h"

namespace {

// SubmitProblem is checked before anything is built. A non-empty reason gives exit code 1 and no
// PDU output.
int RunSubmit(const QStringList& args) {
    if (args.size() != 2) {
        stationctl::Err("usage: stationctl pdu submit PHONE DATA");
        return 2;
    }
    const QString problem = SubmitProblem(args[0], args[1]);
    if (!problem.isEmpty()) {
        stationctl::Err("Сообщение не может быть отправлено: " + problem);
        return 1;
    }
    const QString pdu = SubmitPDU(args[0], args[1]);
    stationctl::Out(pdu);
    // The second line is the AT+CMGS command with the length SubmitLength computes from the PDU
    // just printed.
    stationctl::Out(QStringLiteral("AT+CMGS=%1").arg(SubmitLength(pdu)));
    return 0;
}

int RunDeliver(const QStringList& args) {
    if (args.size() != 1) {
        stationctl::Err("usage: stationctl pdu deliver PDU");
        return 2;
    }
    // The PDU is trimmed before parsing. An empty sender phone is treated as the failure signal,
    // and its message names both possible causes.
    const DeliveredSMS sms = DeliverPDU(args[0].trimmed());
    if (sms.phone.isEmpty()) {
        stationctl::Err(
            "Сообщение не прочитано: кодировка не поддерживается (нужны 8-битные данные) "
            "или номер отправителя короче 4 цифр");
        return 1;
    }
    stationctl::Out("sender: " + sms.phone);
    stationctl::Out("date: " + sms.date);
    stationctl::Out("time: " + sms.time);
    stationctl::Out("data: " + AnsiToHex(sms.text));  // octets as hex: packets are binary
    return 0;
}

stationctl::Registrar submit({"pdu submit",
                              "pdu submit PHONE DATA   SMS-SUBMIT PDU of hex DATA and its "
                              "AT+CMGS length",
                              &RunSubmit});
stationctl::Registrar deliver({"pdu deliver",
                               "pdu deliver PDU         sender, date, time and data (hex) of "
                               "an SMS-DELIVER",
                               &RunDeliver});

}  // namespace

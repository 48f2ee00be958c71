// SMS-SUBMIT building and SMS-DELIVER decoding of data messages.
#include <gtest/gtest.h>

#include "common/hextext.h"
#include "modem/pdu.h"
#include "support/printers.h"
#include "support/tools.h"

namespace {

// A deliver PDU: centre +79100000000, first octet 04, then the given sender field (length,
// type and digits), protocol 00, the coding, a stamp, zone 00, user data length and data.
QString Deliver(const QString& sender, const QString& coding, const QString& stamp,
                const QString& data) {
    // The length octet is the hex digit count halved and rounded down: "0A1BC0FF" has 8 digits, so
    // "04" is written. An odd count loses its last digit, so a digit appended after the built PDU
    // is not counted.
    return "07919701000000F0" + QStringLiteral("04") + sender + "00" + coding + stamp + "00" +
           QString::asprintf("%02X", int(data.size() / 2)) + data;
}

// Each row must give the exact PDU and the length for AT+CMGS. In every row that length is the
// octet count after the leading 00 centre field: 34 hex digits are 17 octets, less one gives 16,
// and 22 digits give 10.
TEST(SubmitPDU, BuildsDataMessageForEachPhoneForm) {
    struct Case {
        const char* name;
        QString phone, data, pdu;
        int length;
    };
    // The phone digits follow the count octet (0B is eleven) and type 91, swapped in pairs with F
    // padding an odd count: 70001112233 becomes 0700112132F3. A leading plus changes nothing.
    const Case cases[] = {
        {"international phone with plus", "+70001112233", "0A1B",
         "0011000B910700112132F30004AA020A1B", 16},
        {"same phone without plus gives the same PDU", "70001112233", "0A1B",
         "0011000B910700112132F30004AA020A1B", 16},
        {"even number of digits needs no padding", "+79001234567", "FF",
         "0011000B919700214365F70004AA01FF", 15},
        {"twelve digits", "380501234567", "00", "0011000C918350103254760004AA0100", 15},
        {"empty data", "+123", "", "001100039121F30004AA00", 10},
    };
    for (const Case& c : cases) {
        // All rows share one loop, so the trace names the failing row.
        SCOPED_TRACE(c.name);
        const QString pdu = SubmitPDU(c.phone, c.data);
        EXPECT_EQ(pdu, c.pdu);
        EXPECT_EQ(SubmitLength(pdu), c.length);
    }
}

// SubmitProblem returns an empty string when the pair can be sent and a description otherwise.
// Only that emptiness is checked here.
TEST(SubmitPDU, RefusesWhatWouldBreakThePDU) {
    struct Case {
        const char* name;
        QString phone, data;
        bool sendable;
    };
    // The data limit is 140 octets, which is 280 hex digits. 282 digits is one octet over, and a G
    // makes the data non-hex.
    const Case cases[] = {
        {"digits with plus", "+70001112233", "0A1B", true},
        {"140 octets is the limit", "+7000", QString(280, 'A'), true},
        {"empty phone", "", "0A1B", false},
        {"plus alone", "+", "0A1B", false},
        {"blank inside the number", "+7000 1112233", "0A1B", false},
        {"Ctrl-Z inside the number would end the PDU",
         "+7000\x1A"
         "ATD1",
         "0A1B", false},
        {"data that is not hex", "+70001112233", "0A1G", false},
        {"141 octets", "+7000", QString(282, 'A'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubmitProblem(c.phone, c.data).isEmpty(), c.sendable);
    }
}

TEST(DeliverPDU, DecodesSenderStampAndData) {
    const DeliveredSMS sms =
        DeliverPDU(Deliver("0B910700998978F7", "04", "313021214365", "0A1BC0FF"));
    EXPECT_EQ(sms.phone, "+70009998877");
    EXPECT_EQ(sms.date, "12.03.13");
    EXPECT_EQ(sms.time, "12:34:56");
    EXPECT_EQ(sms.text, QString::fromUtf8("\x0A\x1B") + QChar(0x0410) + QChar(0x044F));
}

// Swapping never checks the digits: "99F9A0F9F9F9" gives pairs 99 9F 0A 9F 9F 9F. That is year 99,
// month 9F and day 0A, so the date prints as 0A.9F.99.
TEST(DeliverPDU, StampDigitsAreOnlySwappedNeverChecked) {
    const DeliveredSMS sms = DeliverPDU(Deliver("0B910700998978F7", "04", "99F9A0F9F9F9", ""));
    EXPECT_EQ(sms.date, "0A.9F.99");
    EXPECT_EQ(sms.time, "9F:9F:9F");
    EXPECT_EQ(sms.text, "");
}

TEST(DeliverPDU, UnsupportedOrBrokenMessagesGiveEmptyFields) {
    struct Case {
        const char* name;
        QString pdu;
        QString phone;
    };
    // The sender length counts digits. 0C is twelve digits filling six octets with no F, 04 gives
    // 2010, and 03 is refused. Codings 00 and 08 are not 8-bit data, and cut or non-hex input
    // stops parsing, so these rows give empty fields.
    const Case cases[] = {
        {"even sender length", Deliver("0C91970021436587", "04", "313021214365", "41"),
         "+790012345678"},
        {"four digits is enough", Deliver("04910201", "04", "313021214365", "41"), "+2010"},
        {"three digits is too short", Deliver("039121F3", "04", "313021214365", "41"), ""},
        {"7-bit text", Deliver("0B910700998978F7", "00", "313021214365", "C834"), ""},
        {"UCS2 text", Deliver("0B910700998978F7", "08", "313021214365", "0041"), ""},
        {"cut off before the coding", "07919701000000F0040B910700998978F7", ""},
        {"length not hex", "07919701000000F004ZZ910700998978F70004", ""},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeliveredSMS sms = DeliverPDU(c.pdu);
        EXPECT_EQ(sms.phone, c.phone);
        // Only refused rows check the other fields; accepted rows check the phone alone.
        if (c.phone.isEmpty()) {
            EXPECT_TRUE(sms.date.isEmpty());
            EXPECT_TRUE(sms.time.isEmpty());
            EXPECT_TRUE(sms.text.isEmpty());
        }
    }
}

// IsEightBitCoding and DeliverPDU must agree on every coding octet in the table.
TEST(DeliverPDU, EveryEightBitCodingIsData) {
    const struct {
        const char* name;
        int dcs;
        bool data;
    } rows[] = {
        {"plain 8-bit", 0x04, true},
        {"8-bit, class bits without meaning", 0x07, true},
        {"8-bit class 0", 0x14, true},
        {"8-bit class 3", 0x17, true},
        {"8-bit marked for automatic deletion", 0x44, true},
        {"8-bit in the data coding group, class 0", 0xF4, true},
        {"8-bit in the data coding group, class 3", 0xF7, true},
        {"compressed 8-bit", 0x24, false},
        {"7-bit", 0x00, false},
        {"UCS2", 0x08, false},
        {"7-bit in the data coding group", 0xF0, false},
        {"message waiting, store", 0xD4, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsEightBitCoding(row.dcs), row.data);
        const DeliveredSMS sms = DeliverPDU(Deliver(
            "0B910700998978F7", QString::asprintf("%02X", row.dcs), "313021214365", "0A1B"));
        // readable stays true for every coding because the PDU itself parses. A coding that is not
        // data shows only as an empty phone.
        EXPECT_TRUE(sms.readable);
        EXPECT_EQ(sms.phone, row.data ? "+70009998877" : "");
    }
}

TEST(DeliverPDU, AUserDataHeaderIsRemovedAndItsPartRead) {
    // First octet 44: a header is there. Then its length, elements, and the packet.
    auto withHeader = [](const QString& header, const QString& packet) {
        QString pdu = Deliver("0B910700998978F7", "04", "313021214365", header + packet);
        // Offset 16 is just past the 16-digit centre field, where Deliver wrote first octet 04.
        return pdu.replace(16, 2, "44");
    };
    // "0500030A0201" is header length 05, then element 00 of length 03 holding reference 0A, count
    // 02 and number 01. Element 08 carries a two-octet reference, 1234. Other elements leave
    // reference -1 and both counts 0. A header claiming 09 octets when only three follow leaves
    // empty text but the sender still read.
    const struct {
        const char* name;
        QString pdu;
        QString text;  // hex
        int reference, count, number;
    } rows[] = {
        {"8-bit reference", withHeader("0500030A0201", "C0FF"), "C0FF", 0x0A, 2, 1},
        {"16-bit reference", withHeader("06080412340302", "C0FF"), "C0FF", 0x1234, 3, 2},
        {"another element only", withHeader("03010200", "C0FF"), "C0FF", -1, 0, 0},
        {"header longer than the data", withHeader("09000301", ""), "", -1, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DeliveredSMS sms = DeliverPDU(row.pdu);
        EXPECT_EQ(sms.phone, "+70009998877");
        // The text is turned back into hex, so the packet's octets compare as the digits they were
        // built from.
        EXPECT_EQ(AnsiToHex(sms.text), row.text);
        EXPECT_EQ(sms.partReference, row.reference);
        EXPECT_EQ(sms.partCount, row.count);
        EXPECT_EQ(sms.partNumber, row.number);
    }
}

TEST(DeliverPDU, CentreAddressOfAnyLengthOrNone) {
    const QString message =
        "040B910700998978F70004313021214365000"
        "20A1B";
    // The centre field may be 7 octets, absent ("00"), or 6 octets with type 81. Its length octet
    // alone decides where the deliver part starts.
    for (const QString& centre : {QStringLiteral("07919701000000F0"), QStringLiteral("00"),
                                  QStringLiteral("06819701000000")}) {
        SCOPED_TRACE(centre.toStdString());
        const DeliveredSMS sms = DeliverPDU(centre + message);
        EXPECT_EQ(sms.phone, "+70009998877");
        EXPECT_EQ(sms.date, "12.03.13");
    }
    // A sender field cut inside its digits makes the whole PDU unreadable.
    EXPECT_FALSE(DeliverPDU("07919701000000F0040B9107009989").readable) << "cut short";
}

TEST(DeliverPDU, OddDataDropsTheLastDigitAndBadPairsReadAsBlanks) {
    // Deliver counts "41ZZ42" as 3 octets. The pair ZZ reads as a blank between A and B, and the
    // extra trailing "4" is ignored.
    EXPECT_EQ(DeliverPDU(Deliver("04910201", "04", "313021214365", "41ZZ42") + "4").text, "A B");
}

TEST(PDUFromCMGR, TakesTheHexRunFromTheCentreAddress) {
    const QString pdu = Deliver("0B910700998978F7", "04", "313021214365", "0A1B");
    struct Case {
        const char* name;
        QString reply, pdu;
    };
    // The PDU is the hex run starting at the centre field, whatever its length or type. A reply
    // with no such run, including an empty cell or a bare "0791" line, gives an empty string.
    const Case cases[] = {
        {"usual reply", "\r\n+CMGR: 0,,28\r\n" + pdu + "\r\n\r\nOK\r\n", pdu},
        {"echo before the reply", "AT+CMGR=1\r\r\n+CMGR: 0,,28\r\n" + pdu + "\r\nOK\r\n", pdu},
        {"empty cell", "\r\n+CMGR: 0,,0\r\n\r\nOK\r\n", ""},
        {"centre in another format", "\r\n+CMGR: 0,,28\r\n0681" + pdu.mid(4) + "\r\nOK\r\n",
         "0681" + pdu.mid(4)},
        {"no centre address", "\r\n+CMGR: 0,,28\r\n00" + pdu.mid(16) + "\r\nOK\r\n",
         "00" + pdu.mid(16)},
        {"short reply with 0791", "\r\n0791\r\nOK\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDUFromCMGR(c.reply), c.pdu);
    }
}

// The engineer's command line: same PDUs as the worker sends and reads.
TEST(StationctlPdu, PrintsPDUsAndRefusesBadInput) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString out;        // exact standard output
        QString errorPart;  // part of standard error
    };
    const Case cases[] = {
        {"submit prints the PDU and the CMGS length",
         {"submit", "+70001112233", "0A1B"},
         0,
         "0011000B910700112132F30004AA020A1B\nAT+CMGS=16\n",
         ""},
        {"deliver prints sender, stamp and data",
         {"deliver", Deliver("0B910700998978F7", "04", "313021214365", "0A1BC0")},
         0,
         "sender: +70009998877\ndate: 12.03.13\ntime: 12:34:56\ndata: 0A1BC0\n",
         ""},
        {"submit refuses a phone with letters",
         {"submit", "+7000ABC", "0A1B"},
         1,
         "",
         "недопустимые символы"},
        {"deliver refuses 7-bit text",
         {"deliver", Deliver("0B910700998978F7", "00", "313021214365", "C834")},
         1,
         "",
         "кодировка не поддерживается"},
        {"missing argument shows the usage", {"submit", "+70001112233"}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every run starts with the "pdu" subcommand. Exit code 0 means success, 1 means refused
        // input and 2 means a usage error.
        const ToolRun tool = RunStationctl(QStringList{"pdu"} + c.args);
        EXPECT_EQ(tool.code, c.exitCode);
        EXPECT_EQ(tool.out, c.out);
        // An empty errorPart is contained in any text, so those rows leave standard error
        // unchecked.
        EXPECT_TRUE(tool.err.contains(c.errorPart));
    }
}

}  // namespace

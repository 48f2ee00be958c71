// The modem worker against a scripted port and a fake clock: supervision, ring, SMS, call,
// balance, close sequence and shutdown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "common/errors.h"
#include "common/hextext.h"
#include "modem/modemthread.h"
#include "modem/pdu.h"
#include "support/fakeport.h"
#include "support/manualclock.h"
#include "support/printers.h"

namespace {

// Tests TModemThread driven step by step from the test thread. Each Rig owns a manual clock, a
// scripted FakePort whose rules map a written command prefix to a reply, and a worker attached to
// that port; every hook call is recorded in one ordered log. Tests call RunRound, ModemCommand,
// ProcessIncomingSMS and the request methods RefreshBalans, VCConnect and SMSSend directly, then
// compare the commands written and the events raised. The reply parsers for registration, signal,
// balance, USSD text and storage names are checked against tables. RunAsWorker runs worker steps
// on a std::thread while this thread pumps Qt events, and the live test starts the real thread and
// stops it.
const QString kOK = QStringLiteral("\r\nOK\r\n");

// Wraps one information line as a full reply followed by a final OK: "+CREG: 0,1" becomes
// "\r\n+CREG: 0,1\r\n\r\nOK\r\n".
QString Lines(const QString& body) {
    return "\r\n" + body + "\r\n\r\nOK\r\n";
}

// An 8-bit deliver PDU from the given sender field with the data octets.
QString DeliverFrom(const QString& senderField, const QString& data,
                    const QString& coding = QStringLiteral("04")) {
    // The data length field is data.size() / 2 as two hex digits, because two hex digits make one
    // octet: "0A1B" gives "02". The sender field and the coding byte are placed between fixed
    // parts.
    return "07919701000000F004" + senderField + "00" + coding + "313021214365" + "00" +
           QString::asprintf("%02X", int(data.size() / 2)) + data;
}

// A worker wired as the main window wires it, recording every hook and output in order.
struct Rig {
    ManualClock clock;
    FakePort port;
    TModemThread t{clock};
    QStringList events;  // "name|description|phone"
    QStringList log;     // everything, in order
    // "unset" tells a hook that was never called from one called with an empty string, which the
    // close sequence sends.
    QString signal = "unset";
    QString balans = "unset";
    // Counts OnBalansChecked calls; a check reports once whether it succeeded or failed.
    int balansChecked = 0;

    Rig() {
        // Every hook also writes to log, so the order across different hooks, such as an event
        // followed by its call, can be checked.
        t.OnModemEvent = [this](const QString& n, const QString& d, const QString& p) {
            events << n + "|" + d + "|" + p;
            log << "event " + n;
        };
        t.OnModemSMS = [this](const QString& p, const QString& d, const QString& tm,
                              const QString& text) {
            // The text goes through AnsiToHex so message bodies compare as hex digits in the
            // expectations.
            log << "sms " + p + " " + d + " " + tm + " " + AnsiToHex(text);
        };
        t.OnModemCall = [this](const QString& p) { log << "call " + p; };
        t.CL_ModemConnect = [this](bool on) { log << QString("lamp modem %1").arg(on); };
        t.CL_GSMReg = [this](bool on) { log << QString("lamp gsm %1").arg(on); };
        t.ST_GSMSignal = [this](const QString& s) { signal = s; };
        t.ST_Balans = [this](const QString& s) {
            balans = s;
            log << "balans " + s;
        };
        t.OnBalansChecked = [this] { ++balansChecked; };

        // The default replies answer the probe, report a registered network and a quality of 17,
        // show an empty SMS memory and list no calls.
        port.on("AT", kOK);
        port.on("AT+CREG?", Lines("+CREG: 0,1"));
        port.on("AT+CSQ", Lines("+CSQ: 17,99"));
        port.on("AT+CPMS=", Lines("+CPMS: 0,20,0,20,0,20"));
        port.on("AT+CLCC", kOK);
        // The port is attached before it is opened, so the first round already sees an open port
        // named ttyFAKE.
        t.AttachPort(&port);
        port.open("ttyFAKE", 57600);
    }

    // Probe round, then a full round that registers; forget what they did.
    void BringUp() {
        // The first round only probes with AT; the second is a full round that sets the module up
        // and registers.
        t.RunRound();
        t.RunRound();
        EXPECT_TRUE(t.ModemConnected());
        EXPECT_TRUE(t.GSMRegistered());
        Forget();
    }
    // Clears what was recorded but keeps the port's rules and any unread input, so a test can
    // script replies before Forget.
    void Forget() {
        events.clear();
        log.clear();
        port.written.clear();
    }
    QStringList names() const {
        QStringList out;
        // The name is the part before the first '|', so descriptions and phones do not enter the
        // comparison.
        for (const QString& e : events) out << e.section('|', 0, 0);
        return out;
    }
};

TEST(ModemReplies, RegistrationAndSignalReadFromReplies) {
    struct Case {
        const char* name;
        QString reply;
        bool registered;
    };
    const Case registration[] = {
        {"home network", Lines("+CREG: 0,1"), true},
        {"roaming counts as registered", Lines("+CREG: 0,5"), true},
        {"searching is not registered", Lines("+CREG: 0,2"), false},
        {"status without comma is not registered", Lines("+CREG: 1"), false},
        {"extended form with location", Lines("+CREG: 2,5,\"00A1\",\"1F2B\""), true},
        {"no CREG at all", kOK, false},
        {"empty reply", "", false},
    };
    // Status 1 and 5 count as registered; the status is the field after the first comma, so
    // "+CREG: 1" without a comma is not registered, and in the extended form the status 5 still
    // wins.
    for (const Case& c : registration) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationFromReply(c.reply), c.registered);
    }
    struct SignalCase {
        const char* name;
        QString reply, text;
    };
    const SignalCase signal[] = {
        {"quality 17 is 51 percent", Lines("+CSQ: 17,99"), "51"},
        {"unknown quality gives no text", Lines("+CSQ: 99,99"), ""},
        {"zero quality is zero percent", Lines("+CSQ: 0,0"), "0"},
        {"top quality", Lines("+CSQ: 31,0"), "93"},
        {"garbled quality counts as zero", Lines("+CSQ: x,0"), "0"},
        {"no CSQ at all", kOK, ""},
    };
    // The text is the quality times 3: 17 gives 51 and 31 gives 93; 99 gives no text and an
    // unreadable quality counts as 0.
    for (const SignalCase& c : signal) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignalFromReply(c.reply), c.text);
    }
}

TEST(ModemThread, FirstRoundsProbeConnectAndRegister) {
    Rig rig;
    // Until the modem has answered, a round writes only AT.
    rig.t.RunRound();
    EXPECT_EQ(rig.port.written, QStringList{"AT\r"});
    EXPECT_EQ(rig.names(), (QStringList{"Связь с модемом установлена",
                                        "Ожидание регистрации модема в сети GSM"}));
    // The modem lamp turns on before either event is raised.
    EXPECT_EQ(rig.log.first(), "lamp modem 1");

    // The first full round sets the module up: no echo, numbered errors, PDU mode, new
    // messages stored and announced.
    rig.Forget();
    rig.t.RunRound();
    EXPECT_EQ(rig.port.written,
              (QStringList{"ATE0\r", "AT+CMEE=1\r", "AT+CMGF=0\r", "AT+CNMI=2,1,0,0,0\r", "ATE0\r",
                           "AT+CREG?\r", "AT+CSQ\r", "AT+CPMS=\"SM\"\r"}));
    EXPECT_EQ(rig.names(), QStringList{"Модем зарегистрирован в сети GSM"});
    EXPECT_EQ(rig.signal, "51");

    rig.Forget();
    // Later rounds skip the setup commands but still send ATE0 first.
    rig.t.RunRound();
    EXPECT_EQ(rig.port.written,
              (QStringList{"ATE0\r", "AT+CREG?\r", "AT+CSQ\r", "AT+CPMS=\"SM\"\r"}));
}

TEST(ModemThread, RegistrationAndSignalFollowEachRound) {
    Rig rig;
    rig.BringUp();
    struct Round {
        const char* name;
        QString creg, csq;
        QStringList events;
        QString signal;
    };
    const Round rounds[] = {
        {"roaming keeps the registration", "+CREG: 0,5", "+CSQ: 0,0", {}, "0"},
        {"searching drops it", "+CREG: 0,2", "+CSQ: 99,99", {"Нет регистрации в сети GSM"}, ""},
        {"status without comma stays unregistered", "+CREG: 1", "+CSQ: 17,99", {}, "51"},
        {"roaming registers again",
         "+CREG: 0,5",
         "+CSQ: 17,99",
         {"Модем зарегистрирован в сети GSM"},
         "51"},
    };
    // An event is raised only when the registration changes; the signal text is updated every
    // round, even to an empty string.
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        rig.port.on("AT+CREG?", Lines(r.creg));
        rig.port.on("AT+CSQ", Lines(r.csq));
        rig.Forget();
        rig.t.RunRound();
        EXPECT_EQ(rig.names(), r.events);
        EXPECT_EQ(rig.signal, r.signal);
    }
}

TEST(ModemThread, ElevenEmptyRepliesDropTheLinkAndAReplyBringsItBack) {
    Rig rig;
    rig.BringUp();
    rig.port.silent = true;
    // Six commands in a row get no reply at all.
    for (int i = 0; i < 6; ++i) rig.t.ModemCommand("AT\r", 1, 10);
    // A reply in between keeps the link but does not restart the count.
    rig.port.silent = false;
    rig.t.ModemCommand("AT\r", 1, 10);
    rig.port.silent = true;
    for (int i = 0; i < 4; ++i) rig.t.ModemCommand("AT\r", 1, 10);
    EXPECT_TRUE(rig.t.ModemConnected());
    // The reply in between did not reset the count: 6 + 4 = 10 empty replies, still one short of
    // dropping the link.
    EXPECT_EQ(rig.t.NoReplyCount(), 10);
    EXPECT_TRUE(rig.events.isEmpty());

    // The eleventh empty reply drops the link, turns the lamp off first and raises one event.
    rig.t.ModemCommand("AT\r", 1, 10);
    EXPECT_FALSE(rig.t.ModemConnected());
    EXPECT_EQ(rig.names(), QStringList{"Нет связи с модемом"});
    EXPECT_EQ(rig.log.first(), "lamp modem 0");

    // While the link is down a round only probes.
    rig.Forget();
    rig.t.RunRound();
    EXPECT_EQ(rig.port.written, QStringList{"AT\r"});

    rig.port.silent = false;
    rig.Forget();
    // One answered probe brings the link back and resets the count to 0.
    rig.t.RunRound();
    EXPECT_TRUE(rig.t.ModemConnected());
    EXPECT_EQ(rig.t.NoReplyCount(), 0);
    EXPECT_EQ(rig.names(), (QStringList{"Связь с модемом установлена",
                                        "Ожидание регистрации модема в сети GSM"}));
}

TEST(ModemThread, RingIsAnsweredByCallerNumberAndRejected) {
    struct Case {
        const char* name;
        bool line;  // ring indicator line rather than an unsolicited RING
        QString clcc;
        QString caller;  // empty: no event, no call, no ATH
    };
    const Case cases[] = {
        {"ring line with a number", true, Lines("+CLCC: 1,1,4,0,0,\"+79001234567\",145"),
         "+79001234567"},
        {"unsolicited RING with a number", false, Lines("+CLCC: 1,1,4,0,0,\"89001234567\",129"),
         "89001234567"},
        {"hidden number", true, Lines("+CLCC: 1,1,4,0,0,\"\",128"), ""},
        {"no number field", false, Lines("+CLCC: 1,1,4,0,0"), ""},
        {"no call listed", true, kOK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.BringUp();
        rig.port.on("AT+CLCC", c.clcc);
        // The ring line is raised on the port's indicator; an unsolicited RING arrives as pending
        // input.
        if (c.line)
            rig.port.ring = true;
        else
            rig.port.push("\r\nRING\r\n");
        rig.t.RunRound();  // the line is seen at once, an unsolicited RING with the next read
        rig.port.ring = false;
        rig.t.RunRound();
        // Two rounds serve the ring exactly once: one CLCC, and the ring is cleared even when no
        // caller is found.
        EXPECT_FALSE(rig.t.RingPending());
        EXPECT_EQ(rig.port.sent("AT+CLCC").size(), 1);
        if (c.caller.isEmpty()) {
            EXPECT_TRUE(rig.events.isEmpty());
            EXPECT_FALSE(rig.log.join('\n').contains("call "));
            EXPECT_TRUE(rig.port.sent("ATH").isEmpty());
        } else {
            // The event carries an empty description and the caller as its phone, and the call
            // hook follows right after it.
            EXPECT_EQ(rig.events, QStringList{"Входящий голосовой вызов||" + c.caller});
            const qsizetype event = rig.log.indexOf("event Входящий голосовой вызов");
            EXPECT_EQ(rig.log.value(event + 1), "call " + c.caller);
            EXPECT_EQ(rig.port.sent("ATH"), QStringList{"ATH\r"});
            // Rejected right after the caller was asked for.
            const qsizetype clcc = rig.port.written.indexOf("AT+CLCC\r");
            // ATH follows the CLCC immediately, so the call is rejected as soon as the number is
            // known.
            EXPECT_EQ(rig.port.written.value(clcc + 1), "ATH\r");
        }
    }
}

// Voice call script: the modem's answer to the dial, then call states over time.
struct CallScript {
    // All times are milliseconds counted from the moment ATD is written.
    QString dialReply = kOK;
    qint64 pickUpAfter = 8000;  // from the dial; < 0 never
    qint64 dropAfter = 9000;    // < 0 never
    qint64 busyAfter = -1;      // < 0 never
};

void ScriptCall(Rig& rig, const CallScript& s) {
    // The shared pointer lets the CLCC rule see the moment recorded by the ATD rule; both lambdas
    // keep their own copy of the script.
    auto dialledAt = std::make_shared<qint64>(0);
    rig.port.on("ATD", [&rig, s, dialledAt](const QString&) {
        *dialledAt = rig.clock.NowMs();
        return s.dialReply;
    });
    rig.port.on("AT+CLCC", [&rig, s, dialledAt](const QString&) {
        // The checks run busy, then drop, then pick-up, so BUSY wins over the empty call list,
        // which wins over the picked-up state; before any of them the call is listed in its other
        // state.
        const qint64 t = rig.clock.NowMs() - *dialledAt;
        if (s.busyAfter >= 0 && t >= s.busyAfter) return QStringLiteral("\r\nBUSY\r\n");
        if (s.dropAfter >= 0 && t >= s.dropAfter) return kOK;
        if (s.pickUpAfter >= 0 && t >= s.pickUpAfter)
            return Lines("+CLCC: 1,0,0,0,0,\"+79001112233\",145");
        return Lines("+CLCC: 1,0,3,0,0,\"+79001112233\",145");
    });
}

TEST(ModemThread, VoiceCallSucceedsOnlyWhenTheObjectPicksUpAndDrops) {
    struct Case {
        const char* name;
        QString phone;
        CallScript script;
        bool success;
        int clccPolls;  // -1: not checked
    };
    const Case cases[] = {
        {"picked up after 8 s and dropped 1 s later", "+79001112233", {}, true, -1},
        {"object rejects with BUSY while ringing", "+79001112233", {kOK, -1, -1, 3000}, false, -1},
        {"NO CARRIER in the same read as OK",
         "+79001112233",
         {"\r\nOK\r\n\r\nNO CARRIER\r\n", 8000, 9000, -1},
         false,
         0},
        {"no dial tone", "+79001112233", {"\r\nNO DIALTONE\r\n", 8000, 9000, -1}, false, 0},
        {"modem never confirms the dial", "+79001112233", {"", 8000, 9000, -1}, false, 0},
        {"callee never answers", "+79001112233", {kOK, -1, -1, -1}, false, 51},
        {"a person keeps the line", "+79001112233", {kOK, 2000, -1, -1}, false, -1},
        {"phone carrying another command is not dialled", "+7900;+CMGD=1", {}, false, 0},
        {"empty phone is not dialled", "", {}, false, 0},
    };
    // Each case gets a new rig; one RunRound places and follows the whole call, with the manual
    // clock moving through the waits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.BringUp();
        ScriptCall(rig, c.script);
        rig.t.VCConnect(c.phone);
        rig.t.RunRound();
        const QString outcome =
            c.success ? "Исходящий вызов осуществлён успешно" : "Ошибка исходящего соединения";
        // Both the start and the outcome events are raised in every case, even when the phone is
        // not dialled.
        EXPECT_EQ(rig.events,
                  (QStringList{"Исходящий вызов||" + c.phone, outcome + "||" + c.phone}));
        // The last write is ATH in every case, so the line is hung up whatever the outcome.
        EXPECT_EQ(rig.port.written.last(), "ATH\r");
        // A phone is dialled only when it is not empty and has no ';', which would end the dial
        // string and start another command.
        const bool dialable = !c.phone.isEmpty() && !c.phone.contains(';');
        EXPECT_EQ(rig.port.sent("ATD"),
                  dialable ? QStringList{"ATD" + c.phone + ";\r"} : QStringList{});
        if (c.clccPolls >= 0) {
            EXPECT_EQ(rig.port.sent("AT+CLCC").size(), c.clccPolls);
        }
        // The request is cleared after one attempt, and the link is still up even after failed
        // dials.
        EXPECT_FALSE(rig.t.VCRequest());
        EXPECT_TRUE(rig.t.ModemConnected());
    }
}

TEST(Balans, CutOutByPositionOrMask) {
    struct Case {
        const char* name;
        QString answer, mask;
        int length;
        QString balans;  // empty: the check fails
    };
    const Case cases[] = {
        {"after the mask", "Balans:125.50r", "Balans:", 6, "125.50"},
        {"from a start position", "Balans:125.50r", "8", 6, "125.50"},
        {"blank right after the default mask is kept", "OK 57.10 rub", "OK", 5, " 57.1"},
        {"piece running past the end is cut short", "Balans:125.50r", "Balans:", 9, "125.50r"},
        {"empty mask fails", "Balans:125.50r", "", 6, ""},
        {"mask not in the answer fails", "Balans:125.50r", "Ostatok:", 6, ""},
        {"answer exactly as long as the piece fails", "Balans:125", "Bal", 10, ""},
        {"empty answer fails", "", "OK", 2, ""},
        {"start position past the end gives no balance", "Balans:125.50r", "20", 5, ""},
        {"mask at the very end gives no balance", "125.50r Balans:", "Balans:", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mask made of digits is a 1-based start position: "8" in "Balans:125.50r" starts at
        // "125.50". Any other mask selects the text right after it, with length letters, cut short
        // at the end; "OK 57.10 rub" with "OK" and 5 gives " 57.1". An answer no longer than the
        // piece, an absent mask or a start past the end gives an empty result.
        EXPECT_EQ(CutBalans(c.answer, c.mask, c.length), c.balans);
    }
}

TEST(Balans, UssdAnswerIsTakenFromTheQuotesAndUcs2IsDecoded) {
    struct Case {
        const char* name;
        QString reply, answer;
    };
    const Case cases[] = {
        {"plain text, coding 15", "\r\n+CUSD: 0,\"Balans:125.50r\",15\r\n", "Balans:125.50r"},
        {"UCS2, coding 72", "\r\n+CUSD: 0,\"04110430043B0430043D0441003A00310032\",72\r\n",
         QString::fromUtf8("Баланс:12")},
        {"hex-looking text in coding 15 is left alone", "\r\n+CUSD: 0,\"00310032\",15\r\n",
         "00310032"},
        {"UCS2 with a broken digit is left alone", "\r\n+CUSD: 0,\"0031003Z\",72\r\n", "0031003Z"},
        {"no quotes", "\r\n+CUSD: 4\r\n", ""},
        {"closing pair without an opening one", "\r\n+CUSD: 0\",15\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is the text between the first pair of quotes; coding 72 with valid hex is
        // decoded as UCS2, while text that only looks like hex under coding 15, or UCS2 with a bad
        // digit, is returned as it is.
        EXPECT_EQ(UssdText(c.reply), c.answer);
    }
}

TEST(Balans, CheckAsksTheOperatorAndShowsTheResult) {
    const QString answer = "\r\n+CUSD: 0,\"Balans:125.50r\",15\r\n";
    struct Case {
        const char* name;
        int mode;
        bool quoted;
        QString number, mask;
        QString reply;  // to the command sent; empty: the modem stays silent
        QString command;
        QString balans;  // empty: "Ошибка"
    };
    const Case cases[] = {
        {"USSD answer after OK", 0, true, "#105#", "Balans:", kOK + answer,
         "AT+CUSD=1,\"#105#\",15\r", "125.50"},
        {"USSD answer without OK", 0, true, "#105#", "Balans:", answer, "AT+CUSD=1,\"#105#\",15\r",
         "125.50"},
        {"a number typed with quotes is quoted once", 0, true, "\"#105#\"", "Balans:", answer,
         "AT+CUSD=1,\"#105#\",15\r", "125.50"},
        {"old modules: the bare form", 0, false, "#105#", "Balans:", kOK + answer,
         "AT+CUSD=1,#105#;\r", "125.50"},
        {"dialled service number", 1, true, "#105#", "8", "\r\n\"Balans:125.50r\"\r\n\r\nOK\r\n",
         "ATD#105#;\r", "125.50"},
        {"dialled code answered as USSD later", 1, true, "#105#", "8", kOK + answer, "ATD#105#;\r",
         "125.50"},
        {"USSD refused", 0, true, "#105#", "Balans:", "\r\n+CME ERROR: 30\r\n",
         "AT+CUSD=1,\"#105#\",15\r", ""},
        {"no answer in time", 0, true, "#105#", "Balans:", "", "AT+CUSD=1,\"#105#\",15\r", ""},
        {"answer without quotes", 0, true, "#105#", "Balans:", "\r\n+CUSD: 2\r\n",
         "AT+CUSD=1,\"#105#\",15\r", ""},
        {"number with a line break is not sent", 0, true, "#105#\rATD112", "Balans:", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Each case starts from default settings with a piece length of 6 letters, so
        // "Balans:125.50r" yields "125.50".
        ModemSettings settings;
        settings.ussdQuoted = c.quoted;
        settings.balanceCheckMode = c.mode;
        settings.balanceNumber = c.number;
        settings.balanceMask = c.mask;
        settings.balanceLength = 6;
        rig.t.SetSettings(settings);
        rig.BringUp();
        // For the number with a line break, a rule on ATD112 would catch the injected command if
        // the number were ever sent.
        rig.port.on(c.command.isEmpty() ? "ATD112" : c.command, c.reply);
        rig.t.RefreshBalans();
        // RefreshBalans only sets the request; the round serves it, and the request must be
        // cleared whatever the outcome.
        rig.t.RunRound();
        EXPECT_FALSE(rig.t.BalansRequest());
        // Mode 0 asks with AT+CUSD, quoted or in the bare form with a trailing ';' depending on
        // ussdQuoted; mode 1 dials the number.
        const QStringList asked = rig.port.sent(c.mode == 0 ? "AT+CUSD" : "ATD");
        EXPECT_EQ(asked, c.command.isEmpty() ? QStringList{} : QStringList{c.command});
        QStringList expected{"Проверка баланса| (номер проверки: " + c.number + ")|"};
        expected << (c.balans.isEmpty() ? "Ошибка проверки баланса||"
                                        : "Баланс успешно проверен| (" + c.balans + ")|");
        // The start event names the checking number; the result event carries the balance in
        // parentheses, or nothing on failure.
        EXPECT_EQ(rig.events, expected);
        EXPECT_EQ(rig.log.filter("balans "),
                  (QStringList{"balans Проверка",
                               "balans " + (c.balans.isEmpty() ? "Ошибка" : c.balans)}));
        EXPECT_EQ(rig.balansChecked, 1);
    }
}

TEST(ModemThread, RequestsWaitForRegistrationAndBalansComesFirst) {
    Rig rig;
    rig.t.SetSettings([] {
        ModemSettings s;
        s.balanceMask = "Balans:";
        s.balanceLength = 6;
        return s;
    }());
    rig.port.on("AT+CREG?", Lines("+CREG: 0,2"));
    rig.t.RunRound();
    // Two rounds with an unregistered network leave the modem connected but not registered.
    rig.t.RunRound();
    rig.Forget();
    ScriptCall(rig, {});
    rig.port.on("AT+CUSD", "\r\n+CUSD: 0,\"Balans:125.50r\",15\r\n");
    rig.port.on("AT+CMGS", "\r\n> ");
    // The PDU itself is written as the next command, so its rule matches the PDU's leading digits.
    rig.port.on("0011", Lines("+CMGS: 7"));
    rig.t.RefreshBalans();
    rig.t.RefreshBalans();  // collapses into one check
    rig.t.VCConnect("+79000000000");
    // VCConnect keeps only one phone, and the later one replaces the earlier.
    rig.t.VCConnect("+79001112233");  // replaces the phone
    rig.t.SMSSend("0A1B", {"+70001112233"});

    rig.port.on("AT+CREG?", Lines("+CREG: 0,2"));
    rig.t.RunRound();
    // While unregistered, a round raises nothing and every request stays pending.
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_TRUE(rig.t.BalansRequest() && rig.t.VCRequest() && rig.t.SMSRequest());

    rig.port.on("AT+CREG?", Lines("+CREG: 0,1"));
    rig.t.RunRound();
    // The round that registers serves the balance first, then the call.
    EXPECT_EQ(rig.names(), (QStringList{"Модем зарегистрирован в сети GSM", "Проверка баланса",
                                        "Баланс успешно проверен", "Исходящий вызов",
                                        "Исходящий вызов осуществлён успешно"}));
    EXPECT_EQ(rig.events[3], "Исходящий вызов||+79001112233");
    EXPECT_TRUE(rig.port.sent("AT+CMGS").isEmpty());  // at most one of call and send a round
    EXPECT_TRUE(rig.t.SMSRequest());

    rig.Forget();
    // The next round serves the SMS that was left waiting.
    rig.t.RunRound();
    EXPECT_EQ(rig.names(), (QStringList{"Отправка СМС сообщения",
                                        "Отправка СМС сообщения осуществлена успешно"}));
    EXPECT_FALSE(rig.t.SMSRequest());
}

TEST(ModemThread, SendsOneMessagePerPhoneAndReportsEach) {
    const QString pduA = "0011000B910700112132F30004AA020A1B";
    const QString pduB = "0011000B919700214365F70004AA020A1B";
    struct Case {
        const char* name;
        QStringList phones;
        QString cmgsReply, pduReply;
        QStringList events;
        QStringList pdus;
    };
    const Case cases[] = {
        {"two phones both sent",
         {"+70001112233", "79001234567"},
         "\r\n> ",
         Lines("+CMGS: 12"),
         {"Отправка СМС сообщения||+70001112233",
          "Отправка СМС сообщения осуществлена успешно||+70001112233",
          "Отправка СМС сообщения||79001234567",
          "Отправка СМС сообщения осуществлена успешно||79001234567"},
         {pduA + QChar(26), pduB + QChar(26)}},
        {"error after the prompt",
         {"+70001112233"},
         "\r\n> ",
         "\r\n+CMS ERROR: 500\r\n",
         {"Отправка СМС сообщения||+70001112233",
          "Ошибка при отправке СМС сообщения||+70001112233"},
         {pduA + QChar(26)}},
        {"error instead of the prompt",
         {"+70001112233"},
         "\r\nERROR\r\n",
         "",
         {"Отправка СМС сообщения||+70001112233",
          "Ошибка при отправке СМС сообщения||+70001112233"},
         {}},
        {"no prompt and no error reports nothing more",
         {"+70001112233"},
         "",
         "",
         {"Отправка СМС сообщения||+70001112233"},
         {}},
        {"prompt but never a result reports nothing more",
         {"+70001112233"},
         "\r\n> ",
         "",
         {"Отправка СМС сообщения||+70001112233"},
         {pduA + QChar(26)}},
        {"empty phone is reported and the next one still sent",
         {"", "+70001112233"},
         "\r\n> ",
         Lines("+CMGS: 3"),
         {"Отправка СМС сообщения||",
          "Ошибка при отправке СМС сообщения| (Не задан номер телефона)|",
          "Отправка СМС сообщения||+70001112233",
          "Отправка СМС сообщения осуществлена успешно||+70001112233"},
         {pduA + QChar(26)}},
        {"empty list clears the request", {}, "\r\n> ", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.BringUp();
        rig.port.on("AT+CMGS=", c.cmgsReply);
        rig.port.on("0011", c.pduReply);
        rig.t.SMSSend("0A1B", c.phones);
        rig.t.RunRound();
        EXPECT_EQ(rig.events, c.events);
        // PDUs are found by their leading "0011"; each ends with character 26, which ends the
        // message text.
        QStringList pdus = rig.port.sent("0011");
        EXPECT_EQ(pdus, c.pdus);
        for (const QString& pdu : pdus) {
            const qsizetype at = rig.port.written.indexOf(pdu);
            // Each PDU follows an AT+CMGS carrying SubmitLength of that PDU without its closing
            // character.
            EXPECT_EQ(rig.port.written.value(at - 1),
                      QStringLiteral("AT+CMGS=%1\r").arg(SubmitLength(pdu.chopped(1))));
        }
        // The request is cleared in every case, including an error, a missing prompt and an empty
        // list.
        EXPECT_FALSE(rig.t.SMSRequest());
    }
}

TEST(ModemThread, PhonesNotTriedWhenThePortClosesWaitForTheNextConnection) {
    Rig rig;
    rig.BringUp();
    rig.port.on("AT+CMGS=", "\r\n> ");
    rig.port.on("0011", Lines("+CMGS: 1"));
    // Closing the port from inside the success event for the first phone stops the loop before the
    // second phone is tried.
    rig.t.OnModemEvent = [&](const QString& n, const QString&, const QString& p) {
        rig.events << n + "||" + p;
        if (n == "Отправка СМС сообщения осуществлена успешно" && p == "+70001112233")
            rig.t.ClosePort();
    };
    rig.t.SMSSend("0A1B", {"+70001112233", "+79001234567", "+79007654321"});
    rig.t.RunRound();
    EXPECT_EQ(rig.port.sent("0011").size(), 1);
    // The phones not yet tried keep the request pending across the closed port.
    EXPECT_TRUE(rig.t.SMSRequest());

    rig.port.open("ttyFAKE", 57600);
    rig.Forget();
    // After reopening, these rounds bring the link back and send to the two remaining phones only.
    for (int round = 0; round < 3; ++round) rig.t.RunRound();
    EXPECT_EQ(rig.events.filter("успешно"),
              (QStringList{"Отправка СМС сообщения осуществлена успешно||+79001234567",
                           "Отправка СМС сообщения осуществлена успешно||+79007654321"}));
    EXPECT_EQ(rig.port.sent("0011").size(), 2);
    EXPECT_FALSE(rig.t.SMSRequest());
}

TEST(ModemThread, SecondSendWhileOnePendsIsDroppedSilently) {
    Rig rig;
    rig.BringUp();
    rig.port.on("AT+CMGS=", "\r\n> ");
    rig.port.on("0011", Lines("+CMGS: 1"));
    rig.t.SMSSend("0A1B", {"+70001112233"});
    // A second send while the first is pending is dropped without an event, so only the first
    // message's PDU is written.
    rig.t.SMSSend("FFFF", {"+79990000000", "+79990000001"});
    EXPECT_TRUE(rig.events.isEmpty());
    rig.t.RunRound();
    EXPECT_EQ(rig.port.sent("0011"),
              QStringList{QStringLiteral("0011000B910700112132F30004AA020A1B") + QChar(26)});
    EXPECT_EQ(rig.events.size(), 2);

    // Once served, a new send is taken again.
    rig.t.SMSSend("FFFF", {"+79990000000"});
    EXPECT_TRUE(rig.t.SMSRequest());
}

// Runs worker steps on a thread of their own while this thread serves the hand-overs, as the
// UI thread does; returns the receivers' errors as the application's error handler sees them.
QStringList RunAsWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QStringList errors;
    while (!done) {
        try {
            // Each pass serves queued hand-overs for up to 10 ms; a StationError thrown by a
            // receiver running here is collected instead of ending the loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } catch (const StationError& e) {
            errors << e.message();
        }
    }
    worker.join();
    return errors;
}

// SMS memory of the fake modem: cells with PDUs; +CPMS counts them, +CMGD empties a cell.
struct Memory {
    std::map<int, QString> cells;
    // Reported as the second count of +CPMS, the number of cells the memory holds.
    int total = 20;
    bool deleteFails = false;

    void Install(FakePort& port) {
        port.on("AT+CPMS=", [this](const QString&) {
            // The first count is the number of filled cells, so it drops as cells are deleted.
            return Lines(QStringLiteral("+CPMS: %1,%2,%1,%2,%1,%2").arg(cells.size()).arg(total));
        });
        port.on("AT+CMGR=", [this](const QString& w) {
            // mid(8) skips the eight letters of "AT+CMGR=" and chopped(1) drops the CR:
            // "AT+CMGR=12\r" reads cell 12.
            const int cell = w.mid(8).chopped(1).toInt();
            auto it = cells.find(cell);
            if (it == cells.end()) return Lines("+CMGR: 0,,0");
            // The length field is the PDU's octet count less its first eight octets.
            return Lines(QStringLiteral("+CMGR: 0,,%1\r\n").arg(it->second.size() / 2 - 8) +
                         it->second);
        });
        port.on("AT+CMGD=", [this](const QString& w) {
            if (deleteFails) return QStringLiteral("\r\nERROR\r\n");
            // The same eight-letter skip applies to "AT+CMGD=".
            cells.erase(w.mid(8).chopped(1).toInt());
            return kOK;
        });
    }
};

TEST(IncomingSMS, EveryMessageIsDeliveredThenDeleted) {
    const QString a = DeliverFrom("0B910700998978F7", "0A1B");
    const QString b = DeliverFrom("0B919700214365F7", "C0FF");
    const QString sevenBit = DeliverFrom("0B919700214365F7", "C834", "00");
    const QString smsA = "sms +70009998877 12.03.13 12:34:56 0A1B";
    const QString smsB = "sms +79001234567 12.03.13 12:34:56 C0FF";
    struct Case {
        const char* name;
        std::map<int, QString> cells;
        QStringList log;
        QStringList deleted;
        int reads;
    };
    const Case cases[] = {
        {"two messages in cells 1 and 2",
         {{1, a}, {2, b}},
         {"event Входящее СМС", "event СМС сообщение прочитано", smsA, "event Входящее СМС",
          "event СМС сообщение прочитано", smsB,
          "event Обработка входящих СМС сообщений завершена"},
         {"AT+CMGD=1\r", "AT+CMGD=2\r"},
         2},
        {"three messages behind four empty cells",
         {{5, a}, {6, b}, {7, a}},
         {"event Входящее СМС", "event Входящее СМС", "event Входящее СМС", "event Входящее СМС",
          "event Входящее СМС", "event СМС сообщение прочитано", smsA, "event Входящее СМС",
          "event СМС сообщение прочитано", smsB, "event Входящее СМС",
          "event СМС сообщение прочитано", smsA,
          "event Обработка входящих СМС сообщений завершена"},
         {"AT+CMGD=5\r", "AT+CMGD=6\r", "AT+CMGD=7\r"},
         7},
        {"7-bit message is reported and still deleted",
         {{1, sevenBit}},
         {"event Входящее СМС", "event Ошибка чтения СМС - кодировка не поддерживается",
          "event Обработка входящих СМС сообщений завершена"},
         {"AT+CMGD=1\r"},
         1},
        {"nothing in memory does nothing", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        // The expected log lists a read event for each cell tried, a read-done event before each
        // delivered message, and one final event once every message is handled.
        SCOPED_TRACE(c.name);
        Rig rig;
        Memory memory;
        memory.cells = c.cells;
        memory.Install(rig.port);
        rig.BringUp();
        memory.cells = c.cells;  // the bring-up rounds already took them
        rig.Forget();
        rig.t.ProcessIncomingSMS();
        EXPECT_EQ(rig.log, c.log);
        // Each message is deleted after it is handled, the 7-bit one included, and empty cells are
        // never deleted.
        EXPECT_EQ(rig.port.sent("AT+CMGD"), c.deleted);
        // Reading stops once the stored messages are found: cells 5 to 7 behind four empty cells
        // take 7 reads, and an empty memory takes none.
        EXPECT_EQ(rig.port.sent("AT+CMGR").size(), c.reads);
        EXPECT_TRUE(memory.cells.empty());
    }
}

TEST(IncomingSMS, ReadEventTellsCellTotalAndUsed) {
    Rig rig;
    Memory memory;
    memory.Install(rig.port);
    rig.BringUp();
    memory.cells = {{1, DeliverFrom("0B910700998978F7", "41")},
                    {3, DeliverFrom("0B910700998978F7", "42")}};
    rig.t.ProcessIncomingSMS();
    // The description shows the cell number, the total of 20 and the messages still stored: after
    // cell 1 is deleted, one remains for the reads of cells 2 and 3.
    EXPECT_EQ(rig.events.filter("Входящее СМС"),
              (QStringList{"Входящее СМС|. Чтение ячейки 1 из 20. Всего СМС в памяти 2|",
                           "Входящее СМС|. Чтение ячейки 2 из 20. Всего СМС в памяти 1|",
                           "Входящее СМС|. Чтение ячейки 3 из 20. Всего СМС в памяти 1|"}));
    EXPECT_EQ(rig.events.filter("прочитано"),
              (QStringList{"СМС сообщение прочитано||+70009998877",
                           "СМС сообщение прочитано||+70009998877"}));
}

TEST(IncomingSMS, MessageStaysInMemoryWhenNotTakenOrNotDeleted) {
    const QString pdu = DeliverFrom("0B910700998978F7", "0A1B");
    struct Case {
        const char* name;
        bool receiverFails;
        bool deleteFails;
        int deletes;
    };
    const Case cases[] = {
        {"receiver fails to store it", true, false, 0},
        {"modem refuses to delete it", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Memory memory;
        memory.Install(rig.port);
        rig.BringUp();
        memory.cells = {{1, pdu}, {2, pdu}};
        memory.deleteFails = c.deleteFails;
        int delivered = 0;
        // Replacing the SMS hook counts deliveries, and the hook throws when the receiver is set
        // to fail.
        rig.t.OnModemSMS = [&](const QString&, const QString&, const QString&, const QString&) {
            ++delivered;
            if (c.receiverFails) throw StationError("диск заполнен");
        };
        const QStringList errors = RunAsWorker([&] { rig.t.ProcessIncomingSMS(); });
        // Processing stops at the first cell; the next round starts over with it.
        EXPECT_EQ(delivered, 1);
        // What the receiver throws goes back to the worker, never into the event loop.
        EXPECT_EQ(errors, QStringList{});
        // A message the receiver failed to take is not deleted; a refused delete is attempted
        // once, on cell 1.
        EXPECT_EQ(rig.port.sent("AT+CMGD").size(), c.deletes);
        EXPECT_EQ(memory.cells.size(), 2u);
        EXPECT_TRUE(rig.events.filter("завершена").isEmpty());
        // The next pass starts over with cell 1, so the same message is delivered a second time.
        RunAsWorker([&] { rig.t.ProcessIncomingSMS(); });
        EXPECT_EQ(delivered, 2);
    }
}

TEST(ModemThread, CloseSequenceClearsTheLinkWithThreeEventsInOrder) {
    for (bool modemAnswered : {true, false}) {
        SCOPED_TRACE(modemAnswered ? "link up and registered" : "modem never answered");
        Rig rig;
        rig.t.SetSettings([] {
            ModemSettings s;
            s.balanceMask = "Balans:";
            s.balanceLength = 6;
            return s;
        }());
        rig.port.on("AT+CUSD", "\r\n+CUSD: 0,\"Balans:125.50r\",15\r\n");
        if (modemAnswered) {
            rig.BringUp();
            rig.t.RefreshBalans();
            rig.t.RunRound();
            EXPECT_EQ(rig.balans, "125.50");
        } else {
            rig.port.silent = true;
            rig.t.RunRound();
        }
        rig.Forget();
        rig.t.ClosePort();
        EXPECT_EQ(rig.names(), (QStringList{"Нет регистрации в сети GSM", "Нет связи с модемом",
                                            "Порт модема закрыт"}));
        EXPECT_EQ(rig.log.filter("lamp"), (QStringList{"lamp gsm 0", "lamp modem 0"}));
        // The close sequence clears the signal and balance fields to empty text.
        EXPECT_EQ(rig.signal, "");
        EXPECT_EQ(rig.balans, "");
        // Port, link and registration all read false after the close.
        EXPECT_FALSE(rig.t.PortOpen() || rig.t.ModemConnected() || rig.t.GSMRegistered());

        // With the port closed a round touches nothing.
        rig.Forget();
        rig.t.RunRound();
        EXPECT_TRUE(rig.port.written.isEmpty());
        EXPECT_TRUE(rig.log.isEmpty());
    }
}

TEST(ModemThread, FailingReceiverNeitherKeepsThePortOpenNorStopsTheCloseSequence) {
    Rig rig;
    rig.BringUp();
    // The receiver throws on the first close event only.
    rig.t.OnModemEvent = [&](const QString& n, const QString&, const QString&) {
        rig.events << n;
        if (n == "Нет регистрации в сети GSM") throw StationError("журнал недоступен");
    };
    try {
        rig.t.ClosePort();
        // Reached only if ClosePort returned normally, that is, if the receiver's error was
        // swallowed.
        ADD_FAILURE() << "the receiver's error was lost";
    } catch (const StationError& e) {
        EXPECT_EQ(e.message(), "журнал недоступен");
    }
    // The port is closed and the remaining two events are raised before the error reaches the
    // caller.
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.events, (QStringList{"Нет регистрации в сети GSM", "Нет связи с модемом",
                                       "Порт модема закрыт"}));
    EXPECT_EQ(rig.signal, "");
    EXPECT_EQ(rig.balans, "");
}

TEST(ModemThread, LinkComesBackWhileARequestIsPendingButNotWhileServed) {
    Rig rig;
    rig.BringUp();
    rig.port.silent = true;
    // Eleven empty replies drop the link, as in the counting test.
    for (int i = 0; i < 11; ++i) rig.t.ModemCommand("AT\r", 1, 10);
    ASSERT_FALSE(rig.t.ModemConnected());
    rig.t.VCConnect("+79001112233");
    rig.t.SMSSend("0A1B", {"+70001112233"});
    rig.port.silent = false;
    rig.Forget();
    // The round that answers the probe raises only the link events; the pending call and message
    // are not served in it.
    rig.t.RunRound();
    EXPECT_TRUE(rig.t.ModemConnected());
    EXPECT_EQ(rig.names(), (QStringList{"Связь с модемом установлена",
                                        "Ожидание регистрации модема в сети GSM"}));

    // Sending into a silent modem: its long waits are not counted as a lost link.
    rig.port.silent = true;
    rig.t.SendSMSList();
    // Commands sent while serving the message list do not count toward dropping the link.
    EXPECT_EQ(rig.t.NoReplyCount(), 0);
    EXPECT_TRUE(rig.t.ModemConnected());
    rig.t.ModemCommand("AT\r", 1, 10);
    // A plain command with no reply counts again.
    EXPECT_EQ(rig.t.NoReplyCount(), 1);
}

TEST(ModemThread, RingAskedForDuringACallIsServedAfterIt) {
    Rig rig;
    rig.BringUp();
    ScriptCall(rig, {});
    bool asked = false;
    rig.t.OnModemEvent = [&](const QString& n, const QString&, const QString& p) {
        rig.events << n + "||" + p;
        // The hook asks for a second call while the first is being placed.
        if (!asked && n == "Исходящий вызов") {
            asked = true;
            rig.t.VCConnect("+79005556677");
        }
    };
    rig.t.VCConnect("+79001112233");
    rig.t.RunRound();
    // The call asked for during the first call is left pending after that round.
    EXPECT_TRUE(rig.t.VCRequest());
    rig.t.RunRound();
    EXPECT_EQ(rig.events.filter("Исходящий вызов||"),
              (QStringList{"Исходящий вызов||+79001112233", "Исходящий вызов||+79005556677"}));
    // The next round places it, and then no call is pending.
    EXPECT_FALSE(rig.t.VCRequest());
}

TEST(ModemThread, UnboundOutputsSkipProbeAndBalans) {
    ManualClock clock;
    FakePort port;
    port.on("AT", kOK);
    port.on("AT+CREG?", Lines("+CREG: 0,1"));
    TModemThread t(clock);
    QStringList events;
    // Only the event hook is bound; the lamp and balance hooks stay unbound.
    t.OnModemEvent = [&](const QString& n, const QString&, const QString&) { events << n; };
    t.AttachPort(&port);
    port.open("ttyFAKE", 57600);
    t.RefreshBalans();
    t.RunRound();
    // No link lamp: no probe, a full round at once; no balance field: no check.
    EXPECT_EQ(port.written.first(), "ATE0\r");
    EXPECT_EQ(events, QStringList{"Модем зарегистрирован в сети GSM"});
    EXPECT_FALSE(t.BalansRequest());
    // With no balance field bound, the request is cleared without sending AT+CUSD.
    EXPECT_TRUE(port.sent("AT+CUSD").isEmpty());
}

// Replies that start out as real ones and are then cut, spliced and sprinkled with raw
// bytes: whatever the modem says, the worker goes on, and a sane modem afterwards gets the
// link back and its requests served.
TEST(ModemThread, GarbledRepliesNeverBreakTheWorker) {
    const QString pdu = DeliverFrom("0B910700998978F7", "0A1B");
    const std::vector<std::pair<QString, QString>> shapes = {
        {"AT+CREG?", Lines("+CREG: 0,1")},
        {"AT+CSQ", Lines("+CSQ: 17,99")},
        {"AT+CPMS=", Lines("+CPMS: 3,9,3,9,3,9")},
        {"AT+CMGR=", Lines("+CMGR: 0,,28\r\n" + pdu)},
        {"AT+CMGD=", kOK},
        {"AT+CMGS=", "\r\n> "},
        {"0011", Lines("+CMGS: 4")},
        {"ATD", kOK},
        {"AT+CLCC", Lines("+CLCC: 1,0,0,0,0,\"+79001112233\",145")},
        {"AT+CUSD", "\r\n+CUSD: 0,\"OK 57.10 rub\",15\r\n"},
        {"AT", kOK},
    };
    const QStringList noise = {"RING", "ERROR", "BUSY", "NO CARRIER", "OK", ",", "\"", "0791"};
    // A fixed seed makes every run garble the replies the same way.
    std::mt19937 random(20261212);
    // Returns a value from 0 to n - 1.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto garble = [&](const QString& written) {
        QString reply;
        // The first matching prefix gives the base reply, so plain "AT" comes last; a command that
        // matches none gets an empty reply.
        for (const auto& [prefix, shape] : shapes) {
            if (written.startsWith(prefix)) {
                reply = shape;
                break;
            }
        }
        // Of six outcomes, the first four cut the reply, insert a noise word, remove up to seven
        // characters, or insert up to five characters below 256, and the other two leave it
        // unchanged.
        switch (pick(6)) {
            case 0:
                reply.truncate(pick(int(reply.size()) + 1));
                break;
            case 1:
                reply.insert(pick(int(reply.size()) + 1), noise[pick(int(noise.size()))]);
                break;
            case 2:
                reply.remove(pick(int(reply.size()) + 1), pick(8));
                break;
            case 3:
                for (int i = pick(6); i > 0; --i)
                    reply.insert(pick(int(reply.size()) + 1), QChar(char16_t(pick(256))));
                break;
            default:
                break;  // as it is
        }
        return reply;
    };
    Rig rig;
    rig.BringUp();
    // The rule with an empty prefix is added last and covers every command until it is popped
    // below.
    rig.port.on("", garble);
    for (int round = 0; round < 300; ++round) {
        // New requests are added every 20 rounds, including a send to an empty phone.
        if (round % 20 == 0) {
            rig.t.RefreshBalans();
            rig.t.VCConnect("+79001112233");
            rig.t.SMSSend("0A1B", {"+70001112233", ""});
        }
        rig.t.RunRound();
    }
    // The defaults again: a modem that makes sense.
    rig.port.rules.pop_back();
    rig.port.pending.clear();
    rig.port.on("AT+CMGS=", "\r\n> ");
    rig.port.on("0011", Lines("+CMGS: 9"));
    // Six sane rounds are enough for the link, the registration and the leftover message to
    // recover.
    for (int round = 0; round < 6; ++round) rig.t.RunRound();
    EXPECT_TRUE(rig.t.ModemConnected());
    EXPECT_TRUE(rig.t.GSMRegistered());
    EXPECT_FALSE(rig.t.SMSRequest());
    rig.Forget();
    rig.t.SMSSend("0A1B", {"+70001112233"});
    rig.t.RunRound();
    EXPECT_EQ(rig.names(), (QStringList{"Отправка СМС сообщения",
                                        "Отправка СМС сообщения осуществлена успешно"}));
}

// The real worker on its own thread: hooks are handed to this (the UI) thread. Stopping it
// while it waits for a hand-over that this thread never runs must still return.
TEST(ModemThreadLive, StopFromTheUiThreadNeverDeadlocks) {
    FakePort port;
    port.on("AT", kOK);
    port.on("AT+CREG?", Lines("+CREG: 0,1"));
    port.on("AT+CSQ", Lines("+CSQ: 20,99"));
    // The worker runs on the system clock here, so real time passes between rounds.
    TModemThread t;
    QStringList events;
    int logLines = 0;
    t.OnModemEvent = [&](const QString& n, const QString&, const QString&) { events << n; };
    // The lamp hook is bound so the worker probes first, as in the main window.
    t.CL_ModemConnect = [](bool) {};
    t.AddLogLine = [&](const QString&) { ++logLines; };
    t.AttachPort(&port);
    port.open("ttyFAKE", 57600);
    t.start();
    EXPECT_TRUE(t.isRunning());
    // Serve hand-overs until the link is up (bounded: the probe answers within a second).
    QElapsedTimer guard;
    guard.start();
    // The guard ends the wait after 20 s, so a worker that never connects fails the check below
    // instead of hanging.
    while (!events.contains("Связь с модемом установлена") && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(events.contains("Связь с модемом установлена"));
    EXPECT_GT(logLines, 0);
    // Not serving events now: the worker's next log line waits on this thread.
    t.stop();
    // stop returns with the thread finished, even though a log-line hand-over is waiting on this
    // thread.
    EXPECT_FALSE(t.isRunning());
    QCoreApplication::processEvents();  // dropped hand-overs must not run after the stop
    const int linesAfterStop = logLines;
    QCoreApplication::processEvents();
    // No log line handed over after the stop is counted, even when the events are processed again.
    EXPECT_EQ(logLines, linesAfterStop);
}

// --- Replies of real modules: late, interleaved, unsolicited ---

TEST(ModemReplies, MemoryNamesAreQuotedForTheModule) {
    const struct {
        const char* name;
        QString memory, argument;
    } rows[] = {
        {"bare name", "SM", "\"SM\""},
        {"quoted name kept", "\"SM\"", "\"SM\""},
        {"several bare names", "SM, ME", "\"SM\",\"ME\""},
        {"blanks around", " ME ", "\"ME\""},
        {"empty stays empty", "", ""},
    };
    // Each comma-separated name is trimmed and quoted once; a name already in quotes is kept, and
    // an empty name stays empty.
    for (const auto& row : rows) EXPECT_EQ(StorageArgument(row.memory), row.argument) << row.name;

    Rig rig;
    rig.t.SetSettings([] {
        ModemSettings s;
        s.smsMemory = "";
        return s;
    }());
    QStringList lines;
    rig.t.AddLogLine = [&](const QString& line) { lines << line; };
    rig.BringUp();
    rig.t.ProcessIncomingSMS();
    // An empty memory setting falls back to "SM" when the messages are read, and the worker logs
    // that no memory was set.
    EXPECT_EQ(rig.port.sent("AT+CPMS"), QStringList{"AT+CPMS=\"SM\"\r"}) << "empty falls back";
    EXPECT_FALSE(lines.filter("Память СМС не задана").isEmpty());
}

// A reply that comes after the ceiling belongs to its own command: it is dropped, never
// read as the next cell's, and no cell is deleted on it.
TEST(IncomingSMS, ALateReplyIsNeverTakenForTheNextCell) {
    Rig rig;
    Memory memory;
    memory.Install(rig.port);
    rig.BringUp();
    const QString pdu = DeliverFrom("0B910700998978F7", "0A1B");
    memory.cells = {{1, pdu}};
    bool slow = true;
    // The prefix "AT+CMGR=1" also matches cells 10 to 19, which get an empty-cell reply.
    rig.port.on("AT+CMGR=1", [&](const QString& written) {
        if (written != "AT+CMGR=1\r") return Lines("+CMGR: 0,,0");  // cells 10..19
        const QString reply = Lines("+CMGR: 0,,28\r\n" + pdu);
        if (!slow) return reply;
        slow = false;
        // The first read of cell 1 gets no reply in time; the real reply is queued to arrive
        // during the next exchange.
        rig.port.later = reply;  // comes while the next command is being answered
        return QString();
    });
    rig.t.ProcessIncomingSMS();
    // The late reply is not delivered as another cell's message, and nothing is deleted because of
    // it.
    EXPECT_TRUE(rig.log.filter("sms ").isEmpty()) << rig.port.written.join("|").toStdString();
    EXPECT_TRUE(rig.port.sent("AT+CMGD").isEmpty());
    EXPECT_EQ(memory.cells.size(), 1u);
    // The exchange was put back in step with a plain AT before the next cell.
    const qsizetype read1 = rig.port.written.indexOf("AT+CMGR=1\r");
    EXPECT_EQ(rig.port.written.value(read1 + 1), "AT\r");
    EXPECT_EQ(rig.port.written.value(read1 + 2), "AT+CMGR=2\r");

    rig.Forget();
    rig.t.ProcessIncomingSMS();
    // The next pass reads cell 1 normally, delivers it once and deletes it.
    EXPECT_EQ(rig.log.filter("sms ").size(), 1);
    EXPECT_EQ(rig.port.sent("AT+CMGD"), QStringList{"AT+CMGD=1\r"});
    EXPECT_TRUE(memory.cells.empty());
}

TEST(ModemReplies, LeftoversAreDroppedBeforeTheNextCommand) {
    Rig rig;
    QStringList lines;
    rig.t.AddLogLine = [&](const QString& line) { lines << line; };
    rig.BringUp();
    rig.port.on("AT+CREG?", Lines("+CREG: 0,2"));
    rig.port.push(Lines("+CREG: 0,1"));  // an answer nobody asked for any more
    // The stale registered reply is dropped before the command is written, so only the
    // unregistered reply is parsed.
    EXPECT_FALSE(RegistrationFromReply(rig.t.Exchange("AT+CREG?\r", 250)));
    EXPECT_FALSE(lines.filter("Отброшено: ").isEmpty());
}

TEST(IncomingSMS, ANoticeOfANewMessageIsServedAtOnceAndDirectOnesAreTaken) {
    Rig rig;
    Memory memory;
    memory.Install(rig.port);
    rig.BringUp();
    memory.cells = {{3, DeliverFrom("0B910700998978F7", "0A1B")}};
    // A new-message notice names cell 3 of the SIM memory.
    rig.port.push("\r\n+CMTI: \"SM\",3\r\n");
    rig.t.RunRound();
    // Read during the pause after ATE0, before the registration is asked again.
    const QStringList order = rig.port.written;
    // The notice is served right after ATE0, before the round asks for the registration.
    EXPECT_LT(order.indexOf("AT+CMGD=3\r"), order.indexOf("AT+CREG?\r"));
    EXPECT_EQ(rig.log.filter("sms ").size(), 1);

    rig.Forget();
    const QString direct =
        "07919701000000F0040B910700998978F70004313021214365000"
        "2C0FF";
    // A message sent directly arrives as a +CMT line followed by its PDU.
    rig.port.push("\r\n+CMT: ,24\r\n" + direct + "\r\n");
    rig.t.RunRound();
    EXPECT_EQ(rig.log.filter("sms "), QStringList{"sms +70009998877 12.03.13 12:34:56 C0FF"});
    // A directly sent message is delivered and then acknowledged with AT+CNMA.
    EXPECT_EQ(rig.port.sent("AT+CNMA"), QStringList{"AT+CNMA\r"});
}

TEST(ModemThread, ALostPortIsClosedAndOpenedAgainBySameName) {
    Rig rig;
    rig.t.KeepPortOpen("ttyFAKE", 57600, true, true);
    QStringList shown;
    rig.t.OnPortOpenChanged = [&](bool open) { shown << (open ? "open" : "closed"); };
    rig.BringUp();
    rig.port.unplugged = true;
    rig.t.RunRound();
    // Two rounds on an unplugged port close it and raise the loss event naming the port, after the
    // registration and link events.
    rig.t.RunRound();
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.t.PortOpen());
    EXPECT_TRUE(rig.t.Reopening());
    EXPECT_EQ(rig.names(), (QStringList{"Нет регистрации в сети GSM", "Нет связи с модемом",
                                        "Потеряна связь с портом модема"}));
    EXPECT_EQ(rig.events.last(), "Потеряна связь с портом модема| (ttyFAKE)|");
    // The open indicator is told once, that the port closed.
    EXPECT_EQ(shown, QStringList{"closed"});
    const int opens = rig.port.opens;
    for (int i = 0; i < 100; ++i) rig.t.RunRound();  // 10 s of closed rounds
    // No open is attempted while the port is away.
    EXPECT_EQ(rig.port.opens, opens) << "nothing to open while it is away";

    rig.Forget();
    rig.port.unplugged = false;
    // Up to 35 rounds are allowed for the reopen once the port is back.
    for (int i = 0; i < 35 && !rig.t.PortOpen(); ++i) rig.t.RunRound();
    EXPECT_TRUE(rig.t.PortOpen());
    EXPECT_FALSE(rig.t.Reopening());
    // The reopened port raises the same events as an operator's connect.
    EXPECT_EQ(rig.names(), (QStringList{"Порт модема открыт", "Ожидание подключения GSM модема"}));
    EXPECT_EQ(shown, (QStringList{"closed", "open"}));
    rig.t.RunRound();
    rig.t.RunRound();
    EXPECT_TRUE(rig.t.ModemConnected());
    // The setup commands are sent once after the reopen, as on a first connect.
    EXPECT_TRUE(rig.port.sent("AT+CNMI").size() == 1) << "set up again";

    // The operator's disconnect ends it: a later loss is not followed by reopening.
    rig.t.ClosePort();
    EXPECT_FALSE(rig.t.Reopening());
}

TEST(IncomingSMS, ACellThatNeverDecodesIsKeptRawAfterThreeRounds) {
    for (bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "kept in a file" : "the file cannot be written");
        Rig rig;
        Memory memory;
        memory.Install(rig.port);
        rig.BringUp();
        // The cell holds a cut-off PDU that never decodes.
        memory.cells = {{1, "07919701000000F0040B9107009989"}};
        QStringList kept;
        rig.t.SaveBadSMS = [&](int cell, const QString& reply) {
            kept << QString::number(cell) + ":" + reply;
            return saved ? QStringLiteral("BadSMS/1.txt") : QString();
        };
        for (int round = 0; round < 3; ++round) {
            // SaveBadSMS is not called during the first three passes over the cell.
            EXPECT_TRUE(kept.isEmpty()) << round;
            rig.t.ProcessIncomingSMS();
        }
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept[0].startsWith("1:") && kept[0].contains("+CMGR:"));
        EXPECT_EQ(rig.events.filter("сохранено").size(), saved ? 1 : 0);
        EXPECT_EQ(rig.port.sent("AT+CMGD").size(), saved ? 1 : 0);
        // The cell is deleted only when SaveBadSMS returned a file name; an empty name leaves it
        // in memory.
        EXPECT_EQ(memory.cells.size(), saved ? 0u : 1u) << "never deleted unless kept";
    }
}

TEST(IncomingSMS, PartsOfALongMessageGoOnAsOne) {
    // Second octet of the header element: 8-bit reference 0x2A, two parts.
    auto part = [](int number, const QString& data) {
        QString pdu =
            DeliverFrom("0B910700998978F7",
                        QStringLiteral("0500032A02%1").arg(number, 2, 10, QChar('0')) + data);
        return pdu.replace(16, 2, "44");
    };
    {
        SCOPED_TRACE("both parts in memory, the second first");
        Rig rig;
        Memory memory;
        memory.Install(rig.port);
        rig.BringUp();
        // The parts are stored in reverse order, and the delivered text is joined in part order:
        // 1111 then 2222.
        memory.cells = {{1, part(2, "2222")}, {2, part(1, "1111")}};
        rig.t.ProcessIncomingSMS();
        EXPECT_EQ(rig.log.filter("sms "),
                  QStringList{"sms +70009998877 12.03.13 12:34:56 11112222"});
        EXPECT_EQ(rig.port.sent("AT+CMGD"), (QStringList{"AT+CMGD=1\r", "AT+CMGD=2\r"}));
        EXPECT_TRUE(memory.cells.empty());
    }
    {
        SCOPED_TRACE("one part never comes");
        Rig rig;
        Memory memory;
        memory.Install(rig.port);
        rig.BringUp();
        memory.cells = {{1, part(1, "1111")}};
        rig.t.RunRound();
        EXPECT_TRUE(rig.log.filter("sms ").isEmpty());
        // An incomplete message stays in the modem's memory while its missing part is awaited.
        EXPECT_EQ(memory.cells.size(), 1u) << "kept in the modem while it waits";
        rig.clock.advanceMs(10 * 60 * 1000);
        rig.t.RunRound();
        // Ten minutes later the part received is delivered alone, with an event naming 1 of 2
        // parts, and its cell is deleted.
        EXPECT_EQ(rig.log.filter("sms "), QStringList{"sms +70009998877 12.03.13 12:34:56 1111"});
        EXPECT_EQ(rig.events.filter("не полностью"),
                  QStringList{"Длинное СМС получено не полностью| (1 из 2)|+70009998877"});
        EXPECT_TRUE(memory.cells.empty());
    }
}

TEST(IncomingSMS, ACallRingingDuringTheReadIsServedBetweenTwoCells) {
    Rig rig;
    Memory memory;
    memory.Install(rig.port);
    rig.BringUp();
    const QString pdu = DeliverFrom("0B910700998978F7", "0A1B");
    memory.cells = {{1, pdu}, {2, pdu}, {3, pdu}};
    rig.port.on("AT+CMGD=1", [&](const QString&) {
        memory.cells.erase(1);
        // The reply to the first delete also carries a RING.
        return kOK + "\r\nRING\r\n";
    });
    rig.port.on("AT+CLCC", Lines("+CLCC: 1,1,4,0,0,\"+79001234567\",145"));
    rig.t.ProcessIncomingSMS();
    const QStringList w = rig.port.written;
    EXPECT_LT(w.indexOf("AT+CMGD=1\r"), w.indexOf("AT+CLCC\r"));
    // The ring is served between cells: CLCC after the delete of cell 1, and ATH before cell 2 is
    // read.
    EXPECT_LT(w.indexOf("ATH\r"), w.indexOf("AT+CMGR=2\r"));
    EXPECT_TRUE(rig.log.contains("call +79001234567"));
    // The call does not end the reading: all three messages are still delivered.
    EXPECT_EQ(rig.log.filter("sms ").size(), 3);
}

}  // namespace

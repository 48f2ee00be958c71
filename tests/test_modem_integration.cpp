// The real modem thread on a real pseudo-terminal against gsm-modem-sim: link supervision,
// incoming and outgoing SMS, voice calls, balance, a modem that goes silent and comes back.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <functional>
#include <memory>

#include "modem/linkevents.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "support/simprocess.h"
#include "support/wait.h"

namespace {

// The simulator, with commands that must succeed reported as test failures.
class Simulator : public SimulatorProcess {
public:
    // Sends one control command and checks that the last answer line starts with "ok". EXPECT
    // rather than ASSERT lets the test go on, and a failure prints the command with every answer
    // line joined by " | ".
    void must(const QString& command) {
        const QStringList answer = control(command);
        EXPECT_TRUE(!answer.isEmpty() && answer.last().startsWith("ok"))
            << command.toStdString() << " -> " << answer.join(" | ").toStdString();
    }
};

struct Sms {
    QString phone, date, time, text;
    bool operator==(const Sms&) const = default;
};

// The modem thread bound as the main window binds it, on the simulator's terminal.
class Link {
public:
    // All handlers are bound before AttachPort, SetSettings and start, so the thread never runs
    // with a handler still unset. The port itself is opened later by open(), after the thread has
    // started.
    explicit Link(const ModemSettings& settings = ModemSettings()) {
        thread.OnModemEvent = [this](const QString& name, const QString& description,
                                     const QString& phone) {
            // Each event is stored as name plus description, with " @" and the phone appended only
            // when a phone is given, e.g. SMSRead() + " @+70009998877". The tests build their
            // expected strings the same way.
            events << name + description + (phone.isEmpty() ? QString() : " @" + phone);
        };
        thread.OnModemSMS = [this](const QString& phone, const QString& date, const QString& time,
                                   const QString& text) {
            received.push_back({phone, date, time, text});
        };
        thread.OnModemCall = [this](const QString& phone) { calls << phone; };
        // Bound to no-ops because these tests follow connection and registration through the
        // events instead.
        thread.CL_ModemConnect = [](bool) {};
        thread.CL_GSMReg = [](bool) {};
        thread.ST_GSMSignal = [this](const QString& text) { signal = text; };
        thread.ST_Balans = [this](const QString& text) { balans << text; };
        thread.AttachPort(&port);
        thread.SetSettings(settings);
        thread.start();
    }
    // The thread is stopped first, so the port is closed only after the thread that uses it has
    // ended.
    ~Link() {
        thread.stop();
        port.close();
    }

    // Opens at 57600 baud and returns false if the terminal cannot be opened.
    bool open(const QString& path) { return port.open(path, 57600); }
    bool has(const QString& event) const { return events.contains(event); }
    // Polls until this exact event string is in the list or the seconds run out; the default is 60
    // s.
    bool waitFor(const QString& event, int seconds = 60) {
        return WaitUntil([&] { return has(event); }, seconds);
    }
    // Events from the first occurrence of `from` on.
    QStringList eventsFrom(const QString& from) const {
        // indexOf gives -1 when the event never came, which yields an empty list. A comparison
        // against the expected sequence then fails instead of matching older events.
        const qsizetype at = events.indexOf(from);
        return at < 0 ? QStringList() : events.mid(at);
    }

    // Declared before thread, so the port outlives the thread, because members are destroyed in
    // reverse order.
    PosixSerialPort port;
    TModemThread thread;
    // Grows for the life of the link. Tests clear it before each step they check, so only that
    // step's events are compared.
    QStringList events;
    std::vector<Sms> received;
    QStringList calls;
    // Last text from ST_GSMSignal. The tests expect it to be empty once the simulator reports csq
    // 99.
    QString signal;
    QStringList balans;
};

class ModemIntegrationTest : public ::testing::Test {
protected:
    // An empty path means the simulator never reported its terminal, so no test body runs without
    // one.
    void SetUp() override { ASSERT_FALSE(sim.path().isEmpty()) << "simulator did not start"; }

    // Opens the link and waits for the network registration.
    void Register(Link& link) {
        ASSERT_TRUE(link.open(sim.path()));
        // On timeout the message lists every event seen so far.
        ASSERT_TRUE(link.waitFor(linkevent::Registered())) << link.events.join("\n").toStdString();
    }

    // Google Test builds a new fixture for each test, so each test starts its own simulator with
    // its own memory, log and state.
    Simulator sim;
};

TEST_F(ModemIntegrationTest, ConnectsAndFollowsTheRegistration) {
    sim.must("csq 17");
    Link link;
    Register(link);
    // The list must hold exactly these three events in this order, so an extra or repeated event
    // during connection fails the test.
    EXPECT_EQ(link.events,
              QStringList({linkevent::ModemConnected(), linkevent::WaitingForRegistration(),
                           linkevent::Registered()}));
    ASSERT_TRUE(WaitUntil([&] { return link.signal == "51"; }));
    // The first command probes, echo is switched off every round.
    const QStringList log = sim.list("log");
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), "AT");
    EXPECT_TRUE(log.contains("ATE0"));

    // Each row moves the status away from the one before, so every step must produce exactly one
    // new event. Searching and denied give NotRegistered; roaming and home give Registered.
    const struct {
        const char* why;
        const char* status;
        QString event;
    } rows[] = {
        {"searching is not registered", "reg 2", linkevent::NotRegistered()},
        {"roaming is registered", "reg 5", linkevent::Registered()},
        {"denied is not registered", "reg 3", linkevent::NotRegistered()},
        {"home network is registered", "reg 1", linkevent::Registered()},
    };
    for (const auto& row : rows) {
        link.events.clear();
        sim.must(row.status);
        ASSERT_TRUE(link.waitFor(row.event)) << row.why;
        EXPECT_EQ(link.events, QStringList{row.event}) << row.why;
    }
    sim.must("csq 99");
    EXPECT_TRUE(WaitUntil([&] { return link.signal.isEmpty(); })) << "unknown signal";
}

TEST_F(ModemIntegrationTest, TwoMessagesAreDeliveredAndDeletedInOrder) {
    // time=130312123456 is expected back as date 12.03.13 and time 12:34:56, so the date is shown
    // day first.
    sim.must("sms +70009998877 C0FF410A cell=1 time=130312123456");
    sim.must("sms +70001112233 00000A1B2C3D000012C0FFEE00 cell=2 time=261212090501");
    Link link;
    ASSERT_TRUE(link.open(sim.path()));
    ASSERT_TRUE(link.waitFor(linkevent::IncomingSMSDone())) << link.events.join("\n").toStdString();
    // Compared from the first read event on, so the connection events before it do not matter. The
    // count in memory falls from 2 to 1 because cell 1 is deleted before cell 2 is read.
    EXPECT_EQ(
        link.eventsFrom(linkevent::IncomingSMS() + ". Чтение ячейки 1 из 20. Всего СМС в памяти 2"),
        QStringList({
                        linkevent::IncomingSMS() + ". Чтение ячейки 1 из 20. Всего СМС в памяти 2",
                        linkevent::SMSRead() + " @+70009998877",
                        linkevent::IncomingSMS() + ". Чтение ячейки 2 из 20. Всего СМС в памяти 1",
                        linkevent::SMSRead() + " @+70001112233",
                        linkevent::IncomingSMSDone(),
                    })
            .mid(0, 5));
    // The second text holds zero octets. fromLatin1 with an explicit length of 9 keeps the
    // embedded NULs, where a plain C string would stop at the first one.
    const std::vector<Sms> expected = {
        {"+70009998877", "12.03.13", "12:34:56", QString::fromUtf8("АяA\n")},
        {"+70001112233", "12.12.26", "09:05:01",
         QString::fromLatin1("\0\0\x0A\x1B\x2C\x3D\0\0\x12", 9) + QString::fromUtf8("Аяо") +
             QString(QChar(0))},
    };
    ASSERT_EQ(link.received.size(), expected.size());
    // Checked field by field, so a mismatch names the field and the message index.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(link.received[i].phone, expected[i].phone) << i;
        EXPECT_EQ(link.received[i].date, expected[i].date) << i;
        EXPECT_EQ(link.received[i].time, expected[i].time) << i;
        EXPECT_EQ(link.received[i].text, expected[i].text) << i;
    }
    // "memory" lists the occupied cells; an empty list means both cells were deleted after their
    // read.
    EXPECT_TRUE(sim.list("memory").isEmpty()) << "both cells deleted";
    const QStringList log = sim.list("log");
    EXPECT_TRUE(log.contains("AT+CMGD=1") && log.contains("AT+CMGD=2"));
    EXPECT_TRUE(log.contains("AT+CPMS=\"SM\""));
}

TEST_F(ModemIntegrationTest, EmptyCellsBeforeTheMessagesAreSkippedNotDeleted) {
    // Fills cells 5, 6 and 7, each with sender +7000000000N and data 0N for its cell number N.
    // Cells 1 to 4 are left empty.
    for (int cell : {5, 6, 7}) sim.must(QStringLiteral("sms +7000000000%1 0%1 cell=%1").arg(cell));
    Link link;
    ASSERT_TRUE(link.open(sim.path()));
    // 90 s instead of the default because seven cells are read one by one before the pass ends.
    ASSERT_TRUE(link.waitFor(linkevent::IncomingSMSDone(), 90))
        << link.events.join("\n").toStdString();
    // Cells 1 to 4 are read while the count is still 3, since nothing has been deleted yet.
    for (int cell = 1; cell <= 4; ++cell)
        EXPECT_TRUE(link.has(QStringLiteral("%1. Чтение ячейки %2 из 20. Всего СМС в памяти 3")
                                 .arg(linkevent::IncomingSMS())
                                 .arg(cell)))
            << cell;
    // Cell 5 is deleted after its read, so cell 6 reports 2 and cell 7 reports 1.
    EXPECT_TRUE(
        link.has(linkevent::IncomingSMS() + ". Чтение ячейки 6 из 20. Всего СМС в памяти 2"));
    EXPECT_TRUE(
        link.has(linkevent::IncomingSMS() + ". Чтение ячейки 7 из 20. Всего СМС в памяти 1"));
    ASSERT_EQ(link.received.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(link.received[i].phone, QStringLiteral("+7000000000%1").arg(i + 5));
    const QStringList log = sim.list("log");
    // Empty cells are never deleted; only the three that held a message are.
    for (int cell = 1; cell <= 4; ++cell)
        EXPECT_FALSE(log.contains(QStringLiteral("AT+CMGD=%1").arg(cell))) << cell;
    for (int cell = 5; cell <= 7; ++cell)
        EXPECT_TRUE(log.contains(QStringLiteral("AT+CMGD=%1").arg(cell))) << cell;
    EXPECT_TRUE(sim.list("memory").isEmpty());
}

TEST_F(ModemIntegrationTest, UnsupportedMessagesAreReportedAndStillDeleted) {
    // Each of these (7-bit text, UCS2 text, a three-digit sender) must give one SMSUnsupported
    // event and no delivered message. Its cell is still freed.
    sim.must("sms +70009998877 Hello coding=7bit cell=1");
    sim.must("sms +70009998877 Privet coding=ucs2 cell=2");
    sim.must("sms 123 0A0B cell=3");  // a sender of three digits
    Link link;
    ASSERT_TRUE(link.open(sim.path()));
    ASSERT_TRUE(link.waitFor(linkevent::IncomingSMSDone(), 90))
        << link.events.join("\n").toStdString();
    EXPECT_EQ(link.events.count(linkevent::SMSUnsupported()), 3);
    EXPECT_TRUE(link.received.empty());
    EXPECT_TRUE(sim.list("memory").isEmpty());
}

TEST_F(ModemIntegrationTest, ACommandToTwoPhonesArrivesAsTheTwoExactPdus) {
    Link link;
    Register(link);
    link.events.clear();
    // One send command to two phones, one with a leading plus and one without. The events report
    // each phone exactly as it was given.
    link.thread.SMSSend("0A1B", {"+70001112233", "70009998877"});
    // The wait ends once SMSRequest returns false, after both phones have been handled.
    ASSERT_TRUE(WaitUntil([&] { return !link.thread.SMSRequest(); }));
    EXPECT_EQ(link.events, QStringList({
                               linkevent::SMSSending() + " @+70001112233",
                               linkevent::SMSSent() + " @+70001112233",
                               linkevent::SMSSending() + " @70009998877",
                               linkevent::SMSSent() + " @70009998877",
                           }));
    // The simulator's "sent" list holds each PDU it accepted, in order.
    EXPECT_EQ(sim.list("sent"), QStringList({"0011000B910700112132F30004AA020A1B",
                                             "0011000B910700998978F70004AA020A1B"}));
    // The same PDU decodes to a tpduLength of 16 in SimulatorPduTest, and the length is announced
    // once per phone.
    EXPECT_EQ(sim.list("log").count("AT+CMGS=16"), 2);

    // The network refuses the next one.
    sim.must("submit-fail");
    link.events.clear();
    link.thread.SMSSend("0A1B", {"+70001112233"});
    ASSERT_TRUE(WaitUntil([&] { return !link.thread.SMSRequest(); }));
    EXPECT_EQ(link.events, QStringList({linkevent::SMSSending() + " @+70001112233",
                                        linkevent::SMSSendFailed() + " @+70001112233"}));
}

TEST_F(ModemIntegrationTest, VoiceCallsSucceedOnlyWhenTheObjectAnswersAndDrops) {
    Link link;
    Register(link);
    // The object stays on the line longer than one poll of the call list, as a controller
    // does; a shorter call could be missed between two polls.
    const struct {
        const char* why;
        const char* plan;
        QString outcome;
    } rows[] = {
        {"answered and dropped", "call answer 1000 drop 1500", linkevent::OutgoingCallDone()},
        {"busy", "call busy 1000", linkevent::OutgoingCallFailed()},
        {"no carrier together with OK", "call nocarrier 0", linkevent::OutgoingCallFailed()},
    };
    for (const auto& row : rows) {
        // The plan sets how the simulator treats the next dialled call. The log is cleared so the
        // checks below see only this call's commands.
        sim.must(row.plan);
        sim.must("log clear");
        link.events.clear();
        link.thread.VCConnect("+70001112233");
        ASSERT_TRUE(WaitUntil([&] { return !link.thread.VCRequest(); })) << row.why;
        // Taken from the OutgoingCall event on, so events before it are ignored. Only the
        // answered-and-dropped plan gives OutgoingCallDone.
        EXPECT_EQ(link.eventsFrom(linkevent::OutgoingCall() + " @+70001112233"),
                  QStringList({linkevent::OutgoingCall() + " @+70001112233",
                               row.outcome + " @+70001112233"}))
            << row.why;
        const QStringList log = sim.list("log");
        EXPECT_TRUE(log.contains("ATD+70001112233;")) << row.why;
        EXPECT_TRUE(log.contains("ATH")) << row.why << ": always hangs up";
        // value(0) gives an empty string when no state line starts with "call ", so a missing line
        // fails the comparison instead of reading past the end.
        EXPECT_EQ(sim.list("state").filter("call ").value(0), "call none") << row.why;
    }
}

TEST_F(ModemIntegrationTest, IncomingCallIsReportedAndRejected) {
    Link link;
    Register(link);
    // Cleared so the wait for ATH below can only be met by this call's rejection.
    sim.must("log clear");
    sim.must("ring +79001234567 3");
    ASSERT_TRUE(link.waitFor(linkevent::IncomingCall() + " @+79001234567"));
    // The call is reported first and rejected after that, so ATH is awaited once the event has
    // come.
    ASSERT_TRUE(WaitUntil([&] { return sim.list("log").contains("ATH"); }));
    EXPECT_EQ(link.calls, QStringList{"+79001234567"});
    EXPECT_EQ(sim.list("state").filter("call ").value(0), "call none");
}

TEST_F(ModemIntegrationTest, BalanceIsCutFromTheOperatorsAnswer) {
    const struct {
        const char* why;
        int mode;
        const char* coding;
        QString text;
        QString mask;
        const char* command;
    } rows[] = {
        {"USSD command", 0, "gsm", "Vash balans 123.45 rub.", "balans ", "AT+CUSD=1,\"#105#\",15"},
        {"USSD answer in UCS2", 0, "ucs2", "Ваш баланс 123.45 р.", "баланс ",
         "AT+CUSD=1,\"#105#\",15"},
        {"dialled code", 1, "gsm", "Vash balans 123.45 rub.", "balans ", "ATD#105#;"},
    };
    for (const auto& row : rows) {
        // Coding and operator text are set before the link exists, so the first check already gets
        // them.
        sim.must(QStringLiteral("ussd-coding ") + row.coding);
        sim.must("balance " + row.text);
        ModemSettings settings;
        // In the rows, mode 0 is paired with AT+CUSD in the log and mode 1 with ATD.
        settings.balanceCheckMode = row.mode;
        settings.balanceMask = row.mask;
        // The balance is the balanceLength characters after balanceMask: in "Vash balans 123.45
        // rub." the six characters after "balans " are "123.45".
        settings.balanceLength = 6;
        // A fresh link per row takes that row's settings from the start. It is destroyed, and its
        // thread stopped, at the end of each pass.
        Link link(settings);
        Register(link);
        link.events.clear();
        sim.must("log clear");
        link.thread.RefreshBalans();
        // Waiting for success or failure lets a failed check end the wait early. The exact
        // comparison below then shows which of the two came.
        ASSERT_TRUE(WaitUntil([&] {
            return link.has(linkevent::BalansChecked() + " (123.45)") ||
                   link.has(linkevent::BalansFailed());
        })) << row.why;
        EXPECT_EQ(link.events,
                  QStringList({linkevent::BalansChecking() + " (номер проверки: #105#)",
                               linkevent::BalansChecked() + " (123.45)"}))
            << row.why;
        // The last two texts are "Проверка" while the check runs, then the amount cut from the
        // answer.
        EXPECT_EQ(link.balans.mid(link.balans.size() - 2), QStringList({"Проверка", "123.45"}))
            << row.why;
        EXPECT_TRUE(sim.list("log").contains(row.command)) << row.why;
    }
}

TEST_F(ModemIntegrationTest, ASilentModemDropsTheLinkAndComesBack) {
    Link link;
    Register(link);
    link.events.clear();
    sim.must("silent on");
    ASSERT_TRUE(link.waitFor(linkevent::ModemLost())) << link.events.join("\n").toStdString();
    // Losing the modem also drops the registration, and the loss is reported once, not once per
    // unanswered round.
    EXPECT_TRUE(link.has(linkevent::NotRegistered()));
    EXPECT_EQ(link.events.count(linkevent::ModemLost()), 1);

    link.events.clear();
    sim.must("silent off");
    ASSERT_TRUE(link.waitFor(linkevent::Registered())) << link.events.join("\n").toStdString();
    // Coming back repeats the same three events as a first connection.
    EXPECT_EQ(link.events,
              QStringList({linkevent::ModemConnected(), linkevent::WaitingForRegistration(),
                           linkevent::Registered()}));
    // Stopping while the modem talks ends at once: nothing waits on the UI thread.
    link.thread.stop();
    EXPECT_FALSE(link.thread.isRunning());
}

}  // namespace

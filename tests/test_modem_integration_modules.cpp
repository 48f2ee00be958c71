// The modem link against a simulator that answers like real modules: slow replies, direct
// delivery, strict syntax, unplug and replug, long messages, a call during a long read.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "common/hextext.h"
#include "modem/linkevents.h"
#include "modem/modemlink.h"
#include "modem/modemthread.h"
#include "support/simprocess.h"
#include "support/wait.h"

namespace {

struct Sms {
    QString phone, hex;
    bool operator==(const Sms&) const = default;
};

// gsm-modem-sim behind a fixed name, as a USB modem is behind its /dev/serial/by-id link.
class ModuleTest : public ::testing::Test {
protected:
    ModuleTest() : sim_({QStringLiteral("--link"), PortName()}) {}

    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_FALSE(sim_.path().isEmpty()) << "simulator did not start";
    }
    void TearDown() override { link_.reset(); }

    QString PortName() const { return home_.filePath(QStringLiteral("ttyUSB-modem")); }

    void Must(const QString& command) {
        const QStringList answer = sim_.control(command);
        ASSERT_TRUE(!answer.isEmpty() && answer.last().startsWith("ok"))
            << command.toStdString() << " -> " << answer.join(" | ").toStdString();
    }

    // A started link on the simulator's port with the given changes to the defaults, bound
    // as the main window binds it; waits for the network registration.
    void Connect(const std::function<void(ModemSettings&)>& change = {}) {
        link_ = std::make_unique<ModemLink>(home_.path());
        link_->OnModemEvent = [this](const QString& name, const QString& description,
                                     const QString& phone) {
            events_ << name + description + (phone.isEmpty() ? QString() : " @" + phone);
        };
        link_->OnModemSMS = [this](const QString& phone, const QString&, const QString&,
                                   const QString& text) {
            received_.push_back({phone, AnsiToHex(text)});
        };
        link_->OnModemCall = [this](const QString& phone) {
            calls_ << phone;
            if (!ringTimer_.isValid()) return;
            callAfterMs_ = ringTimer_.elapsed();
        };
        QObject::connect(link_.get(), &ModemLink::balansTextChanged,
                         [this](const QString& text) { balans_ << text; });
        link_->Start();
        ModemSettings s = link_->Settings();
        s.portName = PortName();
        if (change) change(s);
        link_->SetSettings(s);
        ASSERT_TRUE(link_->Connect());
        ASSERT_TRUE(WaitFor(linkevent::Registered(), 15)) << Events();
    }

    bool Has(const QString& event) const { return events_.contains(event); }
    bool WaitFor(const QString& event, int seconds = 10) {
        return WaitUntil([&] { return Has(event); }, seconds);
    }
    std::string Events() const { return events_.join("\n").toStdString(); }
    int Used() { return sim_.used(); }
    QStringList SimLog() { return sim_.list("log"); }

    QTemporaryDir home_;
    SimulatorProcess sim_;
    std::unique_ptr<ModemLink> link_;
    QStringList events_;
    std::vector<Sms> received_;
    QStringList calls_;
    QStringList balans_;
    QElapsedTimer ringTimer_;
    qint64 callAfterMs_ = -1;
};

// A +CMGR answered after 2.2 s (the usual wait is 2 s): every message is read as its own
// cell's, stored once, and only then deleted.
TEST_F(ModuleTest, ASlowReadLosesNothingAndDeletesOnlyStoredCells) {
    Must("delay +CMGR 2200");
    Must("sms +70009998877 0A01");
    Must("sms +70009998877 0A02");
    Must("sms +70009998877 0A03");
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return received_.size() >= 3 && Used() == 0; }, 30)) << Events();
    EXPECT_EQ(received_,
              (std::vector<Sms>{
                  {"+70009998877", "0A01"}, {"+70009998877", "0A02"}, {"+70009998877", "0A03"}}));
    // Each delete follows the read of the same cell.
    const QStringList log = SimLog();
    for (int cell = 1; cell <= 3; ++cell) {
        const qsizetype read = log.lastIndexOf(QStringLiteral("AT+CMGR=%1").arg(cell));
        const qsizetype deleted = log.indexOf(QStringLiteral("AT+CMGD=%1").arg(cell));
        EXPECT_GE(deleted, 0) << cell;
        EXPECT_LT(read, deleted) << cell;
    }
}

// A read slower than the ceiling never completes: the message stays in the modem, no cell
// is deleted on a reply that was not its own, and the rest of the link goes on.
TEST_F(ModuleTest, AReadBeyondTheCeilingDeletesNothing) {
    Must("memsize SM 3");
    Must("delay +CMGR 2500");
    Must("sms +70009998877 0A01");
    Connect([](ModemSettings& s) { s.replyCeilingMs = 2000; });
    // Cell 1's reply comes late, while the next command waits: it is not taken for cell 2's.
    ASSERT_TRUE(
        WaitFor(linkevent::IncomingSMS() + ". Чтение ячейки 3 из 3. Всего СМС в памяти 1", 30))
        << Events();
    WaitUntil([] { return false; }, 3);
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(Used(), 1);
    EXPECT_TRUE(SimLog().filter("AT+CMGD").isEmpty());
    // Once the module is quick again the message arrives.
    Must("delay clear");
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1 && Used() == 0; }, 20));
    EXPECT_EQ(received_.front(), (Sms{"+70009998877", "0A01"}));
}

TEST_F(ModuleTest, ARegistrationAnsweredAfter300msKeepsTheLinkRegistered) {
    Must("delay +CREG 300");
    Connect([](ModemSettings& s) {
        s.balanceMask = "balans ";
        s.balanceLength = 6;
    });
    Must("balance Vash balans 123.45 rub.");
    events_.clear();
    link_->RefreshBalans();
    ASSERT_TRUE(WaitFor(linkevent::BalansChecked() + " (123.45)", 15)) << Events();
    // Several rounds later it is still registered and has never flapped.
    WaitUntil([] { return false; }, 4);
    EXPECT_FALSE(Has(linkevent::NotRegistered())) << Events();
    EXPECT_FALSE(Has(linkevent::ModemLost())) << Events();
}

// Unplugged and plugged back under the same name: the link closes the dead port, says so,
// opens it again by itself and reads what came meanwhile.
TEST_F(ModuleTest, AnUnpluggedModemIsReopenedAndItsMessagesRead) {
    Connect();
    bool shownOpen = true;
    QObject::connect(link_.get(), &ModemLink::portOpenChanged,
                     [&](bool open) { shownOpen = open; });
    events_.clear();
    Must("unplug");
    ASSERT_TRUE(WaitFor(linkevent::PortLost() + " (" + PortName() + ")")) << Events();
    EXPECT_FALSE(link_->PortOpen());
    EXPECT_TRUE(WaitUntil([&] { return !shownOpen; }));
    EXPECT_TRUE(link_->Reconnecting());
    EXPECT_TRUE(Has(linkevent::ModemLost()));
    Must("sms +70009998877 0B01");
    Must("sms +70009998877 0B02");
    WaitUntil([] { return false; }, 6);  // a few failed attempts to open it again
    EXPECT_TRUE(received_.empty());
    events_.clear();
    Must("replug");
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 2; }, 20)) << Events();
    EXPECT_TRUE(link_->PortOpen());
    EXPECT_TRUE(WaitUntil([&] { return shownOpen; }));
    EXPECT_FALSE(link_->Reconnecting());
    EXPECT_EQ(events_.first(), linkevent::PortOpened() + " (" + PortName() + ")");
    EXPECT_TRUE(Has(linkevent::Registered()));
    EXPECT_EQ(received_, (std::vector<Sms>{{"+70009998877", "0B01"}, {"+70009998877", "0B02"}}));
    EXPECT_TRUE(WaitUntil([&] { return Used() == 0; }));
}

// A module saved with direct delivery: the link asks for stored messages with a notice,
// and a direct delivery that still comes is taken too.
TEST_F(ModuleTest, AModuleDeliveringDirectlyLosesNothing) {
    Must("cnmi 2");
    Connect();
    EXPECT_TRUE(SimLog().contains("AT+CNMI=2,1,0,0,0"));
    EXPECT_TRUE(SimLog().contains("AT+CMGF=0"));
    Must("sms +70009998877 0C01");  // stored now, announced by +CMTI
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1; })) << Events();
    Must("cnmi 2");  // the module falls back to direct delivery
    const QStringList answer = sim_.control("sms +70009998877 0C02");
    ASSERT_EQ(answer.value(0), "ok direct");
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 2; })) << Events();
    EXPECT_EQ(received_, (std::vector<Sms>{{"+70009998877", "0C01"}, {"+70009998877", "0C02"}}));
    EXPECT_TRUE(WaitUntil([&] { return SimLog().contains("AT+CNMA"); }));
}

TEST_F(ModuleTest, AStrictModuleAnswersTheBalanceAndReadsABareMemoryName) {
    Must("strict on");
    Must("balance Vash balans 123.45 rub.");
    Must("sms +70009998877 0D01");
    Connect([](ModemSettings& s) {
        s.smsMemory = "SM";
        s.balanceMask = "balans ";
        s.balanceLength = 6;
    });
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1; })) << Events();
    EXPECT_TRUE(SimLog().contains("AT+CPMS=\"SM\""));
    link_->RefreshBalans();
    ASSERT_TRUE(WaitFor(linkevent::BalansChecked() + " (123.45)", 15)) << Events();
    EXPECT_TRUE(SimLog().contains("AT+CUSD=1,\"#105#\",15"));
    EXPECT_EQ(balans_.last(), "123.45");
}

TEST_F(ModuleTest, ADialledCodeAnsweredAsUssdShowsTheBalance) {
    Must("dial-ussd on");
    Must("balance Vash balans 123.45 rub.");
    Connect([](ModemSettings& s) {
        s.balanceCheckMode = 1;
        s.balanceMask = "balans ";
        s.balanceLength = 6;
    });
    link_->RefreshBalans();
    ASSERT_TRUE(WaitFor(linkevent::BalansChecked() + " (123.45)", 15)) << Events();
    EXPECT_EQ(balans_.last(), "123.45");
}

// A message cut short never decodes: after three rounds it is kept raw in BadSMS/, said
// once, and deleted; the messages behind it arrive as usual.
TEST_F(ModuleTest, ANeverDecodableCellIsKeptRawAndDeleted) {
    Must("sms +70009998877 0E01 cut=40");
    Must("sms +70009998877 0E02");
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return Used() == 0; }, 20)) << Events();
    EXPECT_EQ(received_, (std::vector<Sms>{{"+70009998877", "0E02"}}));
    EXPECT_EQ(events_.filter(linkevent::SMSSavedRaw()).size(), 1) << Events();
    const QStringList files = QDir(home_.filePath("BadSMS")).entryList({"*-1.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(home_.filePath("BadSMS/" + files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("+CMGR:"));
    EXPECT_EQ(SimLog().count("AT+CMGR=1"), 3) << "read in three rounds, then gone";
}

TEST_F(ModuleTest, TheTwoPartsOfALongMessageArriveAsOnePacket) {
    const struct {
        const char* why;
        const char* header;
    } rows[] = {{"8-bit reference", "udh"}, {"16-bit reference", "udh16"}};
    for (const auto& row : rows) {
        received_.clear();
        // The second part first: the text still goes in part order.
        Must(QStringLiteral("sms +70009998877 2222 %1=300/2/2").arg(row.header));
        Must(QStringLiteral("sms +70009998877 1111 %1=300/2/1").arg(row.header));
        if (!link_) Connect();
        ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1 && Used() == 0; }, 15)) << row.why;
        EXPECT_EQ(received_.front(), (Sms{"+70009998877", "11112222"})) << row.why;
    }
}

// A call rings while ten slow messages are read: it is served between two cells.
TEST_F(ModuleTest, ACallDuringALongReadIsAnsweredWithinThreeSeconds) {
    Must("delay +CMGR 400");
    for (int i = 0; i < 10; ++i)
        Must(QStringLiteral("sms +70009998877 0F%1").arg(i, 2, 10, QChar('0')));
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return received_.size() >= 1; }, 15));
    ringTimer_.start();
    Must("ring +79001234567 3");
    ASSERT_TRUE(WaitUntil([&] { return !calls_.isEmpty(); }, 10)) << Events();
    EXPECT_EQ(calls_, QStringList{"+79001234567"});
    EXPECT_LE(callAfterMs_, 3000);
    EXPECT_LT(received_.size(), 10u) << "answered while the memory was still being read";
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 10; }, 30));
}

}  // namespace

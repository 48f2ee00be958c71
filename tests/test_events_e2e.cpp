// End to end: a state message put into gsm-modem-sim travels over a pseudo-terminal through
// the real modem thread and the receivers into a real DB.ABS.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "codec/decoder.h"
#include "common/errors.h"
#include "events/demorunner.h"
#include "modem/linkevents.h"
#include "modem/modemsettings.h"
#include "support/e2erig.h"
#include "support/writeblock.h"

namespace {

// ReportingApplication::notify fills this list, and each fixture's SetUp clears it.
QStringList errors;  // what escaped into the event loop: must stay empty

// Records any exception that escaped a UI step into the event loop.
class ReportingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Wraps every event delivery. A StationError is recorded by its message and any other
    // std::exception by its what() text. The event is then reported as not handled (false) instead
    // of the exception leaving the event loop. Exceptions of other types still propagate.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const StationError& e) {
            errors << e.message();
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        return false;
    }
};

using e2e::Packet;
using e2e::WaitUntil;

const QString kBoiler = "010000000001";
const QString kPump = "020000000002";
const QString kBoilerPhone = "+79000000001";
const QString kPumpPhone = "+79000000002";

class EventsEndToEndTest : public ::testing::Test {
protected:
    // Starts the station and, if the start fails, reports its link events. It then registers two
    // objects with one device each; each object's device list is the identifier followed by CRLF.
    void SetUp() override {
        errors.clear();
        ASSERT_TRUE(station.Start()) << station.linkEvents.join("\n").toStdString();
        DBManager& db = *station.db;
        db.objects().AddObject("Котельная", "0", "", kBoiler + "\r\n");
        db.objects().AddObject("Насосная", "0", "", kPump + "\r\n");
        db.devices().AddDevice(kBoiler, kBoilerPhone, "", "", "");
        db.devices().AddDevice(kPump, kPumpPhone, "", "", "");
    }
    // Returns the newest journal row as "name | colour", used to wait for a specific event.
    QString LastJournal() {
        auto s = station.db->Connection().Prepare(
            "SELECT EventName || ' | ' || EventRecColor FROM main.Events ORDER BY ID DESC LIMIT 1");
        return s.Step() ? s.Text(0) : QString();
    }
    // Returns the newest stored state message of one device, or an empty string when there is
    // none.
    QString LastState(const QString& id) {
        auto s = station.db->Connection().Prepare(
            "SELECT State FROM main.States WHERE DeviceID=? ORDER BY ID DESC LIMIT 1");
        s.Bind(1, id);
        return s.Step() ? s.Text(0) : QString();
    }

    e2e::Station station;
};

TEST_F(EventsEndToEndTest, StatesOfRegisteredDevicesReachTheStoreAndTheOperator) {
    DBManager& db = *station.db;
    const struct {
        const char* why;
        QString id, phone;
        int status, interval;
        int state, marker, seconds;
        QString recent;
        int banners;
    } rows[] = {
        {"alarm bit: red row with the object's name, banner, marker 2, odd state", kBoiler,
         kBoilerPhone, 0x02, 0, 1, 2, 0,
         "255 Обновление состояния объекта (есть аварии) [Котельная]", 1},
        {"status byte 01: state 2, marker 1, green row", kPump, kPumpPhone, 0x01, 0, 2, 1, 0,
         "32768 Обновление состояния объекта [Насосная]", 0},
        {"interval byte 18 with identifier type 01: one day", kBoiler, kBoilerPhone, 0x00, 0x18, 0,
         1, 86400, "32768 Обновление состояния объекта [Котельная]", 0},
    };
    // Each row first resets the markers, the banner count and the recent lines, so the checks see
    // only this delivery. Worked number: interval byte 0x18 is 24, and 24*3600 = 86400 seconds. In
    // the next test 0x02 likewise gives 7200.
    for (const auto& row : rows) {
        db.devices().SetAllDevicesNewDataType(0);
        station.banners = 0;
        station.recent.clear();
        const QString packet = Packet(row.id, row.status, row.interval);
        // On failure the collected event-loop errors are printed with the row's reason.
        ASSERT_TRUE(station.Deliver(row.phone, packet))
            << row.why << ": " << errors.join("\n").toStdString();
        EXPECT_EQ(LastState(row.id), packet) << row.why;
        EXPECT_EQ(db.devices().GetDeviceState(row.id), row.state) << row.why;
        EXPECT_EQ(db.devices().GetDeviceNewDataType(row.id), row.marker) << row.why;
        EXPECT_EQ(db.devices().GetDeviceSvCheckInterval(row.id), row.seconds) << row.why;
        EXPECT_TRUE(station.recent.contains(row.recent))
            << row.why << ": " << station.recent.join(" | ").toStdString();
        EXPECT_EQ(station.banners, row.banners) << row.why;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// After the clock goes back an hour, the second message counts as older. It is stored, but the
// state, the marker, the 7200-second interval and the banners keep the first message's effect.
TEST_F(EventsEndToEndTest, AnOlderMessageIsStoredButChangesNothingElse) {
    DBManager& db = *station.db;
    ASSERT_TRUE(station.Deliver(kBoilerPhone, Packet(kBoiler, 0x01, 0x02)));
    db.devices().SetDeviceNewDataType(kBoiler, 0);
    const qint64 events = station.Count("SELECT count(*) FROM main.Events");
    station.clock.advanceSecs(-3600);  // the computer's clock was set back
    station.recent.clear();
    const QString older = Packet(kBoiler, 0x02, 0x05);
    ASSERT_TRUE(station.Deliver(kBoilerPhone, older));
    EXPECT_EQ(LastState(kBoiler), older);
    EXPECT_EQ(db.devices().GetDeviceState(kBoiler), 2);
    EXPECT_EQ(db.devices().GetDeviceNewDataType(kBoiler), 0);
    EXPECT_EQ(db.devices().GetDeviceSvCheckInterval(kBoiler), 7200);
    EXPECT_EQ(station.banners, 0);
    // Only the modem's own link events were journalled meanwhile.
    auto s = db.Connection().Prepare(
        "SELECT count(*) FROM main.Events WHERE ID>(SELECT max(ID) FROM main.Events)-?"
        " AND EventGroup='Обновление состояния объектов'");
    // The bound value is the number of events added since the earlier count. The query therefore
    // looks only at those newest rows and requires none of them to be in the state-update group.
    s.Bind(1, station.Count("SELECT count(*) FROM main.Events") - events);
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), 0);
}

TEST_F(EventsEndToEndTest, ANonAlarmStateAcknowledgesWhileAnotherDeviceHasAnAlarm) {
    // The boiler's alarm raises one banner and sets marker 2. A later non-alarm state from the
    // pump counts one acknowledgement, while the boiler's marker stays at 2.
    ASSERT_TRUE(station.Deliver(kBoilerPhone, Packet(kBoiler, 0x02)));
    EXPECT_EQ(station.banners, 1);
    EXPECT_EQ(station.db->devices().GetDeviceNewDataType(kBoiler), 2);
    EXPECT_EQ(station.acknowledgements, 0);
    ASSERT_TRUE(station.Deliver(kPumpPhone, Packet(kPump, 0x01)));
    EXPECT_EQ(station.acknowledgements, 1);
    EXPECT_EQ(station.db->devices().GetDeviceNewDataType(kBoiler), 2) << "markers are not touched";
}

TEST_F(EventsEndToEndTest, ASuccessfulPollMarksTheSupervisedDeviceChecked) {
    DBManager& db = *station.db;
    db.devices().SetDeviceSvCheckInterval(kBoiler, 3600);
    const QDateTime before = db.devices().GetDeviceSvCheckDateTime(kBoiler);
    // The simulator is told to answer the call and drop it later. VCConnect dials the boiler's
    // phone, and the test waits for the successful-poll journal row in colour 32768.
    ASSERT_TRUE(station.sim->must("call answer 1000 drop 1500"));
    station.thread.VCConnect(kBoilerPhone);
    ASSERT_TRUE(
        WaitUntil([&] { return LastJournal() == "Опрос объекта выполнен успешно | 32768"; }, 60))
        << station.linkEvents.join("\n").toStdString();
    EXPECT_NE(db.devices().GetDeviceSvCheckDateTime(kBoiler), before);
    // The check time comes from the station's clock, so it equals Now exactly.
    EXPECT_EQ(db.devices().GetDeviceSvCheckDateTime(kBoiler), station.clock.Now());
}

TEST_F(EventsEndToEndTest, AnUnknownDeviceIsCreatedFromItsTemplateOrRefused) {
    station.AddTemplate("Шкаф[A1B2C3].pnlx");
    DBManager& db = *station.db;
    // The identifier ends in A1B2C3, as does the installed template's file name. For this
    // unregistered device, an object and its panel file in Objects are created, and the message is
    // stored as its first state.
    const QString packet = Packet("01001FA1B2C3", 0x01);
    ASSERT_TRUE(station.Deliver("+79001112233", packet));
    const QString objectID = db.objects().GetObjectID("Шкаф-031");
    ASSERT_NE(objectID, "0");
    EXPECT_EQ(db.objects().GetObjectPNLXFile(objectID), "Objects/Шкаф-031[00001FA1B2C3].pnlx");
    EXPECT_TRUE(QFile::exists(station.dir.filePath("Objects/Шкаф-031[00001FA1B2C3].pnlx")));
    EXPECT_EQ(LastState("01001FA1B2C3"), packet);

    const qint64 states = station.States();
    station.recent.clear();
    // No installed template fits 01001FFFFFF0. The message is still taken out of the modem, but no
    // state or device is added, and the only non-SMS line is the refusal.
    ASSERT_TRUE(station.Deliver("+79001112244", Packet("01001FFFFFF0", 0x01)))
        << "a refused message is taken out of the modem";
    EXPECT_EQ(station.States(), states);
    EXPECT_FALSE(db.devices().DeviceExists("01001FFFFFF0"));
    QStringList stateRows;
    for (const QString& line : station.recent)
        if (!line.contains("СМС")) stateRows << line;
    EXPECT_EQ(stateRows, QStringList{"0 Автоматическое добавление объекта не удалось - нет "
                                     "исходника PackID=[01001FFFFFF0] "});
}

TEST_F(EventsEndToEndTest, EveryByteValueArrivesAsItsHexText) {
    QString all;
    // Builds all 256 byte values as 512 uppercase hex digits. Each half of 256 digits goes in its
    // own message and must be stored unchanged.
    for (int b = 0; b < 256; ++b) all += QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
    for (const QString& data : {all.left(256), all.mid(256)}) {  // 137 octets each
        const QString packet = Packet(kPump, 0x01, 0, data);
        ASSERT_TRUE(station.Deliver(kPumpPhone, packet));
        EXPECT_EQ(LastState(kPump), packet);
    }
}

TEST_F(EventsEndToEndTest, AMessageStaysInTheModemUntilTheDatabaseTakesIt) {
    sqlite3* handle = station.db->Connection().Handle();
    const qint64 states = station.States();
    const int readsBefore = station.linkEvents.count(linkevent::SMSRead());
    WriteBlock block;
    // While the block is applied the database does not take the message, so it stays in the modem
    // and is read again.
    block.Apply(handle);
    const QString packet = Packet(kBoiler, 0x02, 0x01);
    ASSERT_TRUE(station.sim->must("sms " + kBoilerPhone + " " + packet));
    // Read and refused at least twice: it stays in the modem and is offered again.
    ASSERT_TRUE(WaitUntil(
        [&] { return station.linkEvents.count(linkevent::SMSRead()) >= readsBefore + 2; }, 60));
    // The simulator still holds one message, no state row was added and nothing was counted as
    // taken.
    EXPECT_EQ(station.sim->used(), 1);
    EXPECT_EQ(station.States(), states);
    EXPECT_EQ(station.taken, 0);
    // The failure goes back to the worker, which keeps the message; nothing reaches the
    // event loop (the station core shows it to the operator).
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // After Release, a later read stores the message and the modem's store empties. The state is
    // 1, as for status 02 in the first table.
    WriteBlock::Release(handle);
    ASSERT_TRUE(WaitUntil([&] { return station.taken == 1 && station.sim->used() == 0; }, 60));
    EXPECT_EQ(station.States(), states + 1);
    EXPECT_EQ(LastState(kBoiler), packet);
    EXPECT_EQ(station.db->devices().GetDeviceState(kBoiler), 1);
}

TEST(DemoRunnerTest, DemoControllersReportThroughTheSimulator) {
    DemoRunner demo;
    // A long interval: the test injects the reports itself, one by one, instead of waiting.
    const QString terminal = demo.Start(ModemSimPath(), 3600 * 1000);
    ASSERT_FALSE(terminal.isEmpty()) << demo.Error().toStdString();
    ModemSettings settings;
    // PointSettings points the settings at that terminal and turns auto-connect on.
    DemoRunner::PointSettings(settings, terminal);
    EXPECT_EQ(settings.portName, terminal);
    EXPECT_TRUE(settings.autoConnect);

    e2e::Station station(false);
    const QList<DemoRunner::Device> devices = DemoRunner::DemoDevices();
    ASSERT_EQ(devices.size(), 4);
    station.AddTemplate("Шкаф[A1B2C3].pnlx");
    ASSERT_TRUE(station.Start(settings.portName));
    for (int i = 0; i < 3; ++i) {  // the demo objects; the fourth device is new to the station
        station.db->objects().AddObject(QString("Демо %1").arg(i), "0", "", devices[i].id + "\r\n");
        station.db->devices().AddDevice(devices[i].id, devices[i].phone, "", "", "");
    }
    const int reports = 8;  // two of each, one of them with an alarm
    // Each InjectNext sends one report; the wait below ends once the station has taken all eight.
    for (int i = 0; i < reports; ++i) ASSERT_TRUE(demo.InjectNext());
    ASSERT_TRUE(WaitUntil([&] { return station.taken == reports; }, 60))
        << station.taken << " " << errors.join("\n").toStdString();
    EXPECT_EQ(station.States(), reports);
    EXPECT_NE(station.db->objects().GetObjectID("Шкаф-031"), "0")
        << "the unknown controller's object";
    EXPECT_GE(station.banners, 1);
    // For each device in turn, DemoPacket with its third argument true must give a trailer that
    // names that device and has the alarm set.
    for (int round = 0; round < reports; ++round) {
        const auto& device = devices[round % devices.size()];
        codec::PacketTrailer trailer;
        ASSERT_TRUE(
            codec::ReadPacketTrailer(DemoRunner::DemoPacket(device, round, true), &trailer));
        EXPECT_EQ(trailer.packId, device.id);
        EXPECT_TRUE(trailer.alarm());
    }

    // After Stop no more reports can be injected. A start with a missing simulator path returns an
    // empty terminal and sets an error message.
    demo.Stop();
    EXPECT_FALSE(demo.InjectNext()) << "nothing runs after the stop";
    EXPECT_TRUE(demo.Start("/nonexistent/gsm-modem-sim").isEmpty());
    EXPECT_FALSE(demo.Error().isEmpty());
}

}  // namespace

// The application object is built before any test runs, so its notify wrapper catches exceptions
// escaping event handling in every test.
int main(int argc, char** argv) {
    ReportingApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The incoming-event receivers on a real DB.ABS: states, alarms, markers, new objects, link
// events, calls, and a message that cannot be stored leaving nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "common/ansi.h"
#include "common/errors.h"
#include "events/incomingevents.h"
#include "modem/linkevents.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/packets.h"
#include "support/writeblock.h"

namespace {

const QString kBoiler = "010000000001";  // supervised type 01, object "Котельная"
const QString kPump = "020000000002";    // type 02, object "Насосная"
const QString kBoilerPhone = "+79000000001";
const QString kPumpPhone = "+79000000002";

// The SMS text the modem thread hands over: one character per octet.
QString Sms(const QString& hex) {
    // Each pair of hex digits becomes one byte, and ansi::Decode turns each byte into one
    // character.
    return ansi::Decode(QByteArray::fromHex(hex.toLatin1()));
}

// A journal row in the form the tests compare; the object field holds the object's name looked up
// from its ID.
struct Journal {
    QString name, group;
    int colour = 0;
    QString object;  // object name, empty for none
    bool operator==(const Journal&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Journal& j) {
    return out << j.name.toStdString() << " | " << j.group.toStdString() << " | " << j.colour
               << " | " << j.object.toStdString();
}

class IncomingEventsTest : public ::testing::Test {
protected:
    // Two objects with one device and phone each; every hook writes its call into calls, and the
    // calls made during setup are cleared at the end.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<DBManager>(dir.path(), clock);
        // Keeps the colour and the text after the first ": ", dropping whatever precedes it in the
        // line.
        db->OnRecentEvent = [this](const QString& line, int colour) {
            calls << QString("line %1 %2").arg(colour).arg(line.section(": ", 1));
        };
        db->DataModuleCreate();
        db->objects().AddObject("Котельная", "0", "", kBoiler + "\r\n");
        db->objects().AddObject("Насосная", "0", "", kPump + "\r\n");
        db->devices().AddDevice(kBoiler, kBoilerPhone, "", "", "");
        db->devices().AddDevice(kPump, kPumpPhone, "", "", "");
        events = std::make_unique<IncomingEvents>(*db, dir.path(), clock);
        IncomingEvents::Hooks& h = events->hooks;
        h.ShowAlarmBanner = [this] { calls << "banner"; };
        h.AcknowledgeAlarm = [this] { calls << "acknowledge"; };
        h.PlaySound = [this](const QString& name) { calls << "sound " + name; };
        // A sound counts as enabled unless its name is in mutedSounds.
        h.SoundEnabled = [this](const QString& name) { return !mutedSounds.contains(name); };
        h.RefreshObjectList = [this] { calls << "refresh tree"; };
        h.SelectObjectListItem = [this](const QString& name) { calls << "select " + name; };
        h.RefreshHistory = [this] { calls << "history"; };
        h.ReportError = [this](const QString& text) { calls << "error " + text; };
        calls.clear();
    }
    void TearDown() override {
        events.reset();
        db.reset();
    }

    void AddTemplate(const QString& name) { dir.addPanel(name, QStringLiteral("Src")); }

    // Journal rows written after the mark.
    qint64 Mark() { return Count("SELECT max(ID) FROM main.Events"); }
    QList<Journal> JournalSince(qint64 mark) {
        QList<Journal> rows;
        // Rows with ID above the mark, in ID order, with ObjectID turned into the object's name.
        auto s = db->Connection().Prepare(
            "SELECT EventName, EventGroup, EventRecColor, ObjectID FROM main.Events WHERE ID>? "
            "ORDER BY ID");
        s.Bind(1, mark);
        while (s.Step())
            rows.push_back(
                {s.Text(0), s.Text(1), int(s.Int(2)), db->objects().GetObjectName(s.Text(3))});
        return rows;
    }
    qint64 Count(const QString& sql) {
        auto s = db->Connection().Prepare(sql);
        // -1 when the query returns no row.
        return s.Step() ? s.Int(0) : -1;
    }
    // Each state row as its stored packet text and the device state computed for it, separated by
    // a space.
    QStringList StoredStates(const QString& id) {
        QStringList rows;
        auto s = db->Connection().Prepare(
            "SELECT State, DeviceState FROM main.States WHERE DeviceID=? ORDER BY ID");
        s.Bind(1, id);
        while (s.Step()) rows << s.Text(0) + " " + s.Text(1);
        return rows;
    }
    struct DeviceFields {
        int state, marker, interval;
        bool operator==(const DeviceFields&) const = default;
    };
    // The three device fields a message may change: state, marker, and check interval in seconds.
    DeviceFields Fields(const QString& id) {
        return {db->devices().GetDeviceState(id), db->devices().GetDeviceNewDataType(id),
                db->devices().GetDeviceSvCheckInterval(id)};
    }

    TempProgramFolder dir;
    ManualClock clock;
    std::unique_ptr<DBManager> db;
    std::unique_ptr<IncomingEvents> events;
    QStringList calls;
    QStringList mutedSounds;
};

TEST_F(IncomingEventsTest, AStateMessageUpdatesTheDeviceAndTellsTheOperator) {
    const struct {
        const char* why;
        QString id, phone;
        int status, interval;
        int state, marker, seconds;
        Journal row;
        QStringList calls;
    } rows[] = {
        {"alarm bit gives a red row, the banner and marker 2",
         kBoiler,
         kBoilerPhone,
         0x02,
         0,
         1,
         2,
         0,
         {"Обновление состояния объекта (есть аварии)", "Обновление состояния объектов", 255,
          "Котельная"},
         {"line 255 Обновление состояния объекта (есть аварии) [Котельная]", "banner"}},
        {"state bit only gives state 2, marker 1, a green row and the new-data sound",
         kPump,
         kPumpPhone,
         0x01,
         0,
         2,
         1,
         0,
         {"Обновление состояния объекта", "Обновление состояния объектов", 32768, "Насосная"},
         {"line 32768 Обновление состояния объекта [Насосная]", "sound NewData"}},
        {"both bits: odd state 3",
         kPump,
         kPumpPhone,
         0x03,
         0,
         3,
         2,
         0,
         {"Обновление состояния объекта (есть аварии)", "Обновление состояния объектов", 255,
          "Насосная"},
         {"line 255 Обновление состояния объекта (есть аварии) [Насосная]", "banner"}},
        {"supervised type 01 with interval 18 hex: one day",
         kBoiler,
         kBoilerPhone,
         0x00,
         0x18,
         0,
         1,
         86400,
         {"Обновление состояния объекта", "Обновление состояния объектов", 32768, "Котельная"},
         {"line 32768 Обновление состояния объекта [Котельная]", "sound NewData"}},
        {"other identifier types are not supervised",
         kPump,
         kPumpPhone,
         0x00,
         0x18,
         0,
         1,
         0,
         {"Обновление состояния объекта", "Обновление состояния объектов", 32768, "Насосная"},
         {"line 32768 Обновление состояния объекта [Насосная]", "sound NewData"}},
    };
    // Before each row the markers go back to 0 and the clock moves 60 s, so every message is newer
    // than the last and starts from marker 0.
    for (const auto& row : rows) {
        db->devices().SetAllDevicesNewDataType(0);
        clock.advanceSecs(60);
        calls.clear();
        const qint64 mark = Mark();
        // Across the rows, status 0x02 gives state 1 with marker 2 and the banner, 0x01 gives
        // state 2 with marker 1 and the NewData sound, and 0x03 gives state 3 with marker 2.
        const QString packet = Packet(row.id, row.status, row.interval);
        events->OnModemSMS(row.phone, "12.12.26", "09:00:00", Sms(packet));
        // Interval 0x18 gives 86400 s, that is 24 × 3600, on the type 01 boiler, and stays 0 on
        // the type 02 pump.
        EXPECT_EQ(Fields(row.id), (DeviceFields{row.state, row.marker, row.seconds})) << row.why;
        EXPECT_EQ(JournalSince(mark), QList<Journal>{row.row}) << row.why;
        EXPECT_EQ(calls, row.calls) << row.why;
        EXPECT_EQ(StoredStates(row.id).last(), packet + " " + QString::number(row.state))
            << row.why;
        // The stored packet must come back as the device's state at the end of that day.
        EXPECT_EQ(db->states().GetStateAt("12.12.2026 23:59:59", row.id), packet) << row.why;
    }
}

TEST_F(IncomingEventsTest, SwitchedOffSoundsStaySilent) {
    mutedSounds << "NewData"
                << "DataOut";
    // A state update and a sent SMS would each play a sound; with both names muted, neither may.
    events->OnModemSMS(kPumpPhone, "", "", Sms(Packet(kPump, 0x01)));
    events->OnModemEvent(linkevent::SMSSent(), "", kPumpPhone);
    for (const QString& call : calls) EXPECT_FALSE(call.startsWith("sound")) << call.toStdString();
}

TEST_F(IncomingEventsTest, AnOlderMessageIsStoredButChangesNothingElse) {
    events->OnModemSMS(kBoilerPhone, "", "", Sms(Packet(kBoiler, 0x01, 0x02)));
    db->devices().SetDeviceNewDataType(kBoiler, 0);
    const DeviceFields before = Fields(kBoiler);
    // Moving back 3600 s makes the second message older than the one already stored.
    clock.advanceSecs(-3600);  // the computer's clock was set back
    calls.clear();
    const qint64 mark = Mark();
    const QString older = Packet(kBoiler, 0x02, 0x05);
    events->OnModemSMS(kBoilerPhone, "", "", Sms(older));
    EXPECT_EQ(StoredStates(kBoiler).size(), 2);
    // The older message is still kept, with state 1 from its 0x02 status, while fields, journal
    // and hooks stay untouched.
    EXPECT_EQ(StoredStates(kBoiler).last(), older + " 1");
    EXPECT_EQ(Fields(kBoiler), before);
    EXPECT_TRUE(JournalSince(mark).isEmpty());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(" | ").toStdString();
}

TEST_F(IncomingEventsTest, ANonAlarmStateAcknowledgesTheAlarmOfAnotherDevice) {
    const struct {
        const char* why;
        QString alarmedBefore;  // device left with marker 2, or none
        bool acknowledged;
    } rows[] = {
        {"another device still has marker 2", kBoiler, true},
        {"the device itself had marker 2: asked before its own marker changes", kPump, true},
        {"no device with marker 2", "", false},
    };
    for (const auto& row : rows) {
        db->devices().SetAllDevicesNewDataType(0);
        // Whether acknowledge is called depends on which device, if any, holds marker 2 before the
        // pump's message is applied.
        if (!row.alarmedBefore.isEmpty()) db->devices().SetDeviceNewDataType(row.alarmedBefore, 2);
        clock.advanceSecs(10);
        calls.clear();
        // Status 0x00 carries no alarm, which sets the pump's marker to 1 in every row.
        events->OnModemSMS(kPumpPhone, "", "", Sms(Packet(kPump, 0x00)));
        EXPECT_EQ(calls.contains("acknowledge"), row.acknowledged) << row.why;
        EXPECT_EQ(db->devices().GetDeviceNewDataType(kPump), 1) << row.why;
    }
}

TEST_F(IncomingEventsTest, AShownPanelOfTheDeviceIsRefilledWithTheStoredStates) {
    const QString panelFile = PanelFixture("КНС-042[00002A5B6C7D].pnlx");
    const QString id = "01002A5B6C7D";
    db->objects().AddObject("КНС-042", "0", panelFile, id + "\r\n");
    db->devices().AddDevice(id, "+79000000042", "", "", "");
    codec::PanelModel shown = codec::PanelModel::Load(panelFile);
    int current = -1;
    // Finds the element whose name hint is "Ток насоса 1"; current stays -1 when there is none.
    for (int i = 0; i < shown.count(); ++i)
        if (shown.hintValue(i, "Название элемента") == "Ток насоса 1") current = i;
    ASSERT_GE(current, 0);
    QStringList shownIDs{id};
    // The shown panel and its device IDs come through these hooks, and the panel object itself
    // lives in the test.
    events->hooks.ShownPanel = [&] { return &shown; };
    events->hooks.ShownPanelIDs = [&] { return shownIDs; };

    const QString packet = Packet(id, 0x01, 0, "000001F4");  // bytes 3-4: 500 × 0,1
    events->OnModemSMS("+79000000042", "", "", Sms(packet));
    // The raw 500 is expected as "50,0", with a comma decimal, and the history view is refreshed.
    EXPECT_EQ(shown.caption(current), "50,0");
    EXPECT_TRUE(calls.contains("history"));

    // Another device's message leaves the shown panel alone.
    shown.setCaption(current, "x");
    calls.clear();
    clock.advanceSecs(5);
    events->OnModemSMS(kPumpPhone, "", "", Sms(Packet(kPump, 0x01)));
    EXPECT_EQ(shown.caption(current), "x");
    EXPECT_FALSE(calls.contains("history"));
}

TEST_F(IncomingEventsTest, AnUnknownDeviceBecomesAnObjectFromItsTemplate) {
    // Puts a template panel into the program folder, for the unknown device to be created from.
    AddTemplate("Шкаф[A1B2C3].pnlx");
    const QString id = "01001FA1B2C3";
    const qint64 mark = Mark();
    const QString packet = Packet(id, 0x02, 0x01);
    events->OnModemSMS("+79001112233", "", "", Sms(packet));

    // "0" is what the test treats as no object ID.
    const QString objectID = db->objects().GetObjectID("Шкаф-031");
    ASSERT_NE(objectID, "0");
    EXPECT_EQ(db->objects().GetObjectPNLXFile(objectID), "Objects/Шкаф-031[00001FA1B2C3].pnlx");
    EXPECT_TRUE(QFile::exists(dir.filePath("Objects/Шкаф-031[00001FA1B2C3].pnlx")));
    EXPECT_EQ(db->devices().GetDevicePhone(id), "+79001112233");
    EXPECT_EQ(StoredStates(id), QStringList{packet + " 1"});
    // Status 0x02 gives state 1 and marker 2; interval 0x01 on a type 01 device gives 3600 s.
    EXPECT_EQ(Fields(id), (DeviceFields{1, 2, 3600}));
    const QList<Journal> expected{
        {"Автоматическое добавление объекта PackID=[01001FA1B2C3]", "Системное событие", 0,
         "Шкаф-031"},
        {"Обновление состояния объекта (есть аварии)", "Обновление состояния объектов", 255,
         "Шкаф-031"},
    };
    EXPECT_EQ(JournalSince(mark), expected);
    // Hook calls in order: tree refresh, the addition line, selection of the new object, then the
    // state line and the banner.
    EXPECT_EQ(calls, (QStringList{"refresh tree",
                                  "line 0 Автоматическое добавление объекта "
                                  "PackID=[01001FA1B2C3] [Шкаф-031]",
                                  "select Шкаф-031",
                                  "line 255 Обновление состояния объекта (есть аварии) [Шкаф-031]",
                                  "banner"}));
}

TEST_F(IncomingEventsTest, AMessageNoDeviceCanTakeLeavesOnlyTheFailureRow) {
    AddTemplate("Шкаф[A1B2C3].pnlx");
    const struct {
        const char* why;
        QString text;
        QString id;
    } rows[] = {
        {"unknown device without a fitting template", Sms(Packet("01001FFFFFF0", 0x02)),
         "01001FFFFFF0"},
        {"message too short for an identifier", Sms("0102030405060708"), ""},
    };
    // Each row must leave exactly one failure row with the identifier, empty for a message too
    // short to hold one, plus no state, no device and a single hook call.
    for (const auto& row : rows) {
        const qint64 mark = Mark();
        const qint64 states = Count("SELECT count(*) FROM main.States");
        calls.clear();
        events->OnModemSMS("+79001112233", "", "", row.text);
        const QList<Journal> failure{
            {"Автоматическое добавление объекта не удалось - нет исходника PackID=[" + row.id + "]",
             "Системное событие", 0, ""}};
        EXPECT_EQ(JournalSince(mark), failure) << row.why;
        EXPECT_EQ(Count("SELECT count(*) FROM main.States"), states) << row.why;
        EXPECT_FALSE(db->devices().DeviceExists(row.id)) << row.why;
        EXPECT_EQ(calls.size(), 1) << row.why << ": only the failure line";
    }
    // Nothing at all without a sender or a text.
    const qint64 mark = Mark();
    // An empty sender and then an empty text both leave no journal row at all.
    events->OnModemSMS("", "", "", Sms(Packet(kPump, 0x02)));
    events->OnModemSMS(kPumpPhone, "", "", "");
    EXPECT_TRUE(JournalSince(mark).isEmpty());
}

TEST_F(IncomingEventsTest, EveryByteValueIsStoredAsItsHexText) {
    QString all;
    // All 256 byte values, each as two upper-case hex digits, 512 characters in total.
    for (int b = 0; b < 256; ++b) all += QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
    // Each half is 256 hex characters, so 128 bytes.
    const QString halves[] = {all.left(256), all.mid(256)};  // as two SMS of 137 octets
    for (const QString& data : halves) {
        clock.advanceSecs(1);
        const QString packet = Packet(kPump, 0x01, 0, data);
        events->OnModemSMS(kPumpPhone, "", "", Sms(packet));
        // The stored packet must equal the hex text sent, so every byte value survives Sms and
        // storage unchanged; status 0x01 gives state 2.
        EXPECT_EQ(StoredStates(kPump).last(), packet + " 2");
    }
    const QString whole = Packet(kPump, 0x01, 0, all);
    clock.advanceSecs(1);
    events->OnModemSMS(kPumpPhone, "", "", Sms(whole));
    EXPECT_EQ(StoredStates(kPump).last(), whole + " 2");
}

// A store that refuses a write part-way leaves nothing of the message, shows nothing, and
// throws so the modem keeps the message; the next delivery stores it once.
TEST_F(IncomingEventsTest, AMessageThatCannotBeStoredLeavesNothingAndIsTakenLater) {
    AddTemplate("Шкаф[A1B2C3].pnlx");
    const struct {
        const char* why;
        QString id, phone;
        QString failingTable;  // "" = the whole disk refuses writes
    } rows[] = {
        {"read-only disk", kBoiler, kBoilerPhone, ""},
        {"device fields fail after the state and journal rows were written", kPump, kPumpPhone,
         "Devices"},
        {"journal fails after the state row was written", kBoiler, kBoilerPhone, "Events"},
        {"a new object whose state row fails", "01001FA1B2C3", "+79001112233", "States"},
    };
    // Counts and device fields are taken before the failure is set up, to compare after the throw;
    // the clock moves 30 s so each delivery is newer.
    for (const auto& row : rows) {
        clock.advanceSecs(30);
        const qint64 states = Count("SELECT count(*) FROM main.States");
        const qint64 events_ = Count("SELECT count(*) FROM main.Events");
        const qint64 objects = Count("SELECT count(*) FROM main.Objects");
        const bool known = db->devices().DeviceExists(row.id);
        const DeviceFields before = known ? Fields(row.id) : DeviceFields{};
        // The write block on "main" is applied only for the read-only row; the other rows add a
        // temporary trigger that aborts inserts into their table, or updates for Devices.
        WriteBlock block{"main"};
        if (row.failingTable.isEmpty())
            block.Apply(db->Connection().Handle());
        else
            db->Connection().Exec(
                QString("CREATE TEMP TRIGGER fail_%1 BEFORE %2 ON main.%1 "
                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                    .arg(row.failingTable, row.failingTable == "Devices" ? "UPDATE" : "INSERT"));
        calls.clear();
        const QString packet = Packet(row.id, 0x03, 0x01);
        // StationError must come with every table as before and no hook called, so nothing partial
        // is stored or shown.
        EXPECT_THROW(events->OnModemSMS(row.phone, "", "", Sms(packet)), StationError) << row.why;
        EXPECT_EQ(Count("SELECT count(*) FROM main.States"), states) << row.why;
        EXPECT_EQ(Count("SELECT count(*) FROM main.Events"), events_) << row.why;
        EXPECT_EQ(Count("SELECT count(*) FROM main.Objects"), objects) << row.why;
        EXPECT_EQ(db->devices().DeviceExists(row.id), known) << row.why;
        if (known) {
            EXPECT_EQ(Fields(row.id), before) << row.why;
        }
        EXPECT_TRUE(calls.isEmpty()) << row.why << ": " << calls.join(" | ").toStdString();

        // Lifts the block and drops the trigger before the same message is delivered again.
        WriteBlock::Release(db->Connection().Handle());
        if (!row.failingTable.isEmpty())
            db->Connection().Exec(QString("DROP TRIGGER temp.fail_%1").arg(row.failingTable));
        events->OnModemSMS(row.phone, "", "", Sms(packet));  // delivered again
        // The repeat adds exactly one state, state 3 from status 0x03, and shows the banner.
        EXPECT_EQ(Count("SELECT count(*) FROM main.States"), states + 1) << row.why;
        EXPECT_EQ(Fields(row.id).state, 3) << row.why;
        EXPECT_TRUE(calls.contains("banner")) << row.why;
    }
}

// The modem's copy of a taken message can survive (its deletion failed, or the link stopped
// between storing and deleting); the copy read again must not become a second state.
TEST_F(IncomingEventsTest, ACopyOfATakenMessageIsNotStoredTwice) {
    AddTemplate("Шкаф[A1B2C3].pnlx");
    const struct {
        const char* why;
        QString phone, id;
        QString firstTime, secondTime;
        int rows;
    } rows[] = {
        {"the same message read again", kPumpPhone, kPump, "10:00:00", "10:00:00", 1},
        {"equal text sent again later", kBoilerPhone, kBoiler, "10:00:00", "10:05:00", 2},
        {"a rejected message read again journals its failure once", "+79001112233", "01001FFFFFF0",
         "10:00:00", "10:00:00", 0},
    };
    // The clock moves 1 s between deliveries in every row, so the rows show a copy being told
    // apart by sender, date, time and text, not by the clock.
    for (const auto& row : rows) {
        const qint64 mark = Mark();
        const QString text = Sms(Packet(row.id, 0x01));
        events->OnModemSMS(row.phone, "12.12.26", row.firstTime, text);
        clock.advanceSecs(1);
        events->OnModemSMS(row.phone, "12.12.26", row.secondTime, text);
        EXPECT_EQ(StoredStates(row.id).size(), row.rows) << row.why;
        // One journal row per stored state, or a single failure row when nothing is stored.
        EXPECT_EQ(JournalSince(mark).size(), std::max(row.rows, 1)) << row.why;
    }
}

TEST_F(IncomingEventsTest, LinkEventsAreJournalledWithTheirColoursAndFollowUps) {
    // Interval 3600 makes the boiler supervised, so a successful poll of its phone sets its check
    // time.
    db->devices().SetDeviceSvCheckInterval(kBoiler, 3600);
    const QString op = "Действие оператора", gsm = "Работа GSM модуля";
    const struct {
        const char* why;
        QString name, description, phone;
        QList<Journal> rows;
        bool boilerChecked;
        QStringList sounds;
    } rows[] = {
        {"modem found: green",
         linkevent::ModemConnected(),
         "",
         "",
         {{"Связь с модемом установлена", gsm, 32768, ""}},
         false,
         {}},
        {"no registration: red",
         linkevent::NotRegistered(),
         "",
         "",
         {{"Нет регистрации в сети GSM", gsm, 255, ""}},
         false,
         {}},
        {"balance text follows the name with no separator",
         linkevent::BalansChecked(),
         "Баланс 100,50 р.",
         "",
         {{"Баланс успешно проверенБаланс 100,50 р.", gsm, 32768, ""}},
         false,
         {}},
        {"balance failure: red",
         linkevent::BalansFailed(),
         "",
         "",
         {{"Ошибка проверки баланса", gsm, 255, ""}},
         false,
         {}},
        {"other events black, phone in brackets",
         linkevent::IncomingCall(),
         "",
         "+79005550000",
         {{"Входящий голосовой вызов (+79005550000)", gsm, 0, ""}},
         false,
         {}},
        {"poll of a supervised device marks it checked",
         linkevent::OutgoingCallDone(),
         "",
         kBoilerPhone,
         {{"Исходящий вызов осуществлён успешно (+79000000001)", gsm, 0, ""},
          {"Опрос объекта выполнен успешно", op, 32768, ""}},
         true,
         {}},
        {"poll of an unknown number only journals",
         linkevent::OutgoingCallDone(),
         "",
         "+79005550000",
         {{"Исходящий вызов осуществлён успешно (+79005550000)", gsm, 0, ""},
          {"Опрос объекта выполнен успешно", op, 32768, ""}},
         false,
         {}},
        {"failed poll",
         linkevent::OutgoingCallFailed(),
         "",
         kBoilerPhone,
         {{"Ошибка исходящего соединения (+79000000001)", gsm, 0, ""},
          {"Опрос объекта не выполнен", op, 255, ""}},
         false,
         {}},
        {"command sent plays the send sound",
         linkevent::SMSSent(),
         "",
         kPumpPhone,
         {{"Отправка СМС сообщения осуществлена успешно (+79000000002)", gsm, 0, ""},
          {"Команда отправлена и будет выполнена в ближайшее время", op, 32768, ""}},
         false,
         {"sound DataOut"}},
        {"command failed",
         linkevent::SMSSendFailed(),
         " (нет ответа)",
         kPumpPhone,
         {{"Ошибка при отправке СМС сообщения (нет ответа) (+79000000002)", gsm, 0, ""},
          {"Выполнение команды не удалось", op, 255, ""}},
         false,
         {}},
    };
    for (const auto& row : rows) {
        // The boiler's check time before the event, to show it is left alone by every other row.
        const QDateTime never = db->devices().GetDeviceSvCheckDateTime(kBoiler);
        clock.advanceSecs(60);
        calls.clear();
        const qint64 mark = Mark();
        // The rows show a description added straight after the name and a phone after that in
        // brackets; poll and SMS events add a second, operator-group row.
        events->OnModemEvent(row.name, row.description, row.phone);
        EXPECT_EQ(JournalSince(mark), row.rows) << row.why;
        // Only a successful poll of the boiler's phone moves its check time to the clock's now.
        EXPECT_EQ(db->devices().GetDeviceSvCheckDateTime(kBoiler) == clock.Now(), row.boilerChecked)
            << row.why;
        if (!row.boilerChecked) {
            EXPECT_EQ(db->devices().GetDeviceSvCheckDateTime(kBoiler), never) << row.why;
        }
        QStringList sounds;
        for (const QString& call : calls)
            if (call.startsWith("sound")) sounds << call;
        EXPECT_EQ(sounds, row.sounds) << row.why;
    }
}

TEST_F(IncomingEventsTest, ACallFromASupervisedDeviceIsItsLinkCheck) {
    db->devices().SetDeviceSvCheckInterval(kBoiler, 3600);
    // Its phone has no plus and its interval is 0, so a call from it checks nothing.
    db->devices().AddDevice("010000000003", "89000000003", "", "", "");  // type 01, not supervised
    const struct {
        const char* why;
        QString phone;
        QString checked;  // device whose check time is set, or none
    } rows[] = {
        {"supervised device, number with +", kBoilerPhone, kBoiler},
        {"supervised device, number without +", "79000000001", kBoiler},
        {"type 01 device with interval 0", "89000000003", ""},
        {"device not of type 01", kPumpPhone, ""},
        {"unknown number", "+79005550000", ""},
    };
    for (const auto& row : rows) {
        clock.advanceSecs(60);
        const qint64 mark = Mark();
        // A matching call sets the check time to now and journals one green row naming the object;
        // the rows show a match with or without the leading plus.
        events->OnModemCall(row.phone);
        if (row.checked.isEmpty()) {
            EXPECT_TRUE(JournalSince(mark).isEmpty()) << row.why;
            EXPECT_NE(db->devices().GetDeviceSvCheckDateTime(kBoiler), clock.Now()) << row.why;
        } else {
            EXPECT_EQ(db->devices().GetDeviceSvCheckDateTime(row.checked), clock.Now()) << row.why;
            const QList<Journal> check{
                {"Проверка связи с объектом", "Связь с объектами", 32768, "Котельная"}};
            EXPECT_EQ(JournalSince(mark), check) << row.why;
        }
    }
}

}  // namespace

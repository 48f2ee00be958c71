// Object management without widgets on a real DB.ABS: panel devices, stored panel paths,
// the checks of what was entered, add, change, delete and the tree listing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/errors.h"
#include "station/objectcommands.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/manualclock.h"

namespace {

// The panel fixture's file name, decoded from UTF-8 because it holds Cyrillic letters; SetUp
// copies this file from PANEL_FIXTURES_DIR into the test's own folder.
const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
// The path of the copied panel relative to the program folder, which is the form the commands are
// expected to store for a panel inside that folder.
const QString kKnsStored = "Objects/" + kKnsFile;
// The two device IDs the fixture panel names, in the order ReadPanelDevices returns them; tests
// address devices[0] and devices[1] by this order.
const QStringList kKnsIds = {"01002A5B6C7D", "03002A5B6C7D"};

// Each test gets a fresh temporary folder as program folder, with the KNS panel copied into its
// Objects/ subfolder and a DBManager built over it.
class ObjectCommandsTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops SetUp and the test body is skipped, so no test runs on a folder
    // where the panel copy is absent.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("Objects");
        ASSERT_TRUE(
            QFile::copy(QString(PANEL_FIXTURES_DIR) + '/' + kKnsFile, home.filePath(kKnsStored)));
        db = std::make_unique<DBManager>(home.path(), clock);
        // Every command and registry query below relies on this having run first.
        db->DataModuleCreate();
    }

    // A new ObjectCommands is built over the same DBManager on each call, so nothing carries from
    // one command to the next except what the database holds.
    ObjectCommands commands() { return ObjectCommands(*db); }
    // An object with the KNS panel and its two devices as read from the file.
    ObjectInput Kns(const QString& name, const QString& parent = QString()) {
        // The devices are read from the panel, so they carry whatever the registry already holds
        // for those IDs at the time Kns is called; tests then edit fields before adding.
        return {name, parent, kKnsStored, commands().ReadPanelDevices(kKnsStored)};
    }
    // A fatal ASSERT inside a helper leaves only the helper, not the test; the test is still
    // marked failed and the refusal text is printed.
    void Add(const ObjectInput& input) {
        const CommandResult r = commands().AddObject(input);
        ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    }
    // An object with no panel file and no devices, which AddObject accepts.
    void Add(const QString& name, const QString& parent = QString()) {
        Add(ObjectInput{name, parent, QString(), {}});
    }
    // The journal in writing order: event name and the name of the object the row belongs to
    // at the time of writing (by the object ID stored with it).
    QStringList Journal() {
        // Each row reads "EventName#ObjectID", for example the add event followed by '#' and the
        // new object's ID; ORDER BY ID gives writing order.
        QStringList rows;
        auto q =
            db->Connection().Prepare("SELECT EventName, ObjectID FROM main.Events ORDER BY ID");
        while (q.Step()) rows << q.Text(0) + '#' + q.Text(1);
        return rows;
    }

    // Members are destroyed in reverse order, so the database goes before the temporary folder
    // holding it is removed.
    QTemporaryDir home;
    ManualClock clock;
    std::unique_ptr<DBManager> db;
};

// Device rows come from the panel file, and only the registry fields of IDs already registered are
// filled in.
TEST_F(ObjectCommandsTest, PanelDevicesComeFromTheFileWithWhatTheRegistryHolds) {
    // Only the second device is registered, so the first row must come back unregistered with
    // empty fields.
    db->devices().AddDevice(kKnsIds[1], "+79001112233", "0013A200", "40A1B2C3", "7");
    const QList<DeviceRow> rows = commands().ReadPanelDevices(kKnsStored);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, kKnsIds[0]);
    EXPECT_FALSE(rows[0].registered);
    EXPECT_EQ(rows[0].phone, "");
    EXPECT_EQ(rows[1].id, kKnsIds[1]);
    EXPECT_TRUE(rows[1].registered);
    EXPECT_EQ(rows[1].phone, "+79001112233");
    EXPECT_EQ(rows[1].zigBeeDH, "0013A200");
    EXPECT_EQ(rows[1].zigBeeDL, "40A1B2C3");
    EXPECT_EQ(rows[1].rs485Adr, "7");

    // The full path reads the same; a missing file names no device; a file that is not a
    // panel is an error.
    EXPECT_EQ(commands().ReadPanelDevices(home.filePath(kKnsStored)).size(), 2);
    EXPECT_TRUE(commands().ReadPanelDevices("Objects/missing.pnlx").isEmpty());
    EXPECT_TRUE(commands().ReadPanelDevices(QString()).isEmpty());
    // A file that exists but holds plain text, to reach the error case instead of the missing-file
    // case.
    QFile junk(home.filePath("Objects/junk.pnlx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a panel at all");
    junk.close();
    EXPECT_THROW(commands().ReadPanelDevices("Objects/junk.pnlx"), StationError);
}

TEST_F(ObjectCommandsTest, ChosenFileInsideTheProgramFolderIsStoredRelative) {
    // The program folder as a subfolder, beside a folder whose name differs in case only.
    const QString folder = home.filePath("Station");
    // Station is the program folder; STATION and Station2 are its neighbours for the case and
    // prefix checks below.
    ASSERT_TRUE(QDir(home.path()).mkpath("Station/Objects"));
    ASSERT_TRUE(QDir(home.path()).mkpath("STATION/Objects"));
    ASSERT_TRUE(QDir(home.path()).mkpath("Station2"));
    // Copies are placed only where a case needs an existing file; new.pnlx is left absent on
    // purpose.
    for (const char* copy : {"Station/Objects/a.pnlx", "STATION/Objects/b.pnlx", "Station2/c.pnlx"})
        ASSERT_TRUE(QFile::copy(home.filePath(kKnsStored), home.filePath(copy)));
    // A second DBManager whose program folder is Station, so StoredPanelPath cuts relative to that
    // folder, not to home; it is used without DataModuleCreate.
    DBManager station(folder, clock);
    const ObjectCommands c(station);
    struct Case {
        const char* name;
        QString chosen;
        QString stored;
    };
    // Worked example: folder + "/Objects/a.pnlx" becomes "Objects/a.pnlx"; "Station2/c.pnlx"
    // shares the text "Station" with the folder yet is not inside it, so the comparison must go by
    // whole folder names, not by string prefix.
    const Case cases[] = {
        {"a file inside is cut to the relative path", folder + "/Objects/a.pnlx", "Objects/a.pnlx"},
        {"the folder's letter case aside, for a file not there yet",
         home.filePath("STATION/Objects/new.pnlx"), "Objects/new.pnlx"},
        {"another folder differing in case only keeps the full path",
         home.filePath("STATION/Objects/b.pnlx"), home.filePath("STATION/Objects/b.pnlx")},
        {"a folder whose name only begins alike keeps the full path",
         home.filePath("Station2/c.pnlx"), home.filePath("Station2/c.pnlx")},
        {"a file outside keeps the full path", home.filePath(kKnsStored),
         home.filePath(kKnsStored)},
        {"a Windows path reads with slashes",
         QString(folder + "/Objects/a.pnlx").replace('/', '\\'), "Objects/a.pnlx"},
    };
    // The case name is printed with any mismatch so a failure shows which rule broke.
    for (const Case& t : cases) EXPECT_EQ(c.StoredPanelPath(t.chosen), t.stored) << t.name;
}

TEST_F(ObjectCommandsTest, AddStoresDevicesObjectAndJournalRow) {
    // The leading and trailing blanks are expected to be dropped from the stored name.
    ObjectInput input = Kns("  КНС-42 ");
    // The phone is given with blanks around it and is expected stored without them.
    input.devices[0].phone = " +79001234567 ";
    input.devices[0].zigBeeDH = "0013A200";
    input.devices[0].zigBeeDL = "40A1B2C3";
    input.devices[0].rs485Adr = "12";
    const CommandResult r = commands().AddObject(input);
    ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    EXPECT_EQ(r.name, "КНС-42");  // blanks around the name are no part of it

    const QString id = db->objects().GetObjectID("КНС-42");
    EXPECT_EQ(db->objects().GetObjectPNLXFile(id), kKnsStored);
    // A top-level object stores "0" as its parent ID.
    EXPECT_EQ(db->objects().GetObjectParentID(id), "0");
    // The stored device list is every ID followed by CRLF, in panel order.
    EXPECT_EQ(db->objects().GetObjectDeviceList("КНС-42"), "01002A5B6C7D\r\n03002A5B6C7D\r\n");
    EXPECT_EQ(db->devices().GetDevicePhone(kKnsIds[0]), "+79001234567");
    EXPECT_EQ(db->devices().GetDeviceZigBeeDH(kKnsIds[0]), "0013A200");
    EXPECT_EQ(db->devices().GetDeviceZigBeeDL(kKnsIds[0]), "40A1B2C3");
    EXPECT_EQ(db->devices().GetDeviceRS485Adr(kKnsIds[0]), "12");
    // The second device is registered too, even though all its fields were left empty.
    EXPECT_TRUE(db->devices().DeviceExists(kKnsIds[1]));
    EXPECT_EQ(Journal().last(), "Добавление объекта#" + id);
}

TEST_F(ObjectCommandsTest, BadInputIsRefusedAndNothingIsStored) {
    // An existing object, both for the duplicate-name case and as the only name that must remain
    // after each refusal.
    Add("Котельная");
    QFile junk(home.filePath("Objects/junk.pnlx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("TPF0 but nothing after it");
    junk.close();
    struct Case {
        const char* name;
        std::function<void(ObjectInput&)> enter;
        // Refusals are matched by prefix, so a case may give only the opening words of the
        // message.
        QString refusal;  // the start of the message
    };
    // Each case changes one field of an otherwise valid input; an empty name and a name of blanks
    // give the same kNameTaken message as a duplicate.
    const Case cases[] = {
        {"empty name", [](ObjectInput& i) { i.name = ""; }, objectmessages::kNameTaken},
        {"name of blanks only", [](ObjectInput& i) { i.name = "   "; }, objectmessages::kNameTaken},
        {"name another object bears, letter case aside",
         [](ObjectInput& i) { i.name = "КОТЕЛЬНАЯ"; }, objectmessages::kNameTaken},
        {"phone with letters", [](ObjectInput& i) { i.devices[1].phone = "8-912-ABC"; },
         "Номер телефона «8-912-ABC» устройства 03002A5B6C7D нельзя набрать"},
        {"phone with a plus inside", [](ObjectInput& i) { i.devices[0].phone = "7+9001234567"; },
         "Номер телефона «7+9001234567»"},
        {"phone with blanks inside", [](ObjectInput& i) { i.devices[0].phone = "+7 900 123"; },
         "Номер телефона «+7 900 123»"},
        {"phone longer than an SMS address holds",
         [](ObjectInput& i) { i.devices[0].phone = QString(21, '1'); }, "Номер телефона"},
        {"RS-485 address that is no number", [](ObjectInput& i) { i.devices[0].rs485Adr = "A1"; },
         "RS485 адрес «A1» устройства 01002A5B6C7D должен быть целым числом"},
        {"negative RS-485 address", [](ObjectInput& i) { i.devices[0].rs485Adr = "-1"; },
         "RS485 адрес «-1»"},
        {"panel file that is not a panel", [](ObjectInput& i) { i.pnlxFile = "Objects/junk.pnlx"; },
         "Файл «Objects/junk.pnlx» не является файлом панели объекта"},
        {"parent that does not exist", [](ObjectInput& i) { i.parentName = "Нет такого"; },
         "Объект «Нет такого», выбранный в поле \"Ветка\", не найден"},
    };
    // The input is rebuilt from the panel for every case, so one case's edit never leaks into the
    // next.
    for (const Case& t : cases) {
        ObjectInput input = Kns("Насосная");
        t.enter(input);
        const CommandResult r = commands().AddObject(input);
        EXPECT_TRUE(r.refusal.startsWith(t.refusal)) << t.name << ": " << r.refusal.toStdString();
        // After any refusal the object list is unchanged and not even the first device is
        // registered, so every check runs before anything is written.
        EXPECT_EQ(db->objects().GetObjectNames(), QStringList{"Котельная"}) << t.name;
        EXPECT_FALSE(db->devices().DeviceExists(kKnsIds[0])) << t.name;
    }
    // Only the add done by Add("Котельная") is journalled; refused adds write no row.
    EXPECT_EQ(Journal().filter(QRegularExpression("^Добавление объекта")).size(), 1);
}

TEST_F(ObjectCommandsTest, AMissingPanelFileIsStoredWithoutDevices) {
    // The panel file does not exist and no devices are given, yet the add succeeds and keeps the
    // path as entered.
    const CommandResult r = commands().AddObject({"Щит", QString(), "Objects/later.pnlx", {}});
    ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    EXPECT_EQ(db->objects().GetObjectPNLXFile(db->objects().GetObjectID("Щит")),
              "Objects/later.pnlx");
    EXPECT_EQ(db->objects().GetObjectDeviceList("Щит"), "");
}

TEST_F(ObjectCommandsTest, ChangeKeepsItsOwnNameButNotAnothers) {
    // Builds the chain Район, then КНС-42 under it, then Котельная under КНС-42.
    Add("Район");
    Add(Kns("КНС-42", "Район"));
    Add("Котельная", "КНС-42");

    // Renaming an object to its own name in other letter case must not count as taking a name.
    ObjectInput edit = Kns("кнс-42", "Район");  // its own name in other letters
    edit.devices[1].rs485Adr = "3";
    CommandResult r = commands().UpdateObject("КНС-42", edit);
    ASSERT_TRUE(r.done()) << r.refusal.toStdString();
    EXPECT_EQ(r.name, "кнс-42");
    // The renamed object keeps its place in the name list.
    EXPECT_EQ(db->objects().GetObjectNames(), (QStringList{"Район", "кнс-42", "Котельная"}));
    EXPECT_EQ(db->devices().GetDeviceRS485Adr(kKnsIds[1]), "3");

    // Taking the name of a different object is refused even while editing.
    r = commands().UpdateObject("кнс-42", Kns("Район"));
    EXPECT_EQ(r.refusal, objectmessages::kNameTaken);
    // Neither the object itself nor an object below it can be its parent.
    for (const char* parent : {"кнс-42", "Котельная"}) {
        r = commands().UpdateObject("кнс-42", Kns("кнс-42", parent));
        EXPECT_EQ(r.refusal,
                  "Объект не может находиться в ветке самого себя или своего дочернего объекта")
            << parent;
    }
    // ParentChoices leaves out the object itself and everything below it; with no object it offers
    // every name.
    EXPECT_EQ(commands().ParentChoices("кнс-42"), QStringList{"Район"});
    EXPECT_EQ(commands().ParentChoices(QString()), (QStringList{"Район", "кнс-42", "Котельная"}));
    EXPECT_EQ(commands().ParentName("Котельная"), "кнс-42");
    // A top-level object has an empty parent name.
    EXPECT_EQ(commands().ParentName("Район"), "");
    r = commands().UpdateObject("Удалённый", Kns("Новый"));
    EXPECT_EQ(r.refusal, "Объект «Удалённый» не найден");
}

TEST_F(ObjectCommandsTest, DeleteJournalsFirstAndKeepsDevices) {
    Add("Район");
    Add(Kns("КНС-42", "Район"));
    // IDs are taken before deleting, because the names cannot be looked up once the objects are
    // gone.
    const QString parentID = db->objects().GetObjectID("Район");
    const QString childID = db->objects().GetObjectID("КНС-42");

    // A parent is refused while it still has a child.
    EXPECT_EQ(commands().DeleteObject("Район").refusal, objectmessages::kHasChildren);
    EXPECT_EQ(commands().DeleteObject("Нет такого").refusal, "Объект «Нет такого» не найден");
    // An empty name is refused as nothing selected.
    EXPECT_EQ(commands().CheckDelete(QString()).refusal, objectmessages::kNoObjectSelected);
    // The child goes first, after which the parent has no children and can be deleted.
    ASSERT_TRUE(commands().DeleteObject("КНС-42").done());
    ASSERT_TRUE(commands().DeleteObject("Район").done());

    EXPECT_TRUE(db->objects().GetObjectNames().isEmpty());
    // Deleting objects leaves their devices registered.
    EXPECT_TRUE(db->devices().DeviceExists(kKnsIds[0]));
    EXPECT_TRUE(db->devices().DeviceExists(kKnsIds[1]));
    const QStringList journal = Journal();
    // The two last journal rows are the delete events, in deletion order, each carrying the ID the
    // object had.
    EXPECT_EQ(journal.mid(journal.size() - 2),
              (QStringList{"Удаление объекта#" + childID, "Удаление объекта#" + parentID}));
}

TEST_F(ObjectCommandsTest, TreeListsParentsBeforeChildrenInNameOrder) {
    // Added out of name order, so the listing has to sort rather than keep insertion order.
    Add("Район Б");
    Add("Район А");
    Add(Kns("КНС-42", "Район Б"));
    Add("Вход", "КНС-42");
    Add("Аварийный щит", "Район Б");
    // A parent reference that points at the object itself (from an older station) does not
    // loop and leaves the object at the top.
    db->objects().AddObject("Петля", "0", QString(), QString());
    const QString loop = db->objects().GetObjectID("Петля");
    db->objects().UpdateObject(loop, "Петля", loop, QString(), QString());

    QStringList lines;
    // Each line is two blanks per depth level, then name, panel path and comma-joined device IDs
    // separated by '|'; for example "Вход" at depth 2 gives "    Вход||".
    for (const ObjectTreeLine& l : commands().ObjectTree())
        lines << QString(2 * l.depth, ' ') + l.name + '|' + l.pnlxFile + '|' +
                     l.deviceIDs.join(',');
    // Top-level objects come in name order and each child list is sorted too, so "Аварийный щит"
    // precedes "КНС-42" under "Район Б".
    EXPECT_EQ(lines,
              (QStringList{"Петля||", "Район А||", "Район Б||", "  Аварийный щит||",
                           "  КНС-42|" + kKnsStored + '|' + kKnsIds.join(','), "    Вход||"}));
}

}  // namespace

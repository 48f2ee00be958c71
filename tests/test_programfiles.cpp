// Tests of the program file check and the automatic object creation on real program folders:
// templates copied from the panel fixtures, a real DB.ABS, panels read back from disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "codec/panelmodel.h"
#include "common/errors.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"
#include "store/sqlite.h"
#include "support/files.h"
#include "support/manualclock.h"

namespace {

// Its bracket key is six characters, so TemplateKey gives A1B2C3, which the identifier
// 01001FA1B2C3 matches through the characters from its seventh on.
const QString kCabinet = QStringLiteral("Шкаф[A1B2C3].pnlx");          // 16-bit container
// Tests mostly copy this fixture under other names, because the key in the copy's name decides
// which identifier it fits, not the fixture's own name.
const QString kCabinet32 = QStringLiteral("Шкаф[01000AD4E5F6].pnlx");  // 32-bit, key D4E5F6
// The fixture's panel also holds identifiers that are not template addresses, so the tests can
// show that only template addresses are rewritten.
const QString kTricky = QStringLiteral("Щит учёта[7E57AB].pnlx");
// A failed automatic creation journals this text, then the identifier as sent, then a closing
// bracket.
const QString kFailurePrefix =
    QStringLiteral("Автоматическое добавление объекта не удалось - нет исходника PackID=[");
// Every automatic-creation journal row carries this group, on success and on failure.
const QString kGroup = QStringLiteral("Системное событие");

// One journal row as read from disk; the defaulted comparison lets whole lists be compared with a
// single EXPECT_EQ.
struct EventRow {
    QString name;
    QString group;
    qint64 objectID = 0;
    bool operator==(const EventRow&) const = default;
};

// Googletest finds PrintTo by argument lookup, so a failing comparison of rows shows name, group
// and object id instead of raw bytes.
void PrintTo(const EventRow& row, std::ostream* os) {
    *os << row.name.toStdString() << " | " << row.group.toStdString() << " | " << row.objectID;
}

// Identifiers of a panel file with their counts, as "ID×count" in component order.
QStringList PanelIDs(const QString& path) {
    // CollectPackIDs fills two parallel lists, where the i-th count belongs to the i-th
    // identifier; they are joined as in "01001FA1B2C3×17".
    const codec::PanelModel panel = codec::PanelModel::Load(path);
    QStringList ids, counts;
    panel.CollectPackIDs(ids, counts);
    QStringList out;
    for (int i = 0; i < ids.size(); ++i) out << ids[i] + "×" + counts[i];
    return out;
}

class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in a void function only returns from it, so StartIn is not reached without a
        // usable temporary folder.
        ASSERT_TRUE(dir.isValid());
        StartIn(dir.path());
    }

    // A program folder with empty Src/ and Objects/ and a new DB.ABS, as the station starts.
    void StartIn(const QString& folder) {
        // The old manager is released before home changes, so two managers never hold databases at
        // once when a table row moves to a fresh folder.
        db.reset();
        home = folder;
        ASSERT_TRUE(QDir(home).mkpath("Src"));
        ASSERT_TRUE(QDir(home).mkpath("Objects"));
        db = std::make_unique<DBManager>(home, clock);
        // Recent-event lines go into the same list as the refresh and select hooks, so tests can
        // check the order of the three.
        db->OnRecentEvent = [this](const QString& line, int) { steps << "event " + line; };
        // Each progress call is kept as "position/maximum caption delay", for example "1/8
        // Проверка файлов программы 500".
        db->OnShowProgress = [this](int position, int maximum, const QString& caption, int delay) {
            progress << QString("%1/%2 %3 %4").arg(position).arg(maximum).arg(caption).arg(delay);
        };
        // Creation may journal rows of its own. Steps, progress and startEvents are taken only
        // after it, so they hold just what the test causes.
        db->DataModuleCreate();
        steps.clear();
        progress.clear();
        startEvents = Events().size();
    }
    void TearDown() override { db.reset(); }

    // The name in Src/ decides the template's key and prefix, so copying under another name lets
    // one fixture stand for another template.
    void AddTemplate(const QString& fixture, const QString& as = {}) {
        const QString target = home + "/Src/" + (as.isEmpty() ? fixture : as);
        ASSERT_TRUE(QFile::copy(PanelFixture(fixture), target)) << target.toStdString();
    }

    // Both hooks only append to steps, so a test sees whether the object tree was refreshed and
    // which item was selected, in call order.
    programfiles::RegisterHooks Hooks() {
        programfiles::RegisterHooks hooks;
        hooks.RefreshObjectList = [this] { steps << "refresh"; };
        hooks.SelectObjectListItem = [this](const QString& name) { steps << "select " + name; };
        return hooks;
    }

    // The tests expect true when the device was known or objects were made, false when no template
    // fits, and an exception for file errors.
    bool Register(const QString& id, const QString& phone = "79001234567") {
        return programfiles::RegisterDevice(*db, home, id, phone, Hooks());
    }

    // Journal rows on disk, in order.
    QList<EventRow> Events() {
        QList<EventRow> rows;
        // Ordering by ID gives insertion order. An empty ObjectID converts to 0, the value failure
        // rows are expected to carry.
        auto q = db->Connection().Prepare(
            "SELECT EventName, EventGroup, ObjectID FROM main.Events ORDER BY ID");
        while (q.Step()) rows.append({q.Text(0), q.Text(1), q.Text(2).toLongLong()});
        return rows;
    }
    // Rows journalled before startEvents, such as those of database creation, are dropped.
    QList<EventRow> NewEvents() { return Events().mid(startEvents); }

    // One "ID phone" line per device in rowid order, so duplicate device rows would show as extra
    // lines.
    QStringList DeviceRows() {
        QStringList rows;
        auto q = db->Connection().Prepare("SELECT ID, GSMPhone FROM main.Devices ORDER BY rowid");
        while (q.Step()) rows << q.Text(0) + " " + q.Text(1);
        return rows;
    }

    // Read through the manager's object list; the check test compares this list with the Objects
    // table on disk.
    QList<ObjectRecord> Objects() { return db->objects().GetAllObjects(); }

    // Files and folders both count, so any panel or folder left in Objects/ makes the list
    // non-empty.
    QStringList ObjectFolder() const {
        return QDir(home + "/Objects").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The fixture's own folder; table-driven tests replace home with a per-row temporary folder
    // through StartIn.
    QTemporaryDir dir;
    ManualClock clock;
    QString home;
    std::unique_ptr<DBManager> db;
    QStringList steps;
    QStringList progress;
    qsizetype startEvents = 0;
};

// --- Reading identifiers and template names -------------------------------------------------

TEST(ProgramFilesNames, IdentifierPartsAndTemplateKeys) {
    // Expected parts of an identifier. Address: everything after the first two characters. Key:
    // everything from the seventh. Model number: the four characters after the first two, read as
    // hex. So 01001FA1B2C3 gives address 001FA1B2C3, key A1B2C3 and model 0x001F = 31. Only twelve
    // characters with no slash or backslash in the address are usable.
    struct Row {
        const char* what;
        QString id;
        QString address;
        QString key;
        int model;
        bool usable;
    } rows[] = {
        {"model number is hexadecimal", "01001FA1B2C3", "001FA1B2C3", "A1B2C3", 31, true},
        {"large model number", "01FFFFA1B2C3", "FFFFA1B2C3", "A1B2C3", 65535, true},
        {"lower-case hex model number", "0100ffA1B2C3", "00ffA1B2C3", "A1B2C3", 255, true},
        {"non-hex model number reads as zero", "01ZZ1FA1B2C3", "ZZ1FA1B2C3", "A1B2C3", 0, true},
        {"signed model text is not hex", "01+01FA1B2C3", "+01FA1B2C3", "A1B2C3", 0, true},
        {"eleven characters are not usable", "01001FA1B2C", "001FA1B2C", "A1B2C", 31, false},
        {"empty identifier", "", "", "", 0, false},
        {"path separator in the address", "01/../A1B2C3", "/../A1B2C3", "A1B2C3", 0, false},
        {"backslash in the address", "01\\..\\A1B2C3", "\\..\\A1B2C3", "A1B2C3", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto parts = programfiles::SplitDeviceID(row.id);
        EXPECT_EQ(parts.address, row.address);
        EXPECT_EQ(parts.key, row.key);
        EXPECT_EQ(parts.modelNumber, row.model);
        EXPECT_EQ(parts.usable(), row.usable);
    }

    // The key is the text inside the first bracket pair, cut to its last six characters when it
    // has twelve. The prefix is the text before the first '[', or the whole name when there is
    // none.
    struct NameRow {
        const char* what;
        QString file;
        QString key;
        QString prefix;
    } names[] = {
        {"six-character key", "Шкаф[A1B2C3].pnlx", "A1B2C3", "Шкаф"},
        {"twelve-character key keeps its last six", "Шкаф[01000AD4E5F6].pnlx", "D4E5F6", "Шкаф"},
        {"other lengths kept whole", "Щит[A1B2C].pnlx", "A1B2C", "Щит"},
        {"first brackets count", "Насос[A1B2C3][FFFFFF].pnlx", "A1B2C3", "Насос"},
        {"no brackets: no key", "Шкаф.pnlx", "", "Шкаф.pnlx"},
        {"closing bracket first: no key", "a]b[c].pnlx", "", "a]b"},
    };
    for (const NameRow& row : names) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(programfiles::TemplateKey(row.file), row.key);
        EXPECT_EQ(programfiles::TemplatePrefix(row.file), row.prefix);
    }

    const auto device = programfiles::SplitDeviceID("01001FA1B2C3");
    // The model number is padded to three digits: 31 gives "-031", 500 stays "-500".
    EXPECT_EQ(programfiles::AutoObjectName("Шкаф", device.modelNumber), "Шкаф-031");
    // The panel path replaces the identifier's first two characters with "00": 01001FA1B2C3 gives
    // the file Шкаф-031[00001FA1B2C3].pnlx.
    EXPECT_EQ(programfiles::ObjectPanelPath("Шкаф", device), "Objects/Шкаф-031[00001FA1B2C3].pnlx");
    EXPECT_EQ(programfiles::AutoObjectName("Шкаф", 500), "Шкаф-500");
}

// --- RegisterDevice ---------------------------------------------------------------------------

TEST_F(ProgramFilesTest, KnownDeviceOnlyTakesTheSendersNumber) {
    // A fitting template is present, so any object creation on the known-device path would show in
    // the registry, folder and journal checks.
    AddTemplate(kCabinet);
    db->devices().AddDevice("01001FA1B2C3", "79001112233", "DH", "DL", "7");
    // The rows run in order against the same stored device. The phone is compared as text, so a
    // leading plus makes a different number that replaces the stored one.
    struct Row {
        const char* what;
        QString sender;
        QString stored;
    } rows[] = {
        {"new number is stored", "79004445566", "79004445566"},
        {"same number stays", "79004445566", "79004445566"},
        {"number with plus is another number", "+79004445566", "+79004445566"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Register("01001FA1B2C3", row.sender));
        EXPECT_EQ(db->devices().GetDevicePhone("01001FA1B2C3"), row.stored);
    }
    // The other device fields, the registry and the journal are untouched.
    EXPECT_EQ(db->devices().GetDeviceZigBeeDH("01001FA1B2C3"), "DH");
    EXPECT_EQ(db->devices().GetDeviceRS485Adr("01001FA1B2C3"), "7");
    EXPECT_TRUE(Objects().isEmpty());
    EXPECT_TRUE(NewEvents().isEmpty());
    EXPECT_TRUE(ObjectFolder().isEmpty());
    EXPECT_TRUE(steps.isEmpty());
}

// Each row registers an unknown identifier into a fresh program folder holding one template, and
// expects exactly one object built from it.
TEST_F(ProgramFilesTest, UnknownDeviceGetsAnObjectMadeFromItsTemplate) {
    struct Row {
        const char* what;
        QString fixture;
        QString templateName;  // name in Src/
        QString id;
        QString object;
        QString path;
        QStringList ids;  // identifiers of the new panel, in component order with counts
    } rows[] = {
        {"six-character key",
         kCabinet,
         kCabinet,
         "01001FA1B2C3",
         "Шкаф-031",
         "Objects/Шкаф-031[00001FA1B2C3].pnlx",
         {"01001FA1B2C3×17", "05001FA1B2C3×7"}},
        {"twelve-character key compares its last six",
         kCabinet32,
         "Шкаф[01001FA1B2C3].pnlx",
         "01001FA1B2C3",
         "Шкаф-031",
         "Objects/Шкаф-031[00001FA1B2C3].pnlx",
         {"01001FA1B2C3×17", "05001FA1B2C3×7"}},
        {"upper-case extension from a Windows folder",
         kCabinet,
         "Шкаф[A1B2C3].PNLX",
         "01001FA1B2C3",
         "Шкаф-031",
         "Objects/Шкаф-031[00001FA1B2C3].pnlx",
         {"01001FA1B2C3×17", "05001FA1B2C3×7"}},
        {"model number of three digits",
         kCabinet,
         kCabinet,
         "0501F4A1B2C3",
         "Шкаф-500",
         "Objects/Шкаф-500[0001F4A1B2C3].pnlx",
         {"0101F4A1B2C3×17", "0501F4A1B2C3×7"}},
        {"only template addresses change",
         kTricky,
         kTricky,
         "02003C7E57AB",
         "Щит учёта-060",
         "Objects/Щит учёта-060[00003C7E57AB].pnlx",
         // The empty identifier and 05FFFFFFFFFF are not template addresses; the lower-case
         // type of 0a0000000000 is kept as it stands.
         {"02003C7E57AB×12", "×1", "0a003C7E57AB×1", "05FFFFFFFFFF×2"}},
    };
    // A fresh folder per row keeps object ids, devices and journal rows from earlier rows out of
    // the expectations.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir caseDir;
        StartIn(caseDir.path());
        AddTemplate(row.fixture, row.templateName);

        ASSERT_TRUE(Register(row.id, "79005550000"));

        const auto objects = Objects();
        ASSERT_EQ(objects.size(), 1);
        EXPECT_EQ(objects[0].name, row.object);
        // A new object is stored with parent "0".
        EXPECT_EQ(objects[0].parentID, "0");
        EXPECT_EQ(objects[0].pnlxFile, row.path);
        // The device list holds the single identifier followed by CR LF, the separator the check
        // test also uses between identifiers.
        EXPECT_EQ(objects[0].deviceList, row.id + "\r\n");
        EXPECT_EQ(DeviceRows(), QStringList{row.id + " 79005550000"});
        // The journal row is tied to the new object's id, not 0 as on failure.
        EXPECT_EQ(NewEvents(),
                  (QList<EventRow>{{"Автоматическое добавление объекта PackID=[" + row.id + "]",
                                    kGroup, objects[0].id.toLongLong()}}));
        // The tree is refreshed before the row is journalled and the object selected after.
        ASSERT_EQ(steps.size(), 3);
        EXPECT_EQ(steps[0], "refresh");
        // The recent-event line ends with the journal text and the new object's name in brackets.
        EXPECT_TRUE(steps[1].endsWith("Автоматическое добавление объекта PackID=[" + row.id +
                                      "] [" + row.object + "]"))
            << steps[1].toStdString();
        EXPECT_EQ(steps[2], "select " + row.object);

        // The panel: re-addressed, otherwise the template exactly, in the template's form.
        const QString made = home + '/' + row.path;
        ASSERT_TRUE(QFileInfo(made).isFile());
        // Template identifiers keep their first two characters and take the device's ten-character
        // address. For 0501F4A1B2C3 the template's 01… and 05… become 0101F4A1B2C3 and
        // 0501F4A1B2C3.
        EXPECT_EQ(PanelIDs(made), row.ids);
        codec::PanelModel panel = codec::PanelModel::Load(made);
        const codec::PanelModel original = codec::PanelModel::Load(PanelFixture(row.fixture));
        // Writing the zero address back in place of the device's must give the fixture's tree
        // exactly, which shows that nothing but addresses changed.
        panel.ReplacePackIDs("00" + row.id.mid(2), "000000000000", false);
        EXPECT_TRUE(panel.root() == original.root());
        // The new panel keeps the template's container form, language, padding and resource name,
        // so a 32-bit template yields a 32-bit panel.
        EXPECT_EQ(panel.file().container.form, original.file().container.form);
        EXPECT_EQ(panel.file().container.language, original.file().container.language);
        EXPECT_EQ(panel.file().container.padded, original.file().container.padded);
        EXPECT_EQ(panel.file().container.resourceName, original.file().container.resourceName);
        // The database in caseDir is closed before caseDir is removed at the end of the iteration.
        db.reset();
    }
}

// Each row leaves no fitting template, so registration must return false and write only one
// failure row.
TEST_F(ProgramFilesTest, UnknownDeviceWithoutTemplateJournalsExactlyTheFailure) {
    struct Row {
        const char* what;
        QString id;
        // Prepares the Src folder for the row. The cases cover a lower-case key, a folder instead
        // of a file, a .bak extension, a missing Src, and identifiers that are too short, empty or
        // hold a path.
        std::function<void(const QString& home)> prepare;
    } rows[] = {
        {"no template with the key", "01001FA1B2C4",
         [](const QString& h) { QFile::copy(PanelFixture(kCabinet), h + "/Src/" + kCabinet); }},
        {"letter case of the key counts", "01001FA1B2C3",
         [](const QString& h) {
             QFile::copy(PanelFixture(kCabinet), h + "/Src/Шкаф[a1b2c3].pnlx");
         }},
        {"eleven-character identifier never fits", "01001FA1B2C",
         [](const QString& h) {
             QFile::copy(PanelFixture(kCabinet), h + "/Src/Шкаф[A1B2C].pnlx");
         }},
        {"address holding a path is refused", "01/../A1B2C3",
         [](const QString& h) { QFile::copy(PanelFixture(kCabinet), h + "/Src/" + kCabinet); }},
        {"folder named like a template is passed over", "01001FA1B2C3",
         [](const QString& h) { QDir(h).mkpath("Src/" + kCabinet); }},
        {"other extension is not a template", "01001FA1B2C3",
         [](const QString& h) {
             QFile::copy(PanelFixture(kCabinet), h + "/Src/Шкаф[A1B2C3].bak");
         }},
        {"no template folder", "01001FA1B2C3",
         [](const QString& h) { QDir(h + "/Src").removeRecursively(); }},
        {"empty identifier", "", [](const QString&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir caseDir;
        StartIn(caseDir.path());
        row.prepare(home);

        EXPECT_FALSE(Register(row.id));

        // One failure row with object id 0 and the identifier as sent, even when it is empty.
        EXPECT_EQ(NewEvents(), (QList<EventRow>{{kFailurePrefix + row.id + "]", kGroup, 0}}));
        EXPECT_EQ(steps.size(), 1);  // the recent-events line only: no refresh, no select
        // A failed registration stores no device, so the next packet from the device tries again.
        EXPECT_TRUE(DeviceRows().isEmpty());
        EXPECT_TRUE(Objects().isEmpty());
        EXPECT_TRUE(ObjectFolder().isEmpty());
        db.reset();
    }
}

TEST_F(ProgramFilesTest, EveryFittingTemplateMakesAnObjectForOneDevice) {
    AddTemplate(kCabinet);
    // Copied under a name whose key's last six characters are A1B2C3, so two templates fit the
    // same identifier.
    AddTemplate(kCabinet32, "Насос[01000AA1B2C3].pnlx");
    AddTemplate(kTricky);  // another key: not used

    ASSERT_TRUE(Register("01001FA1B2C3"));

    // Name order of the folder listing: "Насос" before "Шкаф".
    const auto objects = Objects();
    // Each fitting template makes its own object, named from that template's prefix.
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].name, "Насос-031");
    EXPECT_EQ(objects[0].pnlxFile, "Objects/Насос-031[00001FA1B2C3].pnlx");
    EXPECT_EQ(objects[1].name, "Шкаф-031");
    EXPECT_EQ(objects[1].pnlxFile, "Objects/Шкаф-031[00001FA1B2C3].pnlx");
    for (const auto& object : objects) EXPECT_EQ(object.deviceList, "01001FA1B2C3\r\n");
    // The device table holds one row per identifier.
    EXPECT_EQ(DeviceRows(), QStringList{"01001FA1B2C3 79001234567"});
    const QString added = "Автоматическое добавление объекта PackID=[01001FA1B2C3]";
    // One journal row per object made, each tied to its own object.
    EXPECT_EQ(NewEvents(), (QList<EventRow>{{added, kGroup, objects[0].id.toLongLong()},
                                            {added, kGroup, objects[1].id.toLongLong()}}));
    EXPECT_EQ(steps.filter("select"), (QStringList{"select Насос-031", "select Шкаф-031"}));
    EXPECT_EQ(ObjectFolder(),
              (QStringList{"Насос-031[00001FA1B2C3].pnlx", "Шкаф-031[00001FA1B2C3].pnlx"}));

    // The next packet of the device finds it known.
    steps.clear();
    // The device is stored now, so the second packet takes the known-device path and adds no
    // object or journal row.
    EXPECT_TRUE(Register("01001FA1B2C3"));
    EXPECT_EQ(Objects().size(), 2);
    EXPECT_EQ(NewEvents().size(), 2);
}

TEST_F(ProgramFilesTest, FileErrorsEndTheRegistrationAndStoreNothing) {
    // The panel file the registration would write for 01001FA1B2C3 from the template Шкаф.
    const QString panel = home + "/Objects/Шкаф-031[00001FA1B2C3].pnlx";
    struct Row {
        const char* what;
        std::function<void()> prepare;
        QString named;           // a part of the file name the message must carry
        const char* panelAfter;  // the object panel's content afterwards; nullptr: no file
    } rows[] = {
        {"object folder missing",
         [&] {
             AddTemplate(kCabinet);
             QDir(home + "/Objects").removeRecursively();
         },
         "Шкаф-031[00001FA1B2C3].pnlx", nullptr},
        {"damaged template leaves the existing panel as it was",
         [&] {
             // Bytes that are no readable panel, placed under the template's name; the row checks
             // that reading it fails before the target panel is touched.
             ASSERT_TRUE(WriteBytes(home + "/Src/" + kCabinet,
                                    QByteArray("\xFF\x0A\x00TF_MAIN\x00garbage", 18)));
             ASSERT_TRUE(WriteBytes(panel, "earlier panel"));
         },
         kCabinet, "earlier panel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows share the fixture's folder, so both folders are recreated empty before each row
        // prepares its own state.
        QDir(home + "/Src").removeRecursively();
        QDir(home + "/Objects").removeRecursively();
        ASSERT_TRUE(QDir(home).mkpath("Src") && QDir(home).mkpath("Objects"));
        row.prepare();
        // Registration must throw a StationError naming the file. Returning normally counts as a
        // test failure.
        try {
            Register("01001FA1B2C3");
            ADD_FAILURE() << "no error";
        } catch (const StationError& error) {
            EXPECT_TRUE(error.message().contains(row.named)) << error.message().toStdString();
        }
        // A file error leaves no device, object or journal row behind.
        EXPECT_TRUE(DeviceRows().isEmpty());
        EXPECT_TRUE(Objects().isEmpty());
        EXPECT_TRUE(NewEvents().isEmpty());
        if (row.panelAfter)
            EXPECT_EQ(ReadBytes(panel), row.panelAfter);
        else
            EXPECT_FALSE(QFile::exists(panel));
    }
}

// --- CheckProgramFiles ------------------------------------------------------------------------

TEST_F(ProgramFilesTest, CheckRestoresMissingPanelsOfOneAddressOnly) {
    // The only template, key A1B2C3 and prefix Шкаф.
    AddTemplate(kCabinet);
    // A panel that is present, stored the Windows way.
    const QString present = home + "/Objects/Present.pnlx";
    // Present.pnlx exists on disk, so its object row must be skipped and its bytes kept.
    ASSERT_TRUE(QFile::copy(PanelFixture(kCabinet), present));
    // Each object row and the panel path it should have after the check. A panel is restored only
    // when every listed identifier shares one address, that address fits a template, and the file
    // is missing. For 0102A5A1B2C3 the model 0x02A5 = 677 gives Шкаф-677 under the template's
    // prefix while the object keeps its own name. Backslash paths are rewritten with forward
    // slashes.
    struct Row {
        const char* what;
        QString name;
        QString parent;
        QString path;
        QString devices;
        QString pathAfter;  // empty: unchanged
    } rows[] = {
        {"same address restored", "Котельная", "0", "Objects\\Шкаф-031[00001FA1B2C3].pnlx",
         "01001FA1B2C3\r\n05001FA1B2C3\r\n", "Objects/Шкаф-031[00001FA1B2C3].pnlx"},
        {"restored under the template's name", "Насосная", "1", "Objects/old.pnlx",
         "0102A5A1B2C3\r\n", "Objects/Шкаф-677[0002A5A1B2C3].pnlx"},
        {"mixed addresses left alone", "Смешанный", "0", "Objects/mixed.pnlx",
         "01001FA1B2C3\r\n01001FA1B2C4\r\n", ""},
        {"empty device list left alone", "Пустой", "0", "Objects/empty.pnlx", "", ""},
        {"no fitting template left alone", "Чужой", "0", "Objects/other.pnlx", "01001FFFFFFF\r\n",
         ""},
        {"short identifier left alone", "Короткий", "0", "Objects/short.pnlx", "01001FA1B2C\r\n",
         ""},
        {"address that is a path left alone", "Путь", "0", "Objects/path.pnlx", "01/../A1B2C3\r\n",
         ""},
        {"present panel left alone", "Есть", "0", "Objects\\Present.pnlx", "01001FA1B2C3\r\n", ""},
    };
    // Objects are added in table order, so objects[i] below belongs to rows[i].
    for (const Row& row : rows)
        db->objects().AddObject(row.name, row.parent, row.path, row.devices);
    const QByteArray presentBytes = ReadBytes(present);

    programfiles::CheckProgramFiles(*db, home);

    const auto objects = Objects();
    // The check adds and removes no objects; only panel paths may change.
    ASSERT_EQ(objects.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        EXPECT_EQ(objects[i].name, row.name);
        EXPECT_EQ(objects[i].parentID, row.parent);
        EXPECT_EQ(objects[i].deviceList, row.devices);
        EXPECT_EQ(objects[i].pnlxFile, row.pathAfter.isEmpty() ? row.path : row.pathAfter);
    }
    // Both restored panels carry the device address in every template identifier, with each
    // identifier's first two characters kept.
    EXPECT_EQ(PanelIDs(home + "/Objects/Шкаф-031[00001FA1B2C3].pnlx"),
              (QStringList{"01001FA1B2C3×17", "05001FA1B2C3×7"}));
    EXPECT_EQ(PanelIDs(home + "/Objects/Шкаф-677[0002A5A1B2C3].pnlx"),
              (QStringList{"0102A5A1B2C3×17", "0502A5A1B2C3×7"}));
    // Only the two restored panels are added; skipped rows leave no file.
    EXPECT_EQ(ObjectFolder(), (QStringList{"Present.pnlx", "Шкаф-031[00001FA1B2C3].pnlx",
                                           "Шкаф-677[0002A5A1B2C3].pnlx"}));
    EXPECT_EQ(ReadBytes(present), presentBytes);
    // No journal row, no device; one progress step per object, then the window closes.
    EXPECT_TRUE(NewEvents().isEmpty());
    EXPECT_TRUE(DeviceRows().isEmpty());
    // One call per object, i of 8, with delay 500, then a final 8 of 8 with delay 0.
    QStringList expected;
    for (int i = 1; i <= int(std::size(rows)); ++i)
        expected << QString("%1/8 Проверка файлов программы 500").arg(i);
    expected << "8/8 Проверка файлов программы 0";
    EXPECT_EQ(progress, expected);
    // Both copies of the registry agree.
    auto disk = db->Connection().Prepare("SELECT PNLXFile FROM main.Objects ORDER BY ID");
    for (const auto& object : objects) {
        ASSERT_TRUE(disk.Step());
        EXPECT_EQ(disk.Text(0), object.pnlxFile);
    }
}

TEST_F(ProgramFilesTest, CheckStopsWithoutEitherFolder) {
    AddTemplate(kCabinet);
    db->objects().AddObject("Котельная", "0", "Objects/gone.pnlx", "01001FA1B2C3\r\n");
    // Each pass removes one folder, runs the check, then recreates that folder so the next pass
    // lacks only the other one.
    for (const QString& folder : {QStringLiteral("Objects"), QStringLiteral("Src")}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir(home + '/' + folder).removeRecursively());
        progress.clear();
        programfiles::CheckProgramFiles(*db, home);
        // Without either folder the check changes no path and shows no progress at all.
        EXPECT_EQ(Objects()[0].pnlxFile, "Objects/gone.pnlx");
        EXPECT_TRUE(progress.isEmpty());
        ASSERT_TRUE(QDir(home).mkpath(folder));
    }
    // No pass restored the missing panel, although its template and address fit.
    EXPECT_FALSE(QFileInfo::exists(home + "/Objects/Шкаф-031[00001FA1B2C3].pnlx"));
}

}  // namespace

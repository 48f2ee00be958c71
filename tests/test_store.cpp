// Tests of the data module against real DB.ABS files in temporary folders.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "codec/decoder.h"
#include "common/hextext.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "store/storetime.h"
#include "support/manualclock.h"
#include "support/oldtables.h"
#include "support/writeblock.h"

namespace {

using Rows = QList<QStringList>;

// Every row of a table of a schema, all columns as text, NULL shown as "<null>", in row ID
// order.
Rows ReadTable(sqlite::Database& db, const QString& schema, const QString& table) {
    // The table and schema names are put into the text with arg, since SQL parameters cannot name
    // tables. ORDER BY rowid keeps the order of rows stable from one comparison to the next.
    Rows rows;
    auto q = db.Prepare(QString("SELECT * FROM %1.%2 ORDER BY rowid").arg(schema, table));
    while (q.Step()) {
        QStringList row;
        // A column that is NULL shows as "<null>", so it never equals an empty string.
        for (int c = 0; c < q.ColumnCount(); ++c)
            row << (q.IsNull(c) ? QStringLiteral("<null>") : q.Text(c));
        rows << row;
    }
    return rows;
}

class StoreTest : public ::testing::Test {
protected:
    // All tests here keep their DB.ABS in this temporary folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The exit row is written while the hooks' lists still exist.
    void TearDown() override { store.reset(); }

    // The store is made here rather than in SetUp, so a test can prepare the file first. The hooks
    // are set before DataModuleCreate so that the start row's line is recorded. If
    // DataModuleCreate throws, store is already set, and later calls on it can still be checked.
    DBManager& Start() {
        store = std::make_unique<DBManager>(dir.path(), clock);
        // Each journal line and its colour are recorded in parallel lists.
        store->OnRecentEvent = [this](const QString& line, int colour) {
            lines << line;
            colours << colour;
        };
        // Each progress call is recorded as "position/maximum caption delay", which the tests
        // compare as text.
        store->OnShowProgress = [this](int position, int maximum, const QString& caption,
                                       int delay) {
            progress << QString("%1/%2 %3 %4").arg(position).arg(maximum).arg(caption).arg(delay);
        };
        store->DataModuleCreate();
        return *store;
    }

    QString DbPath() const { return dir.path() + "/DB.ABS"; }

    // Reads through the store's own connection, so this sees what that connection sees.
    Rows Disk(const QString& table) { return ReadTable(store->Connection(), "main", table); }

    // Rows of the disk file read through a connection of its own.
    Rows FileRows(const QString& table) {
        // A separate connection reads what has actually reached the file, not what the store's
        // connection alone sees.
        sqlite::Database raw;
        raw.Open(DbPath(), false);
        return ReadTable(raw, "main", table);
    }

    QTemporaryDir dir;
    // With the clock fixed, the start row is stamped 2024-03-21 07:05:09 and later times can be
    // predicted.
    ManualClock clock{QDateTime(QDate(2024, 3, 21), QTime(7, 5, 9))};
    std::unique_ptr<DBManager> store;
    QStringList lines;
    QList<int> colours;
    QStringList progress;
};

// --- Building blocks ---

TEST(StoreTime, RegionalTextsBecomeStoredTextsAndBack) {
    // Accepted forms: day.month.year with a two- or four-digit year (13 reads as 2013), optional
    // seconds, a date alone meaning midnight, and blanks around the text.
    const struct {
        const char* what;
        QString text;
        QString stored;
    } good[] = {
        {"date and time", "21.03.2013 07:05:09", "2013-03-21 07:05:09"},
        {"two-digit year", "21.03.13 07:05:09", "2013-03-21 07:05:09"},
        {"time without seconds", "1.3.2013 7:05", "2013-03-01 07:05:00"},
        {"date alone is midnight", "21.03.2013", "2013-03-21 00:00:00"},
        {"blanks around", "  21.03.2013 07:05:09 ", "2013-03-21 07:05:09"},
    };
    for (const auto& c : good) EXPECT_EQ(storetime::ToStored(c.text), c.stored) << c.what;

    // Each text here must make ToStored throw a StationError whose message quotes the text.
    const struct {
        const char* what;
        QString text;
    } bad[] = {
        {"empty", ""},
        {"no such day", "31.02.2024"},
        {"ISO form is not a regional text", "2024-03-21 07:05:09"},
        {"slashes", "21/03/2024"},
        {"hour 24", "21.03.2024 24:00:00"},
        {"words", "вчера"},
    };
    for (const auto& c : bad) {
        try {
            // A call that does not throw records a failure for this case and goes on to the next.
            storetime::ToStored(c.text);
            ADD_FAILURE() << c.what;
        } catch (const StationError& e) {
            // The message must contain the text that was refused.
            EXPECT_TRUE(e.message().contains(c.text)) << c.what;
        }
    }

    // ToRegional gives the four-digit year form and ToHistory the two-digit one, both from the
    // stored form.
    EXPECT_EQ(storetime::ToRegional("2013-03-21 07:05:09"), "21.03.2013 07:05:09");
    EXPECT_EQ(storetime::ToHistory("2013-03-21 07:05:09"), "21.03.13 07:05:09");
    EXPECT_EQ(storetime::ToDateTime("2013-03-21 07:05:09"),
              QDateTime(QDate(2013, 3, 21), QTime(7, 5, 9)));
    // Foreign texts pass through unchanged or read as the zero date-time.
    EXPECT_EQ(storetime::ToHistory("21.03.2013"), "21.03.2013");
    // Empty text and an impossible date such as 30 February both read as storetime::Zero().
    EXPECT_EQ(storetime::ToDateTime(""), storetime::Zero());
    EXPECT_EQ(storetime::ToDateTime("2013-02-30 00:00:00"), storetime::Zero());
}

// Cached gives out statements kept per SQL text. A statement still in use must not be handed out
// again, or the inner walk would reset the outer one.
TEST(SqliteWrapper, ACachedStatementInUseIsNotHandedOutTwice) {
    sqlite::Database db;
    db.Open(":memory:");
    db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    const QString sql = "SELECT v FROM t WHERE v>=? ORDER BY v";
    QStringList pairs;
    {
        // The outer statement is bound to v>=2, so it walks the values 2 and 3.
        auto outer = db.Cached(sql);
        outer.Bind(1, qint64(2));
        while (outer.Step()) {
            // The same query nested in the walk gets a statement of its own.
            auto inner = db.Cached(sql);
            // The inner statement is bound to v>=1 and takes only its first row, 1, on each outer
            // step.
            inner.Bind(1, qint64(1));
            ASSERT_TRUE(inner.Step());
            pairs << QString("%1-%2").arg(outer.Int(0)).arg(inner.Int(0));
        }
    }
    // Two outer rows, each paired with the inner first row, give "2-1" and "3-1".
    EXPECT_EQ(pairs, QStringList({"2-1", "3-1"}));
    // Handed back reset, with its parameters cleared.
    auto again = db.Cached(sql);
    EXPECT_FALSE(again.Step()) << "NULL parameter matches nothing";

    // A failing Exec throws sqlite::Error carrying the engine's own message.
    try {
        db.Exec("INSERT INTO missing VALUES (1)");
        FAIL();
    } catch (const sqlite::Error& e) {
        EXPECT_TRUE(e.message().contains("no such table: missing")) << e.message().toStdString();
    }
}

// --- Start and stop ---

TEST_F(StoreTest, MissingFileIsCreatedWithFourTablesAndOneStartRow) {
    // With no file present, DataModuleCreate creates it with the four tables and writes one start
    // row.
    DBManager& db = Start();
    EXPECT_TRUE(QFile::exists(DbPath()));
    EXPECT_TRUE(Disk("Objects").isEmpty());
    EXPECT_TRUE(Disk("Devices").isEmpty());
    EXPECT_TRUE(Disk("States").isEmpty());
    const Rows events = Disk("Events");
    ASSERT_EQ(events.size(), 1);
    // The columns are ID, stored time, name, group, colour 0 and ObjectID 0, which means no
    // object.
    EXPECT_EQ(events[0], QStringList({"1", "2024-03-21 07:05:09", "Запуск программы",
                                      "Действие оператора", "0", "0"}));
    // The line of an event without object ends with a blank.
    EXPECT_EQ(lines, QStringList{"21.03.2024 07:05:09: Запуск программы "});
    // The start row's line has colour 0.
    EXPECT_EQ(colours, QList<int>{0});
    EXPECT_EQ(db.DatabasePath(), DbPath());
}

TEST_F(StoreTest, EmptyFileGetsTheTablesToo) {
    // An empty, zero-byte file is treated like a missing one, and the tables and the start row are
    // created in it.
    QFile(DbPath()).open(QIODevice::WriteOnly);
    Start();
    EXPECT_EQ(Disk("Events").size(), 1);
}

TEST_F(StoreTest, ExitRowIsTheLastRowOfARun) {
    Start();
    // One minute later, destroying the store writes the exit row stamped 07:06:09.
    clock.advanceSecs(60);
    store.reset();
    const Rows events = FileRows("Events");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.last()[2], "Выход из программы");
    EXPECT_EQ(events.last()[1], "2024-03-21 07:06:09");
    // Two lines in all: one for the start row and one for the exit row.
    EXPECT_EQ(lines.size(), 2);

    // An explicit stop writes the row once; the destructor then adds nothing.
    Start();
    // An explicit stop writes the exit row; the destructor then adds none, so two runs leave four
    // rows.
    store->DataModuleDestroy();
    store.reset();
    EXPECT_EQ(FileRows("Events").size(), 4);
}

TEST_F(StoreTest, AReaderSeesTheJournalBesideARunningStationAndWritesNothing) {
    DBManager& station = Start();
    // The arguments are name, group, object name, phone, device identifier and colour.
    station.journal().AddEvent("Проверка связи", "Связь с объектами", "", "", "", 32768);
    {
        DBManager reader(dir.path(), clock);
        // OpenForReading opens the station's file next to the running store and writes no start
        // row.
        reader.OpenForReading();
        const QList<EventListRow> rows =
            reader.journal().LoadEventList({}, {}, "21.03.2024 00:00:00", "21.03.2024 23:59:59");
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].name, "Запуск программы");
        EXPECT_EQ(rows[1].name, "Проверка связи");
        // Any write through a reader throws a StationError.
        EXPECT_THROW(reader.journal().AddEvent("Запись", "Группа", "", "", "", 0), StationError);
    }
    // The reader wrote no row, not even when it closed; the station goes on writing.
    station.journal().AddEvent("Опрос объекта", "Действие оператора", "", "", "", 0);
    // The start row plus two station events make three rows, so the reader left nothing behind.
    EXPECT_EQ(FileRows("Events").size(), 3);
}

TEST_F(StoreTest, AReaderOfAMissingFileCreatesNothing) {
    DBManager reader(dir.path(), clock);
    try {
        // A reader never creates the file; it fails with the exact message checked below.
        reader.OpenForReading();
        FAIL() << "a missing file was opened";
    } catch (const StationError& e) {
        EXPECT_EQ(e.message(), "Не удалось открыть базу данных «" + DbPath() + "»: файл не найден");
    }
    EXPECT_FALSE(reader.IsOpen());
    // The file still does not exist after the failed open.
    EXPECT_FALSE(QFile::exists(DbPath()));
}

TEST_F(StoreTest, ExistingFileIsUsedAsItIsAndGetsTheLookupIndexes) {
    {
        // A file made elsewhere: its own column types, a device table without a key,
        // NULLs, quotes, gaps in the row IDs.
        sqlite::Database raw;
        raw.Open(DbPath());
        // The file is built by hand, with its own column types, a Devices table without a key, a
        // NULL, an escaped quote and gaps in the IDs, to show that Start accepts the tables as
        // they are.
        raw.Exec(
            "CREATE TABLE Objects (ID INTEGER PRIMARY KEY, Name VARCHAR(255), ParentID INT, "
            "PNLXFile VARCHAR(255), DeviceList TEXT);"
            "CREATE TABLE Devices (ID VARCHAR(12), GSMPhone TEXT, ZigBeeDH TEXT, ZigBeeDL TEXT, "
            "RS485Adr TEXT, DeviceState INT, SvCheckDateTime TEXT, SvCheckInterval INT, "
            "NewDataType INT);"
            "CREATE TABLE States (ID INTEGER PRIMARY KEY, DeviceID TEXT, StateDateTime TEXT, "
            "State TEXT, DeviceState INT);"
            "CREATE TABLE Events (ID INTEGER PRIMARY KEY, EventDateTime TEXT, EventName TEXT, "
            "EventGroup TEXT, EventRecColor INT, ObjectID INT);"
            "INSERT INTO Objects VALUES (3, '4F27', 0, 'Objects\\a.pnlx', NULL);"
            "INSERT INTO Objects VALUES (7, '42', 3, 'b.pnlx', '3031303030304131423243330D0A');"
            "INSERT INTO Devices VALUES ('010000A1B2C3', '+7900', '', NULL, '', 3, "
            "'2024-01-01 10:00:00', 3600, 1);"
            "INSERT INTO States VALUES (10, '010000A1B2C3', '2024-01-01 10:00:00', 'AB', 3);"
            "INSERT INTO States VALUES (12, '010000A1B2C3', '2024-01-02 10:00:00', 'CD', 1);"
            "INSERT INTO Events VALUES (40, '2024-01-01 10:00:00', 'x''y', 'g', 255, 7);");
    }
    Start();
    // Start keeps the existing rows and adds none to States.
    EXPECT_EQ(Disk("States").size(), 2);
    // The name column stays as stored, and the NULL device list stays NULL.
    EXPECT_EQ(Disk("Objects")[0], QStringList({"3", "4F27", "0", "Objects\\a.pnlx", "<null>"}));
    // The new start row continues the file's row IDs.
    EXPECT_EQ(Disk("Events").last()[0], "41");

    // The file now carries the indexes for the lookups.
    QStringList indexes;
    // The condition sql IS NOT NULL leaves out SQLite's automatic indexes for keys, so only
    // indexes made with CREATE INDEX are listed.
    auto q = store->Connection().Prepare(
        "SELECT name FROM main.sqlite_master WHERE type='index' AND sql IS NOT NULL "
        "ORDER BY name");
    while (q.Step()) indexes << q.Text(0);
    // Five named indexes cover the device and time lookups in States and the time, group and
    // object lookups in Events.
    EXPECT_EQ(indexes, QStringList({"idxDeviceID_StateDateTime", "idxEventDateTime",
                                    "idxEventGroup", "idxObjectID", "idxStateDateTime"}));
}

TEST_F(StoreTest, ChangesMadeByAnotherProgramAreReadAtOnce) {
    DBManager& db = Start();
    // A device list is given as identifiers, each followed by CRLF.
    db.objects().AddObject("Котельная", "0", "k.pnlx", "010000A1B2C3\r\n");
    {
        // Another program changes the file behind the store's back.
        sqlite::Database other;
        // A second connection changes the file outside the store.
        other.Open(DbPath(), false);
        other.Exec(
            "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) "
            "VALUES ('010000A1B2C3', '2024-03-20 10:00:00', '00', 2)");
        other.Exec("DELETE FROM Objects");
    }
    // The state row written by the other connection, at 20.03 10:00, is the latest one at or
    // before 21.03 midnight, so its State text "00" is returned.
    EXPECT_EQ(db.states().GetStateAt("21.03.2024 00:00:00", "010000A1B2C3"), "00");
    // The deletion made elsewhere shows at once, so object names are read from the file and not
    // kept from earlier.
    EXPECT_TRUE(db.objects().GetObjectNames().isEmpty());
}

TEST_F(StoreTest, FileWithoutATableFailsToStartAndLaterOperationsFailToo) {
    {
        sqlite::Database raw;
        raw.Open(DbPath());
        // Only the Objects table exists, so start must fail for lack of the others.
        raw.Exec("CREATE TABLE Objects (ID INTEGER PRIMARY KEY, Name TEXT)");
    }
    try {
        Start();
        FAIL() << "start must fail";
    } catch (const StationError& e) {
        // The message names the States table.
        EXPECT_TRUE(e.message().contains("States")) << e.message().toStdString();
    }
    // After a failed start, later calls throw too instead of working on the incomplete file.
    EXPECT_THROW(store->objects().GetObjectID("x"), StationError);
}

// --- A DB.ABS that cannot be used ---

QByteArray FileBytes(const QString& path) {
    // A missing file reads as "<no file>", so a comparison before and after also shows that no
    // file was created.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT in a void helper only returns from the helper; the test goes on and fails its later
    // checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(StoreTest, AFileThatCannotBeOpenedIsNamedLeftAsItIsAndLaterCallsFailCleanly) {
    // Declared before the rows so that the lambdas can capture it; it keeps the held station open
    // until the end of the test.
    std::unique_ptr<DBManager> holder;  // the station that has the file already
    const QString heldFolder = dir.filePath("held");
    const struct {
        const char* what;
        std::function<QString()> prepare;  // returns the program folder
        QString cause;
    } rows[] = {
        {"a text file",
         [&] {
             const QString folder = dir.filePath("text");
             QDir().mkpath(folder);
             // 300 lines of text make the file longer than a database header, so it fails as a
             // non-database and not for being short.
             WriteFile(folder + "/DB.ABS", QString("Журнал станции\r\n").repeated(300).toUtf8());
             return folder;
         },
         "файл не является базой данных"},
        {"a file shorter than a database header",
         [&] {
             const QString folder = dir.filePath("short");
             QDir().mkpath(folder);
             // Six bytes are less than the 100-byte header of an SQLite file.
             WriteFile(folder + "/DB.ABS", "SQLite");
             return folder;
         },
         "файл не является базой данных"},
        {"another station has the file",
         [&] {
             QDir().mkpath(heldFolder);
             // The holder opens the folder first, so the station made below for the same folder
             // finds the file in use.
             holder = std::make_unique<DBManager>(heldFolder, clock);
             holder->DataModuleCreate();
             return heldFolder;
         },
         "база данных используется другой программой"},
        {"a folder that cannot be created",
         [&] {
             // A plain file named "plain" makes it impossible to create the folder
             // "plain/station".
             WriteFile(dir.filePath("plain"), "not a folder");
             return dir.filePath("plain/station");
         },
         "часть пути не является папкой"},
    };
    const struct {
        const char* what;
        std::function<void(DBManager&)> call;
    } calls[] = {
        {"GetObjectNames", [](DBManager& db) { db.objects().GetObjectNames(); }},
        {"AddObject", [](DBManager& db) { db.objects().AddObject("A", "0", "", ""); }},
        {"DeviceExists", [](DBManager& db) { db.devices().DeviceExists("010000A1B2C3"); }},
        {"GetStateAt",
         [](DBManager& db) { db.states().GetStateAt("21.03.2024 10:00:00", "010000A1B2C3"); }},
        {"AddState",
         [](DBManager& db) {
             db.states().AddState("010000A1B2C3", "21.03.2024", "10:00:00", "x", "0");
         }},
        {"AddEvent", [](DBManager& db) { db.journal().AddEvent("e", "g", "", "", "", 0); }},
        {"LoadEventList",
         [](DBManager& db) { db.journal().LoadEventList({}, {}, "01.01.2024", "31.12.2024"); }},
        {"CountStatesAfter",
         [](DBManager& db) { db.maintenance().CountStatesAfter("01.01.2024"); }},
        {"Transaction", [](DBManager& db) { DBManager::Transaction transaction(db); }},
    };

    for (const auto& row : rows) {
        const QString folder = row.prepare();
        const QString path = folder + "/DB.ABS";
        // The file is captured before any store is made, so any change made by the failed start
        // would show.
        const QByteArray before = FileBytes(path);
        lines.clear();
        auto db = std::make_unique<DBManager>(folder, clock);
        // Only journal lines are recorded, so the check below can show that nothing was
        // journalled.
        db->OnRecentEvent = [this](const QString& line, int) { lines << line; };
        try {
            db->DataModuleCreate();
            ADD_FAILURE() << row.what << ": start must fail";
        } catch (const StationError& e) {
            EXPECT_EQ(e.message(),
                      QString("Не удалось открыть базу данных «%1»: %2").arg(path, row.cause))
                << row.what << ": " << e.message().toStdString();
        }
        // A failed start leaves the store marked as not open.
        EXPECT_FALSE(db->IsOpen()) << row.what;
        // Every later call repeats the cause of the failed start, in a message that says the
        // database is not open.
        const QString notOpen = QString("База данных «%1» не открыта: %2").arg(path, row.cause);
        for (const auto& c : calls) {
            try {
                c.call(*db);
                ADD_FAILURE() << row.what << ": " << c.what << " must fail";
            } catch (const StationError& e) {
                EXPECT_EQ(e.message(), notOpen)
                    << row.what << ": " << c.what << ": " << e.message().toStdString();
            }
        }
        // Stopping and destroying a store that never opened must not throw, and must not try to
        // write an exit row.
        EXPECT_NO_THROW(db->DataModuleDestroy()) << row.what;
        EXPECT_NO_THROW(db.reset()) << row.what;
        EXPECT_TRUE(lines.isEmpty()) << row.what << ": nothing journalled";
        EXPECT_EQ(FileBytes(path), before) << row.what << ": the file is left as it was";
    }

    // The station that has the file goes on; once it ends, the next one gets the file.
    ASSERT_TRUE(holder);
    // The held station keeps working after another station was refused its file.
    EXPECT_NO_THROW(holder->objects().AddObject("Котельная", "0", "", ""));
    holder.reset();
    DBManager next(heldFolder, clock);
    EXPECT_NO_THROW(next.DataModuleCreate());
    // The next station opens the released file and sees the one object the holder added.
    EXPECT_EQ(next.objects().GetObjectNames(), QStringList{"Котельная"});
}

TEST_F(StoreTest, AWriteWaitsOutAMomentaryLockOfAnotherConnection) {
    DBManager& db = Start();
    sqlite::Database other;
    other.Open(DbPath(), false);
    // BEGIN IMMEDIATE takes the write lock at once; the other thread commits after 200 ms.
    other.Exec("BEGIN IMMEDIATE");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.Exec("COMMIT");
    });
    // The store must wait for the lock rather than fail while the other connection holds it.
    EXPECT_NO_THROW(db.devices().AddDevice("010000A1B2C3", "", "", "", ""));
    // Joining after the write keeps other alive until its COMMIT has run.
    release.join();
    EXPECT_TRUE(db.devices().DeviceExists("010000A1B2C3"));
}

// --- Objects ---

TEST_F(StoreTest, NamesAndDeviceListsAreStoredAsHexTextAndReadBack) {
    DBManager& db = Start();
    const QString list = "010000A1B2C3\r\n010000A1B2C4\r\n";
    // The name holds a Cyrillic letter and №, and the device list has two lines.
    db.objects().AddObject("Котельная №1", "0", "Objects\\k.pnlx", list);
    db.objects().AddObject("Склад 'Север'", "1", "s.pnlx", "");

    const Rows objects = Disk("Objects");
    ASSERT_EQ(objects.size(), 2);
    // The name and the device list are stored as hex text; the ID, parent and panel path are
    // stored as given.
    EXPECT_EQ(objects[0], QStringList({"1", "CAEEF2E5EBFCEDE0FF20B931", "0", "Objects\\k.pnlx",
                                       "30313030303041314232433"
                                       "30D0A"
                                       "30313030303041314232433"
                                       "40D0A"}));
    // A quote in a name is stored as it is, not cut or doubled.
    EXPECT_EQ(objects[1][1], AnsiToHex("Склад 'Север'"));

    // Every getter converts the hex text back, so the names and the list come back exactly as
    // given.
    EXPECT_EQ(db.objects().GetObjectNames(), QStringList({"Котельная №1", "Склад 'Север'"}));
    EXPECT_EQ(db.objects().GetObjectName("1"), "Котельная №1");
    EXPECT_EQ(db.objects().GetObjectID("Склад 'Север'"), "2");
    // The second object was added with parent "1".
    EXPECT_EQ(db.objects().GetObjectParentID("2"), "1");
    EXPECT_EQ(db.objects().GetObjectPNLXFile("1"), "Objects\\k.pnlx");
    EXPECT_EQ(db.objects().GetObjectDeviceList("Котельная №1"), list);

    // GetAllObjects gives every column of every object in table order, already decoded.
    const QList<ObjectRecord> all = db.objects().GetAllObjects();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, "1");
    EXPECT_EQ(all[0].name, "Котельная №1");
    EXPECT_EQ(all[0].parentID, "0");
    EXPECT_EQ(all[0].pnlxFile, "Objects\\k.pnlx");
    EXPECT_EQ(all[0].deviceList, list);
    EXPECT_EQ(all[1].name, "Склад 'Север'");
}

TEST_F(StoreTest, ObjectLookupsWithoutARowGiveEmptyResults) {
    DBManager& db = Start();
    db.objects().AddObject("A", "0", "a.pnlx", "010000A1B2C3\r\n");
    // Lookups by an ID without a row give empty text: one too high, 0, or text that is not a
    // number.
    EXPECT_EQ(db.objects().GetObjectName("99"), "");
    EXPECT_EQ(db.objects().GetObjectName("0"), "");
    EXPECT_EQ(db.objects().GetObjectName("abc"), "");
    // GetObjectID of an unknown name gives "0", not empty text.
    EXPECT_EQ(db.objects().GetObjectID("Нет такого"), "0");
    EXPECT_EQ(db.objects().GetObjectParentID("99"), "");
    EXPECT_EQ(db.objects().GetObjectPNLXFile("99"), "");
    EXPECT_EQ(db.objects().GetObjectDeviceList("Нет такого"), "");
    EXPECT_EQ(db.objects().GetObjectNameByDevice("020000000000"), "");
    EXPECT_FALSE(db.objects().ObjectPNLXFileExists("Нет такого"));
    // An empty identifier finds no object, even though GetObjectIDsByDevice also finds an
    // identifier inside a longer one.
    EXPECT_TRUE(db.objects().GetObjectIDsByDevice("").isEmpty());
}

TEST_F(StoreTest, UpdateDeleteAndDeviceListWritesReachTheFile) {
    DBManager& db = Start();
    db.objects().AddObject("Родитель", "0", "p.pnlx", "");
    db.objects().AddObject("Дочерний", "1", "c.pnlx", "010000A1B2C3\r\n");
    // Parent 77 has no row, so this object's parent name will read as empty.
    db.objects().AddObject("Сирота", "77", "o.pnlx", "");

    // UpdateObject rewrites all four columns.
    db.objects().UpdateObject("2", "Новое имя", "0", "n.pnlx", "020000A1B2C3\r\n");
    // UpdateObject rewrites the name, parent, file and device list of row 2, and stores the name
    // and the list as hex text again.
    EXPECT_EQ(Disk("Objects")[1], QStringList({"2", AnsiToHex("Новое имя"), "0", "n.pnlx",
                                               AnsiToHex("020000A1B2C3\r\n")}));
    // SetObjectDeviceList finds the object by name and replaces only its list.
    db.objects().SetObjectDeviceList("Новое имя", "030000A1B2C3\r\n");
    EXPECT_EQ(db.objects().GetObjectDeviceList("Новое имя"), "030000A1B2C3\r\n");
    db.objects().UpdateObject("2", "Новое имя", "1", "n.pnlx", "030000A1B2C3\r\n");

    // GetParentNames gives one entry per object in table order: no parent, the parent "Родитель",
    // and the missing parent 77.
    EXPECT_EQ(db.objects().GetParentNames(), QStringList({"", "Родитель", ""}));

    // Deleting the parent leaves the child, whose parent name is then empty.
    db.objects().DeleteObject("1");
    // With object 1 deleted, the child's parent ID points at nothing, so both entries are empty.
    EXPECT_EQ(db.objects().GetParentNames(), QStringList({"", ""}));
    EXPECT_EQ(db.objects().GetObjectNames(), QStringList({"Новое имя", "Сирота"}));

    // A new object never takes the ID of a deleted one: journal rows still point at it.
    db.objects().AddObject("Новый", "0", "x.pnlx", "");
    // IDs 1 to 3 have been given out, so the new object gets 4.
    EXPECT_EQ(db.objects().GetObjectID("Новый"), "4");
}

TEST_F(StoreTest, TheObjectListHookHearsOfWrittenObjectChangesOnly) {
    DBManager& db = Start();
    db.objects().AddObject("Котельная", "0", "k.pnlx", "");
    int changes = 0;
    // The hook is set after the first AddObject, so that call is not counted.
    db.OnObjectListChanged = [&changes] { ++changes; };
    // Apply and Release on the connection's handle make writes to the main schema fail and then
    // work again.
    WriteBlock block{"main"};
    const struct {
        const char* what;
        std::function<void()> write;
        int changes;
    } rows[] = {
        {"AddObject", [&] { db.objects().AddObject("Насосная", "0", "", ""); }, 1},
        {"UpdateObject", [&] { db.objects().UpdateObject("1", "Котельная 2", "0", "", ""); }, 1},
        {"DeleteObject", [&] { db.objects().DeleteObject("2"); }, 1},
        {"SetObjectDeviceList (opening a panel)",
         [&] { db.objects().SetObjectDeviceList("Котельная 2", "010000A1B2C3\r\n"); }, 0},
        {"a device write", [&] { db.devices().AddDevice("010000A1B2C3", "", "", "", ""); }, 0},
        {"an AddObject the disk refuses",
         [&] {
             // The refused AddObject throws, and the hook must not fire for it.
             block.Apply(db.Connection().Handle());
             EXPECT_THROW(db.objects().AddObject("Склад", "0", "", ""), StationError);
             WriteBlock::Release(db.Connection().Handle());
         },
         0},
    };
    for (const auto& row : rows) {
        // The counter is reset for each row, so each write is counted on its own.
        changes = 0;
        row.write();
        EXPECT_EQ(changes, row.changes) << row.what;
    }
}

TEST_F(StoreTest, DeviceListMatchesByExactListOrByText) {
    DBManager& db = Start();
    db.objects().AddObject("Один", "0", "", "010000A1B2C3\r\n");
    db.objects().AddObject("Два", "0", "", "010000A1B2C3\r\n020000A1B2C3\r\n");
    db.objects().AddObject("Длинный", "0", "", "FF010000A1B2C3FF\r\n");
    db.objects().AddObject("Другой", "0", "", "010000A1B2C4\r\n");

    // GetObjectNameByDevice matches a device list that is exactly this one identifier and a CRLF.
    // "Два" holds two lines and "Длинный" a longer identifier, so neither matches.
    EXPECT_EQ(db.objects().GetObjectNameByDevice("010000A1B2C3"), "Один");
    // No object's list is exactly this identifier, so the result is empty although "Два" lists it.
    EXPECT_EQ(db.objects().GetObjectNameByDevice("020000A1B2C3"), "");

    const struct {
        const char* what;
        QString device;
        QStringList ids;
    } cases[] = {
        {"found on any line and inside a longer identifier", "010000A1B2C3", {"1", "2", "3"}},
        {"second line only", "020000A1B2C3", {"2"}},
        {"letter case counts", "010000a1b2c3", {}},
        {"unknown identifier", "070000000000", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.objects().GetObjectIDsByDevice(c.device), c.ids) << c.what;
}

TEST_F(StoreTest, PanelFileIsFoundAsGivenOrInTheProgramFolder) {
    DBManager& db = Start();
    // This makes a folder whose name ends in .pnlx, to show that a folder is not taken as the
    // file.
    QDir(dir.path()).mkpath("Objects/Папка.pnlx");
    // Opening for writing creates the empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(dir.path() + "/Objects/a.pnlx").open(QIODevice::WriteOnly);
    const QString absolute = dir.path() + "/Objects/a.pnlx";
    const struct {
        const char* what;
        QString stored;
        bool exists;
    } cases[] = {
        {"absolute path", absolute, true},
        {"relative to the program folder", "Objects/a.pnlx", true},
        {"stored with backslashes", "Objects\\a.pnlx", true},
        {"a folder is not a file", "Objects\\Папка.pnlx", false},
        {"missing file", "Objects\\b.pnlx", false},
        {"empty path", "", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a new object, "Объект 1", "Объект 2" and so on, so no stored path
        // overwrites another.
        const QString name = QString("Объект %1").arg(++n);
        db.objects().AddObject(name, "0", c.stored, "");
        // A relative path is looked up in the program folder, which is the store's folder here,
        // with backslashes read as separators.
        EXPECT_EQ(db.objects().ObjectPNLXFileExists(name), c.exists) << c.what;
    }
}

TEST_F(StoreTest, NameCheckFindsNamesOfOtherObjectsLetterCaseAside) {
    DBManager& db = Start();
    db.objects().AddObject("Котельная №1", "0", "", "");
    db.objects().AddObject("AB", "0", "", "");
    const struct {
        const char* what;
        QString name;
        QString exceptID;
        bool exists;
    } cases[] = {
        {"name of another object", "Котельная №1", "", true},
        {"other letter case", "КОТЕЛЬНАЯ №1", "", true},
        {"the edited object's own name", "Котельная №1", "1", false},
        {"own name but another object has it", "AB", "1", true},
        {"hex text of a name is just another name", "4142", "", false},
        {"unknown name", "Насосная", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.objects().ObjectNameExists(c.name, c.exceptID), c.exists) << c.what;
}

// --- Devices ---

TEST_F(StoreTest, PhoneLookupsAddThePlusButDoNotDropIt) {
    DBManager& db = Start();
    // Devices 1 and 2 share a number stored with a plus, device 3 is stored without one, and
    // device 4 has no number.
    db.devices().AddDevice("020000000001", "+79001112233", "", "", "");
    db.devices().AddDevice("010000000002", "+79001112233", "", "", "");
    db.devices().AddDevice("010000000003", "79004445566", "", "", "");
    db.devices().AddDevice("010000000004", "", "", "", "");
    const struct {
        const char* what;
        QString phone;
        QStringList ids;
        QString first01;
    } cases[] = {
        {"stored with plus, asked without",
         "79001112233",
         {"020000000001", "010000000002"},
         "010000000002"},
        {"stored with plus, asked with plus",
         "+79001112233",
         {"020000000001", "010000000002"},
         "010000000002"},
        {"stored without plus, asked without", "79004445566", {"010000000003"}, "010000000003"},
        {"stored without plus, asked with plus", "+79004445566", {}, ""},
        {"withheld number finds no device", "", {}, ""},
    };
    for (const auto& c : cases) {
        // A number asked without a plus matches stored numbers with or without one; asked with a
        // plus, it matches only numbers stored with it. The IDs come in table order.
        EXPECT_EQ(db.devices().GetDeviceIDsByPhone(c.phone), c.ids) << c.what;
        // FindDeviceByPhone gives the first match whose identifier starts with the prefix, so
        // "010000000002" and not the device starting with 02.
        EXPECT_EQ(db.devices().FindDeviceByPhone(c.phone, "01"), c.first01) << c.what;
    }
    // No device with this number has an identifier starting with "03".
    EXPECT_EQ(db.devices().FindDeviceByPhone("79001112233", "03"), "");
}

TEST_F(StoreTest, DeviceFieldsAreWrittenAndReadBack) {
    DBManager& db = Start();
    db.devices().AddDevice("010000A1B2C3", "+7900", "DH'1", "DL1", "RS1");
    EXPECT_TRUE(db.devices().DeviceExists("010000A1B2C3"));
    // Identifiers are compared with letter case counting.
    EXPECT_FALSE(db.devices().DeviceExists("010000a1b2c3"));
    EXPECT_EQ(db.devices().GetDevicePhone("010000A1B2C3"), "+7900");
    EXPECT_EQ(db.devices().GetDeviceZigBeeDH("010000A1B2C3"), "DH'1");
    EXPECT_EQ(db.devices().GetDeviceZigBeeDL("010000A1B2C3"), "DL1");
    EXPECT_EQ(db.devices().GetDeviceRS485Adr("010000A1B2C3"), "RS1");
    // A new device starts with state 0 and the zero date-time as its check moment.
    EXPECT_EQ(db.devices().GetDeviceState("010000A1B2C3"), 0);
    EXPECT_EQ(db.devices().GetDeviceSvCheckDateTime("010000A1B2C3"), storetime::Zero());

    // A known identifier keeps its one row.
    db.devices().AddDevice("010000A1B2C3", "+7999", "", "", "");
    EXPECT_EQ(Disk("Devices").size(), 1);
    EXPECT_EQ(db.devices().GetDevicePhone("010000A1B2C3"), "+7900");

    db.devices().UpdateDevice("010000A1B2C3", "8900", "a", "b", "c");
    db.devices().SetDevicePhone("010000A1B2C3", "+7901");
    db.devices().SetDeviceState("010000A1B2C3", 3);
    db.devices().SetDeviceSvCheckInterval("010000A1B2C3", 3600);
    db.devices().SetDeviceNewDataType("010000A1B2C3", 2);
    // MarkDeviceChecked stamps the device with the clock's current time, as the check below shows.
    db.devices().MarkDeviceChecked("010000A1B2C3");
    // SetDevicePhone came after UpdateDevice, so its number is the one kept.
    EXPECT_EQ(db.devices().GetDevicePhone("010000A1B2C3"), "+7901");
    EXPECT_EQ(db.devices().GetDeviceZigBeeDH("010000A1B2C3"), "a");
    EXPECT_EQ(db.devices().GetDeviceState("010000A1B2C3"), 3);
    EXPECT_EQ(db.devices().GetDeviceSvCheckInterval("010000A1B2C3"), 3600);
    EXPECT_EQ(db.devices().GetDeviceNewDataType("010000A1B2C3"), 2);
    EXPECT_EQ(db.devices().GetDeviceSvCheckDateTime("010000A1B2C3"), clock.Now());

    // Getters of an unknown device.
    EXPECT_EQ(db.devices().GetDevicePhone("X"), "");
    EXPECT_EQ(db.devices().GetDeviceState("X"), 0);
    EXPECT_EQ(db.devices().GetDeviceSvCheckInterval("X"), 0);
    EXPECT_EQ(db.devices().GetDeviceNewDataType("X"), 0);
    EXPECT_EQ(db.devices().GetDeviceSvCheckDateTime("X"), storetime::Zero());
    EXPECT_EQ(db.devices().GetDeviceZigBeeDL("X"), "");
    EXPECT_EQ(db.devices().GetDeviceRS485Adr("X"), "");
}

TEST_F(StoreTest, DeviceStatusPagesCoverEveryDeviceAsTheSingleLookupsReadIt) {
    DBManager& db = Start();
    // The devices are added out of identifier order, so the pages show table order and not sorted
    // IDs.
    const QStringList ids = {"010000000003", "010000000001", "020000000002"};
    for (const QString& id : ids) db.devices().AddDevice(id, "", "", "", "");
    db.devices().SetDeviceState(ids[0], 3);
    db.devices().SetDeviceSvCheckInterval(ids[0], 3600);
    db.devices().MarkDeviceChecked(ids[0]);
    db.devices().SetDeviceNewDataType(ids[1], 2);
    // This device has an interval but was never marked as checked.
    db.devices().SetDeviceSvCheckInterval(ids[2], 60);  // never checked

    // Pages of two: table order, the second page starting after the first one's last row.
    const QList<DeviceStatusRecord> first = db.devices().GetDeviceStatusPage(0, 2);
    ASSERT_EQ(first.size(), 2);
    const QList<DeviceStatusRecord> second =
        db.devices().GetDeviceStatusPage(first.last().rowId, 2);
    ASSERT_EQ(second.size(), 1);
    // A page after the last row is empty, which ends a walk through all pages.
    EXPECT_TRUE(db.devices().GetDeviceStatusPage(second.last().rowId, 2).isEmpty());

    const QList<DeviceStatusRecord> all = first + second;
    for (int i = 0; i < ids.size(); ++i) {
        const DeviceStatusRecord& d = all[i];
        EXPECT_EQ(d.id, ids[i]);
        EXPECT_EQ(d.deviceState, db.devices().GetDeviceState(ids[i])) << i;
        // SvCheckMoment gives the same date-time as the single lookup, including the zero one for
        // a device never checked.
        EXPECT_EQ(SvCheckMoment(d), db.devices().GetDeviceSvCheckDateTime(ids[i])) << i;
        EXPECT_EQ(d.svCheckInterval, db.devices().GetDeviceSvCheckInterval(ids[i])) << i;
        EXPECT_EQ(d.newDataType, db.devices().GetDeviceNewDataType(ids[i])) << i;
    }
    EXPECT_EQ(SvCheckMoment(all[0]), clock.Now());
    EXPECT_EQ(SvCheckMoment(all[2]), storetime::Zero());
}

TEST_F(StoreTest, NewDataMarksAreSetAndClearedForAllDevices) {
    DBManager& db = Start();
    db.devices().AddDevice("010000000001", "", "", "", "");
    db.devices().AddDevice("010000000002", "", "", "", "");
    EXPECT_FALSE(db.devices().AnyDeviceWithNewDataType(1));
    db.devices().SetDeviceNewDataType("010000000001", 1);
    db.devices().SetDeviceNewDataType("010000000002", 2);
    EXPECT_TRUE(db.devices().AnyDeviceWithNewDataType(1));
    EXPECT_TRUE(db.devices().AnyDeviceWithNewDataType(2));
    // SetAllDevicesNewDataType sets the value on every row, so only type 0 remains afterwards.
    db.devices().SetAllDevicesNewDataType(0);
    EXPECT_FALSE(db.devices().AnyDeviceWithNewDataType(1));
    EXPECT_FALSE(db.devices().AnyDeviceWithNewDataType(2));
    EXPECT_TRUE(db.devices().AnyDeviceWithNewDataType(0));
}

TEST_F(StoreTest, SaveDevicesSkipsRowsBeforeTheFirstAndUpdatesKnownDevices) {
    DBManager& db = Start();
    db.devices().AddDevice("010000000002", "old", "", "", "");
    const QStringList header{"ID пакета"};
    // The first argument 1 skips index 0 of each list, which holds the column headers here.
    db.devices().SaveDevices(1, {"ID пакета", "010000000001", "010000000002"},
                             {"Телефон", "+7901", "+7902"}, {"DH", "h1", "h2"}, {"DL", "l1"},
                             {"RS", "r1", "r2"});
    // The header was skipped, so it did not become a device.
    EXPECT_FALSE(db.devices().DeviceExists("ID пакета"));
    EXPECT_EQ(db.devices().GetDevicePhone("010000000001"), "+7901");
    EXPECT_EQ(db.devices().GetDeviceZigBeeDL("010000000001"), "l1");
    // The known device is updated, and its old phone "old" is replaced.
    EXPECT_EQ(db.devices().GetDevicePhone("010000000002"), "+7902");
    // The DL list has no entry at index 2, so that field is written as empty.
    EXPECT_EQ(db.devices().GetDeviceZigBeeDL("010000000002"),
              "");  // a short list reads as empty cells
    // Lists holding only the header add no device.
    db.devices().SaveDevices(1, header, header, header, header, header);
    EXPECT_EQ(Disk("Devices").size(), 2);
}

// --- States ---

const QString kA = "010000A1B2C3";
const QString kB = "020000A1B2C3";

TEST_F(StoreTest, StatesAreStoredAsHexTextWithTheDiskRowID) {
    DBManager& db = Start();
    // The packet has two control bytes, a Cyrillic letter and a quote: four characters, stored as
    // eight hex digits.
    const QString packet = QString("\x01\x02") + QChar(0x0416) + "'";
    // The arguments are device, date, time, packet and device state.
    db.states().AddState(kA, "21.03.2024", "07:05:09", packet, "3");
    db.states().AddState(kA, "22.03.24", "7:05", QString(QChar(0x044F)), "1");
    const Rows states = Disk("States");
    ASSERT_EQ(states.size(), 2);
    // The time is converted to the stored form, the packet to hex text, and the device state is
    // kept as given.
    EXPECT_EQ(states[0], QStringList({"1", kA, "2024-03-21 07:05:09", "0102C627", "3"}));
    // A two-digit year and a time without seconds are read as 2024 and 07:05:00.
    EXPECT_EQ(states[1], QStringList({"2", kA, "2024-03-22 07:05:00", "FF", "1"}));
}

TEST_F(StoreTest, StateAtAMomentIsTheLatestAtOrBeforeItElseTheZeroPacket) {
    DBManager& db = Start();
    db.states().AddState(kA, "21.03.2024", "10:00:00", "\x11", "0");
    db.states().AddState(kA, "21.03.2024", "12:00:00", "\x22", "0");
    db.states().AddState(kB, "21.03.2024", "11:00:00", "\x33", "0");
    const struct {
        const char* what;
        QString moment;
        QString device;
        QString state;
    } cases[] = {
        {"exactly at the row's moment", "21.03.2024 12:00:00", kA, "22"},
        {"between two rows", "21.03.2024 11:59:59", kA, "11"},
        {"history time form", "21.03.24 10:00:00", kA, "11"},
        {"date only is midnight", "22.03.2024", kA, "22"},
        {"before the first row", "21.03.2024 09:59:59", kA, codec::ZeroPacketText(kA)},
        {"unknown device", "22.03.2024 00:00:00", "050000000001",
         codec::ZeroPacketText("050000000001")},
    };
    // GetStateAt gives the stored hex text of the device's latest row at or before the moment;
    // with no such row it gives the zero packet of that device.
    for (const auto& c : cases)
        EXPECT_EQ(db.states().GetStateAt(c.moment, c.device), c.state) << c.what;

    const QString zero = codec::ZeroPacketText(kA);
    // The zero packet is 268 zeros, the 12-digit identifier and "00", which makes 282 characters.
    EXPECT_EQ(zero.size(), 282);
    EXPECT_EQ(zero, QString(268, '0') + kA + "00");

    // GetObjectStatesAt answers one device at a time, in the order given. At 11:30, kB's 11:00 row
    // gives 33 and kA's 10:00 row gives 11.
    EXPECT_EQ(db.states().GetObjectStatesAt("21.03.2024 11:30:00", {kB, kA, "050000000001"}),
              QStringList({"33", "11", codec::ZeroPacketText("050000000001")}));
}

TEST_F(StoreTest, NewestStateMeansNoLaterRowOfTheSameDevice) {
    DBManager& db = Start();
    // A device with no rows has no later row, so any moment counts as newest.
    EXPECT_TRUE(db.states().IsNewestState("21.03.2024 10:00:00", kA)) << "first state of a device";
    db.states().AddState(kA, "21.03.2024", "10:00:00", "x", "0");
    db.states().AddState(kB, "21.03.2024", "12:00:00", "x", "0");
    // Only a row strictly later than the moment makes it not the newest.
    EXPECT_TRUE(db.states().IsNewestState("21.03.2024 10:00:00", kA))
        << "the row itself is not later";
    EXPECT_FALSE(db.states().IsNewestState("21.03.2024 09:59:59", kA)) << "a later row exists";
    // Rows of other devices do not count.
    EXPECT_TRUE(db.states().IsNewestState("21.03.2024 11:00:00", kA)) << "another device's row";
}

// The combined state of row r as the history list defines it: for each listed device its
// first row at or after r, in result order.
QStringList NaiveCombined(const QList<QPair<QString, int>>& rows, const QStringList& devices) {
    // Rows are given newest first as (device, state) pairs. For row r, each listed device adds its
    // first row at index r or later: state 2 or 3 sets a, and 1 or 3 sets b. The result is 2a+b,
    // so 0 to 3. For example, A with 1 and B with 2 give 3.
    QStringList out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool a = false, b = false;
        for (const QString& d : devices) {
            for (qsizetype k = r; k < rows.size(); ++k) {
                if (rows[k].first != d) continue;
                const int s = rows[k].second;
                a = a || s == 2 || s == 3;
                b = b || s == 1 || s == 3;
                break;
            }
            // Once a and b are both set, no later device can change the result.
            if (a && b) break;
        }
        out << QString::number(2 * a + b);
    }
    return out;
}

TEST_F(StoreTest, HistoryListsTimesNewestFirstWithCombinedStates) {
    DBManager& db = Start();
    db.states().AddState(kA, "21.03.2024", "10:00:00", "x", "1");
    db.states().AddState(kB, "21.03.2024", "11:00:00", "x", "2");
    db.states().AddState("030000A1B2C3", "21.03.2024", "11:30:00", "x", "3");  // not in the object
    db.states().AddState(kA, "21.03.2024", "12:00:00", "x", "0");

    // With no period and no limit, all rows of the listed devices come newest first; 11:30 belongs
    // to an unlisted device and is left out.
    StateHistoryRows rows = db.states().GetStateHistory({kA, kB}, std::nullopt, 0);
    EXPECT_EQ(rows.times,
              QStringList({"21.03.24 12:00:00", "21.03.24 11:00:00", "21.03.24 10:00:00"}));
    // At 11:00 A (1) and B (2) give 3; at 10:00 only A had a state.
    EXPECT_EQ(rows.combinedStates, QStringList({"2", "3", "1"}));

    // With a limit of 2, the 11:00 row no longer sees kA's 10:00 row, so B's state 2 alone gives
    // "2".
    rows = db.states().GetStateHistory({kA, kB}, std::nullopt, 2);
    EXPECT_EQ(rows.times, QStringList({"21.03.24 12:00:00", "21.03.24 11:00:00"}));
    EXPECT_EQ(rows.combinedStates, QStringList({"2", "2"})) << "only the listed rows are combined";

    // An empty device list gives empty results.
    rows = db.states().GetStateHistory({}, std::nullopt, 0);
    EXPECT_TRUE(rows.times.isEmpty());
    EXPECT_TRUE(rows.combinedStates.isEmpty());
}

TEST_F(StoreTest, HistoryPeriodExcludesItsBoundsAndRunsOldestFirst) {
    DBManager& db = Start();
    for (const char* t : {"00:00:00", "00:00:01", "12:00:00", "23:59:58", "23:59:59"})
        db.states().AddState(kA, "21.03.2024", t, "x", "0");
    db.states().AddState(kA, "22.03.2024", "00:00:00", "x", "0");

    // A const StateHistory reference shows that GetStateHistory can be called on a const object.
    const StateHistory& history = db.states();
    // Rows exactly at either bound are left out, and with a period the list runs oldest first.
    EXPECT_EQ(
        history.GetStateHistory({kA}, StatePeriod{"21.03.2024 00:00:00", "21.03.2024 23:59:59"}, 0)
            .times,
        QStringList({"21.03.24 00:00:01", "21.03.24 12:00:00", "21.03.24 23:59:58"}));
    // The limit keeps the oldest two rows of the period.
    EXPECT_EQ(
        history.GetStateHistory({kA}, StatePeriod{"21.03.2024 00:00:00", "22.03.2024 23:59:59"}, 2)
            .times,
        QStringList({"21.03.24 00:00:01", "21.03.24 12:00:00"}));
    // A bound that cannot be read as a date throws a StationError.
    EXPECT_THROW(history.GetStateHistory({kA}, StatePeriod{"вчера", "21.03.2024"}, 0),
                 StationError);
}

TEST_F(StoreTest, CombinedStatesOfTheSweepMatchTheRowByRowDefinition) {
    DBManager& db = Start();
    // Only the first three entries are used to pick devices; kA listed a second time checks that a
    // repeated identifier does not change the result.
    const QStringList devices{kA, kB, "030000A1B2C3", kA};  // a repeated identifier too
    // A fixed seed makes the 300 rows the same on every run.
    QRandomGenerator random(12345);
    QDateTime t(QDate(2024, 3, 1), QTime(0, 0));
    QList<QPair<QString, int>> added;
    for (int i = 0; i < 300; ++i) {
        const QString device = devices[random.bounded(3)];
        const int state = random.bounded(4);
        // Some rows share a second; the store orders them by arrival.
        if (random.bounded(4) != 0) t = t.addSecs(random.bounded(1, 5000));
        db.states().AddState(device, t.toString("dd.MM.yyyy"), t.toString("HH:mm:ss"), "x",
                             QString::number(state));
        added.append({device, state});
    }
    // Without a period the store lists newest first, with ties in reverse order of arrival, so the
    // reversed list of additions is the expected order.
    const QList<QPair<QString, int>> newestFirst(added.rbegin(), added.rend());

    StateHistoryRows rows = db.states().GetStateHistory(devices, std::nullopt, 0);
    ASSERT_EQ(rows.times.size(), 300);
    EXPECT_EQ(rows.combinedStates, NaiveCombined(newestFirst, devices));

    rows = db.states().GetStateHistory(devices, std::nullopt, 50);
    // A limit of 50 combines only within the 50 newest rows.
    EXPECT_EQ(rows.combinedStates, NaiveCombined(newestFirst.mid(0, 50), devices));

    // The period starts before 1 March 2024, where the first row falls, so every row is inside it
    // and the order is oldest first.
    rows = db.states().GetStateHistory(devices, StatePeriod{"29.02.2024", "01.01.2030"}, 0);
    EXPECT_EQ(rows.combinedStates, NaiveCombined(added, devices)) << "oldest first with a period";
}

TEST_F(StoreTest, CountsAreStrictlyAfterAndDeletionsStrictlyBeforeTheDate) {
    // The start row is stamped 21.03.2024 07:05:09.
    DBManager& db = Start();  // start row at 21.03.2024 07:05:09
    db.states().AddState(kA, "20.03.2024", "00:00:00", "x", "0");
    db.states().AddState(kA, "20.03.2024", "23:59:59", "x", "0");
    db.states().AddState(kA, "21.03.2024", "00:00:00", "x", "0");
    db.states().AddState(kA, "21.03.2024", "00:00:01", "x", "0");
    // Setting the clock back makes the next event fall on 20.03.2024 at midnight.
    clock.set(QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    db.journal().AddEvent("e", "g", "", "", "", 0);

    // The counts are strictly after midnight of the date: after 20.03 they are 23:59:59, 21.03
    // 00:00:00 and 00:00:01, three rows; after 21.03 only 00:00:01 is left.
    EXPECT_EQ(db.maintenance().CountStatesAfter("20.03.2024"), "3");
    EXPECT_EQ(db.maintenance().CountStatesAfter("21.03.2024"), "1");
    EXPECT_EQ(db.maintenance().CountStatesAfter("22.03.2024"), "0");
    // The event at 20.03 midnight is not after 20.03, so only the start row counts; after 19.03
    // both count.
    EXPECT_EQ(db.maintenance().CountEventsAfter("20.03.2024"), "1");
    EXPECT_EQ(db.maintenance().CountEventsAfter("19.03.2024"), "2");

    // The deletion is strictly before 21.03 midnight, so the two rows of 20.03 go and the row at
    // exactly midnight stays.
    db.maintenance().DeleteStatesBefore("21.03.2024");
    EXPECT_EQ(Disk("States").size(), 2) << "the row at midnight stays";
    db.maintenance().DeleteEventsBefore("21.03.2024");
    // Only the 20.03 event is deleted; the start row of 21.03 stays.
    ASSERT_EQ(Disk("Events").size(), 1);
    EXPECT_EQ(Disk("Events")[0][2], "Запуск программы");
}

// --- Journal ---

TEST_F(StoreTest, EventRowsGoToEveryConcernedObjectAndOneLineToTheList) {
    DBManager& db = Start();
    db.objects().AddObject("Котельная", "0", "", kA + "\r\n");
    db.objects().AddObject("Насосная", "0", "", kB + "\r\n");
    db.objects().AddObject("Склад", "0", "", "");
    db.devices().AddDevice(kA, "+79001112233", "", "", "");
    // The same number is stored with a plus for kA and without one for kB; a lookup without a plus
    // finds both.
    db.devices().AddDevice(kB, "79001112233", "", "", "");
    lines.clear();
    const struct {
        const char* what;
        QString objectName, phone, device;
        QStringList objectIDs;  // ObjectID of each new row
        QString lineEnd;
    } cases[] = {
        {"phone of two devices of two objects",
         "Склад",
         "79001112233",
         "",
         {"1", "2"},
         " [Котельная], [Насосная]"},
        {"object name", "Склад", "", kA, {"3"}, " [Склад]"},
        {"unknown object name", "Нет такого", "", "", {"0"}, " []"},
        {"device identifier", "", "", kB, {"2"}, " [Насосная]"},
        {"phone of no device", "", "111", kA, {"0"}, " "},
        {"no object", "", "", "", {"0"}, " "},
    };
    for (const auto& c : cases) {
        // Rows are counted before each call, so only the rows that call added are checked.
        const qsizetype before = Disk("Events").size();
        lines.clear();
        // A phone, if given, decides the objects even when an object name is given too; otherwise
        // the name decides before the device. So "Склад" with kA gives object 3, and "111" with kA
        // gives 0.
        db.journal().AddEvent("Событие", "Группа", c.objectName, c.phone, c.device, 255);
        const Rows events = Disk("Events");
        // A phone that reaches devices of two objects writes one row per object, IDs 1 and 2.
        ASSERT_EQ(events.size() - before, c.objectIDs.size()) << c.what;
        for (qsizetype i = 0; i < c.objectIDs.size(); ++i) {
            // mid(1) drops the row ID and compares the rest: stored time, name, group, colour and
            // ObjectID.
            EXPECT_EQ(events[before + i].mid(1), QStringList({"2024-03-21 07:05:09", "Событие",
                                                              "Группа", "255", c.objectIDs[i]}))
                << c.what;
        }
        // However many rows are written, the list gets one line, naming every object in brackets.
        // An unknown name gives "[]", and no object gives just a blank.
        ASSERT_EQ(lines.size(), 1) << c.what;
        EXPECT_EQ(lines[0], "21.03.2024 07:05:09: Событие" + c.lineEnd) << c.what;
        EXPECT_EQ(colours.last(), 255);
    }
}

TEST_F(StoreTest, EventListFiltersByPeriodGroupsAndObjects) {
    DBManager& db = Start();  // "Запуск программы" at 21.03.2024 07:05:09, no object
    db.objects().AddObject("Котельная", "0", "", kA + "\r\n");
    db.objects().AddObject("Снесённая", "0", "", kB + "\r\n");
    clock.set(QDateTime(QDate(2024, 3, 22), QTime(8, 0)));
    db.journal().AddEvent("Обновление", "Обновление состояния объектов", "", "", kA, 0);
    db.journal().AddEvent("Связь", "Связь с объектами", "Снесённая", "", "", 32768);
    clock.set(QDateTime(QDate(2024, 3, 23), QTime(9, 0)));
    db.journal().AddEvent("Обновление", "Обновление состояния объектов", "", "", kB, 255);
    // Object 2 is deleted after its rows were written, so they point at an ID that no longer
    // exists.
    db.objects().DeleteObject("2");

    // An empty list puts no condition on that column.
    const QList<CheckEntry> none;
    // Only checked entries filter: here only the state-update group.
    const QList<CheckEntry> stateGroup = {{"Действие оператора", false},
                                          {"Обновление состояния объектов", true}};
    const QList<CheckEntry> kotelnaya = {{"Котельная", true}, {"Снесённая", false}};
    const QList<CheckEntry> noObject = {{EventJournal::kNoObjectEntry, true}};
    // A name missing from Objects resolves to object 0, so it selects the rows without object and
    // not the deleted object's rows.
    const QList<CheckEntry> deleted = {{"Снесённая", true}};
    const struct {
        const char* what;
        QList<CheckEntry> groups, objects;
        QString from, to;
        QStringList names;
    } cases[] = {
        {"nothing checked lists everything",
         none,
         none,
         "01.01.2024",
         "31.12.2024 23:59:59",
         {"Запуск программы", "Обновление", "Связь", "Обновление"}},
        {"bounds are inclusive",
         none,
         none,
         "21.03.2024 07:05:09",
         "22.03.2024 08:00:00",
         {"Запуск программы", "Обновление", "Связь"}},
        {"checked groups only",
         stateGroup,
         none,
         "01.01.2024",
         "31.12.2024",
         {"Обновление", "Обновление"}},
        {"checked objects only", none, kotelnaya, "01.01.2024", "31.12.2024", {"Обновление"}},
        {"rows without object", none, noObject, "01.01.2024", "31.12.2024", {"Запуск программы"}},
        {"a deleted object's name matches the rows without object",
         none,
         deleted,
         "01.01.2024",
         "31.12.2024",
         {"Запуск программы"}},
        {"groups and objects together", stateGroup, noObject, "01.01.2024", "31.12.2024", {}},
    };
    // Rows come oldest first, and a row must pass both the group and the object filter.
    for (const auto& c : cases) {
        const QList<EventListRow> table =
            db.journal().LoadEventList(c.groups, c.objects, c.from, c.to);
        QStringList names;
        for (const EventListRow& row : table) names << row.name;
        EXPECT_EQ(names, c.names) << c.what;
    }

    progress.clear();
    const QList<EventListRow> table =
        db.journal().LoadEventList(none, none, "22.03.2024", "24.03.2024");
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0].dateTime, "22.03.2024 08:00:00");
    EXPECT_EQ(table[0].group, "Обновление состояния объектов");
    // The object name is looked up in Objects now, so the deleted object's row shows an empty
    // name.
    EXPECT_EQ(table[0].objectName, "Котельная");
    EXPECT_EQ(table[0].colour, "0");
    EXPECT_EQ(table[1].objectName, "") << "deleted object";
    EXPECT_EQ(table[2].colour, "255");
    // Progress opens with 0/1 and a 5000 delay, then reports each of the three rows with a 500
    // delay.
    EXPECT_EQ(
        progress,
        QStringList({"0/1 Получение списка событий 5000", "1/3 Получение списка событий 500",
                     "2/3 Получение списка событий 500", "3/3 Получение списка событий 500"}));
}

TEST_F(StoreTest, GroupAndObjectListsComeFromTheJournal) {
    DBManager& db = Start();
    db.objects().AddObject("Котельная", "0", "", "");
    db.objects().AddObject("Снесённая", "0", "", "");
    db.journal().AddEvent("a", "Связь с объектами", "Снесённая", "", "", 0);
    db.journal().AddEvent("b", "Системное событие", "Котельная", "", "", 0);
    // The deleted object keeps its journal row.
    db.objects().DeleteObject("2");

    progress.clear();
    const QList<CheckEntry> groups = db.journal().FillEventGroupList();
    // Groups are listed once each in text order, including "Действие оператора" from the start
    // row, and all start checked.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].text, "Действие оператора");
    EXPECT_EQ(groups[1].text, "Связь с объектами");
    EXPECT_EQ(groups[2].text, "Системное событие");
    for (const CheckEntry& g : groups) EXPECT_TRUE(g.checked);
    // Group progress opens with 0/100 and a 5000 delay and ends at 3/3 with 500.
    EXPECT_EQ(progress.first(), "0/100 Формирование списка групп событий 5000");
    EXPECT_EQ(progress.last(), "3/3 Формирование списка групп событий 500");

    progress.clear();
    const QList<CheckEntry> objects = db.journal().FillEventObjectList();
    // The no-object entry comes first, then existing object names; the deleted object is left out
    // despite its journal row.
    ASSERT_EQ(objects.size(), 2) << "the deleted object is left out";
    EXPECT_EQ(objects[0].text, "[ОБЪЕКТ ОТСУТСТВУЕТ]");
    EXPECT_EQ(objects[1].text, "Котельная");
    EXPECT_TRUE(objects[1].checked);
    EXPECT_EQ(progress.first(), "0/100 Формирование списка объектов 5000");
    // The object list ends with a different caption than it starts with.
    EXPECT_EQ(progress.last(), "3/3 Получение списка объектов 500");
}

// --- Failures ---

TEST_F(StoreTest, AFailedWriteChangesNothing) {
    DBManager& db = Start();
    db.objects().AddObject("Котельная", "0", "k.pnlx", kA + "\r\n");
    db.devices().AddDevice(kA, "+7900", "", "", "");
    db.states().AddState(kA, "20.03.2024", "10:00:00", "x", "1");
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"AddObject", [&] { db.objects().AddObject("Новый", "0", "", ""); }},
        {"UpdateObject", [&] { db.objects().UpdateObject("1", "Другое", "0", "", ""); }},
        {"DeleteObject", [&] { db.objects().DeleteObject("1"); }},
        {"AddDevice", [&] { db.devices().AddDevice(kB, "", "", "", ""); }},
        {"SetAllDevicesNewDataType", [&] { db.devices().SetAllDevicesNewDataType(2); }},
        {"MarkDeviceChecked", [&] { db.devices().MarkDeviceChecked(kA); }},
        {"AddState", [&] { db.states().AddState(kA, "21.03.2024", "10:00:00", "y", "2"); }},
        {"DeleteStatesBefore", [&] { db.maintenance().DeleteStatesBefore("01.01.2030"); }},
        {"AddEvent", [&] { db.journal().AddEvent("e", "g", "Котельная", "", "", 0); }},
        {"DeleteEventsBefore", [&] { db.maintenance().DeleteEventsBefore("01.01.2030"); }},
        {"date the store cannot read",
         [&] { db.states().AddState(kA, "31.02.2024", "10:00", "y", "2"); }},
    };

    // Two faults: a disk that refuses writes (as a read-only file does) and a disk table
    // whose statement fails while it runs.
    WriteBlock block{"main"};
    for (int fault = 0; fault < 2; ++fault) {
        sqlite3* handle = db.Connection().Handle();
        if (fault == 0) {
            block.Apply(handle);
        } else {
            // The block is lifted first because creating the triggers is itself a write.
            WriteBlock::Release(handle);
            for (const char* table : {"Objects", "Devices", "States", "Events"}) {
                for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                    // Every insert, update and delete on the four tables aborts with "disk I/O
                    // error" while it runs. The triggers stay in place for the rest of the test.
                    db.Connection().Exec(
                        QString("CREATE TRIGGER main.fail_%1_%2 BEFORE %2 ON %1 BEGIN "
                                "SELECT RAISE(ABORT, 'disk I/O error'); END")
                            .arg(table, op));
                }
            }
        }
        // Snapshots are taken after the fault is set up, so the triggers themselves do not count
        // as a change.
        const Rows objects = Disk("Objects"), devices = Disk("Devices"), states = Disk("States"),
                   events = Disk("Events");
        for (const auto& c : cases) {
            lines.clear();
            // Each write must throw StationError and leave all four tables exactly as they were.
            EXPECT_THROW(c.write(), StationError) << c.what << " fault " << fault;
            EXPECT_EQ(Disk("Objects"), objects) << c.what;
            EXPECT_EQ(Disk("Devices"), devices) << c.what;
            EXPECT_EQ(Disk("States"), states) << c.what;
            EXPECT_EQ(Disk("Events"), events) << c.what;
            // A failed AddEvent must not reach the recent-event list either.
            EXPECT_TRUE(lines.isEmpty()) << c.what << ": no list line for a failed event";
        }
    }

    // The engine's message reaches the caller.
    try {
        // The triggers are still in place, so this write fails, and the engine's text must reach
        // the caller through StationError.
        db.states().AddState(kA, "21.03.2024", "10:00:00", "y", "2");
        FAIL();
    } catch (const StationError& e) {
        EXPECT_TRUE(e.message().contains("disk I/O error")) << e.message().toStdString();
    }
}

// --- A file from the version that kept no index on disk ---

TEST_F(StoreTest, AFileWithoutLookupIndexesIsIndexedOnceAndAnswersAsBefore) {
    const QStringList devices = {"010000000001", "010000000002", "010000000003",
                                 "010000000004", "010000000005", "010000000006"};
    const QStringList groups = {"Действие оператора", "Системное событие", "Связь с объектами"};
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0));
    struct State {
        qint64 id;
        QString device, time, hex;
        int code;
    };
    struct Event {
        qint64 id;
        QString time, name, group;
        int colour;
        qint64 objectID;
    };
    QList<State> states;
    QList<Event> events;
    {
        // The four tables as that version created them, a few thousand rows written out of
        // time order, many sharing a time.
        sqlite::Database raw;
        raw.Open(DbPath());
        // kTablesWithoutIndexes creates the four tables without the lookup indexes, the way
        // earlier versions created them.
        raw.Exec(kTablesWithoutIndexes);
        // All rows go in under one transaction, which is committed before the store opens the
        // file.
        sqlite::Transaction t(raw);
        for (const QString& d : devices)
            raw.Prepare("INSERT INTO Devices (ID, GSMPhone) VALUES (?, '+7900')").Bind(1, d).Run();
        const QString lists[] = {devices[0] + "\r\n", devices[1] + "\r\n" + devices[2] + "\r\n",
                                 devices[3] + "\r\n" + devices[4] + "\r\n" + devices[5] + "\r\n"};
        for (int o = 0; o < 3; ++o) {
            raw.Prepare(
                   "INSERT INTO Objects (Name, ParentID, PNLXFile, DeviceList) VALUES (?,0,?,?)")
                .Bind(1, AnsiToHex(QString("Объект %1").arg(o + 1)))
                .Bind(2, QString("o%1.pnlx").arg(o + 1))
                .Bind(3, AnsiToHex(lists[o]))
                .Run();
        }
        QRandomGenerator random(19);
        auto q = raw.Prepare(
            "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) VALUES (?,?,?,?)");
        for (int i = 0; i < 3000; ++i) {
            // id is set to the insertion number, which the tie-break below treats as the row ID.
            // Times fall on a 10-minute grid over 1000 steps, so many rows share a time, and each
            // State text is the row number as eight hex digits, unique per row.
            const State s{i + 1, devices[random.bounded(int(devices.size()))],
                          first.addSecs(600 * random.bounded(1000)).toString("yyyy-MM-dd HH:mm:ss"),
                          QString("%1").arg(i, 8, 16, QChar('0')).toUpper(),
                          int(random.bounded(4))};
            q.Bind(1, s.device).Bind(2, s.time).Bind(3, s.hex).Bind(4, qint64(s.code)).Run();
            // Reset lets the one prepared statement take new bindings for the next row.
            q.Reset();
            states << s;
        }
        auto e = raw.Prepare(
            "INSERT INTO Events (EventDateTime, EventName, EventGroup, EventRecColor, ObjectID) "
            "VALUES (?,?,?,?,?)");
        for (int i = 0; i < 1500; ++i) {
            // Events fall on a 15-minute grid over 700 steps, with random groups, colour 255 or 0,
            // and ObjectID 0 to 4, where 4 has no object.
            const Event ev{i + 1,
                           first.addSecs(900 * random.bounded(700)).toString("yyyy-MM-dd HH:mm:ss"),
                           QString("Событие %1").arg(i),
                           groups[random.bounded(int(groups.size()))],
                           random.bounded(2) ? 255 : 0,
                           qint64(random.bounded(5))};
            e.Bind(1, ev.time).Bind(2, ev.name).Bind(3, ev.group).Bind(4, qint64(ev.colour));
            e.Bind(5, ev.objectID).Run();
            e.Reset();
            events << ev;
        }
        t.Commit();
    }
    // Snapshots are read through a connection of their own before the store ever opens the file.
    const Rows objectRows = FileRows("Objects"), deviceRows = FileRows("Devices"),
               stateRows = FileRows("States"), eventRows = FileRows("Events");

    DBManager& db = Start();
    // Indexed once, under the progress window; every row is where it was.
    EXPECT_EQ(progress.first(), "0/5 Подготовка базы данных к работе 600000");
    EXPECT_EQ(progress.last(), "5/5 Подготовка базы данных к работе 500");
    EXPECT_EQ(Disk("Objects"), objectRows);
    EXPECT_EQ(Disk("Devices"), deviceRows);
    EXPECT_EQ(Disk("States"), stateRows);
    // The old event rows stay in place, and the start row is added after them.
    EXPECT_EQ(Disk("Events").mid(0, eventRows.size()), eventRows);
    EXPECT_EQ(Disk("Events").size(), eventRows.size() + 1) << "and the start row";

    // The answers, against the rows themselves.
    auto stored = [](const QDateTime& t) { return t.toString("yyyy-MM-dd HH:mm:ss"); };
    for (int step = 0; step < 40; ++step) {
        // The moments step 15000 s at a time, 40 times, which stays within the 600000 s span of
        // the state times.
        const QDateTime moment = first.addSecs(600 * 25 * step);
        const QString text = storetime::ToRegional(stored(moment));
        for (const QString& d : devices) {
            const State* latest = nullptr;
            bool later = false;
            for (const State& s : states) {
                if (s.device != d) continue;
                // A row after the moment makes IsNewestState false for this device.
                if (s.time > stored(moment)) {
                    later = true;
                } else if (!latest || s.time > latest->time ||
                           (s.time == latest->time && s.id > latest->id)) {
                    // Among rows at or before the moment, the latest time wins, and a tie goes to
                    // the higher row ID.
                    latest = &s;
                }
            }
            // With no row at or before the moment, the zero packet of the device is expected.
            EXPECT_EQ(db.states().GetStateAt(text, d),
                      latest ? latest->hex : codec::ZeroPacketText(d))
                << d.toStdString() << " at " << text.toStdString();
            EXPECT_EQ(db.states().IsNewestState(text, d), !later);
        }
    }

    // The history of a device list, as the listing rule has it: the rows in order, and each
    // row's combined state from every device's first row at or after it.
    auto expected = [&](const QStringList& ids, const std::optional<StatePeriod>& period,
                        int limit) {
        QList<State> rows;
        for (const State& s : states) {
            if (!ids.contains(s.device)) continue;
            // Both period bounds are exclusive, compared as stored texts.
            if (period && (s.time <= storetime::ToStored(period->from) ||
                           s.time >= storetime::ToStored(period->to)))
                continue;
            rows << s;
        }
        // Oldest first with a period, newest first without; equal times by row ID.
        auto older = [](const State& a, const State& b) {
            return a.time != b.time ? a.time < b.time : a.id < b.id;
        };
        std::sort(rows.begin(), rows.end(), [&](const State& a, const State& b) {
            // Oldest first with a period and newest first without, ties by row ID in either
            // direction.
            return period ? older(a, b) : older(b, a);
        });
        // The limit is applied after ordering, so it keeps the first rows of the chosen direction.
        if (limit > 0 && rows.size() > limit) rows = rows.mid(0, limit);
        StateHistoryRows listing;
        // The combined state is worked out the same way as in NaiveCombined, over the listed rows
        // only.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            listing.times << storetime::ToHistory(rows[r].time);
            bool a = false, b = false;
            for (const QString& id : ids) {
                for (qsizetype k = r; k < rows.size(); ++k) {
                    if (rows[k].device != id) continue;
                    a = a || rows[k].code == 2 || rows[k].code == 3;
                    b = b || rows[k].code == 1 || rows[k].code == 3;
                    break;
                }
                if (a && b) break;
            }
            listing.combinedStates << QString::number(2 * a + b);
        }
        return listing;
    };
    const struct {
        const char* what;
        QStringList ids;
        std::optional<StatePeriod> period;
        int limit;
    } histories[] = {
        {"one device, all rows", {devices[0]}, std::nullopt, 0},
        {"three devices, limit 100", {devices[3], devices[4], devices[5]}, std::nullopt, 100},
        {"a device twice and an unknown one",
         {devices[1], "010000000099", devices[1]},
         std::nullopt,
         250},
        {"a period", {devices[1], devices[2]}, StatePeriod{"01.01.2024", "03.01.2024 23:59:59"}, 0},
        {"a period bounded by stored times",
         {devices[3], devices[4], devices[5]},
         StatePeriod{storetime::ToRegional(states[10].time),
                     storetime::ToRegional(states[20].time)},
         0},
    };
    for (const auto& h : histories) {
        const StateHistoryRows got = db.states().GetStateHistory(h.ids, h.period, h.limit);
        const StateHistoryRows want = expected(h.ids, h.period, h.limit);
        // An empty expected list would let a case pass without testing anything, so each case must
        // list rows.
        EXPECT_FALSE(want.times.isEmpty()) << h.what;
        EXPECT_EQ(got.times, want.times) << h.what;
        EXPECT_EQ(got.combinedStates, want.combinedStates) << h.what;
    }

    // The middle is 04.01.2024 at midnight, the same moment as the date passed to the counts
    // below.
    const QDateTime middle = first.addDays(3);
    qint64 statesAfter = 0, eventsAfter = 0;
    for (const State& s : states) statesAfter += s.time > stored(middle);
    for (const Event& e : events) eventsAfter += e.time > stored(middle);
    // The start row lies after the middle too.
    EXPECT_EQ(db.maintenance().CountStatesAfter("04.01.2024"), QString::number(statesAfter));
    // The start row, stamped 2024-03-21, lies after the middle and adds one to the event count.
    EXPECT_EQ(db.maintenance().CountEventsAfter("04.01.2024"), QString::number(eventsAfter + 1));

    // The system log: two groups, two objects (one of them "no object"), oldest first.
    QList<Event> logged;
    for (const Event& e : events) {
        // The expected rows fall within the period inclusive at both ends, in the two checked
        // groups, and belong to no object (ID 0) or to object 2. ID 4 has no object and is left
        // out, like objects 1 and 3.
        if (e.time < "2024-01-02 00:00:00" || e.time > "2024-01-05 12:00:00") continue;
        if (e.group == groups[2] || (e.objectID != 0 && e.objectID != 2)) continue;
        logged << e;
    }
    // Oldest first, with ties by row ID, as the table is expected to list them.
    std::sort(logged.begin(), logged.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : a.id < b.id;
    });
    const QList<EventListRow> table = db.journal().LoadEventList(
        {{groups[0], true}, {groups[1], true}, {groups[2], false}},
        {{EventJournal::kNoObjectEntry, true}, {"Объект 2", true}, {"Объект 1", false}},
        "02.01.2024 00:00:00", "05.01.2024 12:00:00");
    ASSERT_EQ(table.size(), logged.size());
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const Event& e = logged[i];
        EXPECT_EQ(table[i].dateTime, storetime::ToRegional(e.time)) << i;
        EXPECT_EQ(table[i].name, e.name) << i;
        EXPECT_EQ(table[i].group, e.group) << i;
        // Rows without object show an empty object name.
        EXPECT_EQ(table[i].objectName, e.objectID == 2 ? "Объект 2" : "") << i;
        EXPECT_EQ(table[i].colour, QString::number(e.colour)) << i;
    }
    QStringList groupTexts;
    for (const CheckEntry& g : db.journal().FillEventGroupList()) groupTexts << g.text;
    // The groups come in text order, which is not the order of the groups list.
    EXPECT_EQ(groupTexts, QStringList({groups[0], groups[2], groups[1]}));
    QStringList objectTexts;
    for (const CheckEntry& o : db.journal().FillEventObjectList()) objectTexts << o.text;
    // The no-object entry comes first, then the three objects by name.
    EXPECT_EQ(objectTexts,
              QStringList({EventJournal::kNoObjectEntry, "Объект 1", "Объект 2", "Объект 3"}));

    // The next start finds the indexes and shows no window for them.
    store.reset();
    progress.clear();
    Start();
    EXPECT_TRUE(progress.filter("Подготовка базы данных").isEmpty());
}

}  // namespace

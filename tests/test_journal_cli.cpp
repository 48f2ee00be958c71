// "stationctl journal" on a real DB.ABS, run as an engineer runs it, beside a running station.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "reports/systemlog.h"
#include "store/dbmanager.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/tools.h"

namespace {

// "stationctl journal ARGS": its exit code, output lines and error text.
struct JournalRun {
    // Stays -1 unless filled from the tool; the tests expect 0 on success, 1 when DB.ABS is
    // missing and 2 for a wrong argument.
    int code = -1;
    QStringList lines;
    QString err;
};

JournalRun Journal(const QStringList& args) {
    const ToolRun run = RunStationctl(QStringList{"journal"} + args);
    // Standard output is split on newlines with empty parts skipped, so a trailing newline adds no
    // row and no output gives an empty list.
    return {run.code, run.out.split('\n', Qt::SkipEmptyParts), run.err};
}

// A station that is running on the program folder: it holds DB.ABS while the tool reads it.
class JournalCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The folder name holds a space, '#', '?' and '%', so the tool must take --home as a plain
        // path; mkpath creates it before DBManager opens DB.ABS there.
        ASSERT_TRUE(QDir().mkpath(folder));
        station = std::make_unique<DBManager>(folder, clock);
        station->DataModuleCreate();  // "Запуск программы" now
        station->objects().AddObject("КНС-1", "0", QString(), QString());
    }
    void AddEventAt(const QDateTime& moment, const QString& name, const QString& group,
                    const QString& object, int colour) {
        // The clock is moved first because AddEvent stamps the row with the clock's time, so each
        // row lands exactly at moment.
        clock.set(moment);
        station->journal().AddEvent(name, group, object, QString(), QString(), colour);
    }
    int EventCount() const {
        // The 2000 to 2099 period covers every row written here, so comparing counts shows whether
        // the tool added any row.
        return int(station->journal()
                       .LoadEventList({}, {}, "01.01.2000 00:00:00", "31.12.2099 23:59:59")
                       .size());
    }

    // The tool reads the real clock for its default period.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    QTemporaryDir home;
    // A folder name a file address would have to escape.
    const QString folder = home.filePath("Станция #1 ?50%");
    // Starting the manual clock at the real now makes the start row's time equal now, which the
    // first test prints to the second.
    ManualClock clock{now};
    std::unique_ptr<DBManager> station;
};

TEST_F(JournalCommandTest, PrintsTheLastEightDaysAsTheLogOpensWithAndWritesNothing) {
    // These two rows mark the default period's edge: 23:59:59 eight days back must be left out and
    // 00:00:00 seven days back kept, so the period opens at midnight of today minus seven. The tab
    // inside the second name must come out as a space so the columns stay intact, and the colour
    // is not printed.
    AddEventAt(QDateTime(today.addDays(-8), QTime(23, 59, 59)), "Старое", "Связь с объектами",
               "КНС-1", 0);
    AddEventAt(QDateTime(today.addDays(-7), QTime(0, 0, 0)), "Авария\tнасоса",
               "Обновление состояния объектов", "КНС-1", 255);
    const int before = EventCount();

    const JournalRun run = Journal({"--home", folder});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QString weekAgo = today.addDays(-7).toString("dd.MM.yyyy");
    // Rows come oldest first; the start row has no object, so its line ends with the tab before an
    // empty fourth column.
    EXPECT_EQ(run.lines, QStringList({weekAgo + " 00:00:00\tАвария насоса\tОбновление состояния "
                                                "объектов\tКНС-1",
                                      now.toString("dd.MM.yyyy HH:mm:ss") +
                                          "\tЗапуск программы\tДействие оператора\t"}));
    // The count is unchanged: the tool only reads the database the station holds.
    EXPECT_EQ(EventCount(), before);
}

TEST_F(JournalCommandTest, PeriodGroupsAndObjectsNarrowTheRows) {
    const QDate day(2025, 6, 10);
    AddEventAt(QDateTime(day, QTime(8, 0, 0)), "Опрос объекта", "Действие оператора", "КНС-1", 0);
    AddEventAt(QDateTime(day, QTime(8, 1, 0)), "Ответ", "Связь с объектами", "КНС-1", 32768);
    AddEventAt(QDateTime(day.addDays(1), QTime(8, 0, 0)), "Сеть", "Работа GSM модуля", "", 0);
    const struct {
        const char* what;
        QStringList args;
        QStringList names;
    } cases[] = {
        {"one day", {"--from", "2025-06-10", "--to", "2025-06-10"}, {"Опрос объекта", "Ответ"}},
        {"two groups",
         {"--from", "2025-06-10", "--to", "2025-06-11", "--group", "Связь с объектами", "--group",
          "Работа GSM модуля"},
         {"Ответ", "Сеть"}},
        {"rows without object",
         {"--from", "2025-06-10", "--to", "2025-06-11", "--object", "[ОБЪЕКТ ОТСУТСТВУЕТ]"},
         {"Сеть"}},
        {"an empty period", {"--from", "2025-06-12", "--to", "2025-06-20"}, {}},
    };
    // Two --group values combine, so a row of either group passes; "[ОБЪЕКТ ОТСУТСТВУЕТ]" picks
    // rows with an empty object; a period without rows still exits 0 with no lines.
    for (const auto& c : cases) {
        const JournalRun run = Journal(QStringList{"--home", folder} + c.args);
        ASSERT_EQ(run.code, 0) << c.what << run.err.toStdString();
        QStringList names;
        // Column 1 of a tab-separated line is the event name, between the time and the group.
        for (const QString& line : run.lines) names << line.section('\t', 1, 1);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(JournalCommandTest, HtmlIsTheExportOfTheWindowByteForByte) {
    const QDate day(2025, 6, 10);
    // A name with '<', '>' and '&' checks that the tool escapes it exactly as the export does.
    station->objects().AddObject("КНС <b>&", "0", QString(), QString());
    AddEventAt(QDateTime(day, QTime(8, 0, 0)), "Опрос", "Действие оператора", "КНС <b>&", 0);
    AddEventAt(QDateTime(day, QTime(9, 0, 0)), "Авария", "Обновление состояния объектов", "КНС-1",
               255);
    const QString file = home.filePath("out/journal.html");
    // Ending on 2025-05-01 leaves the period empty, so the export of no rows is compared too.
    for (const QString& to : {"2025-06-10", "2025-05-01"}) {  // rows, and the empty row
        SCOPED_TRACE(to.toStdString());
        const JournalRun run =
            Journal({"--home", folder, "--from", "2025-04-30", "--to", to, "--html", file});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // The reference is systemlog::Export over the same rows and days, written into home; the
        // bytes at its returned path must equal the tool's file.
        const QString exported =
            systemlog::Export(systemlog::LoadRows(station->journal(), {}, {}, QDate(2025, 4, 30),
                                                  QDate::fromString(to, Qt::ISODate)),
                              home.path());
        EXPECT_TRUE(ReadBytes(file).endsWith("</HTML>\r\n"));
        EXPECT_EQ(ReadBytes(file), ReadBytes(exported));
        // The style sheet is written beside the HTML, in the out folder the tool had to create.
        EXPECT_TRUE(QFile::exists(home.filePath("out/liststl.css")));
    }
}

TEST_F(JournalCommandTest, AMissingDatabaseOrAWrongArgumentIsReported) {
    QTemporaryDir empty;
    const JournalRun missing = Journal({"--home", empty.path()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("файл не найден")) << missing.err.toStdString();
    // A missing database is reported, not created: the empty folder still holds no DB.ABS
    // afterwards.
    EXPECT_FALSE(QFile::exists(empty.filePath("DB.ABS")));

    const struct {
        const char* what;
        QStringList args;
        const char* message;
    } cases[] = {
        {"no folder", {"--from", "2025-06-10"}, "Не задан параметр --home"},
        {"a date not in ISO form",
         {"--home", folder, "--from", "10.06.2025"},
         "Неверная дата: 10.06.2025"},
        {"an unknown option",
         {"--home", folder, "--colour", "red"},
         "Неизвестный параметр: --colour"},
        {"an option without its value",
         {"--home", folder, "--group"},
         "Не задано значение параметра --group"},
    };
    for (const auto& c : cases) {
        const JournalRun run = Journal(c.args);
        // Each argument error exits 2 and names its cause in the error text, unlike the 1 for a
        // missing database.
        EXPECT_EQ(run.code, 2) << c.what;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
}

}  // namespace

// "stationctl object list / add / delete" on a fresh program folder, run as an engineer
// commissioning a district runs them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/tools.h"

namespace {

const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKnsIds = "01002A5B6C7D,03002A5B6C7D";
// The name refusal is compared whole, after trimming stderr.
const QString kNameMessage =
    "Поле \"Название\" не должно быть пустым и не должно совпадать с названиями уже имеющихся "
    "объектов";

class ObjectCliTest : public ::testing::Test {
protected:
    // No folder is prepared; the tool gets the empty temporary folder through --home.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    ToolRun Object(const QString& command, QStringList args) {
        // Builds "object <command> --home <folder> <args>" and returns the tool's exit code,
        // stdout and stderr.
        return RunStationctl(QStringList{"object", command, "--home", home.path()} + args);
    }
    QString Fixture() const { return QString(PANEL_FIXTURES_DIR) + '/' + kKnsFile; }
    // The journal rows in writing order.
    QStringList Journal() {
        // Opens the DB.ABS the tool wrote, with OpenForTools, after the tool has exited.
        DBManager db(home.path());
        db.OpenForTools();
        QStringList rows;
        auto q =
            db.Connection().Prepare("SELECT EventName, EventGroup FROM main.Events ORDER BY ID");
        while (q.Step()) rows << q.Text(0) + " / " + q.Text(1);
        return rows;
    }

    QTemporaryDir home;
};

TEST_F(ObjectCliTest, AddedObjectIsListedWithItsPanelsIdentifiersAndANameIsTakenOnce) {
    // The panel lies outside home, so its full path is stored; --device sets the phone of one
    // device named in the panel, as ID:phone.
    ToolRun run = Object(
        "add", {"--name", "КНС-42", "--panel", Fixture(), "--device", "01002A5B6C7D:+79001234567"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = Object("list", {});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // A list line is name, panel path and comma-joined device IDs, separated by tabs.
    EXPECT_EQ(run.out, "КНС-42\t" + Fixture() + '\t' + kKnsIds + '\n');

    // The same name in other letter case is refused with exit code 1, and still only one object is
    // listed.
    run = Object("add", {"--name", "кнс-42"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.trimmed(), kNameMessage);
    EXPECT_EQ(Object("list", {}).out.count('\n'), 1);
    // The tool is no start of the station: only the operator's object row is journalled.
    EXPECT_EQ(Journal(), QStringList{"Добавление объекта / Действие оператора"});
}

TEST_F(ObjectCliTest, DistrictIsBuiltAndTakenDownAsTheDialogsDo) {
    ASSERT_TRUE(QDir(home.path()).mkpath("Objects"));
    ASSERT_TRUE(QFile::copy(Fixture(), home.filePath("Objects/" + kKnsFile)));
    ASSERT_EQ(Object("add", {"--name", "Район"}).code, 0);
    // A panel inside the program folder is stored relative to it.
    ToolRun run = Object("add", {"--name", "КНС-42", "--parent", "Район", "--panel",
                                 home.filePath("Objects/" + kKnsFile)});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = Object("list", {});
    // Children are indented by two blanks; an object without panel or devices leaves both fields
    // empty.
    EXPECT_EQ(run.out, "Район\t\t\n  КНС-42\tObjects/" + kKnsFile + '\t' + kKnsIds + '\n');

    struct Case {
        const char* name;
        QStringList args;
        int code;
        QString err;  // the start of what stderr says
    };
    // Exit code 1 means input refused, 2 means a bad command line; stderr is matched by prefix.
    const Case cases[] = {
        {"device the panel does not name",
         {"--name", "Б", "--panel", Fixture(), "--device", "010000000000:+7900"},
         1,
         "Устройства 010000000000 нет в файле объекта"},
        {"phone that cannot be dialled",
         {"--name", "Б", "--panel", Fixture(), "--device", "03002A5B6C7D:8(900)123"},
         1,
         "Номер телефона «8(900)123» устройства 03002A5B6C7D нельзя набрать"},
        {"parent that does not exist", {"--name", "Б", "--parent", "Нет"}, 1, "Объект «Нет»"},
        {"no name", {"--parent", "Район"}, 2, "Не задан параметр --name"},
        {"unknown option", {"--name", "Б", "--colour", "red"}, 2, "Неизвестный параметр: --colour"},
    };
    for (const Case& t : cases) {
        run = Object("add", t.args);
        EXPECT_EQ(run.code, t.code) << t.name;
        EXPECT_TRUE(run.err.startsWith(t.err)) << t.name << ": " << run.err.toStdString();
    }

    // The parent is refused while КНС-42 is under it; deleting the child first lets it go.
    run = Object("delete", {"--name", "Район"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.trimmed(),
              "Прежде чем удалить данный объект, необходимо произвести удаление всех \"дочерних\"");
    EXPECT_EQ(Object("delete", {"--name", "КНС-42"}).code, 0);
    EXPECT_EQ(Object("delete", {"--name", "Район"}).code, 0);
    EXPECT_EQ(Object("list", {}).out, "");
    // Four operator rows only, with no start row from any of the tool's runs.
    EXPECT_EQ(Journal(), (QStringList{"Добавление объекта / Действие оператора",
                                      "Добавление объекта / Действие оператора",
                                      "Удаление объекта / Действие оператора",
                                      "Удаление объекта / Действие оператора"}));
}

}  // namespace

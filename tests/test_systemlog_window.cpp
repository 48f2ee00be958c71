// System log window on the offscreen platform with a real DB.ABS: the first showing, the
// filters, the empty period, the export with escaping, closing and showing again, the drawing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/mainwindow.h"
#include "common/ansi.h"
#include "reports/window/systemlogwindow.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "support/manualclock.h"
#include "support/openedurls.h"
#include "support/shell.h"

namespace {

// These are journal group names. The row written at start-up falls in kOperator, as the first
// test's columns show.
const QString kOperator = "Действие оператора";
const QString kLink = "Связь с объектами";
const QString kStates = "Обновление состояния объектов";

// A program folder with DB.ABS, the station core and the log window with its filter windows.
class SystemLogWindowTest : public ::testing::Test {
protected:
    // Objects are built in order of dependence: the database on the folder and clock, the core on
    // the database and modem, and the log window on the core and its two filter windows.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        db = std::make_unique<DBManager>(home.path(), clock);
        core = std::make_unique<StationCore>(*db, modem, home.path());
        groups = std::make_unique<TF_SystemLog_CheckGroup>();
        objects = std::make_unique<TF_SystemLog_CheckObjects>();
        log = std::make_unique<TF_SystemLog>(*core, *groups, *objects);
        db->DataModuleCreate();  // "Запуск программы", today 10:00:00
    }
    // Objects are destroyed in the opposite order, so the log window goes before the core it
    // references, and the core goes before the database.
    void TearDown() override {
        log.reset();
        core.reset();
        db.reset();
    }

    // A journal row at a moment; the clock then goes back to today.
    void AddEventAt(const QDateTime& moment, const QString& name, const QString& group,
                    const QString& object, int colour) {
        // AddEvent stamps the row with the clock's time, so the clock is moved to the wanted
        // moment first. Setting it back keeps the window's idea of today at kNow.
        clock.set(moment);
        db->journal().AddEvent(name, group, object, QString(), QString(), colour);
        clock.set(kNow);
    }
    // Shows the window and lets its deferred first load run.
    void Show() {
        // Showing starts a 200 ms timer instead of loading at once. The test emits the timeout
        // directly rather than waiting, and the load leaves the timer stopped.
        log->show();
        QTimer* timer = Find<QTimer>(log.get(), "Timer_OnShowAction");
        ASSERT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 200);
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_FALSE(timer->isActive());
    }
    void Click(QWidget* root, const char* button) { Find<QPushButton>(root, button)->click(); }
    // Both helpers read the grid's model, so they see what the window stored, not what is painted.
    QAbstractItemModel* Table() const { return Find<QTableView>(log.get(), "SG_LogTbl")->model(); }
    // Returns the display texts of one column, top to bottom. For example, Column(1) gives the
    // event names.
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < Table()->rowCount(); ++row)
            texts << Table()->index(row, column).data().toString();
        return texts;
    }
    QListWidget* List(QWidget* window) const { return Find<QListWidget>(window, "CheckListBox1"); }
    // Returns the texts of the filter window's list in list order; with checkedOnly, only the
    // checked items are returned.
    QStringList Entries(QWidget* window, bool checkedOnly = false) const {
        QStringList texts;
        for (int i = 0; i < List(window)->count(); ++i) {
            const QListWidgetItem* item = List(window)->item(i);
            if (!checkedOnly || item->checkState() == Qt::Checked) texts << item->text();
        }
        return texts;
    }
    // Checks exactly the listed texts and unchecks the rest. Names that the list does not hold are
    // ignored.
    void SetChecked(QWidget* window, const QStringList& checked) {
        for (int i = 0; i < List(window)->count(); ++i) {
            QListWidgetItem* item = List(window)->item(i);
            item->setCheckState(checked.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    QString PagePath() const { return home.filePath("Reports/SystemLog.html"); }
    QString Page() const {
        QFile file(PagePath());
        // A missing or unreadable page gives an empty string, so the contains checks fail instead
        // of the test stopping.
        return file.open(QIODevice::ReadOnly) ? ansi::Decode(file.readAll()) : QString();
    }

    // kNow is both the clock's resting time and the time of the start-up row.
    const QDate kToday{2026, 12, 12};
    const QDateTime kNow{kToday, QTime(10, 0, 0)};
    QTemporaryDir home;
    ManualClock clock{kNow};
    std::unique_ptr<DBManager> db;
    RecordingModem modem;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_SystemLog_CheckGroup> groups;
    std::unique_ptr<TF_SystemLog_CheckObjects> objects;
    std::unique_ptr<TF_SystemLog> log;
    OpenedUrls opened;
};

// The period starts at the beginning of the seventh day back. A row at 23:59:59 eight days back is
// left out, while one at 00:00:00 seven days back is kept. Rows come in time order, with columns
// for time, name, group, object and the colour number.
TEST_F(SystemLogWindowTest, FirstShowingListsTodayAndTheSevenDaysBeforeWithEverythingChecked) {
    db->objects().AddObject("КНС-1", "0", QString(), QString());
    AddEventAt(QDateTime(kToday.addDays(-8), QTime(23, 59, 59)), "Девять дней назад", kOperator,
               QString(), 0);
    AddEventAt(QDateTime(kToday.addDays(-7), QTime(0, 0, 0)), "Неделю назад", kLink, "КНС-1",
               32768);
    AddEventAt(QDateTime(kToday, QTime(9, 0, 0)), "Авария", kStates, "КНС-1", 255);
    QStringList captions;
    // Collects the caption (the third argument) of every progress report the core sends during the
    // load.
    QObject::connect(core.get(), &StationCore::progressChanged,
                     [&captions](int, int, const QString& caption, int) { captions << caption; });

    Show();
    EXPECT_EQ(Find<QDateEdit>(log.get(), "FirstDate")->date(), kToday.addDays(-7));
    EXPECT_EQ(Find<QDateEdit>(log.get(), "LastDate")->date(), kToday);
    EXPECT_EQ(Column(1), QStringList({"Неделю назад", "Авария", "Запуск программы"}));
    EXPECT_EQ(Column(0),
              QStringList({"05.12.2026 00:00:00", "12.12.2026 09:00:00", "12.12.2026 10:00:00"}));
    EXPECT_EQ(Column(2), QStringList({kLink, kStates, kOperator}));
    EXPECT_EQ(Column(3), QStringList({"КНС-1", "КНС-1", ""}));
    EXPECT_EQ(Column(4), QStringList({"32768", "255", "0"}));
    // The filters hold the whole journal, older rows included, everything checked.
    EXPECT_EQ(Entries(groups.get(), true), QStringList({kOperator, kStates, kLink}));
    EXPECT_EQ(Entries(objects.get(), true), QStringList({"[ОБЪЕКТ ОТСУТСТВУЕТ]", "КНС-1"}));
    // The long reads report to the progress window.
    EXPECT_TRUE(captions.contains("Формирование списка групп событий"));
    EXPECT_TRUE(captions.contains("Получение списка событий"));
}

TEST_F(SystemLogWindowTest, TheCheckMarksFilterAndNoMarkAtAllMeansNoFilter) {
    db->objects().AddObject("КНС-1", "0", QString(), QString());
    db->objects().AddObject("КНС-2", "0", QString(), QString());
    AddEventAt(QDateTime(kToday, QTime(8, 0, 0)), "Опрос КНС-1", kOperator, "КНС-1", 0);
    AddEventAt(QDateTime(kToday, QTime(8, 1, 0)), "Ответ КНС-2", kLink, "КНС-2", 32768);
    Show();
    // This is the unfiltered order: by time, with the start-up row last at 10:00.
    const QStringList all = {"Опрос КНС-1", "Ответ КНС-2", "Запуск программы"};
    ASSERT_EQ(Column(1), all);

    // The array is built after Show, so the Entries calls inside it read lists already filled by
    // the first load.
    const struct {
        const char* what;
        QStringList groups;
        QStringList objects;
        QStringList rows;
    } cases[] = {
        {"one group", {kLink}, Entries(objects.get()), {"Ответ КНС-2"}},
        {"no group checked lists every group", {}, Entries(objects.get()), all},
        {"one object", Entries(groups.get()), {"КНС-1"}, {"Опрос КНС-1"}},
        {"rows without object",
         Entries(groups.get()),
         {"[ОБЪЕКТ ОТСУТСТВУЕТ]"},
         {"Запуск программы"}},
        {"no object checked lists every object", Entries(groups.get()), {}, all},
        {"nothing checked at all", {}, {}, all},
    };
    // Each case sets both lists and reloads with BitBtn1. An empty set of checks in either list
    // acts as if everything were checked, and the bracketed entry selects rows with no object.
    for (const auto& c : cases) {
        SetChecked(groups.get(), c.groups);
        SetChecked(objects.get(), c.objects);
        Click(log.get(), "BitBtn1");
        EXPECT_EQ(Column(1), c.rows) << c.what;
    }

    // The buttons show the filter windows.
    Click(log.get(), "BitBtn2");
    EXPECT_TRUE(groups->isVisible());
    EXPECT_EQ(groups->windowTitle(), "Выбрать группы событий");
    Click(log.get(), "BitBtn3");
    EXPECT_TRUE(objects->isVisible());
    EXPECT_EQ(objects->windowTitle(), "Выбрать объекты");
}

// This period lies wholly in the future. The grid still keeps one row with all five cells empty,
// and the export numbers it 1 with blank cells and no row 2.
TEST_F(SystemLogWindowTest, AnEmptyPeriodShowsOneEmptyRowAndExportsItAsRowOne) {
    Show();
    Find<QDateEdit>(log.get(), "FirstDate")->setDate(kToday.addDays(1));
    Find<QDateEdit>(log.get(), "LastDate")->setDate(kToday.addDays(2));
    Click(log.get(), "BitBtn1");
    ASSERT_EQ(Table()->rowCount(), 1);
    for (int column = 0; column < 5; ++column) EXPECT_EQ(Table()->index(0, column).data(), "");

    // BitBtn4 exports to the page that Page() reads.
    Click(log.get(), "BitBtn4");
    const QString page = Page();
    EXPECT_TRUE(
        page.contains("<font >1&nbsp;</font></td>\r\n"
                      "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;"));
    EXPECT_FALSE(page.contains("<font >2&nbsp;"));
}

// Rows are added out of time order. The window sorts them, and the export numbers them 1, 2 and 3
// in that order.
TEST_F(SystemLogWindowTest, ExportNumbersTheRowsInTimeOrderEscapesNamesAndOpensThePage) {
    db->objects().AddObject("КНС <b>&", "0", QString(), QString());
    AddEventAt(QDateTime(kToday, QTime(9, 0, 0)), "Авария <насоса>", kStates, "КНС <b>&", 255);
    AddEventAt(QDateTime(kToday, QTime(8, 0, 0)), "Опрос", kOperator, "КНС <b>&", 0);
    Show();
    ASSERT_EQ(Column(1), QStringList({"Опрос", "Авария <насоса>", "Запуск программы"}));
    EXPECT_EQ(Column(3)[0], "КНС <b>&");  // the window shows the name as it is

    Click(log.get(), "BitBtn4");
    // The export opens the written page once and writes liststl.css beside it.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(PagePath()));
    EXPECT_TRUE(QFile::exists(home.filePath("Reports/liststl.css")));
    const QString page = Page();
    const qsizetype one = page.indexOf("<font >1&nbsp;");
    const qsizetype two = page.indexOf("<font >2&nbsp;");
    const qsizetype three = page.indexOf("<font >3&nbsp;");
    // Each number comes before its own row's name and after the previous row's name, which shows
    // that numbering follows the displayed order.
    EXPECT_TRUE(one > 0 && one < page.indexOf("Опрос&nbsp;") && page.indexOf("Опрос&nbsp;") < two &&
                two < page.indexOf("Авария &lt;насоса&gt;&nbsp;") && three > two);
    // The object name is escaped for HTML, and the row's colour 255 becomes #FF0000 on its text.
    // The raw <b>& never appears, so the name cannot act as markup in the page.
    EXPECT_TRUE(page.contains("<font color=\"#FF0000\">КНС &lt;b&gt;&amp;&nbsp;</font>"));
    EXPECT_FALSE(page.contains("<b>&"));
}

TEST_F(SystemLogWindowTest, AnExportThatCannotBeWrittenIsReportedAndOpensNothing) {
    QFile blocker(home.filePath("Reports"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Show();
    Click(log.get(), "BitBtn4");
    // The failure appears in an error box that names the folder, and no page is opened.
    EXPECT_TRUE(TakeErrorBox().contains("Reports"));
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(SystemLogWindowTest, ClosingClearsTheCellsAndShowingReloadsEverything) {
    AddEventAt(QDateTime(kToday, QTime(9, 0, 0)), "Опрос", kOperator, QString(), 0);
    Show();
    SetChecked(groups.get(), {kLink});
    // Neither the checks nor the new first date reload anything by themselves, so the grid still
    // holds both rows.
    Find<QDateEdit>(log.get(), "FirstDate")->setDate(kToday.addDays(-30));
    ASSERT_EQ(Table()->rowCount(), 2);

    // Closing keeps the rows and headers but empties every cell.
    log->close();
    EXPECT_EQ(Table()->rowCount(), 2);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(Column(column), QStringList({"", ""})) << column;
    EXPECT_EQ(Table()->headerData(1, Qt::Horizontal).toString(), "Название события");

    // Rows written meanwhile appear; the filter and the period start afresh.
    AddEventAt(QDateTime(kToday, QTime(9, 30, 0)), "Ответ", kLink, QString(), 32768);
    // Show fires the load timer, so this reload sees the 9:30 row. It also resets the check marks
    // and the period set before closing.
    Show();
    EXPECT_EQ(Column(1), QStringList({"Опрос", "Ответ", "Запуск программы"}));
    EXPECT_EQ(Entries(groups.get(), true), Entries(groups.get()));
    EXPECT_EQ(Find<QDateEdit>(log.get(), "FirstDate")->date(), kToday.addDays(-7));
}

// Rows 0, 1 and 2 are the 8:00 row in colour 255, the 9:00 row in 32768, and the 10:00 start-up
// row in 0. They alternate white and pale grey-green.
TEST_F(SystemLogWindowTest, RowsAreStripedAndWrittenInTheirColours) {
    AddEventAt(QDateTime(kToday, QTime(8, 0, 0)), "Авария", kStates, QString(), 255);
    AddEventAt(QDateTime(kToday, QTime(9, 0, 0)), "Ответ", kLink, QString(), 32768);
    // The window is sized so all three rows fit in the viewport before it is grabbed.
    log->resize(800, 525);
    Show();
    auto* view = Find<QTableView>(log.get(), "SG_LogTbl");
    const QImage image = view->viewport()->grab().toImage();
    // Rows: 1 red on white, 2 green on pale grey-green, 3 black on white.
    const struct {
        int row;
        QColor background;
        // Captureless lambdas convert to this plain function pointer. Each one tests whether a
        // pixel has the row's text colour.
        bool (*isText)(QColor);
    } rows[] = {
        {0, Qt::white, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }},
        {1, QColor(0xE7, 0xF1, 0xF1),
         [](QColor c) { return c.green() > 60 && c.red() < 60 && c.blue() < 60; }},
        {2, Qt::white, [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }},
    };
    for (const auto& r : rows) {
        // Column 1 holds the event name, which is short enough to leave the right edge of the cell
        // bare.
        const QRect cell = view->visualRect(Table()->index(r.row, 1));
        // Past the short text, the cell shows its background only.
        EXPECT_EQ(image.pixelColor(cell.right() - 5, cell.center().y()), r.background) << r.row;
        // Scans the left 60 pixels of the cell at full height until any pixel passes the row's
        // test. One pixel of the right hue is enough, because smoothed text mixes colours at its
        // edges.
        bool text = false;
        for (int x = cell.left(); x < cell.left() + 60 && !text; ++x)
            for (int y = cell.top(); y <= cell.bottom() && !text; ++y)
                text = r.isText(image.pixelColor(x, y));
        EXPECT_TRUE(text) << r.row;
    }
}

// The main window's menu entry and its label open the log, which then loads.
TEST_F(SystemLogWindowTest, MenuEntryAndLabelOfTheMainWindowOpenTheLog) {
    // The main window is built on the same core and clock, with its icon thread turned off for the
    // test.
    TF_Main main(*core, clock);
    main.setIconThreadEnabled(false);
    // release() hands the pointer to the main window's registry, so the fixture's TearDown no
    // longer deletes it.
    TF_SystemLog* window = main.windows().Register(StationWindow::SystemLog, log.release());
    Find<QAction>(&main, "actionSystemLog")->trigger();
    EXPECT_TRUE(window->isVisible());
    window->close();
    // Emitting the label's link "log" must show the closed window again and restart its load
    // timer, so a fresh load is pending.
    Q_EMIT Find<QLabel>(&main, "Label1")->linkActivated("log");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Find<QTimer>(window, "Timer_OnShowAction")->isActive());
}

}  // namespace

// Main window on the offscreen platform with a real DB.ABS: settings, tree, panel, history,
// icon pass, phone lists, placement of panels and the close by a termination signal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>

#include "app/iconthread.h"
#include "app/mainwindow.h"
#include "app/objecttree.h"
#include "app/panelform.h"
#include "app/panelplacement.h"
#include "app/stationapp.h"
#include "app/statuslamp.h"
#include "codec/panelmodel.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/sounds.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/packets.h"
#include "support/shell.h"

namespace {

// Panel file that CopyPanel copies in; once it loads, the shown ids contain kKnsId, so states
// stored under kKnsId are the ones decoded into its panel.
const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKnsId = "01002A5B6C7D";

// A program folder with DB.ABS, the main window and the windows it reads settings into.
class MainWindowTest : public ::testing::Test {
protected:
    // Order matters: the program folder is set before anything resolves paths, the core is built
    // on the database and modem, the window on the core, and the config path is set before show
    // reads it. Options and About are registered so show has windows to load settings into.
    // DataModuleCreate comes last, after the window exists, so its start row reaches the
    // recent-events list.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        db = std::make_unique<DBManager>(home.path(), clock);
        core = std::make_unique<StationCore>(*db, modem, home.path());
        main = std::make_unique<TF_Main>(*core, clock);
        main->setConfigPath(ini());
        // With the thread off, icon passes run only when a test calls RunPass, so icons change
        // nowhere else.
        main->setIconThreadEnabled(false);
        options = main->windows().Register(StationWindow::Options, new TF_MainOptions(&player));
        about = main->windows().Register(StationWindow::About, new TF_About(home.path()));
        db->DataModuleCreate();
    }
    // The window goes first, then the core, then the database, each before the object it was built
    // on.
    void TearDown() override {
        main.reset();
        core.reset();
        db.reset();
    }
    // Emits timeout of the QTimer found by object name at once, without waiting for its interval.
    void Tick(const char* timer) {
        QMetaObject::invokeMethod(Find<QTimer>(main.get(), timer), "timeout");
    }
    QString ini() const { return home.filePath("ProgrammConfig.ini"); }
    QString AddObject(const QString& name, const QString& parent, const QString& file,
                      const QString& devices = QString()) {
        // An empty parent means the top level, "0"; otherwise the parent is looked up by name, so
        // parents must be added first and names kept unique for the returned id to be the new
        // object's.
        db->objects().AddObject(name, parent.isEmpty() ? "0" : db->objects().GetObjectID(parent),
                                file, devices);
        return db->objects().GetObjectID(name);
    }
    void CopyPanel(const QString& name) { ASSERT_FALSE(home.addPanel(name).isEmpty()); }
    void AddState(const QString& id, int status, char fill = '\x35') {
        // Each state is 60 s after the last: from 08:00:00 the first gets 08:01:00 and the second
        // 08:02:00, the times the history tests expect.
        clock.advanceSecs(60);
        const QDateTime now = clock.Now();
        // The last argument swaps the two low bits of status: 0x01 gives 2, 0x02 gives 1, 0x03
        // gives 3, 0 gives 0; higher bits are ignored.
        db->states().AddState(id, now.toString("dd.MM.yyyy"), now.toString("HH:mm:ss"),
                              StateSms(id, status, fill),
                              QString::number(2 * (status & 1) + ((status >> 1) & 1)));
    }
    QTreeWidgetItem* Select(const QString& name) {
        // Selection goes through the window by name; the tree's current item afterwards is what
        // the tests inspect.
        main->SelectObjectListItem(name);
        return Find<QTreeWidget>(main.get(), "Tree_ObjectList")->currentItem();
    }
    QStringList TopLevel() const {
        QStringList out;
        for (int i = 0; i < Find<QTreeWidget>(main.get(), "Tree_ObjectList")->topLevelItemCount();
             ++i)
            out << Find<QTreeWidget>(main.get(), "Tree_ObjectList")->topLevelItem(i)->text(0);
        return out;
    }

    TempProgramFolder home;
    ManualClock clock{QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0))};
    std::unique_ptr<DBManager> db;
    RecordingModem modem;
    std::unique_ptr<StationCore> core;
    SoundPlayer player;
    std::unique_ptr<TF_Main> main;
    TF_MainOptions* options = nullptr;
    TF_About* about = nullptr;
};

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndWritesThemOnClose) {
    // No ProgrammConfig.ini exists yet, so every value checked after show is a default.
    ASSERT_FALSE(QFile::exists(ini()));
    main->show();
    EXPECT_EQ(main->size(), QSize(800, 600));
    EXPECT_EQ(main->pos(), QPoint(0, 0));
    EXPECT_EQ(main->windowTitle(), "");
    EXPECT_EQ(options->historyLimit(), 100);
    EXPECT_TRUE(options->alarmSoundEnabled() && options->newDataSoundEnabled() &&
                options->dataOutSoundEnabled());
    EXPECT_EQ(Find<QWidget>(main.get(), "Panel14")->width(), 240);
    EXPECT_EQ(Find<QTreeWidget>(main.get(), "Tree_ObjectList")->height(), 240);
    // Closing saves the settings; a title that was never set is not written, so APP gets no Title
    // key.
    main->close();
    const IniFile written(ini());
    EXPECT_EQ(written.readInteger("MainForm", "Width", 0), 800);
    EXPECT_EQ(written.readInteger("MainForm", "Height", 0), 600);
    EXPECT_EQ(written.readInteger("ObjectList", "Width", 0), 240);
    EXPECT_EQ(written.readInteger("ObjectList", "Height", 0), 240);
    EXPECT_EQ(written.readInteger("Tree_HistoryList", "Limit", 0), 100);
    EXPECT_EQ(written.readString("Options", "PlayAlarmSnd", ""), "1");
    EXPECT_FALSE(written.valueExists("APP", "Title"));
}

TEST_F(MainWindowTest, StoredSettingsApplyLimitIsClampedAndTitleIsNeverWritten) {
    {
        IniFile file(ini());
        file.writeInteger("MainForm", "Width", 900);
        file.writeInteger("MainForm", "Height", 700);
        // A limit of 5 is below the smallest allowed and comes back as 10, both in the options
        // window and in the saved file.
        file.writeInteger("Tree_HistoryList", "Limit", 5);
        file.writeBool("Options", "PlayNewDataSnd", false);
        file.writeString("APP", "Title", "Диспетчерская Водоканала");
        // A Left that is not a number leaves the window at x 0.
        file.writeString("MainForm", "Left", "не число");
        ASSERT_TRUE(file.save());
    }
    main->show();
    EXPECT_EQ(main->size(), QSize(900, 700));
    EXPECT_EQ(main->x(), 0);
    EXPECT_EQ(options->historyLimit(), 10);
    EXPECT_FALSE(options->newDataSoundEnabled());
    EXPECT_EQ(main->windowTitle(), "Диспетчерская Водоканала");
    EXPECT_EQ(about->StaticText1->text(), "Диспетчерская Водоканала");
    // Not the display name: the platform would append it to every other window's caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Диспетчерская Водоканала");
    // The title reaches the About label but not the About caption.
    EXPECT_EQ(about->windowTitle(), "О программе");
    // A title set while running is not saved: the file keeps the stored one.
    main->setWindowTitle("changed while running");
    main->close();
    const IniFile written(ini());
    EXPECT_EQ(written.readInteger("Tree_HistoryList", "Limit", 0), 10);
    EXPECT_EQ(written.readString("Options", "PlayNewDataSnd", ""), "0");
    EXPECT_EQ(written.readString("APP", "Title", ""), "Диспетчерская Водоканала");
}

TEST_F(MainWindowTest, ShellMenuStatusCellsAndReportWithoutObject) {
    main->show();
    EXPECT_FALSE(Find<QAction>(main.get(), "actionHelp")->isEnabled());
    EXPECT_TRUE(Find<QAction>(main.get(), "actionWorkReport")->isEnabled());
    Find<QAction>(main.get(), "actionWorkReport")->trigger();  // does nothing, opens nothing
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    main->resize(1000, 600);
    QApplication::processEvents();
    // Panel16 is split into six cells: the first five take width / 6 - 1 each and the last takes
    // the rest, so at 990 px five cells are 164 wide and the sixth 990 - 820 = 170.
    const int cell = Find<QWidget>(main.get(), "Panel16")->width() / 6 - 1;
    auto statusCell = [&](int i) {
        return main->findChild<QWidget*>(QStringLiteral("StatusCell%1").arg(i));
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(statusCell(i)->width(), cell) << i;
    EXPECT_EQ(statusCell(5)->width(), Find<QWidget>(main.get(), "Panel16")->width() - 5 * cell);
    // Without a selected object BitBtn1 only shows this message.
    EXPECT_EQ(CatchMessage([&] { Find<QPushButton>(main.get(), "BitBtn1")->click(); }),
              "Необходимо выбрать объект");
    // The data module's start row reached the recent-events list through the core.
    auto* events = Find<QListWidget>(main.get(), "EventsSmartList");
    ASSERT_EQ(events->count(), 1);
    EXPECT_TRUE(events->item(0)->text().contains("Запуск программы"));
}

// At the smallest size the window allows, captions keep their whole text, and a recent-events
// line wider than the list scrolls and shows whole in its tool tip.
TEST_F(MainWindowTest, NothingIsCutAtTheMinimumSize) {
    main->show();
    main->resize(main->minimumSize());
    QApplication::processEvents();
    // The window allows no less than 640 px width.
    ASSERT_EQ(main->width(), 640);
    for (int i = 0; i < 6; ++i) {
        auto* cell = main->findChild<QWidget*>(QStringLiteral("StatusCell%1").arg(i));
        for (QLabel* caption : cell->findChildren<QLabel*>()) {
            if (caption->text().isEmpty()) continue;
            // Each non-empty caption gets at least its size hint and ends inside its cell's
            // contents, so no text is cut.
            EXPECT_GE(caption->width(), caption->sizeHint().width())
                << caption->text().toStdString();
            EXPECT_LE(caption->geometry().right(), cell->contentsRect().right())
                << caption->text().toStdString();
        }
    }
    auto* log = Find<QLabel>(main.get(), "Label1");
    EXPECT_GE(log->width(), log->sizeHint().width()) << "the colon of the link must show";

    const QString line =
        "12.12.2026 21:38:58: Обновление состояния объекта [КНС-1 Лесная] "
        "(есть аварии) — очень длинная строка журнала";
    // A row sent through the core's signal keeps its whole text as tool tip, and being wider than
    // the list it gives the horizontal scroll bar a positive range.
    Q_EMIT core->journalRowAdded(line, 255);
    auto* events = Find<QListWidget>(main.get(), "EventsSmartList");
    QListWidgetItem* item = events->item(events->count() - 1);
    EXPECT_EQ(item->toolTip(), line);
    QApplication::processEvents();
    EXPECT_GT(events->horizontalScrollBar()->maximum(), 0) << "the list scrolls to the line's end";
}

TEST_F(MainWindowTest, RecentEventsKeepTheNewestHundredSelected) {
    for (int i = 1; i <= 101; ++i)
        Q_EMIT core->journalRowAdded(QString("line %1").arg(i), i % 2 ? 255 : 0);
    ASSERT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(), 100);
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->item(0)->text(), "line 2");
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->currentRow(), 99);
    EXPECT_EQ(
        Find<QListWidget>(main.get(), "EventsSmartList")->item(99)->data(Qt::UserRole).toInt(),
        255);
}

TEST_F(MainWindowTest, TreeHangsChildrenUnderParentsOrphansOnTopSorted) {
    AddObject("Котельная", "", "");
    AddObject("Насосная", "Котельная", "");
    AddObject("Абонент", "Котельная", "");
    // Parent "999" matches no object, so this orphan is shown at the top level.
    db->objects().AddObject("Сирота", "999", "", "");
    AddObject("Вода", "", "");
    AddObject("Узел", "Насосная", "");
    main->RefreshObjectList();
    EXPECT_TRUE(Find<QTreeWidget>(main.get(), "Tree_ObjectList")->isEnabled());
    // Each level is sorted by name whatever the order of adding: Вода comes before Котельная
    // though added after it.
    EXPECT_EQ(TopLevel(), QStringList({"Вода", "Котельная", "Сирота"}));
    QTreeWidgetItem* boiler =
        FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "Котельная");
    ASSERT_EQ(boiler->childCount(), 2);
    EXPECT_EQ(boiler->child(0)->text(0), "Абонент");
    EXPECT_EQ(boiler->child(1)->text(0), "Насосная");
    EXPECT_EQ(boiler->child(1)->child(0)->text(0), "Узел");
    EXPECT_TRUE(boiler->isExpanded());

    // Names of a subtree, of a parent's family and of the whole tree.
    QTreeWidgetItem* pump =
        FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "Насосная");
    QTreeWidgetItem* water = FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "Вода");
    // With true the names are the node and its subtree; with false, pump gives its top-level
    // parent's family and water, itself top-level, gives the whole tree in display order.
    EXPECT_EQ(GetTreeNames(pump, true, true), QStringList({"Насосная", "Узел"}));
    EXPECT_EQ(GetTreeNames(pump, false, true),
              QStringList({"Котельная", "Абонент", "Насосная", "Узел"}));
    EXPECT_EQ(GetTreeNames(water, false, true),
              QStringList({"Вода", "Котельная", "Абонент", "Насосная", "Узел", "Сирота"}));

    // The parent renamed: the child stays under it (the reference is the identifier).
    const QString id = db->objects().GetObjectID("Котельная");
    // The rename passes parent "0" again; the children still refer to this id, so they stay under
    // it.
    db->objects().UpdateObject(id, "Бойлерная", "0", "", "");
    main->RefreshObjectList();
    EXPECT_EQ(
        FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "Бойлерная")->childCount(),
        2);
    // The parent deleted: its children come to the top level.
    db->objects().DeleteObject(db->objects().GetObjectID("Бойлерная"));
    main->RefreshObjectList();
    // Deleting the parent lifts Абонент and Насосная to the top level, sorted among the others,
    // while Узел stays under Насосная.
    EXPECT_EQ(TopLevel(), QStringList({"Абонент", "Вода", "Насосная", "Сирота"}));
}

TEST_F(MainWindowTest, SelectingAnObjectShowsItsPanelFilledFromStoredStates) {
    CopyPanel(kKnsFile);
    // The path is stored with a backslash, yet the shown file comes back under the program folder
    // with '/', so both separators are accepted.
    AddObject("КНС-042", "", "Objects\\" + kKnsFile);
    // Two states, the second newest at 08:02:00; that one is decoded into the panel.
    AddState(kKnsId, 0x01, '\x00');
    AddState(kKnsId, 0x03, '\x7F');
    main->show();
    QTreeWidgetItem* node = Select("КНС-042");
    ASSERT_NE(node, nullptr);
    PanelForm* panel = main->shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), Find<QWidget>(main.get(), "PNLXWindow"));
    EXPECT_EQ(core->shown().file, home.filePath("Objects/" + kKnsFile));
    EXPECT_EQ(core->shown().objectName, "КНС-042");
    EXPECT_TRUE(core->shown().ids.contains(kKnsId));
    // Each shown id has exactly one count entry.
    EXPECT_EQ(core->shown().ids.size(), core->shown().idCounts.size());
    // The object's device list follows the panel file.
    EXPECT_EQ(db->objects().GetObjectDeviceList("КНС-042"),
              core->shown().ids.join("\r\n") + "\r\n");
    // The newest state is decoded into the panel: it no longer reads as designed.
    const codec::PanelModel designed = codec::PanelModel::Load(core->shown().file);
    // panel->model() holds the decoded values; the designed model is loaded fresh from the same
    // file for comparison.
    codec::PanelModel& shown = panel->model();
    int changed = 0;
    // An item counts as changed when its caption, lamp or text differs from the file's design.
    for (int i = 0; i < shown.count(); ++i)
        if (shown.caption(i) != designed.caption(i) || shown.lampOn(i) != designed.lampOn(i) ||
            shown.text(i) != designed.text(i))
            ++changed;
    EXPECT_GT(changed, 0);
    // History: the root row and both states, newest first, with their state icons.
    QTreeWidgetItem* root = Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Журнал работы объекта");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "01.12.26 08:02:00");
    EXPECT_EQ(NodeIcon(root), 8);
}

TEST_F(MainWindowTest, MissingPanelFileEmptiesPanelAndHistory) {
    CopyPanel(kKnsFile);
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    AddObject("Пропавшая", "", "Objects/нет такого.pnlx");
    AddState(kKnsId, 0x01);
    main->show();
    Select("КНС-042");
    ASSERT_NE(main->shownPanel(), nullptr);
    ASSERT_GT(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItemCount(), 0);
    // Switching to an object whose panel file is missing clears the panel, the core's shown file
    // and ids, and the history.
    Select("Пропавшая");
    QApplication::processEvents();
    EXPECT_EQ(main->shownPanel(), nullptr);
    EXPECT_TRUE(core->shown().file.isEmpty());
    EXPECT_TRUE(core->shown().ids.isEmpty());
    EXPECT_EQ(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItemCount(), 0);
    // The old PanelForm goes by deferred deletion, so those events are flushed before checking
    // that PNLXWindow holds none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Find<QWidget>(main.get(), "PNLXWindow")->findChildren<QWidget*>("PanelForm").size(),
              0);
    EXPECT_EQ(CatchMessage([&] { Find<QPushButton>(main.get(), "BitBtn1")->click(); }),
              "Необходимо выбрать объект");
}

TEST_F(MainWindowTest, UnreadablePanelFileReportsAndLaterLoadsStillWork) {
    CopyPanel(kKnsFile);
    const QString bad = home.filePath("Objects/испорчен.pnlx");
    ASSERT_TRUE(WriteBytes(bad, "TPF0 not really a panel"));
    AddObject("Испорченная", "", "Objects/испорчен.pnlx");
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    main->show();
    // A corrupt file throws from ShowObject and leaves no panel shown.
    EXPECT_ANY_THROW(core->ShowObject("Испорченная"));
    EXPECT_EQ(main->shownPanel(), nullptr);
    // Through the tree: the error box tells why, and the history is not left over from the
    // object shown before.
    Select("КНС-042");
    ASSERT_GT(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItemCount(), 0);
    auto* tree = Find<QTreeWidget>(main.get(), "Tree_ObjectList");
    // Through a row click the error is caught and shown in a box naming the file; the history of
    // КНС-042 is cleared, not kept.
    ClickRow(tree, FindTreeNode(tree, "Испорченная"));
    EXPECT_TRUE(TakeErrorBox().contains("испорчен.pnlx"));
    EXPECT_EQ(main->shownPanel(), nullptr);
    EXPECT_EQ(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItemCount(), 0);
    Select("КНС-042");
    // A valid file still loads after the error.
    EXPECT_NE(main->shownPanel(), nullptr);
}

TEST_F(MainWindowTest, HistoryShowsTheNewestUpToTheLimitAndRootReloadsDesign) {
    CopyPanel(kKnsFile);
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    // 25 states at 08:01:00 through 08:25:00, with status i % 4.
    for (int i = 0; i < 25; ++i) AddState(kKnsId, i % 4, char(i));
    options->setHistoryLimit(10);
    main->show();
    // show loads settings into the options window (100 with no file), so the limit is set again
    // after it.
    options->setHistoryLimit(10);
    Select("КНС-042");
    QTreeWidgetItem* root = Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0);
    // The newest 10 are shown: 08:25:00 first down to 08:16:00, that is states 25 to 16.
    ASSERT_EQ(root->childCount(), 10);
    EXPECT_EQ(root->child(0)->text(0), "01.12.26 08:25:00");
    EXPECT_EQ(root->child(9)->text(0), "01.12.26 08:16:00");
    for (int i = 0; i < 10; ++i) {
        const int icon = NodeIcon(root->child(i));
        // Each state row's icon stays within 0..3, the range of the statuses i % 4 used here.
        EXPECT_GE(icon, 0);
        EXPECT_LE(icon, 3);
    }
    PanelForm* before = main->shownPanel();
    ClickRow(Find<QTreeWidget>(main.get(), "Tree_HistoryList"), root->child(5));
    EXPECT_EQ(main->shownPanel(), before);  // older values decoded into the same panel
    ClickRow(Find<QTreeWidget>(main.get(), "Tree_HistoryList"), root);
    QApplication::processEvents();
    ASSERT_NE(main->shownPanel(), nullptr);
    EXPECT_NE(main->shownPanel(), before);  // reloaded as designed
    EXPECT_EQ(core->shown().objectName, "КНС-042");
    // After the reload the history is rebuilt with the same 10 rows.
    EXPECT_EQ(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0)->childCount(), 10);
}

// Focus reaching a list makes Qt pick a current row; that is no choice of the operator's and
// must neither select an object at start nor drop the shown panel to its design values.
TEST_F(MainWindowTest, FocusAloneNeverChangesWhatThePanelShows) {
    CopyPanel(kKnsFile);
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    for (int i = 0; i < 3; ++i) AddState(kKnsId, 1, char(0x40 + i));
    main->show();
    auto* tree = Find<QTreeWidget>(main.get(), "Tree_ObjectList");
    auto* history = Find<QTreeWidget>(main.get(), "Tree_HistoryList");
    auto focus = [](QWidget* w) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &in);
    };
    // A tab-focus event on the tree at start must neither select an object nor show a panel.
    focus(tree);
    EXPECT_FALSE(core->shown().isShown()) << "nothing is selected at start";
    EXPECT_EQ(main->shownPanel(), nullptr);

    Select("КНС-042");
    PanelForm* shown = main->shownPanel();
    ASSERT_NE(shown, nullptr);
    auto values = [&] {
        QStringList out;
        const codec::PanelModel& model = *core->shown().model;
        for (int i = 0; i < model.count(); ++i)
            out << model.caption(i) + (model.lampOn(i) ? "*" : "");
        return out;
    };
    const QStringList decoded = values();
    auto unchanged = [&] { return main->shownPanel() == shown && values() == decoded; };
    // The history then has no current row, so focus could make Qt choose one.
    history->setCurrentItem(nullptr);
    focus(history);
    focus(tree);
    focus(shown);
    EXPECT_TRUE(unchanged()) << "focus moving through the lists and the panel";

    // Keys inside the list are a choice: Down moves to an older state.
    ClickRow(history, history->topLevelItem(0)->child(0));
    // After clicking the newest state, Down moves to the second row and the panel decodes that
    // older state, so the values differ.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(history, &down);
    EXPECT_EQ(history->currentItem(), history->topLevelItem(0)->child(1));
    EXPECT_FALSE(unchanged());
}

TEST_F(MainWindowTest, IconPassMarksEveryNodeFromTheStore) {
    CopyPanel(kKnsFile);
    AddObject("Пустой", "", "");
    AddObject("Авария", "", "Objects/" + kKnsFile, "01000000000A");
    AddObject("Новые", "", "Objects/" + kKnsFile, "01000000000B\r\n01000000000C");
    AddObject("Без файла", "", "Objects/нет.pnlx", "01000000000D");
    db->devices().AddDevice("01000000000A", "+79000000001", "", "", "");
    db->devices().AddDevice("01000000000B", "+79000000002", "", "", "");
    db->devices().AddDevice("01000000000C", "+79000000003", "", "", "");
    db->devices().SetDeviceState("01000000000A", 3);
    db->devices().SetDeviceNewDataType("01000000000B", 1);
    db->devices().SetDeviceNewDataType("01000000000C", 2);
    main->RefreshObjectList();
    TSetObjIconThread pass(
        Find<QTreeWidget>(main.get(), "Tree_ObjectList"), *db,
        [&] { return main->gsmRegistered(); }, clock);
    auto icon = [&](const char* name) {
        return NodeIcon(FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"),
                                     QString::fromUtf8(name)));
    };
    main->setGSMRegistered(true);
    // With GSM registered: no panel file gives 7, device state 3 gives 3, devices with new-data
    // types give 5, and a panel file that does not exist gives 9.
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Пустой"), 7);
    EXPECT_EQ(icon("Авария"), 3);
    EXPECT_EQ(icon("Новые"), 5);
    EXPECT_EQ(icon("Без файла"), 9);
    // "Снять иконки": markers cleared, the next pass shows the state icons.
    Find<QPushButton>(main.get(), "BitBtn4")->click();
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Новые"), 0);
    // Without GSM registration Авария and Без файла show 4 while Пустой stays 7.
    main->setGSMRegistered(false);
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Пустой"), 7);
    EXPECT_EQ(icon("Авария"), 4);
    EXPECT_EQ(icon("Без файла"), 4);
    // A disabled tree (being rebuilt) is left alone.
    Find<QTreeWidget>(main.get(), "Tree_ObjectList")->setEnabled(false);
    main->setGSMRegistered(true);
    // The tree is disabled, so the pass leaves Авария at 4 though GSM is registered again.
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Авария"), 4);
}

TEST_F(MainWindowTest, RunningIconThreadPaintsTheTreeAndStopsAtClose) {
    AddObject("Пустой", "", "");
    // Enabled before show, so show starts the thread, asserted next.
    main->setIconThreadEnabled(true);
    main->show();
    ASSERT_NE(main->iconThread(), nullptr);
    QTreeWidgetItem* node =
        FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "Пустой");
    ASSERT_NE(node, nullptr);
    // The worker hands its steps to this thread: let them run until the first pass is done.
    // The deadline only guards against a hang; nothing is measured.
    QDeadlineTimer guard(60000);
    // Each wait lets queued steps from the worker run; NodeIcon stays below 0 until the first pass
    // marks the node.
    while (NodeIcon(node) < 0 && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(NodeIcon(node), 7);
    main->close();
    // Destroying the window joins the thread; a pending step must not hold it up.
    main.reset();
    SUCCEED();
}

TEST_F(MainWindowTest, PhoneListOfAGroupHasASharedDeviceOnce) {
    AddObject("Район", "", "");
    AddObject("Насосная 1", "Район", "", "010000000001");
    AddObject("Насосная 2", "Район", "", "010000000001\r\n010000000002");
    AddObject("Насосная 3", "Район", "", "010000000003\r\n010000000004");
    AddObject("Соседний", "", "", "010000000005");
    db->devices().AddDevice("010000000001", "+79001110001", "", "", "");
    db->devices().AddDevice("010000000002", "+79001110002", "", "", "");
    db->devices().AddDevice("010000000003", "+79001110001", "", "",
                            "");  // same phone, other device
    db->devices().AddDevice("010000000004", "", "", "", "");
    db->devices().AddDevice("010000000005", "+79001110005", "", "", "");
    main->RefreshObjectList();
    Select("Насосная 2");
    auto* tree = Find<QTreeWidget>(main.get(), "Tree_ObjectList");
    // Phones of the selected object's send targets; the flag chooses which tree names
    // SendTargetNames returns.
    auto phones = [&](bool group) { return core->PhonesOf(SendTargetNames(tree, group)); };
    // Насосная 2 has devices 1 and 2, giving their two numbers.
    EXPECT_EQ(phones(true), QStringList({"+79001110001", "+79001110002"}));
    // Over the whole tree device 3 repeats device 1's number and device 4 has none, yet only three
    // numbers result: each phone is listed once and empty ones are left out.
    EXPECT_EQ(phones(false), QStringList({"+79001110001", "+79001110002", "+79001110005"}));
    Select("Район");  // a node with children: itself and its subtree
    EXPECT_EQ(phones(true), QStringList({"+79001110001", "+79001110002"}));
    Select("Соседний");  // a top-level leaf: every object
    // Three numbers, the same as over the whole tree.
    EXPECT_EQ(phones(true).size(), 3);
}

}  // namespace

namespace {

// The whole start-up: the journal's start row reaches the recent-events list, so the list
// existed before the data module; the exit row is written when the station goes.
TEST(StationStartUp, DataModuleComesAfterTheMainWindowAndRecordsStartAndExit) {
    QTemporaryDir home;
    // The station runs its own start-up in a fresh program folder.
    programfolder::SetPath(home.path());
    {
        ManualClock stationClock;
        Station station(stationClock);
        // Start creates DB.ABS, the main window with every window checked below, and Alarm.wav in
        // the folder.
        station.Start();
        TF_Main* main = station.mainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(QFile::exists(home.filePath("DB.ABS")));
        ASSERT_GE(Find<QListWidget>(main, "EventsSmartList")->count(), 1);
        EXPECT_TRUE(Find<QListWidget>(main, "EventsSmartList")
                        ->item(0)
                        ->text()
                        .contains("Запуск программы"));
        EXPECT_NE(main->windows().Get(StationWindow::Options), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::About), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::SendDataConfig), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::DataEditor), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::Modem), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::SystemLog), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::SystemLogGroups), nullptr);
        EXPECT_NE(main->windows().Get(StationWindow::SystemLogObjects), nullptr);
        EXPECT_TRUE(QFile::exists(home.filePath("Alarm.wav")));
        main->show();
        // Closing the window writes ProgrammConfig.ini.
        main->close();
        EXPECT_TRUE(QFile::exists(home.filePath("ProgrammConfig.ini")));
    }
    // The Station is destroyed at the block's end; reopening DB.ABS then shows the exit row it
    // wrote.
    DBManager db(home.path());
    db.DataModuleCreate();
    const QList<EventListRow> rows =
        db.journal().LoadEventList({}, {}, "01.01.2000 00:00:00", "31.12.2099 23:59:59");
    QStringList names;
    for (const EventListRow& row : rows) names << row.name;
    EXPECT_TRUE(names.contains("Выход из программы")) << names.join(", ").toStdString();
    // ModemConfig.ini is in the folder once the station has gone.
    EXPECT_TRUE(QFile::exists(home.filePath("ModemConfig.ini")));
}

}  // namespace

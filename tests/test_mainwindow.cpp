// Main window on the offscreen platform with a real DB.ABS: settings, tree, panel, history,
// icon pass, phone lists, placement of panels and the close by a termination signal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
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
#include "app/storeadapter.h"
#include "codec/panelmodel.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/sounds.h"
#include "store/dbmanager.h"
#include "support/files.h"
#include "support/packets.h"

namespace {

const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKnsId = "01002A5B6C7D";

// A program folder with DB.ABS, the main window and the windows it reads settings into.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        db = std::make_unique<DBManager>(home.path());
        db->Clock = [this] { return now; };
        db->DataModuleCreate();
        store = std::make_unique<DBStationStore>(*db);
        main = std::make_unique<TF_Main>();
        main->setConfigPath(ini());
        main->setIconThreadEnabled(false);
        options = new TF_MainOptions(&player, main.get());
        about = new TF_About(main.get());
        StationWindows w;
        w.options = options;
        w.about = about;
        main->setWindows(w);
        main->setStore(store.get());
    }
    void TearDown() override {
        main.reset();
        db.reset();
    }
    QString ini() const { return home.filePath("ProgrammConfig.ini"); }
    QString AddObject(const QString& name, const QString& parent, const QString& file,
                      const QString& devices = QString()) {
        db->AddObject(name, parent.isEmpty() ? "0" : db->GetObjectID(parent), file, devices);
        return db->GetObjectID(name);
    }
    void CopyPanel(const QString& name) { ASSERT_FALSE(home.addPanel(name).isEmpty()); }
    void AddState(const QString& id, int status, char fill = '\x35') {
        now = now.addSecs(60);
        db->AddState(id, now.toString("dd.MM.yyyy"), now.toString("HH:mm:ss"),
                     StateSms(id, status, fill),
                     QString::number(2 * (status & 1) + ((status >> 1) & 1)));
    }
    QTreeWidgetItem* Select(const QString& name) {
        main->SelectObjectListItem(name);
        return main->Tree_ObjectList->currentItem();
    }
    QStringList TopLevel() const {
        QStringList out;
        for (int i = 0; i < main->Tree_ObjectList->topLevelItemCount(); ++i)
            out << main->Tree_ObjectList->topLevelItem(i)->text(0);
        return out;
    }

    TempProgramFolder home;
    QDateTime now{QDate(2026, 12, 1), QTime(8, 0, 0)};
    std::unique_ptr<DBManager> db;
    std::unique_ptr<DBStationStore> store;
    SoundPlayer player;
    std::unique_ptr<TF_Main> main;
    TF_MainOptions* options = nullptr;
    TF_About* about = nullptr;
};

// Closes the next modal message box and hands back its text.
QString CatchMessage(const std::function<void()>& action) {
    QString text;
    QTimer::singleShot(0, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    action();
    return text;
}

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndWritesThemOnClose) {
    ASSERT_FALSE(QFile::exists(ini()));
    main->show();
    EXPECT_EQ(main->size(), QSize(800, 600));
    EXPECT_EQ(main->pos(), QPoint(0, 0));
    EXPECT_EQ(main->windowTitle(), "");
    EXPECT_EQ(options->historyLimit(), 100);
    EXPECT_TRUE(options->alarmSoundEnabled() && options->newDataSoundEnabled() &&
                options->dataOutSoundEnabled());
    EXPECT_EQ(main->Panel14->width(), 240);
    EXPECT_EQ(main->Tree_ObjectList->height(), 240);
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
        file.writeInteger("Tree_HistoryList", "Limit", 5);
        file.writeBool("Options", "PlayNewDataSnd", false);
        file.writeString("APP", "Title", "Диспетчерская Водоканала");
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
    main->setWindowTitle("changed while running");
    main->close();
    const IniFile written(ini());
    EXPECT_EQ(written.readInteger("Tree_HistoryList", "Limit", 0), 10);
    EXPECT_EQ(written.readString("Options", "PlayNewDataSnd", ""), "0");
    EXPECT_EQ(written.readString("APP", "Title", ""), "Диспетчерская Водоканала");
}

TEST_F(MainWindowTest, ShellMenuStatusCellsAndReportWithoutObject) {
    main->show();
    EXPECT_FALSE(main->actionHelp->isEnabled());
    EXPECT_TRUE(main->actionWorkReport->isEnabled());
    main->actionWorkReport->trigger();  // does nothing, opens nothing
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    main->resize(1000, 600);
    QApplication::processEvents();
    const int cell = main->Panel16->width() / 6 - 1;
    ASSERT_EQ(main->statusCells.size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(main->statusCells[i]->width(), cell) << i;
    EXPECT_EQ(main->statusCells[5]->width(), main->Panel16->width() - 5 * cell);
    EXPECT_EQ(CatchMessage([&] { main->BitBtn1Click(); }), "Необходимо выбрать объект");
    // The data module's start row reached the recent-events list through the hook.
    main->AddRecentEvent("12.12.2026 10:00:00: Запуск программы ", 0);
    EXPECT_EQ(main->EventsSmartList->count(), 1);
}

TEST_F(MainWindowTest, RecentEventsKeepTheNewestHundredSelected) {
    for (int i = 1; i <= 101; ++i) main->AddRecentEvent(QString("line %1").arg(i), i % 2 ? 255 : 0);
    ASSERT_EQ(main->EventsSmartList->count(), 100);
    EXPECT_EQ(main->EventsSmartList->item(0)->text(), "line 2");
    EXPECT_EQ(main->EventsSmartList->currentRow(), 99);
    EXPECT_EQ(main->EventsSmartList->item(99)->data(Qt::UserRole).toInt(), 255);
}

TEST_F(MainWindowTest, TreeHangsChildrenUnderParentsOrphansOnTopSorted) {
    AddObject("Котельная", "", "");
    AddObject("Насосная", "Котельная", "");
    AddObject("Абонент", "Котельная", "");
    db->AddObject("Сирота", "999", "", "");
    AddObject("Вода", "", "");
    AddObject("Узел", "Насосная", "");
    main->RefreshObjectList();
    EXPECT_TRUE(main->Tree_ObjectList->isEnabled());
    EXPECT_EQ(TopLevel(), QStringList({"Вода", "Котельная", "Сирота"}));
    QTreeWidgetItem* boiler = FindTreeNode(main->Tree_ObjectList, "Котельная");
    ASSERT_EQ(boiler->childCount(), 2);
    EXPECT_EQ(boiler->child(0)->text(0), "Абонент");
    EXPECT_EQ(boiler->child(1)->text(0), "Насосная");
    EXPECT_EQ(boiler->child(1)->child(0)->text(0), "Узел");
    EXPECT_TRUE(boiler->isExpanded());

    // Names of a subtree, of a parent's family and of the whole tree.
    QTreeWidgetItem* pump = FindTreeNode(main->Tree_ObjectList, "Насосная");
    QTreeWidgetItem* water = FindTreeNode(main->Tree_ObjectList, "Вода");
    EXPECT_EQ(GetTreeNames(pump, true, true), QStringList({"Насосная", "Узел"}));
    EXPECT_EQ(GetTreeNames(pump, false, true),
              QStringList({"Котельная", "Абонент", "Насосная", "Узел"}));
    EXPECT_EQ(GetTreeNames(water, false, true),
              QStringList({"Вода", "Котельная", "Абонент", "Насосная", "Узел", "Сирота"}));

    // The parent renamed: the child stays under it (the reference is the identifier).
    const QString id = db->GetObjectID("Котельная");
    db->UpdateObject(id, "Бойлерная", "0", "", "");
    main->RefreshObjectList();
    EXPECT_EQ(FindTreeNode(main->Tree_ObjectList, "Бойлерная")->childCount(), 2);
    // The parent deleted: its children come to the top level.
    db->DeleteObject(db->GetObjectID("Бойлерная"));
    main->RefreshObjectList();
    EXPECT_EQ(TopLevel(), QStringList({"Абонент", "Вода", "Насосная", "Сирота"}));
}

TEST_F(MainWindowTest, SelectingAnObjectShowsItsPanelFilledFromStoredStates) {
    CopyPanel(kKnsFile);
    AddObject("КНС-042", "", "Objects\\" + kKnsFile);
    AddState(kKnsId, 0x01, '\x00');
    AddState(kKnsId, 0x03, '\x7F');
    main->show();
    QTreeWidgetItem* node = Select("КНС-042");
    ASSERT_NE(node, nullptr);
    PanelForm* panel = main->shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), main->PNLXWindow);
    EXPECT_EQ(main->shownPanelFile(), home.filePath("Objects/" + kKnsFile));
    EXPECT_EQ(main->shownObjectName(), "КНС-042");
    EXPECT_TRUE(main->panelIds().contains(kKnsId));
    EXPECT_EQ(main->panelIds().size(), main->panelIdCounts().size());
    // The object's device list follows the panel file.
    EXPECT_EQ(db->GetObjectDeviceList("КНС-042"), main->panelIds().join("\r\n") + "\r\n");
    // The newest state is decoded into the panel: it no longer reads as designed.
    const codec::PanelModel designed = codec::PanelModel::Load(main->shownPanelFile());
    codec::PanelModel& shown = panel->model();
    int changed = 0;
    for (int i = 0; i < shown.count(); ++i)
        if (shown.caption(i) != designed.caption(i) || shown.lampOn(i) != designed.lampOn(i) ||
            shown.text(i) != designed.text(i))
            ++changed;
    EXPECT_GT(changed, 0);
    // History: the root row and both states, newest first, with their state icons.
    QTreeWidgetItem* root = main->Tree_HistoryList->topLevelItem(0);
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
    ASSERT_GT(main->Tree_HistoryList->topLevelItemCount(), 0);
    Select("Пропавшая");
    QApplication::processEvents();
    EXPECT_EQ(main->shownPanel(), nullptr);
    EXPECT_TRUE(main->shownPanelFile().isEmpty());
    EXPECT_TRUE(main->panelIds().isEmpty());
    EXPECT_EQ(main->Tree_HistoryList->topLevelItemCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->PNLXWindow->findChildren<QWidget*>("PanelForm").size(), 0);
    EXPECT_EQ(CatchMessage([&] { main->BitBtn1Click(); }), "Необходимо выбрать объект");
}

TEST_F(MainWindowTest, UnreadablePanelFileReportsAndLaterLoadsStillWork) {
    CopyPanel(kKnsFile);
    const QString bad = home.filePath("Objects/испорчен.pnlx");
    ASSERT_TRUE(WriteBytes(bad, "TPF0 not really a panel"));
    AddObject("Испорченная", "", "Objects/испорчен.pnlx");
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    main->show();
    EXPECT_ANY_THROW(main->LoadPNLXForm(bad, main->PNLXWindow, true));
    EXPECT_EQ(main->shownPanel(), nullptr);
    // Through the tree: the error escapes to the handler and the history is not left over
    // from the object shown before.
    Select("КНС-042");
    ASSERT_GT(main->Tree_HistoryList->topLevelItemCount(), 0);
    EXPECT_ANY_THROW(Select("Испорченная"));
    EXPECT_EQ(main->shownPanel(), nullptr);
    EXPECT_EQ(main->Tree_HistoryList->topLevelItemCount(), 0);
    main->Tree_ObjectList->setCurrentItem(nullptr);
    PanelForm* hidden = main->LoadPNLXForm("Objects/" + kKnsFile, main->PNLXWindow, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(main->shownPanel(), nullptr);  // a hidden load leaves the shown panel alone
    delete hidden;
    Select("КНС-042");
    EXPECT_NE(main->shownPanel(), nullptr);
}

TEST_F(MainWindowTest, HistoryShowsTheNewestUpToTheLimitAndRootReloadsDesign) {
    CopyPanel(kKnsFile);
    AddObject("КНС-042", "", "Objects/" + kKnsFile);
    for (int i = 0; i < 25; ++i) AddState(kKnsId, i % 4, char(i));
    options->setHistoryLimit(10);
    main->show();
    options->setHistoryLimit(10);
    Select("КНС-042");
    QTreeWidgetItem* root = main->Tree_HistoryList->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 10);
    EXPECT_EQ(root->child(0)->text(0), "01.12.26 08:25:00");
    EXPECT_EQ(root->child(9)->text(0), "01.12.26 08:16:00");
    for (int i = 0; i < 10; ++i) {
        const int icon = NodeIcon(root->child(i));
        EXPECT_GE(icon, 0);
        EXPECT_LE(icon, 3);
    }
    PanelForm* before = main->shownPanel();
    main->Tree_HistoryList->setCurrentItem(root->child(5));
    EXPECT_EQ(main->shownPanel(), before);  // older values decoded into the same panel
    main->Tree_HistoryList->setCurrentItem(root);
    QApplication::processEvents();
    ASSERT_NE(main->shownPanel(), nullptr);
    EXPECT_NE(main->shownPanel(), before);  // reloaded as designed
    EXPECT_EQ(main->shownObjectName(), "КНС-042");
    EXPECT_EQ(main->Tree_HistoryList->topLevelItem(0)->childCount(), 10);
}

TEST_F(MainWindowTest, IconPassMarksEveryNodeFromTheStore) {
    CopyPanel(kKnsFile);
    AddObject("Пустой", "", "");
    AddObject("Авария", "", "Objects/" + kKnsFile, "01000000000A");
    AddObject("Новые", "", "Objects/" + kKnsFile, "01000000000B\r\n01000000000C");
    AddObject("Без файла", "", "Objects/нет.pnlx", "01000000000D");
    db->AddDevice("01000000000A", "+79000000001", "", "", "");
    db->AddDevice("01000000000B", "+79000000002", "", "", "");
    db->AddDevice("01000000000C", "+79000000003", "", "", "");
    db->SetDeviceState("01000000000A", 3);
    db->SetDeviceNewDataType("01000000000B", 1);
    db->SetDeviceNewDataType("01000000000C", 2);
    main->RefreshObjectList();
    TSetObjIconThread pass(main->Tree_ObjectList, store.get(),
                           [&] { return main->gsmRegistered(); });
    auto icon = [&](const char* name) {
        return NodeIcon(FindTreeNode(main->Tree_ObjectList, QString::fromUtf8(name)));
    };
    main->setGSMRegistered(true);
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Пустой"), 7);
    EXPECT_EQ(icon("Авария"), 3);
    EXPECT_EQ(icon("Новые"), 5);
    EXPECT_EQ(icon("Без файла"), 9);
    // "Снять иконки": markers cleared, the next pass shows the state icons.
    main->BitBtn4Click();
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Новые"), 0);
    main->setGSMRegistered(false);
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Пустой"), 7);
    EXPECT_EQ(icon("Авария"), 4);
    EXPECT_EQ(icon("Без файла"), 4);
    // A disabled tree (being rebuilt) is left alone.
    main->Tree_ObjectList->setEnabled(false);
    main->setGSMRegistered(true);
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(icon("Авария"), 4);
}

TEST_F(MainWindowTest, RunningIconThreadPaintsTheTreeAndStopsAtClose) {
    AddObject("Пустой", "", "");
    main->setIconThreadEnabled(true);
    main->show();
    ASSERT_NE(main->iconThread(), nullptr);
    QTreeWidgetItem* node = FindTreeNode(main->Tree_ObjectList, "Пустой");
    ASSERT_NE(node, nullptr);
    // The worker hands its steps to this thread: let them run until the first pass is done.
    // The deadline only guards against a hang; nothing is measured.
    QDeadlineTimer guard(60000);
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
    db->AddDevice("010000000001", "+79001110001", "", "", "");
    db->AddDevice("010000000002", "+79001110002", "", "", "");
    db->AddDevice("010000000003", "+79001110001", "", "", "");  // same phone, other device
    db->AddDevice("010000000004", "", "", "", "");
    db->AddDevice("010000000005", "+79001110005", "", "", "");
    main->RefreshObjectList();
    Select("Насосная 2");
    EXPECT_EQ(main->GetPhoneList(true), QStringList({"+79001110001", "+79001110002"}));
    EXPECT_EQ(main->GetPhoneList(false),
              QStringList({"+79001110001", "+79001110002", "+79001110005"}));
    Select("Район");  // a node with children: itself and its subtree
    EXPECT_EQ(main->GetPhoneList(true), QStringList({"+79001110001", "+79001110002"}));
    Select("Соседний");  // a top-level leaf: every object
    EXPECT_EQ(main->GetPhoneList(true).size(), 3);
}

TEST_F(MainWindowTest, JumpTimerSelectsThePendingName) {
    AddObject("Первый", "", "");
    AddObject("Второй", "", "");
    main->RefreshObjectList();
    main->setPendingJumpName("Второй");
    main->Timer_ObjectSelectTimer();
    EXPECT_EQ(main->Tree_ObjectList->currentItem()->text(0), "Второй");
    EXPECT_TRUE(main->pendingJumpName().isEmpty());
    main->setPendingJumpName("Нет такого");
    main->Timer_ObjectSelectTimer();
    EXPECT_EQ(main->Tree_ObjectList->currentItem()->text(0), "Второй");
}

TEST_F(MainWindowTest, TerminationSignalClosesLikeTheOperator) {
    main->show();
    CloseOnTerminationSignals(main.get());
    ASSERT_FALSE(QFile::exists(ini()));
    std::raise(SIGTERM);
    QDeadlineTimer guard(60000);  // guards against a hang only
    while (main->isVisible() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(QFile::exists(ini()));
}

struct CenterCase {
    const char* name;
    QRect panel;
    QSize area, last;
    QPoint expected;
};

TEST(PanelPlacement, MoveFormCenterCentresSmallAndSlidesLargePanels) {
    const CenterCase cases[] = {
        {"small panel is centred", {0, 0, 300, 200}, {600, 400}, {600, 400}, {150, 100}},
        {"small panel follows a larger area",
         {150, 100, 300, 200},
         {800, 500},
         {600, 400},
         {250, 150}},
        {"large panel dragged left slides with a widened area",
         {-400, 0, 1000, 300},
         {700, 400},
         {600, 400},
         {-300, 50}},
        {"large panel at the left edge stays there",
         {0, 0, 1000, 800},
         {700, 500},
         {600, 400},
         {0, 0}},
        {"large panel never leaves a gap on the left",
         {40, -10, 1000, 800},
         {600, 400},
         {600, 400},
         {0, -10}},
        {"shrinking area keeps the offset",
         {-100, -50, 1000, 800},
         {500, 300},
         {600, 400},
         {-100, -50}},
    };
    for (const CenterCase& c : cases)
        EXPECT_EQ(MoveFormCenter(c.panel, c.area, c.last), c.expected) << c.name;
}

TEST(PanelPlacement, DraggingHoldsALargePanelAtTheAreaEdges) {
    const QSize area(600, 400);
    QRect panel(0, 0, 1000, 300);
    QPoint grab(50, 50);
    // Dragging right: held at left 0.
    QPoint d = DragPanelStep(panel, area, {80, 50}, &grab);
    EXPECT_EQ(d.x(), 0);
    EXPECT_EQ(grab.x(), 80);
    // Dragging left moves with the mouse until the right edge comes inside the area...
    grab = {50, 50};
    for (int step = 0; step < 10; ++step) {
        d = DragPanelStep(panel, area, {grab.x() - 45, 50}, &grab);
        panel.translate(d.x(), 0);
    }
    // ...where the next move in the same direction puts the right edge back at 600.
    EXPECT_EQ(panel.left(), -400);
    EXPECT_EQ(panel.right() + 1, 600);
    // A panel smaller than the area is held inside it.
    QRect small(0, 0, 200, 100);
    grab = {10, 10};
    d = DragPanelStep(small, area, {5, 10}, &grab);
    EXPECT_EQ(d.x(), 0);
    // A panel exactly as wide as the area is not held: it moves with the mouse.
    QRect exact(0, 0, 600, 100);
    grab = {10, 10};
    d = DragPanelStep(exact, area, {30, 10}, &grab);
    EXPECT_EQ(d.x(), 20);
}

TEST(PanelPlacement, SpinHoursMinutesKeepsMinutesBelowSixty) {
    const struct {
        const char* name;
        double in, out;
    } cases[] = {{"fraction above .59 becomes .59", 12.75, 12.59},
                 {"valid value unchanged", 12.59, 12.59},
                 {"a thousandth above .59 is too much", 12.591, 12.59},
                 {"whole hours unchanged", 7.0, 7.0},
                 {"negative left as it is", -3.75, -3.75}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ClampHoursMinutes(c.in), c.out) << c.name;
}

}  // namespace

namespace {

// The whole start-up: the journal's start row reaches the recent-events list, so the list
// existed before the data module; the exit row is written when the station goes.
TEST(StationStartUp, DataModuleComesAfterTheMainWindowAndRecordsStartAndExit) {
    QTemporaryDir home;
    programfolder::SetPath(home.path());
    {
        Station station;
        station.Start();
        TF_Main* main = station.mainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(QFile::exists(home.filePath("DB.ABS")));
        ASSERT_GE(main->EventsSmartList->count(), 1);
        EXPECT_TRUE(main->EventsSmartList->item(0)->text().contains("Запуск программы"));
        EXPECT_NE(main->windows().options, nullptr);
        EXPECT_NE(main->windows().about, nullptr);
        EXPECT_NE(main->windows().sendDataConfig, nullptr);
        EXPECT_NE(main->windows().dataEditor, nullptr);
        EXPECT_NE(main->windows().modem, nullptr);
        EXPECT_TRUE(QFile::exists(home.filePath("Alarm.wav")));
        main->show();
        main->close();
        EXPECT_TRUE(QFile::exists(home.filePath("ProgrammConfig.ini")));
    }
    DBManager db(home.path());
    db.DataModuleCreate();
    QList<EventListRow> rows;
    db.LoadEventList(&rows, {}, {}, "01.01.2000 00:00:00", "31.12.2099 23:59:59");
    QStringList names;
    for (const EventListRow& row : rows) names << row.name;
    EXPECT_TRUE(names.contains("Выход из программы")) << names.join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("ModemConfig.ini")));
}

}  // namespace

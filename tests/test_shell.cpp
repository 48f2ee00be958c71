// The station's shell under failure: store errors in every kind of entry point, one error box,
// a database that cannot be opened at start, and the close with other windows open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "app/errorbox.h"
#include "app/mainwindow.h"
#include "app/stationapp.h"
#include "codec/panelmodel.h"
#include "common/programfolder.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/manualclock.h"
#include "support/shell.h"
#include "support/writeblock.h"

namespace {

const QString kKns = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKnsDevice = "01002A5B6C7D";

// Every visible error box; the station must never show more than one.
QList<QWidget*> ErrorBoxes() {
    QList<QWidget*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorBox") && w->isVisible()) boxes << w;
    return boxes;
}

class ShellFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        QDir(home.path()).mkpath("Objects");
        db = std::make_unique<DBManager>(home.path(), clock);
        core = std::make_unique<StationCore>(*db, modem, home.path());
        main = std::make_unique<TF_Main>(*core, clock);
        main->setConfigPath(home.filePath("ProgrammConfig.ini"));
        main->setIconThreadEnabled(false);
        db->DataModuleCreate();
        for (const char* name : {"КНС-042", "КНС-043"}) {
            const QString file = QString::fromUtf8(name) + ".pnlx";
            ASSERT_TRUE(QFile::copy(QString(PANEL_FIXTURES_DIR) + "/" + kKns,
                                    home.filePath("Objects/" + file)));
            db->objects().AddObject(QString::fromUtf8(name), "0", "Objects/" + file, QString());
        }
        db->devices().AddDevice(kKnsDevice, "+79005550001", "", "", "");
        main->show();
        main->RefreshObjectList();
    }
    void TearDown() override {
        CloseErrorBox();
        main.reset();
        core.reset();
        db.reset();
    }
    void BlockWrites() { block.Apply(db->Connection().Handle()); }
    void AllowWrites() { WriteBlock::Release(db->Connection().Handle()); }
    void Choose(const char* name) {
        auto* tree = Find<QTreeWidget>(main.get(), "Tree_ObjectList");
        ClickRow(tree, FindNode(tree, QString::fromUtf8(name)));
    }
    static QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& name) {
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QAbstractButton* RingButton() const {
        PanelForm* form = main->shownPanel();
        if (!form) return nullptr;
        return qobject_cast<QAbstractButton*>(
            form->widgetFor(form->model().findByComponentName("BitBtn_Ring")));
    }

    QTemporaryDir home;
    ManualClock clock;
    RecordingModem modem;
    WriteBlock block;
    std::unique_ptr<DBManager> db;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_Main> main;
};

TEST_F(ShellFailureTest, AStoreFailureInAnyEntryPointShowsTheErrorBoxAndTheStationGoesOn) {
    Choose("КНС-042");
    ASSERT_NE(main->shownPanel(), nullptr);

    // A selection change: the device list of the chosen object cannot be written.
    BlockWrites();
    Choose("КНС-043");
    EXPECT_FALSE(TakeErrorBox().isEmpty()) << "selection change";

    // A timer tick: the new-data markers of the shown object cannot be cleared.
    AllowWrites();
    Choose("КНС-042");
    ASSERT_NE(main->shownPanel(), nullptr);
    BlockWrites();
    QMetaObject::invokeMethod(Find<QTimer>(main.get(), "Timer_NewDataClear"), "timeout");
    EXPECT_FALSE(TakeErrorBox().isEmpty()) << "timer tick";

    // A panel click: the journal row of the poll cannot be written, so nobody is rung.
    ASSERT_NE(RingButton(), nullptr);
    RingButton()->click();
    EXPECT_FALSE(TakeErrorBox().isEmpty()) << "panel click";
    EXPECT_TRUE(modem.calls.isEmpty());

    // The station goes on: the same actions work once the disk takes writes again.
    AllowWrites();
    Choose("КНС-043");
    ASSERT_NE(main->shownPanel(), nullptr);
    EXPECT_EQ(core->shown().objectName, "КНС-043");
    RingButton()->click();
    EXPECT_EQ(modem.calls, QStringList{"+79005550001"});
    EXPECT_TRUE(ErrorBoxes().isEmpty());
}

TEST_F(ShellFailureTest, TwentyFailuresInARowShowOneBoxCountingTheRest) {
    BlockWrites();
    auto* clear = Find<QPushButton>(main.get(), "BitBtn4");
    for (int i = 0; i < 20; ++i) clear->click();
    ASSERT_EQ(ErrorBoxes().size(), 1);
    EXPECT_TRUE(TakeErrorBox().contains("ещё 19"));
    EXPECT_TRUE(ErrorBoxes().isEmpty());
    // A later failure opens a fresh box with no count.
    clear->click();
    EXPECT_FALSE(TakeErrorBox().contains("ещё"));
}

TEST(StationStartFailure, ADatabaseThatIsNoDatabaseIsNamedLeftAloneAndTheWindowComesUp) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    programfolder::SetPath(home.path());
    const QByteArray garbage = "Это не база данных, а список покупок.\r\n" + QByteArray(5000, 'x');
    {
        QFile file(home.filePath("DB.ABS"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    ManualClock clock;
    {
        Station station(clock);
        ASSERT_NO_THROW(station.Start());
        const QString message = TakeErrorBox();
        EXPECT_TRUE(message.contains(home.filePath("DB.ABS"))) << message.toStdString();
        ASSERT_NE(station.mainWindow(), nullptr);
        station.mainWindow()->show();
        EXPECT_TRUE(station.mainWindow()->isVisible());
        // Later store calls fail with their own message, in the one box.
        Find<QPushButton>(station.mainWindow(), "BitBtn4")->click();
        EXPECT_LE(ErrorBoxes().size(), 1);
        CloseErrorBox();
        station.mainWindow()->close();
    }
    QFile file(home.filePath("DB.ABS"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(StationClose, ClosingTheMainWindowEndsTheProgramWithTheModemWindowOpen) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    programfolder::SetPath(home.path());
    ManualClock clock;
    {
        Station station(clock);
        station.Start();
        TF_Main* main = station.mainWindow();
        main->show();
        Find<QPushButton>(main, "BitBtn2")->click();  // "Подключение": the modem window
        QWidget* modemWindow = main->windows().Get(StationWindow::Modem);
        ASSERT_TRUE(modemWindow && modemWindow->isVisible());
        QTimer::singleShot(0, main, [main] { main->close(); });
        // A loop that does not end would hang here; the watchdog turns that into a failure.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(modemWindow->isVisible());
    }
    DBManager db(home.path(), clock);
    db.DataModuleCreate();
    const QList<EventListRow> rows =
        db.journal().LoadEventList({}, {}, "01.01.2000 00:00:00", "31.12.2099 23:59:59");
    QStringList names;
    for (const EventListRow& row : rows) names << row.name;
    EXPECT_TRUE(names.contains("Выход из программы")) << names.join(", ").toStdString();
}

}  // namespace

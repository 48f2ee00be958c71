// Incoming events as the operator sees them in the main window: the alarm banner with its blink
// and sound, the recent-events list, the shown panel and its history, the new-data markers.
// Real widgets on the offscreen platform over a real DB.ABS in a temporary program folder.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/iconthread.h"
#include "app/mainwindow.h"
#include "app/objecttree.h"
#include "common/ansi.h"
#include "common/programfolder.h"
#include "events/incomingevents.h"
#include "modem/linkevents.h"
#include "service/mainoptions.h"
#include "service/sounds.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/packets.h"
#include "support/shell.h"

namespace {

// Panel file that SetUp copies into the program folder, and that the КНС-042 object then
// references under "Objects/". The bracketed part of the name is used as it stands.
const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKns = "01002A5B6C7D";  // the device of the КНС-042 panel
const QString kKnsPhone = "+79000000042";
// A second object with no panel file, used as "another object" whose messages must leave the shown
// КНС-042 panel alone and keep their own markers.
const QString kPump = "020000000002";  // object "Насосная", no panel
const QString kPumpPhone = "+79000000002";

// Colour codes compared as plain ints against an event line's Qt::UserRole data and against
// alarmGradientStart(). The tests never build these values from channels.
constexpr int kRed = 255;
constexpr int kGreen = 32768;
constexpr int kGrey = 15658734;

class MainWindowEventsTest : public ::testing::Test {
protected:
    // Setup order matters. The program folder path is set before the panel is added, and the DB is
    // built before the core. The window is built over the core and then shown, so that isVisible()
    // checks on the banner can become true.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        ASSERT_FALSE(home.addPanel(kKnsFile).isEmpty());
        // The DB shares the test's ManualClock, so the stored times and the window's times both
        // follow clock.advanceSecs.
        db = std::make_unique<DBManager>(home.path(), clock);
        db->DataModuleCreate();
        db->objects().AddObject("КНС-042", "0", "Objects/" + kKnsFile, kKns + "\r\n");
        db->objects().AddObject("Насосная", "0", "", kPump + "\r\n");
        db->devices().AddDevice(kKns, kKnsPhone, "", "", "");
        db->devices().AddDevice(kPump, kPumpPhone, "", "", "");
        core = std::make_unique<StationCore>(*db, modem, home.path());
        main = std::make_unique<TF_Main>(*core, clock);
        main->setConfigPath(home.filePath("ProgrammConfig.ini"));
        // The icon thread is off so that it cannot race the tests. The marker test drives its own
        // TSetObjIconThread pass instead.
        main->setIconThreadEnabled(false);
        // The options window is registered with the test's SoundPlayer, so every sound the window
        // asks for lands in player.history() for Sounds() to read.
        options = main->windows().Register(StationWindow::Options, new TF_MainOptions(&player));
        main->show();
        options->setAlarmSoundEnabled(true);
        options->setNewDataSoundEnabled(true);
        options->setDataOutSoundEnabled(true);
    }
    void TearDown() override {
        // Releases in reverse of construction: the window is built over the core, and the core
        // over the DB.
        main.reset();
        core.reset();
        db.reset();
    }
    void Tick(const char* timer) {
        // Emits the timer's timeout signal directly, so a test runs one beat without waiting out
        // the interval.
        QMetaObject::invokeMethod(Find<QTimer>(main.get(), timer), "timeout");
    }

    // A state message arriving one minute after the previous one.
    void Receive(const QString& phone, const QString& id, int status, char fill = '\x35') {
        // Moving the clock forward by 60 s makes each message newer than the last stored one. A
        // message older than the last one is dropped, as the older-message test shows.
        clock.advanceSecs(60);
        const QDateTime now = clock.Now();
        // Each message carries its own network stamp, as a real one does.
        core->OnModemSMS(phone, now.toString("dd.MM.yy"), now.toString("HH:mm:ss"),
                         StateSms(id, status, fill));
    }
    // Returns the last line of the recent-events list, or nullptr when the list is empty, so
    // callers ASSERT before using it.
    QListWidgetItem* NewestLine() const {
        const int n = Find<QListWidget>(main.get(), "EventsSmartList")->count();
        return n ? Find<QListWidget>(main.get(), "EventsSmartList")->item(n - 1) : nullptr;
    }
    QPushButton* Accept() const {
        // The accept button lives inside Panel2, the alarm banner. Looking it up inside the banner
        // keeps it apart from other buttons elsewhere in the window.
        return Find<QWidget>(main.get(), "Panel2")->findChild<QPushButton*>("BitBtn3");
    }
    bool BannerShown() const { return Find<QWidget>(main.get(), "Panel2")->isVisible(); }
    QStringList Sounds() const { return player.history(); }
    // What the shown panel's widgets display.
    QStringList PanelTexts() const {
        QStringList out;
        // With no panel shown, the result is an empty list. Two snapshots can then be compared
        // directly, because the widget order from findChildren stays the same between calls.
        if (!main->shownPanel()) return out;
        for (QWidget* w : main->shownPanel()->findChildren<QWidget*>()) {
            if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
            if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text();
            if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) out << s->text();
        }
        return out;
    }
    // Returns -1 when the history tree has no root item at all, which keeps that case apart from a
    // root with zero children.
    int HistoryRows() const {
        QTreeWidgetItem* root = Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0);
        return root ? root->childCount() : -1;
    }

    TempProgramFolder home;
    ManualClock clock;
    std::unique_ptr<DBManager> db;
    RecordingModem modem;
    std::unique_ptr<StationCore> core;
    SoundPlayer player;
    std::unique_ptr<TF_Main> main;
    TF_MainOptions* options = nullptr;
};

// Status 0x03 is the alarm case. It raises the banner, starts a 590 ms beat, writes a red current
// line, and sets the device's new-data type to 2 and its state to 3.
TEST_F(MainWindowEventsTest, AlarmStateRaisesTheBannerAndARedLineUntilAccepted) {
    ASSERT_FALSE(BannerShown());
    Receive(kKnsPhone, kKns, 0x03);

    ASSERT_TRUE(BannerShown());
    EXPECT_TRUE(Find<QTimer>(main.get(), "Timer_PlayAlarmSnd")->isActive());
    EXPECT_EQ(Find<QTimer>(main.get(), "Timer_PlayAlarmSnd")->interval(), 590);
    QListWidgetItem* line = NewestLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith(": Обновление состояния объекта (есть аварии) [КНС-042]"))
        << line->text().toStdString();
    EXPECT_EQ(line->data(Qt::UserRole).toInt(), kRed);
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->currentItem(), line);
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kKns), 2);
    EXPECT_EQ(db->devices().GetDeviceState(kKns), 3);

    // Nothing blinks or sounds before the first interval has passed.
    EXPECT_EQ(main->alarmGradientStart(), kRed);
    EXPECT_FALSE(Sounds().contains("Alarm"));
    // Each beat sounds and toggles the strip's start colour.
    Tick("Timer_PlayAlarmSnd");
    EXPECT_EQ(main->alarmGradientStart(), kGrey);
    Tick("Timer_PlayAlarmSnd");
    EXPECT_EQ(main->alarmGradientStart(), kRed);
    Tick("Timer_PlayAlarmSnd");
    EXPECT_EQ(Sounds().count("Alarm"), 3);

    // A further alarm keeps the banner and its running beat.
    Receive(kKnsPhone, kKns, 0x03);
    EXPECT_TRUE(BannerShown());
    EXPECT_TRUE(Find<QTimer>(main.get(), "Timer_PlayAlarmSnd")->isActive());

    // "Принято": the beat stops, the banner goes, colour, markers and journal stay.
    const int lines = Find<QListWidget>(main.get(), "EventsSmartList")->count();
    ASSERT_NE(Accept(), nullptr);
    EXPECT_EQ(Accept()->text(), "Принято");
    Accept()->click();
    EXPECT_FALSE(BannerShown());
    EXPECT_FALSE(Find<QTimer>(main.get(), "Timer_PlayAlarmSnd")->isActive());
    // After three ticks the colour was grey, and accepting leaves the strip at grey.
    EXPECT_EQ(main->alarmGradientStart(), kGrey);
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kKns), 2);
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(), lines);
}

// The journal window, the tree and the icon pass all listen to the core besides the main
// window: every listener hears of a stored state and its journal row, after the commit.
TEST_F(MainWindowEventsTest, CoreNotificationsReachEveryListener) {
    // Two separate listeners on journalRowAdded must get identical lines. The stateStored handler
    // reads the DB at the current clock time, so " stored" is appended only if the row is already
    // committed when the signal fires.
    QStringList first, second, stored;
    QObject::connect(core.get(), &StationCore::journalRowAdded,
                     [&](const QString& line, int) { first << line; });
    QObject::connect(core.get(), &StationCore::journalRowAdded,
                     [&](const QString& line, int) { second << line; });
    QObject::connect(core.get(), &StationCore::stateStored, [&](const QString& id) {
        stored << id + (db->states()
                                .GetStateAt(clock.Now().toString("dd.MM.yyyy HH:mm:ss"), id)
                                .isEmpty()
                            ? ""
                            : " stored");
    });
    const int lines = Find<QListWidget>(main.get(), "EventsSmartList")->count();
    Receive(kKnsPhone, kKns, 0x01);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    // The main window is also a listener: its list grows by exactly as many lines as the journal
    // signal carried.
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(), lines + first.size());
    EXPECT_EQ(stored, QStringList{kKns + " stored"});
}

// Each row sets the three switches, then causes every kind of sound once: two state messages, one
// alarm beat and one sent-command event. Only the sounds since `before` are compared, in the order
// they were played.
TEST_F(MainWindowEventsTest, SoundsFollowTheOptionSwitches) {
    struct Row {
        const char* name;
        bool alarm, newData, dataOut;
        QStringList heard;
    };
    const Row rows[] = {
        {"every switch on", true, true, true, {"NewData", "Alarm", "DataOut"}},
        {"every switch off", false, false, false, {}},
        {"only the alarm", true, false, false, {"Alarm"}},
        {"only new data and sent commands", false, true, true, {"NewData", "DataOut"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        options->setAlarmSoundEnabled(row.alarm);
        options->setNewDataSoundEnabled(row.newData);
        options->setDataOutSoundEnabled(row.dataOut);
        const qsizetype before = Sounds().size();
        Receive(kPumpPhone, kPump, 0x01);
        Receive(kKnsPhone, kKns, 0x03);
        Tick("Timer_PlayAlarmSnd");
        core->OnModemEvent(linkevent::SMSSent(), QString(), kKnsPhone);
        EXPECT_EQ(Sounds().mid(before), row.heard);
        // Accepting at the end of each row stops the beat and hides the banner, so the next row
        // starts without a running alarm.
        Accept()->click();
    }
}

// The banner is hidden by a non-alarm message only while some device still carries marker 2.
// BitBtn4 clears every marker, so the third row keeps the banner up.
TEST_F(MainWindowEventsTest, NonAlarmStateAcknowledgesWhileADeviceStillHasAnAlarmMarker) {
    struct Row {
        const char* name;
        QString alarmId, alarmPhone, normalId, normalPhone;
        bool clearMarkersFirst;
        bool bannerAfter;
    };
    const Row rows[] = {
        {"another device with marker 2 hides the banner", kKns, kKnsPhone, kPump, kPumpPhone, false,
         false},
        {"the alarming device itself reporting normal hides it", kKns, kKnsPhone, kKns, kKnsPhone,
         false, false},
        {"no marker 2 left keeps the banner", kKns, kKnsPhone, kPump, kPumpPhone, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Receive(row.alarmPhone, row.alarmId, 0x03);
        ASSERT_TRUE(BannerShown());
        if (row.clearMarkersFirst) Find<QPushButton>(main.get(), "BitBtn4")->click();
        Receive(row.normalPhone, row.normalId, 0x01);
        EXPECT_EQ(BannerShown(), row.bannerAfter);
        EXPECT_EQ(Find<QTimer>(main.get(), "Timer_PlayAlarmSnd")->isActive(), row.bannerAfter);
        QListWidgetItem* line = NewestLine();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->text().contains(": Обновление состояния объекта ["));
        EXPECT_EQ(line->data(Qt::UserRole).toInt(), kGreen);
        // Status 0x01 gives new-data type 1 and state 2 to the reporting device. The line is green
        // and has no "(есть аварии)" note.
        EXPECT_EQ(db->devices().GetDeviceNewDataType(row.normalId), 1);
        EXPECT_EQ(db->devices().GetDeviceState(row.normalId), 2);
        // Accepting and clearing all markers resets the window and DB between rows.
        Accept()->click();
        Find<QPushButton>(main.get(), "BitBtn4")->click();
    }
}

TEST_F(MainWindowEventsTest, StateOfTheShownObjectRefreshesItsPanelAndHistory) {
    // A first message with fill 0x00 arrives before the object is selected, so selecting it shows
    // one history row. Later messages use fill 0x7F so the decoded texts differ.
    Receive(kKnsPhone, kKns, 0x01, '\x00');
    main->SelectObjectListItem("КНС-042");
    ASSERT_NE(main->shownPanel(), nullptr);
    ASSERT_TRUE(core->shown().ids.contains(kKns));
    EXPECT_EQ(HistoryRows(), 1);
    const QStringList before = PanelTexts();

    // Another object's state leaves the panel and its history alone.
    Receive(kPumpPhone, kPump, 0x03, '\x7F');
    EXPECT_EQ(HistoryRows(), 1);
    EXPECT_EQ(PanelTexts(), before);

    // The shown object's state is decoded into the widgets and heads the history.
    Receive(kKnsPhone, kKns, 0x03, '\x7F');
    // The newest history row is child(0), and it is stamped with the computer clock in dd.MM.yy
    // HH:mm:ss form, the same time Receive sent as the network stamp.
    EXPECT_EQ(HistoryRows(), 2);
    EXPECT_EQ(Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0)->child(0)->text(0),
              clock.Now().toString("dd.MM.yy HH:mm:ss"));
    EXPECT_NE(PanelTexts(), before);
    // What it shows is what selecting that history row shows.
    const QStringList fresh = PanelTexts();
    // Selecting the older row and then the newest row again reloads the panel from history. That
    // must reproduce exactly what the live update showed.
    ClickRow(Find<QTreeWidget>(main.get(), "Tree_HistoryList"),
             Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0)->child(1));
    ClickRow(Find<QTreeWidget>(main.get(), "Tree_HistoryList"),
             Find<QTreeWidget>(main.get(), "Tree_HistoryList")->topLevelItem(0)->child(0));
    EXPECT_EQ(PanelTexts(), fresh);
}

TEST_F(MainWindowEventsTest, OlderMessageChangesNeitherTheWindowNorTheMarkers) {
    Receive(kKnsPhone, kKns, 0x01);
    main->SelectObjectListItem("КНС-042");
    // Markers are cleared first, so a later new-data type of 0 proves the stale message set none.
    Find<QPushButton>(main.get(), "BitBtn4")->click();
    const int lines = Find<QListWidget>(main.get(), "EventsSmartList")->count();
    const int rows = HistoryRows();
    // The clock is set one hour earlier than the previous message, which came 60 s after the last
    // advance. Empty network date and time leave only the computer clock to date it, so it counts
    // as older than the stored state.
    clock.advanceSecs(-3600);  // the computer's clock was set back
    core->OnModemSMS(kKnsPhone, "", "", StateSms(kKns, 0x03));
    EXPECT_FALSE(BannerShown());
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(), lines);
    EXPECT_EQ(HistoryRows(), rows);
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kKns), 0);
}

TEST_F(MainWindowEventsTest, NewDataClearTimerClearsTheShownObjectsMarkers) {
    // A separate icon pass over the object tree, with a predicate that returns true; RunPass is
    // called by hand to refresh icons from the DB markers.
    TSetObjIconThread pass(
        Find<QTreeWidget>(main.get(), "Tree_ObjectList"), *db, [] { return true; }, clock);
    Receive(kKnsPhone, kKns, 0x01);
    Receive(kPumpPhone, kPump, 0x03);
    ASSERT_TRUE(pass.RunPass());
    // After the pass the КНС-042 node shows icon 5. Once its markers are cleared, a second pass
    // gives 2, so the icon follows the DB marker.
    EXPECT_EQ(NodeIcon(FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "КНС-042")),
              5);

    // Selecting an object with new data starts the timer; a selection change stops it.
    main->SelectObjectListItem("КНС-042");
    EXPECT_TRUE(Find<QTimer>(main.get(), "Timer_NewDataClear")->isActive());
    EXPECT_EQ(Find<QTimer>(main.get(), "Timer_NewDataClear")->interval(), 1500);
    main->SelectObjectListItem("Насосная");
    EXPECT_FALSE(Find<QTimer>(main.get(), "Timer_NewDataClear")->isActive());
    main->SelectObjectListItem("КНС-042");
    ASSERT_TRUE(Find<QTimer>(main.get(), "Timer_NewDataClear")->isActive());

    // Its tick clears the shown panel's devices only, and stops it.
    Tick("Timer_NewDataClear");
    EXPECT_FALSE(Find<QTimer>(main.get(), "Timer_NewDataClear")->isActive());
    // Only the shown panel's device is cleared. The pump keeps type 2 from its 0x03 alarm.
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kKns), 0);
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kPump), 2);
    ASSERT_TRUE(pass.RunPass());
    EXPECT_EQ(NodeIcon(FindTreeNode(Find<QTreeWidget>(main.get(), "Tree_ObjectList"), "КНС-042")),
              2);

    // An object without new data does not start it.
    main->SelectObjectListItem("Насосная");
    main->SelectObjectListItem("КНС-042");
    EXPECT_FALSE(Find<QTimer>(main.get(), "Timer_NewDataClear")->isActive());

    // BitBtn4 clears every marker.
    Receive(kKnsPhone, kKns, 0x01);
    Find<QPushButton>(main.get(), "BitBtn4")->click();
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kKns), 0);
    EXPECT_EQ(db->devices().GetDeviceNewDataType(kPump), 0);
}

TEST_F(MainWindowEventsTest, RecentEventsKeepTheNewestHundredLinesSelected) {
    // 103 balance events overflow the 100-line list. The three oldest (0, 1 and 2) are dropped,
    // leaving "3 руб." first and "102 руб." last. The description's leading space shows in the
    // text, and the line ends with a space.
    for (int i = 0; i < 103; ++i)
        core->OnModemEvent(linkevent::BalansChecked(), QString(" %1 руб.").arg(i), QString());
    ASSERT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(), 100);
    EXPECT_TRUE(Find<QListWidget>(main.get(), "EventsSmartList")
                    ->item(0)
                    ->text()
                    .contains("Баланс успешно проверен 3 руб."))
        << Find<QListWidget>(main.get(), "EventsSmartList")->item(0)->text().toStdString();
    QListWidgetItem* newest = NewestLine();
    EXPECT_TRUE(newest->text().endsWith(": Баланс успешно проверен 102 руб. "));
    EXPECT_EQ(newest->data(Qt::UserRole).toInt(), kGreen);
    EXPECT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->currentItem(), newest);
}

TEST_F(MainWindowEventsTest, RecentEventLinesAreDrawnInTheirColourOnWhite) {
    struct Row {
        const char* name;
        QString event;
        QColor ink;
    };
    const Row rows[] = {
        {"a red line", linkevent::ModemLost(), QColor(255, 0, 0)},
        {"a green line", linkevent::ModemConnected(), QColor(0, 128, 0)},
        {"a black line", linkevent::PortOpened(), QColor(0, 0, 0)},
    };
    // The window is widened so the line rect has width to sample. The test counts pixels equal to
    // the row's ink colour and to the palette highlight inside the grabbed line.
    main->resize(1200, 600);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        core->OnModemEvent(row.event, QString(), QString());
        QListWidgetItem* newest = NewestLine();
        ASSERT_TRUE(newest->isSelected());
        const QRect line = Find<QListWidget>(main.get(), "EventsSmartList")->visualItemRect(newest);
        // The image is grabbed from the viewport at the item's own rect, and the 15-pixel height
        // is checked first so the pixel counts cover one whole line.
        ASSERT_EQ(line.height(), 15);
        const QImage image =
            Find<QListWidget>(main.get(), "EventsSmartList")->viewport()->grab(line).toImage();
        const QColor highlight =
            Find<QListWidget>(main.get(), "EventsSmartList")->palette().highlight().color();
        int ink = 0, highlighted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += c == row.ink;
                highlighted += c == highlight;
            }
        // The selected line keeps the white background; its text is in the row's colour.
        EXPECT_EQ(image.pixelColor(image.width() - 1, 0), QColor(Qt::white));
        EXPECT_GT(ink, 0);
        EXPECT_EQ(highlighted, 0);
    }
}

TEST_F(MainWindowEventsTest, LinkEventsAndCallsReachTheListWithTheirColours) {
    struct Row {
        const char* name;
        QString event, description, phone;
        // A failed send with a phone writes two lines: the event with the phone in brackets and
        // colour 0, then the operator's red "command failed" line.
        QStringList lines;  // texts after the time stamp, oldest first
        QList<int> colours;
    };
    const Row rows[] = {
        {"modem lost is red", linkevent::ModemLost(), "", "", {"Нет связи с модемом "}, {kRed}},
        {"a failed send adds the operator's row",
         linkevent::SMSSendFailed(),
         "",
         kKnsPhone,
         {linkevent::SMSSendFailed() + " (" + kKnsPhone + ") ", "Выполнение команды не удалось "},
         {0, kRed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = Find<QListWidget>(main.get(), "EventsSmartList")->count();
        core->OnModemEvent(row.event, row.description, row.phone);
        ASSERT_EQ(Find<QListWidget>(main.get(), "EventsSmartList")->count(),
                  before + row.lines.size());
        for (int i = 0; i < row.lines.size(); ++i) {
            QListWidgetItem* item =
                Find<QListWidget>(main.get(), "EventsSmartList")->item(before + i);
            // section(": ", 1) keeps everything after the first ": ", which drops the time stamp
            // prefix.
            EXPECT_EQ(item->text().section(": ", 1), row.lines[i]);
            EXPECT_EQ(item->data(Qt::UserRole).toInt(), row.colours[i]);
        }
    }
    // A call from a supervised device counts as its link check.
    db->devices().SetDeviceSvCheckInterval(kKns, 3600);
    core->OnModemCall(kKnsPhone);
    EXPECT_TRUE(NewestLine()->text().endsWith(": Проверка связи с объектом [КНС-042]"));
    EXPECT_EQ(db->devices().GetDeviceSvCheckDateTime(kKns), clock.Now());
}

}  // namespace

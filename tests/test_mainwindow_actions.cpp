// Panel control actions of the main window on real panel files and a real DB.ABS: ring,
// send with the target dialog, link jumps, the hours-and-minutes editor and tab pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/errorbox.h"
#include "app/mainwindow.h"
#include "app/panelform.h"
#include "app/stationapp.h"
#include "app/statuslamp.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "panelview/panelview.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "suncalc/window/sunwindow.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/packets.h"
#include "support/shell.h"

namespace {

// Fixture that gives each test a fresh temporary program folder, a real DB manager, a station core
// talking to a RecordingModem, and a main window driven by a ManualClock. The send-target and
// data-editor windows are registered with the main window so that panel actions which open them
// find them.
class PanelActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder must exist before the program folder path is pointed at it, because
        // the DB manager, the core and the config path below are all built from this path.
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        // Built in dependency order: the core is given the DB and the modem, and the main window
        // is given the core and the clock, so each must exist before the next one.
        db = std::make_unique<DBManager>(home.path());
        core = std::make_unique<StationCore>(*db, modem, home.path());
        main = std::make_unique<TF_Main>(*core, clock);
        main->setConfigPath(home.filePath("ProgrammConfig.ini"));
        main->setIconThreadEnabled(false);
        // Only raw pointers are kept here, and the fixture never deletes them; the tests use them
        // to answer the dialogs while a panel action has them open.
        sendDataConfig =
            main->windows().Register(StationWindow::SendDataConfig, new TF_SendDataConfig);
        dataEditor = main->windows().Register(StationWindow::DataEditor, new TF_DataEditor);
        // Called last, after the main window and its registered windows exist.
        db->DataModuleCreate();
    }
    // The main window goes first, then the core, then the DB, which is the reverse of
    // construction. This matters because the modem is declared after `core` and `main`, so by
    // default it would be destroyed before them; resetting them here keeps them from outliving it.
    void TearDown() override {
        main.reset();
        core.reset();
        db.reset();
    }
    // Looks up the timer by object name and emits its timeout directly, so the timed step runs now
    // instead of after the timer's interval. Only timers with that exact object name are found.
    void Tick(const char* timer) {
        QMetaObject::invokeMethod(Find<QTimer>(main.get(), timer), "timeout");
    }
    // Copies the fixture panel into the temporary folder (an empty result means the copy failed)
    // and registers an object whose panel path is relative, under "Objects/". Because this helper
    // returns void, an ASSERT failure here only leaves the helper, not the test.
    void AddPanelObject(const QString& name, const QString& fixture) {
        ASSERT_FALSE(home.addPanel(fixture).isEmpty());
        db->objects().AddObject(name, "0", "Objects/" + fixture, "");
    }
    // The list is refreshed first so that objects added since the last refresh can be selected.
    // The result may be null when no panel is shown, which is why callers assert on it.
    PanelForm* Show(const QString& name) {
        main->RefreshObjectList();
        main->show();
        main->SelectObjectListItem(name);
        return main->shownPanel();
    }
    // A negative result means no element of the panel has that component name; the tests check for
    // this with ASSERT_GE(…, 0).
    int Element(PanelForm* form, const char* componentName) {
        return form->model().findByComponentName(QString::fromUtf8(componentName));
    }
    // Builds the same event the panel view would deliver for a control, so the main window's
    // handler can be called directly without a real mouse action.
    PanelEvent Event(PanelForm* form, const char* handler, int element) {
        PanelEvent e;
        e.handler = handler;
        e.element = element;
        e.widget = form->widgetFor(element);
        return e;
    }
    // Returns the text of the newest journal row, or an empty string when the journal has no rows
    // yet, so that a missing entry fails the contains() checks instead of crashing.
    QString LastEvent() const {
        const int n = Find<QListWidget>(main.get(), "EventsSmartList")->count();
        return n ? Find<QListWidget>(main.get(), "EventsSmartList")->item(n - 1)->text()
                 : QString();
    }

    TempProgramFolder home;
    std::unique_ptr<DBManager> db;
    ManualClock clock;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_Main> main;
    RecordingModem modem;
    TF_SendDataConfig* sendDataConfig = nullptr;
    TF_DataEditor* dataEditor = nullptr;
};

// Panel fixture files; AddPanelObject copies them into the temporary folder under these names.
const QString kKns = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kLight = QString::fromUtf8("Освещение-018[000012C0FFEE].pnlx");
const QString kCabinet = QString::fromUtf8("Шкаф[A1B2C3].pnlx");

// Clicks the real button widget instead of calling HandlePanelEvent, so the test also covers the
// way the view binds the button to its handler.
TEST_F(PanelActionsTest, RingButtonJournalsAndRingsTheDevicePhone) {
    AddPanelObject("КНС-042", kKns);
    db->devices().AddDevice("01002A5B6C7D", "+79005550001", "", "", "");
    PanelForm* form = Show("КНС-042");
    ASSERT_NE(form, nullptr);
    auto* ring = qobject_cast<QAbstractButton*>(form->widgetFor(Element(form, "BitBtn_Ring")));
    ASSERT_NE(ring, nullptr);
    ring->click();  // through the panel view's handler binding
    // This is an exact list comparison: it allows one call only, and only to that device's phone.
    EXPECT_EQ(modem.calls, QStringList({"+79005550001"}));
    EXPECT_TRUE(LastEvent().contains("Опрос объекта")) << LastEvent().toStdString();
    EXPECT_TRUE(LastEvent().contains("[КНС-042]")) << LastEvent().toStdString();
}

// Each row answers the target dialog in a different way and gives the phones the single send must
// reach. The answer is queued with a zero-delay timer, which fires only once an event loop runs;
// here that happens while the dialog is open inside HandlePanelEvent.
TEST_F(PanelActionsTest, SendGoesToTheChosenTargetAndTheCloseBoxKeepsTheLastChoice) {
    AddPanelObject("КНС-042", kKns);
    // A neighbouring object with no panel file, whose device list is one CRLF-terminated address.
    // It makes a second target for the rows that send to every object.
    db->objects().AddObject("Соседняя", "0", "", "010000000077\r\n");
    db->devices().AddDevice("01002A5B6C7D", "+79005550001", "", "", "");
    db->devices().AddDevice("010000000077", "+79005550077", "", "", "");
    PanelForm* form = Show("КНС-042");
    ASSERT_NE(form, nullptr);
    const int button = Element(form, "BitBtn_LevelSet");
    ASSERT_GE(button, 0);
    // The expected text is encoded from the panel model on its own, so the check compares what was
    // sent against the codec's output for that button.
    const QString command = codec::EncodeCommand(form->model(), button);
    ASSERT_FALSE(command.isEmpty());

    struct Row {
        const char* name;
        std::function<void()> answer;
        QStringList phones;
    };
    const Row rows[] = {
        {"countdown picks the selected object",
         [&] {
             // This row relies on five ticks being enough to run the dialog's countdown out, so
             // that it takes the default choice.
             for (int i = 0; i < 5; ++i) sendDataConfig->Timer1Timer();
         },
         {"+79005550001"}},
        {"all objects of the list",
         [&] { sendDataConfig->BitBtn3->click(); },
         {"+79005550001", "+79005550077"}},
        {"close box keeps all objects",
         [&] { sendDataConfig->close(); },
         {"+79005550001", "+79005550077"}},
        {"current group of a top-level leaf is every object",
         [&] { Find<QPushButton>(sendDataConfig, "BitBtn2")->click(); },
         {"+79005550001", "+79005550077"}},
    };
    // The log is cleared for each row, so the size-1 check counts only this row's send. An ASSERT
    // inside the loop ends the whole test at the first row that fails.
    for (const Row& row : rows) {
        modem.sent.clear();
        QTimer::singleShot(0, sendDataConfig, row.answer);
        PanelEvent click = Event(form, "MyControlClick", button);
        main->HandlePanelEvent(click);
        ASSERT_EQ(modem.sent.size(), 1) << row.name;
        EXPECT_EQ(modem.sent[0].first, command) << row.name;
        EXPECT_EQ(modem.sent[0].second, row.phones) << row.name;
        EXPECT_TRUE(LastEvent().contains("Выполнение команды \"Записать уставку уровня\""))
            << row.name << ": " << LastEvent().toStdString();
    }
}

// The first link attempt meets an object with two devices and must stay put. The second meets an
// object with only the linked device and must select it.
TEST_F(PanelActionsTest, LinkJumpsOnlyToAnObjectWithThatSingleDevice) {
    AddPanelObject("Освещение-018", kLight);
    PanelForm* form = Show("Освещение-018");
    ASSERT_NE(form, nullptr);
    const int link = Element(form, "Label_LinkPump");
    ASSERT_GE(link, 0);

    db->objects().AddObject("Насосная", "0", "", "01001FA1B2C3\r\n01001FA1B2C4\r\n");
    PanelEvent click = Event(form, "MyControlClick", link);
    auto* tree = Find<QTreeWidget>(main.get(), "Tree_ObjectList");
    main->HandlePanelEvent(click);
    // The jump is carried out by this timer, so the selection can only be checked after ticking
    // it.
    Tick("Timer_ObjectSelect");
    EXPECT_EQ(tree->currentItem()->text(0), "Освещение-018");  // two devices: no jump

    db->objects().AddObject("Насосная одна", "0", "", "01001FA1B2C3\r\n");
    // Without this refresh the object added just above would not be in the tree to jump to.
    main->RefreshObjectList();
    main->HandlePanelEvent(click);
    Tick("Timer_ObjectSelect");
    EXPECT_EQ(tree->currentItem()->text(0), "Насосная одна");
}

// Worked example: a latitude of −33.52 becomes 33 degrees, 52 minutes and "ю.ш."; a longitude of
// 151.12 becomes 151 and 12 with "в.д."; the zone is 10.
TEST_F(PanelActionsTest, CalendarButtonOpensTheCalendarOnThePanelsPlace) {
    auto* calendar =
        main->windows().Register(StationWindow::SunCalc, new TF_SunCalc(clock, home.path()));
    AddPanelObject("Освещение-018", kLight);
    PanelForm* form = Show("Освещение-018");
    ASSERT_NE(form, nullptr);
    codec::PanelModel& model = form->model();
    const std::pair<const char*, double> sydney[] = {
        {"RxSpinEdit_Lat", -33.52}, {"RxSpinEdit_Lon", 151.12}, {"RxSpinEdit_Zone", 10}};
    for (const auto& [name, value] : sydney) {
        // The spin is switched to float mode with two decimals before the value is set, so values
        // such as 33.52 keep their fraction.
        model.setSpinMode(Element(form, name), codec::SpinMode::Float, 2);
        model.setSpinValue(Element(form, name), value);
    }
    const int button = Element(form, "BitBtn_Sun");
    ASSERT_GE(button, 0);
    model.setHintValue(button, codec::keys::SeasonField, "");  // no season: "Зима"
    auto* sun = qobject_cast<QAbstractButton*>(form->widgetFor(button));
    ASSERT_NE(sun, nullptr);
    sun->click();

    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit1")->value(), 33);
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit2")->value(), 52);
    EXPECT_EQ(Find<QComboBox>(calendar, "ComboBox1")->currentText(), "ю.ш.");
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit3")->value(), 151);
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit4")->value(), 12);
    EXPECT_EQ(Find<QComboBox>(calendar, "ComboBox2")->currentText(), "в.д.");
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit5")->value(), 10);
    EXPECT_EQ(Find<QComboBox>(calendar, "CB_Season")->currentText(), "Зима");
    auto* month = Find<QTableWidget>(calendar, "SG_Month");
    EXPECT_TRUE(month->isVisible());
    const QDate today = clock.Now().date();
    // One row per day of the clock's current month plus one header row, so row 1 holds the 1st of
    // the month.
    EXPECT_EQ(month->rowCount(), today.daysInMonth() + 1);
    EXPECT_EQ(month->item(1, 0)->text(),
              QDate(today.year(), today.month(), 1).toString("dd.MM.yy"));

    // Pressed again while open: refilled from the panel, back on the month.
    Find<QPushButton>(calendar, "BitBtn3")->click();
    // Only the latitude changes: 55.45 is positive, so the hemisphere becomes "с.ш." with 45
    // minutes, which shows that a second click reads the panel again.
    model.setSpinValue(Element(form, "RxSpinEdit_Lat"), 55.45);
    sun->click();
    EXPECT_EQ(Find<QComboBox>(calendar, "ComboBox1")->currentText(), "с.ш.");
    EXPECT_EQ(Find<QSpinBox>(calendar, "SpinEdit2")->value(), 45);
    EXPECT_TRUE(month->isVisible());
}

// Worked example: a stored −90 is shown as sign "-", 1 hour and 30 minutes. Applying 2 hours and 5
// minutes while the sign stays "-" stores −(2×60+5) = −125.
TEST_F(PanelActionsTest, DoubleClickOnAnHoursMinutesFieldEditsItsMinutes) {
    AddPanelObject("Освещение-018", kLight);
    PanelForm* form = Show("Освещение-018");
    ASSERT_NE(form, nullptr);
    const int field = Element(form, "RxSpinEdit_Set");
    ASSERT_GE(field, 0);
    // A negative value is chosen so that the sign box is exercised as well as the hours and
    // minutes.
    form->model().setSpinValue(field, -90);
    QString shownSign;
    int shownHours = -1, shownMinutes = -1;
    // Queued so that it runs inside the editor's own event loop. It records what the editor showed
    // before changing anything, and then applies.
    QTimer::singleShot(0, dataEditor, [&] {
        shownSign = dataEditor->CB_Sign->currentText();
        shownHours = dataEditor->Spin_Hours->value();
        shownMinutes = dataEditor->Spin_Minutes->value();
        dataEditor->Spin_Hours->setValue(2);
        dataEditor->Spin_Minutes->setValue(5);
        dataEditor->BitBtn_Apply->click();
    });
    PanelEvent dbl = Event(form, "MyControlDblClick", field);
    main->HandlePanelEvent(dbl);
    EXPECT_EQ(dataEditor->windowTitle(), "часы и минуты");
    EXPECT_EQ(shownSign, "-");
    EXPECT_EQ(shownHours, 1);
    EXPECT_EQ(shownMinutes, 30);
    EXPECT_EQ(form->model().spin(field).value, -125);

    // "Отмена" changes nothing.
    QTimer::singleShot(0, dataEditor, [&] { dataEditor->BitBtn_Cancel->click(); });
    // Reopened with the value now at −125; the Cancel answer must leave it as it is.
    main->HandlePanelEvent(dbl);
    EXPECT_EQ(form->model().spin(field).value, -125);
}

// After switching to page 0, each sibling of the tab set that has a widget and is not itself a tab
// set must be visible exactly when its page is 0. This hides controls on other pages and those
// with no page at all.
TEST_F(PanelActionsTest, TabPageShowsItsControlsAndHidesThoseWithoutAPage) {
    AddPanelObject("Шкаф", kCabinet);
    PanelForm* form = Show("Шкаф");
    ASSERT_NE(form, nullptr);
    const int tabs = Element(form, "TabSet_Pages");
    ASSERT_GE(tabs, 0);
    codec::PanelModel& model = form->model();
    PanelEvent change = Event(form, "MyTabSetChange", tabs);
    change.newTab = 0;
    main->HandlePanelEvent(change);
    int checked = 0;
    for (int i = 0; i < model.count(); ++i) {
        if (i == tabs || model.parentIndex(i) != model.parentIndex(tabs)) continue;
        QWidget* w = form->widgetFor(i);
        if (!w || model.className(i) == "TTabSet") continue;
        EXPECT_EQ(w->isVisibleTo(form), model.page(i) == 0) << model.name(i).toStdString();
        ++checked;
    }
    // Guards against a panel with no siblings to check, which would make the loop pass without
    // testing anything.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(form->widgetFor(tabs)->isVisibleTo(form));
}

// Worked example: the area is 100 px narrower than the panel, so the allowed x range is −100 to 0.
// Pulling from 200 down to 20 moves the panel 180 px left, which is past the limit, so x stops at
// −100.
TEST_F(PanelActionsTest, DraggingALargePanelIsHeldAtTheAreaEdges) {
    AddPanelObject("КНС-042", kKns);
    PanelForm* form = Show("КНС-042");
    ASSERT_NE(form, nullptr);
    // An area narrower than the panel, and the panel at its left edge.
    const QSize area(form->width() - 100, form->height() + 50);
    Find<QWidget>(main.get(), "PNLXWindow")->setFixedSize(area);
    // Lets the new area size take effect before the panel is placed and dragged.
    QApplication::processEvents();
    form->move(0, 25);
    QWidget* surface = form->view();
    auto mouse = [&](const char* handler, QPoint pos) {
        PanelEvent e;
        e.handler = handler;
        e.element = -1;
        e.widget = surface;
        e.pos = pos;
        e.buttons = Qt::LeftButton;
        main->HandlePanelEvent(e);
    };
    mouse("MyControlMouseDown", {200, 50});
    EXPECT_EQ(surface->cursor().shape(), Qt::SizeAllCursor);
    // Dragging right would put x at 60, but x is held at 0.
    mouse("MyControlMouseMove", {260, 50});  // to the right: held at left 0
    EXPECT_EQ(form->x(), 0);
    for (int x = 240; x > 0; x -= 20) mouse("MyControlMouseMove", {x, 50});
    // Pulled left far enough: the right edge is back at the area's right edge.
    EXPECT_EQ(form->x() + form->width(), area.width());
    mouse("MyControlMouseUp", {0, 50});
    EXPECT_NE(surface->cursor().shape(), Qt::SizeAllCursor);
    // A wider area slides the panel so that no gap opens on the right.
    Find<QWidget>(main.get(), "PNLXWindow")->setFixedSize(area.width() + 40, area.height());
    EXPECT_EQ(form->x() + form->width(), area.width() + 40);
}

// RunGuarded returns false when the body throws a StationError, and the error's text ends up in
// the error box. It returns true when the body runs without throwing.
TEST_F(PanelActionsTest, ErrorsOfAnOperationAreShownAndTheProgramGoesOn) {
    EXPECT_FALSE(RunGuarded([] { throw StationError("Файл панели повреждён"); }));
    EXPECT_EQ(TakeErrorBox(), "Файл панели повреждён");
    EXPECT_TRUE(RunGuarded([] {}));
}

// The balance value is often empty and then has no width: the whole cell takes the click.
TEST_F(PanelActionsTest, AClickAnywhereInTheBalanceCellAsksForABalanceCheck) {
    main->show();
    auto* label = Find<QLabel>(main.get(), "ST_Balans");
    QWidget* cell = label->parentWidget();
    EXPECT_EQ(cell->toolTip(), "Проверить баланс");
    EXPECT_EQ(cell->cursor().shape(), Qt::PointingHandCursor);
    // Sends the press straight to the widget at a local point, so no real cursor and no window
    // focus are needed.
    auto press = [](QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    press(cell, QPoint(cell->width() - 3, cell->height() / 2));  // the empty right end
    EXPECT_EQ(modem.balans, 1);
    press(label, QPoint(0, 0));  // the value itself passes the press on
    EXPECT_EQ(modem.balans, 2);
}

// What the operator types into an editor stays until it is sent, taken back or the object
// left, however many reports arrive meanwhile; the displays go on following the reports.
class OperatorEditTest : public PanelActionsTest {
protected:
    // The lighting object's device and phone; Report sends its SMS from this phone, so the core
    // matches the report to this device.
    static constexpr const char* kPhone = "+79005550018";
    static constexpr const char* kDevice = "0C0012C0FFEE";
    // Each test in this group starts on the lighting panel with its device registered and with the
    // evening editor found as a spin box.
    void SetUp() override {
        PanelActionsTest::SetUp();
        AddPanelObject("Освещение-018", kLight);
        db->devices().AddDevice(kDevice, kPhone, "", "", "");
        form = Show("Освещение-018");
        ASSERT_NE(form, nullptr);
        evening = Element(form, "RxSpinEdit_Evening");
        ASSERT_GE(evening, 0);
        spin = qobject_cast<QAbstractSpinBox*>(form->widgetFor(evening));
        ASSERT_NE(spin, nullptr);
    }
    // A report whose data octets are all `fill`: 0x0101 × 0,01 gives 2,57 in the editor.
    void Report(char fill) {
        // The clock moves on a minute before each report, so each report carries a later time than
        // the one before.
        clock.advanceSecs(60);
        const QDateTime now = clock.Now();
        core->OnModemSMS(kPhone, now.toString("dd.MM.yy"), now.toString("HH:mm:ss"),
                         StateSms(kDevice, 0x01, fill));
    }
    // Everything in the inner line edit is selected first so that the typed keys replace the shown
    // value instead of adding to it.
    void Type(const QString& text) {
        spin->setFocus();
        spin->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(spin, text);
    }
    // A missing mark counts as unmarked. Visibility is judged relative to the spin box, so the
    // check works whatever state the top-level window is in.
    bool Marked() const {
        auto* mark = spin->findChild<QWidget*>("EditMark");
        return mark && mark->isVisibleTo(spin);
    }

    PanelForm* form = nullptr;
    int evening = -1;
    QAbstractSpinBox* spin = nullptr;
};

TEST_F(OperatorEditTest, AnEditSurvivesReportsAndIsSentWithTheOperatorsValue) {
    Report('\x01');
    // The editor shows a decimal comma.
    ASSERT_EQ(spin->text(), "2,57");
    EXPECT_FALSE(Marked());

    Type("7,59");
    EXPECT_TRUE(Marked());
    EXPECT_EQ(spin->text(), "7,59");
    Report('\x02');
    Report('\x03');
    EXPECT_EQ(spin->text(), "7,59") << "the reports must not overwrite the operator's input";
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(form->model().isEdited(evening));

    // The command goes out with 759 (7,59 / 0,01) at the editor's byte 12.
    QTimer::singleShot(0, sendDataConfig, [&] {
        for (int i = 0; i < 5; ++i) sendDataConfig->Timer1Timer();
    });
    qobject_cast<QAbstractButton*>(form->widgetFor(Element(form, "BitBtn_Write")))->click();
    ASSERT_EQ(modem.sent.size(), 1);
    const QString command = modem.sent[0].first;
    // 759 in four hex digits is 02F7.
    EXPECT_EQ(command.mid(4 + 22, 4), "02F7") << command.toStdString();
    EXPECT_FALSE(Marked()) << "sent: the mark goes";

    // Sent, the editor follows the reports again.
    Report('\x01');
    // With the edit gone, the next report is shown again: a fill of 0x01 gives 2,57 as before.
    EXPECT_EQ(spin->text(), "2,57");
}

TEST_F(OperatorEditTest, EscapeTakesTheEditBackToTheNewestReport) {
    Report('\x01');
    Type("9,15");
    // Return commits the typed value to the model, but the field stays an operator edit.
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form->model().spin(evening).value, 9.15);
    Report('\x02');  // 0x0202 × 0,01 = 5,14, held while the edit stands
    EXPECT_EQ(spin->text(), "9,15");

    // Escape drops the edit and goes back to the newest report, 5,14, both in the text and in the
    // model.
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(form->model().isEdited(evening));
    EXPECT_EQ(spin->text(), "5,14");
    EXPECT_DOUBLE_EQ(form->model().spin(evening).value, 5.14);

    // With no report since the edit, Escape gives back the value shown before it.
    Type("1,05");
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_EQ(spin->text(), "5,14");
    EXPECT_FALSE(Marked());
}

TEST_F(OperatorEditTest, AnotherObjectDropsTheEdit) {
    Type("7,59");
    AddPanelObject("КНС-042", kKns);
    Show("КНС-042");
    Show("Освещение-018");
    // Read again after switching objects, because the earlier form may no longer be the panel on
    // show.
    form = main->shownPanel();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->model().isEdited(Element(form, "RxSpinEdit_Evening")));
}

// Hours.minutes are held to 59 minutes when the value is committed, not at every key: typing
// "12,75" must not turn into 12,56 on the way.
TEST_F(OperatorEditTest, HoursMinutesAreClampedOnCommit) {
    // Minutes of 75 would be clamped if checks ran on each key; the text must still read 12,75
    // here.
    Type("12,75");
    EXPECT_EQ(spin->text(), "12,75") << "no clamping while typing";
    // On commit the minutes are held to 59, so 12,75 becomes 12,59 in the text and 12.59 in the
    // model.
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), "12,59");
    EXPECT_DOUBLE_EQ(form->model().spin(evening).value, 12.59);
}

}  // namespace

// Send-target dialog, time editor, options window and progress window on real widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "common/programfolder.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "service/sounds.h"

namespace {

// Clicking BitBtn3 first sets choice 2, so the test can tell that the countdown reaching zero
// replaces it with 0 rather than leaving a default. Each Timer1Timer call stands for one tick and
// lowers the shown number by one. The fifth tick from "5" hides the window and stops the timer.
TEST(SendDataConfig, CountdownFromFiveChoosesTheSelectedObject) {
    TF_SendDataConfig dialog;
    dialog.BitBtn3->click();  // an earlier command went to all objects
    ASSERT_EQ(dialog.choice(), 2);
    dialog.show();
    EXPECT_EQ(dialog.StaticText1->text(), "5");
    EXPECT_TRUE(dialog.Timer1->isActive());
    for (const char* left : {"4", "3", "2", "1"}) {
        // The tick handler is called directly, so the test does not depend on real time. After
        // each of the first four ticks the window must still be visible.
        dialog.Timer1Timer();
        EXPECT_EQ(dialog.StaticText1->text(), left);
        EXPECT_TRUE(dialog.isVisible());
    }
    dialog.Timer1Timer();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.choice(), 0);
}

// A button pressed mid-countdown sets its choice and stops the timer. Showing the dialog again
// resets the text to "5", even though three ticks had lowered it to "2".
TEST(SendDataConfig, CloseBoxKeepsTheLastChoiceAndEveryShowingRestartsAtFive) {
    TF_SendDataConfig dialog;
    dialog.show();
    dialog.Timer1Timer();
    dialog.Timer1Timer();
    dialog.Timer1Timer();
    dialog.BitBtn2->click();  // after three seconds: the group
    EXPECT_EQ(dialog.choice(), 1);
    EXPECT_FALSE(dialog.Timer1->isActive());

    dialog.show();
    EXPECT_EQ(dialog.StaticText1->text(), "5");
    dialog.close();  // the window's close box
    // Closing without a button keeps choice 1 from the earlier click and still stops the timer.
    EXPECT_EQ(dialog.choice(), 1);
    EXPECT_FALSE(dialog.Timer1->isActive());
}

// Text that does not parse as a number is taken as 1, so a single tick reaches zero and selects
// the object with choice 0.
TEST(SendDataConfig, TextThatIsNotANumberCountsAsOne) {
    TF_SendDataConfig dialog;
    dialog.show();
    dialog.StaticText1->setText("x");
    dialog.Timer1Timer();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.choice(), 0);
}

TEST(SendDataConfig, ModalRunEndsByItselfWhenNobodyChooses) {
    TF_SendDataConfig dialog;
    dialog.BitBtn3->click();
    // Drive the countdown from inside the modal loop instead of waiting five seconds.
    QTimer::singleShot(0, &dialog, [&] {
        // A single-shot timer with delay 0 fires only once exec has started its own event loop.
        // The five ticks therefore run inside the modal run and end it with Accepted.
        for (int i = 0; i < 5; ++i) dialog.Timer1Timer();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice(), 0);
}

// One row of the SplitMinutes table: the input in minutes, then the sign, hours and minutes the
// editor is expected to show.
struct SplitCase {
    const char* name;
    qint64 value;
    const char* sign;
    int hours;
    int minutes;
};

// Worked examples: -90 splits into "-", 1, 30. 2000 minutes is 33 h 20 min, but hours are capped
// at 23 as in the editor's hour field, giving 23 and 20. Zero gets the sign "+".
TEST(DataEditor, SplitsMinutesAsTheEditorShowsThem) {
    const SplitCase cases[] = {
        {"minus ninety", -90, "-", 1, 30},
        {"zero is plus", 0, "+", 0, 0},
        {"under an hour negative", -5, "-", 0, 5},
        {"whole hours", 600, "+", 10, 0},
        {"more than a day shows 23 hours", 2000, "+", 23, 20},
    };
    for (const SplitCase& c : cases) {
        const HoursMinutes hm = SplitMinutes(c.value);
        EXPECT_EQ(hm.sign, c.sign) << c.name;
        EXPECT_EQ(hm.hours, c.hours) << c.name;
        EXPECT_EQ(hm.minutes, c.minutes) << c.name;
    }
    // JoinMinutes goes the other way: 2*60+5 = 125, negated for "-". "-" with zero hours and
    // minutes still gives 0.
    EXPECT_EQ(JoinMinutes({"-", 2, 5}), -125);
    EXPECT_EQ(JoinMinutes({"+", 2, 5}), 125);
    EXPECT_EQ(JoinMinutes({"-", 0, 0}), 0);
}

TEST(DataEditor, MinusNinetyEditedToTwoHoursFiveGivesMinus125) {
    TF_DataEditor editor;
    editor.setWindowTitle("часы и минуты");
    // setValue fills the sign combo and both spin boxes from the split parts. The asserts below
    // check that mapping before any edit.
    editor.setValue(SplitMinutes(-90));
    EXPECT_EQ(editor.CB_Sign->currentText(), "-");
    EXPECT_EQ(editor.Spin_Hours->value(), 1);
    EXPECT_EQ(editor.Spin_Minutes->value(), 30);
    // The edits and the Apply click run inside exec's event loop, and Apply ends it with Accepted.
    // value() then reads the widgets back, so "-" with 2 h 5 min joins to -125.
    QTimer::singleShot(0, &editor, [&] {
        editor.Spin_Hours->setValue(2);
        editor.Spin_Minutes->setValue(5);
        editor.BitBtn_Apply->click();
    });
    ASSERT_EQ(editor.exec(), QDialog::Accepted);
    EXPECT_EQ(JoinMinutes(editor.value()), -125);
    // Ranges of the fields: 0..23 and 0..59.
    editor.Spin_Hours->setValue(99);
    editor.Spin_Minutes->setValue(99);
    EXPECT_EQ(editor.Spin_Hours->value(), 23);
    EXPECT_EQ(editor.Spin_Minutes->value(), 59);
}

TEST(DataEditor, CancelReportsRejection) {
    TF_DataEditor editor;
    // Cancel is clicked from within the modal loop and ends it with Rejected.
    QTimer::singleShot(0, &editor, [&] { editor.BitBtn_Cancel->click(); });
    EXPECT_EQ(editor.exec(), QDialog::Rejected);
}

TEST(MainOptions, ListenButtonsPlayEvenWithSwitchesOff) {
    // The shipped sounds in a program folder: playing them must neither block nor fail
    // where there is no audio device.
    QTemporaryDir home;
    // The program folder points at a temporary directory, so the default sound files are written
    // there and removed with it.
    programfolder::SetPath(home.path());
    sounds::InstallDefaultSounds(home.path());
    for (const char* name : {"Alarm", "NewData", "DataOut"})
        EXPECT_GT(QFileInfo(sounds::SoundFile(name)).size(), 44) << name;
    SoundPlayer player;
    TF_MainOptions options(&player);
    // With all three switches off, PlayIfEnabled must add nothing to the player's history. The
    // listen buttons below play each sound regardless, in click order.
    options.setAlarmSoundEnabled(false);
    options.setNewDataSoundEnabled(false);
    options.setDataOutSoundEnabled(false);
    options.PlayIfEnabled("Alarm");
    options.PlayIfEnabled("NewData");
    options.PlayIfEnabled("DataOut");
    EXPECT_TRUE(player.history().isEmpty());
    options.BitBtn_PlayAlarmSnd->click();
    options.BitBtn_PlayNewDataSnd->click();
    options.BitBtn_PlayDataOutSnd->click();
    EXPECT_EQ(player.history(), QStringList({"Alarm", "NewData", "DataOut"}));
    // Turning one switch back on lets PlayIfEnabled play that sound, which becomes the newest
    // history entry.
    options.setNewDataSoundEnabled(true);
    options.PlayIfEnabled("NewData");
    EXPECT_EQ(player.history().last(), "NewData");
}

TEST(MainOptions, HistoryLimitMovesByTenWithinRangeAndCannotBeTyped) {
    SoundPlayer player;
    TF_MainOptions options(&player);
    // The limit starts at 100, and one step up adds 10. setHistoryLimit clamps to 10..1000, so 5
    // becomes 10 and 5000 becomes 1000. A step up at 1000 stays at 1000.
    EXPECT_EQ(options.historyLimit(), 100);
    options.SpinEdit1->stepUp();
    EXPECT_EQ(options.historyLimit(), 110);
    const struct {
        const char* name;
        int in;
        int out;
    } cases[] = {{"below range", 5, 10}, {"above range", 5000, 1000}, {"inside", 370, 370}};
    for (const auto& c : cases) {
        options.setHistoryLimit(c.in);
        EXPECT_EQ(options.historyLimit(), c.out) << c.name;
    }
    options.setHistoryLimit(1000);
    options.SpinEdit1->stepUp();
    EXPECT_EQ(options.historyLimit(), 1000);
    // The spin box's inner line edit is read-only, so the limit changes only through the arrows or
    // code.
    auto* edit = options.SpinEdit1->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(options.ChB_AlarmSndEnabled->isChecked());
    EXPECT_EQ(options.windowTitle(), "Настройки программы");
}

TEST(About, ShowsTitleCoreVersionAndTheProgramFolder) {
    // The folder path passed to the constructor appears unchanged in the label named
    // Label_ProgramFolder. The product title goes to StaticText1, while StaticText2 and
    // StaticText3 hold fixed text and the built-in version.
    TF_About about("/home/operator/.local/share/station");
    about.setProductTitle("Диспетчерская Водоканала");
    EXPECT_EQ(about.windowTitle(), "О программе");
    EXPECT_EQ(about.StaticText1->text(), "Диспетчерская Водоканала");
    EXPECT_EQ(about.StaticText2->text(),
              "Система дистанционного контроля и управления технологическими процессами ЗИРУ");
    EXPECT_EQ(about.StaticText3->text(), QString(STATION_VERSION));
    auto* folder = about.findChild<QLabel*>("Label_ProgramFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), "/home/operator/.local/share/station");
}

TEST(ProgressBar, ShowsMovesAndHidesWhenItsTimerFires) {
    TF_ProgressBar progress;
    // ShowProgress takes the position, the maximum, the caption and a delay in milliseconds. The
    // caption becomes the window title, and the delay becomes the interval of the window's own
    // timer.
    progress.ShowProgress(0, 1, "Получение списка событий", 5000);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Получение списка событий");
    EXPECT_EQ(progress.bar()->value(), 0);
    EXPECT_EQ(progress.timer()->interval(), 5000);
    // A second call with the same caption moves the bar and changes both the maximum and the timer
    // interval.
    progress.ShowProgress(3, 10, "Получение списка событий", 500);
    EXPECT_EQ(progress.bar()->maximum(), 10);
    EXPECT_EQ(progress.bar()->value(), 3);
    EXPECT_EQ(progress.timer()->interval(), 500);
    // Another caption starts over at 0.
    progress.ShowProgress(0, 100, "Формирование списка объектов", 5000);
    EXPECT_EQ(progress.bar()->value(), 0);
    // A caller that stops calling: with a zero delay the window's own timer closes it as
    // soon as events are processed.
    progress.ShowProgress(1, 1, "Формирование списка объектов", 0);
    // processEvents is called up to 100 times so the zero-interval timer can fire. The loop stops
    // as soon as the window is hidden.
    for (int i = 0; i < 100 && progress.isVisible(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(progress.isVisible());
    // The window keeps its size of 357 by 54 through showing and hiding.
    EXPECT_EQ(progress.size(), QSize(357, 54));
}

}  // namespace

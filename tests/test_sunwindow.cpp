// The calendar window: its defaults, the three views filled by their buttons, a place beyond
// the pole, the panel's place and the export of the visible view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

#include "suncalc/window/sunwindow.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/openedurls.h"
#include "support/shell.h"

namespace {

// Each test gets a fresh fixture: a temporary program folder, a clock stopped at noon on 21 March
// 2013, and the window built on both.
class SunWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home and clock already exist when the window's
    // constructor takes the clock and home.path().
    SunWindowTest() : window(clock, home.path()) {}

    void Click(const char* button) { Find<QPushButton>(&window, button)->click(); }
    void Set(const char* spin, int value) { Find<QSpinBox>(&window, spin)->setValue(value); }
    // Returns the page the stacked views currently show. A grid sits inside its page, so tests
    // compare this against the grid's parent widget.
    QWidget* Visible() { return Find<QStackedWidget>(&window, "Notebook_Views")->currentWidget(); }
    QTableWidget* Grid(const char* name) { return Find<QTableWidget>(&window, name); }
    // Builds the label's object name from a prefix: for example, Value("SunOnTime") reads the text
    // of Label_SunOnTime.
    QString Value(const char* field) {
        return Find<QLabel>(&window, (QString("Label_") + field).toUtf8().constData())->text();
    }

    TempProgramFolder home;
    ManualClock clock{QDateTime(QDate(2013, 3, 21), QTime(12, 0))};
    TF_SunCalc window;
};

TEST_F(SunWindowTest, DefaultsAndTheDescriptionFirst) {
    EXPECT_EQ(window.windowTitle(), "Астрономический календарь");
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit1")->value(), 55);
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit5")->value(), 3);
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit6")->value(), -6);
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit6")->minimum(), -18);
    EXPECT_EQ(Find<QComboBox>(&window, "CB_Season")->currentText(), "Лето");
    // The date picker starts at the clock's day.
    EXPECT_EQ(Find<QDateEdit>(&window, "DateTimePicker1")->date(), QDate(2013, 3, 21));
    EXPECT_EQ(Visible(), Find<QPlainTextEdit>(&window, "Memo_Description"));
    // Before any button is pressed, the day labels hold a blank time.
    EXPECT_EQ(Value("SunOnTime"), "00:00");
}

// BitBtn1, BitBtn2 and BitBtn3 fill the day, month and year views and switch to them. Every value
// follows the default place on the clock's day.
TEST_F(SunWindowTest, ButtonsFillTheirViews) {
    Click("BitBtn1");
    EXPECT_EQ(Value("SunOnTime"), "07:31");
    EXPECT_EQ(Value("SunOffTime"), "19:45");
    EXPECT_FALSE(Find<QPlainTextEdit>(&window, "Memo_Report")->toPlainText().isEmpty());

    Click("BitBtn2");
    QTableWidget* month = Grid("SG_Month");
    EXPECT_EQ(Visible(), month->parentWidget());
    // There are 32 rows: a heading row and one row per day of March. So row 21 is the 21st, and it
    // shows the same sunrise as the day view.
    ASSERT_EQ(month->rowCount(), 32);
    EXPECT_EQ(month->columnCount(), 11);
    EXPECT_EQ(month->item(21, 4)->text(), "07:31");
    // Only the clock's day is bold and dark red. The day before keeps the plain font, with a grey
    // cell in column 1 and a pale yellow one in column 4.
    EXPECT_TRUE(month->item(21, 4)->font().bold());
    EXPECT_EQ(month->item(21, 4)->foreground().color(), QColor(128, 0, 0));
    EXPECT_FALSE(month->item(20, 4)->font().bold());
    EXPECT_EQ(month->item(20, 1)->background().color(), QColor(128, 128, 128));
    EXPECT_EQ(month->item(20, 4)->background().color(), QColor("#FFFBDF"));

    Click("BitBtn3");
    QTableWidget* year = Grid("SG_Year");
    EXPECT_EQ(Visible(), year->parentWidget());
    // Row 3 carries the clock's date, the same day that is highlighted in the month grid.
    EXPECT_EQ(year->rowCount(), 13);
    EXPECT_EQ(year->columnCount(), 7);
    EXPECT_TRUE(year->item(3, 5)->font().bold());  // 21 March: the fifth period
}

TEST_F(SunWindowTest, PolarNightAndAPlaceBeyondThePole) {
    // Panel values are degrees and minutes, so 68 and 58 make 68°58'. There, on 21 December,
    // sunrise reads as not rising, and twilight and day length show no time.
    Set("SpinEdit1", 68);
    Set("SpinEdit2", 58);
    Find<QDateEdit>(&window, "DateTimePicker1")->setDate(QDate(2013, 12, 21));
    Click("BitBtn1");
    EXPECT_EQ(Value("SunOnTime"), "Не восходит");
    EXPECT_EQ(Value("CTwOn"), "--:--");
    EXPECT_EQ(Value("DayLen"), "--:--");

    // 90° 60' lies past the pole. The year view still fills its last cell, and a note mentions the
    // pole.
    Set("SpinEdit1", 90);
    Set("SpinEdit2", 60);
    Click("BitBtn3");
    EXPECT_EQ(Grid("SG_Year")->rowCount(), 13);
    EXPECT_NE(Grid("SG_Year")->item(12, 6), nullptr);
    EXPECT_TRUE(Find<QLabel>(&window, "Label_ClampNote")->text().contains("полюса"));
}

TEST_F(SunWindowTest, PanelPlaceShowsTheMonthOfToday) {
    // The date is moved away first, so the test proves that ShowPlace brings it back to the
    // clock's day.
    Find<QDateEdit>(&window, "DateTimePicker1")->setDate(QDate(2000, 1, 1));
    // -33.52 splits into 33° 52' with the southern choice, and 151.12 splits into 151° 12' east.
    // The value 10 goes to SpinEdit5.
    window.ShowPlace({-33.52, 151.12, 10, 0, 0, 0});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit1")->value(), 33);
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit2")->value(), 52);
    EXPECT_EQ(Find<QComboBox>(&window, "ComboBox1")->currentText(), "ю.ш.");
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit3")->value(), 151);
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit4")->value(), 12);
    EXPECT_EQ(Find<QComboBox>(&window, "ComboBox2")->currentText(), "в.д.");
    EXPECT_EQ(Find<QSpinBox>(&window, "SpinEdit5")->value(), 10);
    EXPECT_EQ(Find<QComboBox>(&window, "CB_Season")->currentText(), "Зима");
    EXPECT_EQ(Find<QDateEdit>(&window, "DateTimePicker1")->date(), QDate(2013, 3, 21));
    // ShowPlace switches to the month view, whose row 1 is the first day of the clock's month.
    EXPECT_EQ(Visible(), Grid("SG_Month")->parentWidget());
    EXPECT_EQ(Grid("SG_Month")->item(1, 0)->text(), "01.03.13");
}

TEST_F(SunWindowTest, ExportWritesTheVisibleViewAndOpensIt) {
    OpenedUrls opened;
    // Every export overwrites the same SunCalc.html in the program folder.
    const QString path = home.filePath("SunCalc.html");
    struct Case {
        const char* name;
        const char* button;
        htmlpage::Page expected;
    };
    // This uses the same panel form that ShowPlace takes: 55.45 gives 55° 45', and the 55 and 3
    // match the defaults checked above.
    const TSunCalcParams moscow = suncalendar::ParamsFromPanel({55.45, 37.37, 3, 1, 0, 0});
    const Case cases[] = {
        {"description", "BitBtn4", suncalendar::DescriptionPage()},
        {"day", "BitBtn1",
         suncalendar::DayPage(suncalendar::Day(moscow, QDate(2013, 3, 21)), QDate(2013, 3, 21))},
        {"month", "BitBtn2",
         suncalendar::MonthPage(suncalendar::Month(moscow, 2013, 3, QDate(2013, 3, 21)))},
        {"year", "BitBtn3",
         suncalendar::YearPage(suncalendar::Year(moscow, 2013, QDate(2013, 3, 21)))},
    };
    // Each case first picks its view, then BitBtn5 exports whatever view is showing. The file must
    // match, byte for byte, the page built directly from the same data.
    for (const Case& c : cases) {
        Click(c.button);
        Click("BitBtn5");
        EXPECT_EQ(ReadBytes(path), c.expected.Bytes()) << c.name;
    }
    // There is one opened URL per export, and the last one points at the file just written.
    ASSERT_EQ(opened.urls.size(), 4);
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(path));
}

}  // namespace

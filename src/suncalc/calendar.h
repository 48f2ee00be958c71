// The astronomical calendar's views (day, month, year, description) and their HTML page,
// widget-free so the window and "stationctl calendar" show the same rows.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "reports/htmlpage.h"
#include "suncalc/suncalc.h"

namespace codec {
class PanelModel;
}

namespace suncalendar {

// Colours as integer colour values 0x00BBGGRR.
inline constexpr int kWhite = 0xFFFFFF;
inline constexpr int kGray = 0x808080;           // clGray
inline constexpr int kMaroon = 0x000080;         // clMaroon: today's row or period
inline constexpr int kNauticalShade = 12040119;  // 0xB7B7B7
inline constexpr int kCivilShade = 15263976;     // 0xE8E8E8
inline constexpr int kSunShade = 14679039;       // #FFFBDF
inline constexpr int kLargestTwilight = 11569254;
inline constexpr int kSmallestTwilight = 15392983;

// One cell of a table. Fixed cells (header row, first column) take the toolkit's face colour
// and ignore `background`.
struct Cell {
    QString text;
    int background = kWhite;
    bool fixed = false;
    bool today = false;  // drawn bold in kMaroon
};

struct Table {
    QList<QList<Cell>> rows;  // row 0 is the header
    QStringList notes;        // the lines below the table
    QString clampNote;        // empty unless the place had to be brought onto the globe
};

// A place the inputs allow but the globe does not (90 deg 30', 180 deg 15', 75 minutes)
// is computed at the pole or on the antimeridian; the note says what was done.
struct ClampedPlace {
    TSunCalcParams params;
    QString note;
};
ClampedPlace ClampPlace(TSunCalcParams params);

// Day captions in the order the day view lists them.
struct DayField {
    QString caption;
    QString value;
};
struct DayView {
    TSunCalcResult result;
    QStringList report;
    QList<DayField> fields;  // the ten values of the day picture
    QString clampNote;
};

// Throws StationError only for a date the calculation cannot take (year beyond 1..9999);
// such a date is refused before anything is filled.
DayView Day(const TSunCalcParams& place, const QDate& date);
Table Month(const TSunCalcParams& place, int year, int month, const QDate& today);
Table Year(const TSunCalcParams& place, int year, const QDate& today);
// Colours the year cells whose civil twilight length (in parentheses, "--" counting as 0) is
// the largest or the smallest of the table; Year() applies it.
Table MarkTwilightExtremes(Table year);

QStringList DescriptionLines();

// The HTML pages of the views; the day page shows `date` in the short date format.
htmlpage::Page DescriptionPage();
htmlpage::Page DayPage(const DayView& day, const QDate& date);
htmlpage::Page MonthPage(const Table& month);
htmlpage::Page YearPage(const Table& year);

// Where the window writes its page: SunCalc.html in the program's folder.
inline const QString kExportFile = QStringLiteral("SunCalc.html");

// The values a panel's calendar button copies into the window. A missing value is 0.
struct PanelPlace {
    double latitude = 0;  // degrees.minutes, the sign gives the hemisphere
    double longitude = 0;
    int timeZone = 0;
    int season = 0;  // index of "Зима", "Лето"
    int sunriseShift = 0;
    int sunsetShift = 0;
};
// What a panel's calendar button names: the spin fields and the season list it points to
// in the panel that holds it (`button` is its element index). A key that is missing, names
// no element or an element of another kind gives 0.
PanelPlace ReadPanelPlace(const codec::PanelModel& panel, int button);
// The calculation inputs for a panel's place (civil twilight at the default -6 degrees).
TSunCalcParams ParamsFromPanel(const PanelPlace& place);

}  // namespace suncalendar

// Astronomical calendar views: month, year and day tables with their colours, places beyond
// the globe, the HTML page, the panel's place and "stationctl calendar".
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "codec/panelmodel.h"
#include "common/errors.h"
#include "suncalc/calendar.h"
#include "support/files.h"
#include "support/printers.h"
#include "support/sunplace.h"
#include "support/tools.h"

using namespace suncalendar;

namespace {

// Arguments follow SunPlace: degrees, minutes and sign (+1 north or east) of latitude, then of
// longitude, then zone and season. So kMoscow is 55°45' north, 37°37' east, zone 3, season 1.
// kMurmansk lies above 68°, the bound the year test uses to pick its polar checks, and kNorthPole
// sits at exactly 90° with zone 0.
const TSunCalcParams kMoscow = SunPlace(55, 45, 1, 37, 37, 1, 3, 1);
const TSunCalcParams kMurmansk = SunPlace(68, 58, 1, 33, 5, 1, 3, 0);
const TSunCalcParams kNorthPole = SunPlace(90, 0, 1, 0, 0, 1, 0, 0);

// Solar position by the NOAA series (a different method from the station's), giving the
// clock minute at which the Sun's centre reaches `zenith` degrees, morning (-1) or evening
// (+1). The Sun's position is taken at the moment found, refined twice.
double ReferenceMinute(const QDate& date, double lat, double lon, int zone, double zenith,
                       int side) {
    const double pi = std::numbers::pi;
    // The first guess is noon UTC, 720 minutes. Each pass recomputes the Sun's position at the
    // minute the previous pass found, so three passes mean two refinements.
    double utcMinute = 720;
    for (int pass = 0; pass < 3; ++pass) {
        // The fractional year in radians: the day of the year counted from zero, plus the hours
        // away from noon as a share of a day. For example, 21 March 2013 at 06:00 UTC gives 2π/365
        // × (79 − 0.25).
        const double g =
            2 * pi / date.daysInYear() * (date.dayOfYear() - 1 + (utcMinute / 60 - 12) / 24);
        // The equation of time in minutes: how far the Sun runs ahead of or behind a uniform clock
        // on that day.
        const double eqTime = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                        0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
        // Declination is in radians, so it goes straight into cos and tan below without
        // conversion.
        const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                            0.006758 * std::cos(2 * g) + 0.000907 * std::sin(2 * g) -
                            0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
        const double phi = lat * pi / 180;
        // Hour angle in degrees between the meridian and the zenith distance asked for. When the
        // Sun never reaches that distance, the acos argument leaves [-1, 1] and the result is NaN.
        // The reference is therefore only used for places and days where every event happens, such
        // as Moscow in March.
        const double ha = std::acos(std::cos(zenith * pi / 180) / (std::cos(phi) * std::cos(decl)) -
                                    std::tan(phi) * std::tan(decl)) *
                          180 / pi;
        // Four minutes of time per degree. A morning event (side -1) adds the hour angle to the
        // longitude and so lands earlier. With lon 37.62 and ha 90, that gives 720 − 4 × 127.62 ≈
        // 209.5 minutes UTC before the equation-of-time correction.
        utcMinute = 720 - 4 * (lon - side * ha) - eqTime;
    }
    // Shifts UTC into clock time by whole hours. The result can fall outside 0..1440 for large
    // zones, which the Moscow checks never reach.
    return utcMinute + 60 * zone;
}

// Reads "HH:MM" by fixed positions: "07:31" gives 451. Text such as "--:--" yields 0, because
// toInt returns 0 on failure.
int ClockMinutes(const QString& hhmm) {
    return hhmm.left(2).toInt() * 60 + hhmm.mid(3, 2).toInt();
}

// Only the texts are compared, so colours and flags do not affect the header checks.
QStringList Texts(const QList<Cell>& row) {
    QStringList out;
    for (const Cell& c : row) out << c.text;
    return out;
}

}  // namespace

// Row 0 is the header and rows 1..31 are the days, so row index equals the day of the month. The
// today date lies outside March 2013, so no cell is marked.
TEST(CalendarMonth, MoscowMarchAgreesWithAnIndependentReference) {
    const Table t = Month(kMoscow, 2013, 3, QDate(2000, 1, 1));
    ASSERT_EQ(t.rows.size(), 32);
    EXPECT_EQ(Texts(t.rows[0]),
              QStringList({"Дата", "а.с. начало", "н.с. начало", "г.с. начало", "восход", "заход",
                           "г.с. конец", "н.с. конец", "а.с. конец", "зенит", "длина дня"}));
    // Minutes become fractions of a degree: 55.75 north and about 37.617 east.
    const double lat = 55 + 45 / 60.0, lon = 37 + 37 / 60.0;
    // Columns 1..8 with the Sun's zenith distance and side (-1 morning, +1 evening).
    const std::pair<double, int> events[] = {{108, -1},   {102, -1}, {96, -1}, {90.833, -1},
                                             {90.833, 1}, {96, 1},   {102, 1}, {108, 1}};
    for (int d = 1; d <= 31; ++d) {
        const QDate date(2013, 3, d);
        const QList<Cell>& row = t.rows[d];
        ASSERT_EQ(row.size(), 11);
        EXPECT_EQ(row[0].text, date.toString("dd.MM.yy"));
        for (int c = 1; c <= 8; ++c) {
            // The reference gets zone 4 for a place set to zone 3 with season 1, so the table's
            // clock is expected one hour ahead of the zone.
            const double ref =
                ReferenceMinute(date, lat, lon, 4, events[c - 1].first, events[c - 1].second);
            // The station's rising and setting method stays within three minutes of the
            // NOAA series here; its morning twilights, taken with the evening's declination,
            // within four.
            const double tolerance = (c == 4 || c == 5) ? 3.0 : 4.0;
            EXPECT_NEAR(ClockMinutes(row[c].text), ref, tolerance) << d << " column " << c;
        }
        // Solar noon is taken as the midpoint of the reference rising and setting, and the table's
        // zenith column must lie within two minutes of it.
        const double noon = (ReferenceMinute(date, lat, lon, 4, 90.833, -1) +
                             ReferenceMinute(date, lat, lon, 4, 90.833, 1)) /
                            2;
        EXPECT_NEAR(ClockMinutes(row[9].text), noon, 2.0) << d;
        // Day length must equal setting minus rising exactly, with no rounding of its own. On day
        // 21 that is 19:45 − 07:31 = 734 minutes, shown as 12:14.
        EXPECT_EQ(ClockMinutes(row[10].text), ClockMinutes(row[5].text) - ClockMinutes(row[4].text))
            << d;
    }
    // Exact texts for the equinox pin the rounding to whole minutes, which the tolerance checks
    // above would not catch.
    EXPECT_EQ(t.rows[21][4].text, "07:31");
    EXPECT_EQ(t.rows[21][5].text, "19:45");
}

TEST(CalendarMonth, RowsColoursAndToday) {
    struct Case {
        const char* name;
        int year, month, rows;
    };
    // Each row count is the month's days plus one header row. 2000 is a leap year because it
    // divides by 400; 2100 is not, although it divides by 4.
    const Case cases[] = {
        {"leap February", 2012, 2, 29}, {"common February", 2013, 2, 28},
        {"leap century", 2000, 2, 29},  {"common century", 2100, 2, 28},
        {"April", 2013, 4, 30},
    };
    // A null today date marks no cell, so only the row count matters here.
    for (const Case& c : cases)
        EXPECT_EQ(Month(kMoscow, c.year, c.month, QDate()).rows.size(), c.rows + 1) << c.name;

    const Table t = Month(kMoscow, 2013, 3, QDate(2013, 3, 21));
    // Colours of columns 1..10: the eight event columns mirror each other from astronomical gray
    // in towards the sun shade around rising and setting. Zenith and day length stay white.
    const int colours[] = {kGray,       kNauticalShade, kCivilShade, kSunShade, kSunShade,
                           kCivilShade, kNauticalShade, kGray,       kWhite,    kWhite};
    for (int r = 1; r < t.rows.size(); ++r) {
        // Only the date column is fixed; every data cell is not.
        EXPECT_TRUE(t.rows[r][0].fixed);
        for (int c = 1; c <= 10; ++c) {
            EXPECT_FALSE(t.rows[r][c].fixed);
            EXPECT_EQ(t.rows[r][c].background, colours[c - 1]) << c;
        }
        // Every cell of row 21, the date column included, carries the today flag, and no cell of
        // any other row does.
        for (const Cell& cell : t.rows[r]) EXPECT_EQ(cell.today, r == 21) << r;
    }
    for (const Cell& cell : t.rows[0]) EXPECT_TRUE(cell.fixed);
    EXPECT_EQ(t.notes.size(), 7);
}

// A year table is a header plus twelve month rows, each holding the month name and six periods of
// days. A cell ends with the twilight length in brackets.
TEST(CalendarYear, TwilightExtremesAreColoured) {
    struct Case {
        const char* name;
        TSunCalcParams place;
        bool someCellsOfNoTwilight;  // "(--)" cells present
        QString largest;
    };
    const Case cases[] = {
        // Polar night and day: "(--)" counts 0, so only the white nights' "(00)" are marked.
        {"Murmansk", kMurmansk, true, "(155)"},
        {"Moscow", kMoscow, false, ""},
        // Nothing but "(--)": no cell reads "(00)", none is marked as smallest.
        {"North Pole", kNorthPole, true, ""},
    };
    for (const Case& c : cases) {
        const Table t = Year(c.place, 2013, QDate());
        ASSERT_EQ(t.rows.size(), 13) << c.name;
        bool sawNone = false;
        int marked = 0;
        for (int r = 1; r <= 12; ++r) {
            ASSERT_EQ(t.rows[r].size(), 7);
            for (int col = 1; col <= 6; ++col) {
                const Cell& cell = t.rows[r][col];
                sawNone = sawNone || cell.text.endsWith("(--)");
                // The smallest-twilight colour must match "(00)" cells one-to-one, but only at
                // polar latitudes, where "(--)" cells are excluded from the minimum.
                if (c.place.LatDeg >= 68) {
                    EXPECT_EQ(cell.background == kSmallestTwilight, cell.text.endsWith("(00)"))
                        << c.name << " " << cell.text.toStdString();
                }
                if (!c.largest.isEmpty() && cell.text.endsWith(c.largest))
                    EXPECT_EQ(cell.background, kLargestTwilight) << c.name;
                // Counts every coloured data cell, whether marked smallest or largest, so a place
                // with no extremes gives zero.
                if (cell.background != kWhite) ++marked;
            }
        }
        EXPECT_EQ(sawNone, c.someCellsOfNoTwilight) << c.name;
        // At the pole every cell is "(--)", so nothing is marked. Every other place must show at
        // least one extreme.
        if (c.place.LatDeg == 90)
            EXPECT_EQ(marked, 0);
        else
            EXPECT_GT(marked, 0) << c.name;
    }
}

// A hand-built table checks that the marking compares the bracketed two-digit numbers across all
// cells. Both "(07)" cells, in different rows and columns, take the smallest colour, "(45)" takes
// the largest, and "(12)" stays white.
TEST(CalendarYear, SmallestOfSevenMarksTheZeroPaddedCells) {
    Table t;
    t.rows << QList<Cell>{{"Месяц"}, {"a"}, {"b"}};
    t.rows << QList<Cell>{{"Январь, 13"}, {"08:00 - 16:00 (07)"}, {"08:00 - 16:00 (45)"}};
    t.rows << QList<Cell>{{"Февраль, 13"}, {"08:00 - 16:00 (12)"}, {"Не восходит - --:-- (07)"}};
    const Table marked = MarkTwilightExtremes(t);
    EXPECT_EQ(marked.rows[1][1].background, kSmallestTwilight);
    EXPECT_EQ(marked.rows[2][2].background, kSmallestTwilight);
    EXPECT_EQ(marked.rows[1][2].background, kLargestTwilight);
    EXPECT_EQ(marked.rows[2][1].background, kWhite);
}

TEST(CalendarYear, HeadersAndTodaysPeriodWhateverTheYear) {
    // Today lies in 2020 while the table is for 2013. Marking goes by month and day only, so 28
    // July still picks July's last period.
    const Table t = Year(kMoscow, 2013, QDate(2020, 7, 28));
    EXPECT_EQ(Texts(t.rows[0]),
              QStringList({"Месяц", "с 1-го по 5-е", "с 6-го по 10-е", "с 11-го по 15-е",
                           "с 16-го по 20-е", "с 21-го по 25-е", "с 25-го по к.м"}));
    EXPECT_EQ(t.rows[2][0].text, "Февраль, 13");
    EXPECT_EQ(t.rows[12][0].text, "Декабрь, 13");
    // The cell of day 16 is that day's times.
    const DayView day = Day(kMoscow, QDate(2013, 3, 16));
    // A period cell shows the times of its first day: rising, " - ", setting, then the twilight
    // length in brackets.
    EXPECT_EQ(t.rows[3][4].text, day.result.SunOnTime + " - " + day.result.SunOffTime + " (" +
                                     day.result.CTwLen + ")");
    struct Case {
        QDate today;
        int month, column;
    };
    // Days 1–5 fall in column 1 and days 6–10 in column 2. Day 25 falls in column 5 and day 31 in
    // column 6, so the last column starts at day 26 whatever its header says.
    const Case cases[] = {{QDate(2020, 7, 28), 7, 6},
                          {QDate(2013, 1, 5), 1, 1},
                          {QDate(2013, 2, 6), 2, 2},
                          {QDate(2013, 12, 25), 12, 5},
                          {QDate(2013, 12, 31), 12, 6}};
    for (const Case& c : cases) {
        const Table y = Year(kMoscow, 2013, c.today);
        // Exactly one cell of the whole table, header and month column included, may carry the
        // today flag.
        for (int r = 0; r < 13; ++r)
            for (int col = 0; col < 7; ++col)
                EXPECT_EQ(y.rows[r][col].today, r == c.month && col == c.column)
                    << c.today.toString().toStdString() << " " << r << " " << col;
    }
}

TEST(CalendarDay, FieldsAndPolarNight) {
    // The fields are listed with sunrise first and sunset fifth. The report text is only checked
    // for being non-empty.
    const DayView moscow = Day(kMoscow, QDate(2013, 3, 21));
    ASSERT_EQ(moscow.fields.size(), 10);
    EXPECT_EQ(moscow.fields[0].caption, "Восход солнца");
    EXPECT_EQ(moscow.fields[0].value, "07:31");
    EXPECT_EQ(moscow.fields[4].value, "19:45");
    EXPECT_FALSE(moscow.report.isEmpty());

    // At the winter solstice Murmansk has polar night: the sunrise field says so in words, and
    // every other field shows "--:--".
    const DayView night = Day(kMurmansk, QDate(2013, 12, 21));
    EXPECT_EQ(night.fields[0].value, "Не восходит");
    for (int i = 1; i < night.fields.size(); ++i)
        EXPECT_EQ(night.fields[i].value, "--:--") << night.fields[i].caption.toStdString();
    EXPECT_TRUE(night.report.contains("Полярная ночь!"));
}

TEST(CalendarPlace, BeyondThePoleOrTheAntimeridianIsClampedAndSaid) {
    struct Case {
        const char* name;
        TSunCalcParams place;
        int latDeg, latMin, lonDeg, lonMin;
        const char* noteHas;
    };
    // Degrees and minutes are checked one by one, so 89°60' and 179°60' stay as they are with no
    // note. Only a degree value beyond 90 or 180 is cut back, and then to 90°00' or 180°00'. The
    // hemisphere sign is kept in each case.
    const Case cases[] = {
        {"90 deg 30 min north", SunPlace(90, 30, 1, 37, 37, 1, 3, 1), 90, 0, 37, 37, "полюса"},
        {"90 deg 60 min south", SunPlace(90, 60, -1, 0, 0, 1, 0, 0), 90, 0, 0, 0, "полюса"},
        {"180 deg 15 min west", SunPlace(55, 45, 1, 180, 15, -1, 3, 1), 55, 45, 180, 0, "180° 00'"},
        {"89 deg 60 min stays", SunPlace(89, 60, 1, 179, 60, 1, 0, 0), 89, 60, 179, 60, ""},
    };
    for (const Case& c : cases) {
        const ClampedPlace clamped = ClampPlace(c.place);
        EXPECT_EQ(clamped.params.LatDeg, c.latDeg) << c.name;
        EXPECT_EQ(clamped.params.LatMin, c.latMin) << c.name;
        EXPECT_EQ(clamped.params.LonDeg, c.lonDeg) << c.name;
        EXPECT_EQ(clamped.params.LonMin, c.lonMin) << c.name;
        EXPECT_EQ(clamped.params.LatSign, c.place.LatSign) << c.name;
        if (*c.noteHas)
            EXPECT_TRUE(clamped.note.contains(c.noteHas)) << c.name;
        else
            EXPECT_TRUE(clamped.note.isEmpty()) << c.name;
        // Every view fills completely.
        const Table month = Month(c.place, 2013, 2, QDate());
        EXPECT_EQ(month.rows.size(), 29) << c.name;
        EXPECT_EQ(month.clampNote, clamped.note);
        EXPECT_EQ(Year(c.place, 2013, QDate()).rows.size(), 13) << c.name;
        EXPECT_EQ(Day(c.place, QDate(2013, 6, 21)).fields.size(), 10) << c.name;
    }
    // Year 0 is refused with StationError instead of producing a table.
    EXPECT_THROW(Month(kMoscow, 0, 1, QDate()), StationError);
}

TEST(CalendarExport, PagesOfEachView) {
    const QString td = "\t<td class=\"TxtTable3Td1\"";
    // Keeps the page from the first "<tr>" to the last "</tr>", so the head and closing lines of
    // the page take no part in the counts.
    const auto tableLines = [](const htmlpage::Page& page) {
        const QStringList all = page.Lines();
        const qsizetype first = all.indexOf("<tr>");
        const qsizetype last = all.lastIndexOf("</tr>");
        return all.mid(first, last - first + 1);
    };
    // The description: one row, one cell, every line in it.
    const QStringList description = tableLines(DescriptionPage());
    // The description is a single row holding a single cell, with each line ended by "<br>".
    ASSERT_EQ(description.size(), 3);
    EXPECT_TRUE(description[1].startsWith(td + ">"));
    EXPECT_TRUE(description[1].endsWith("</td>"));
    EXPECT_EQ(description[1].count("<td"), 1);
    for (const QString& line : DescriptionLines())
        EXPECT_TRUE(description[1].contains(line + "<br>")) << line.toStdString();
    EXPECT_FALSE(htmlpage::Page::Calendar().linksStyleSheet());

    const QStringList month = tableLines(MonthPage(Month(kMoscow, 2013, 3, QDate())));
    EXPECT_EQ(month.size(), 32 * 13);
    EXPECT_EQ(month.mid(0, 3), QStringList({"<tr>", td + "  bgcolor=\"#CADDEA\"><b>Дата</b></td>",
                                            td + "  bgcolor=\"#CADDEA\"><b>а.с. начало</b></td>"}));
    // Cells with a colour get two spaces and a bgcolor attribute. Cells without one keep a lone
    // space before ">". The colours follow the same column order as the month table.
    EXPECT_EQ(month.mid(13 * 21, 13),
              QStringList(
                  {"<tr>", td + "  bgcolor=\"#CADDEA\"><b>21.03.13</b></td>",
                   td + "  bgcolor=\"Gray\">05:24</td>", td + "  bgcolor=\"#B7B7B7\">06:10</td>",
                   td + "  bgcolor=\"#E8E8E8\">06:54</td>", td + "  bgcolor=\"#FFFBDF\">07:31</td>",
                   td + "  bgcolor=\"#FFFBDF\">19:45</td>", td + "  bgcolor=\"#E8E8E8\">20:22</td>",
                   td + "  bgcolor=\"#B7B7B7\">21:06</td>", td + "  bgcolor=\"Gray\">21:52</td>",
                   td + " >13:39</td>", td + " >12:14</td>", "</tr>"}));

    const QStringList year = tableLines(YearPage(Year(kMurmansk, 2013, QDate())));
    EXPECT_EQ(year.size(), 13 * 9);
    EXPECT_EQ(year[1], td + "  bgcolor=\"#CADDEA\" width=\"91\"><b>Месяц</b></td>");
    // At Murmansk in June the Sun does not set and twilight is "(--)". Year cells carry a fixed
    // width but no colour here.
    EXPECT_EQ(year[9 * 6 + 2], td + "  width=\"91\">--:-- - Не заходит (--)</td>");

    const QStringList day =
        tableLines(DayPage(Day(kMoscow, QDate(2013, 3, 21)), QDate(2013, 3, 21)));
    // The day page has a date row plus ten fields, each row being "<tr>", caption, value and
    // "</tr>".
    ASSERT_EQ(day.size(), 11 * 4);
    EXPECT_EQ(
        day.mid(0, 4),
        QStringList(
            {"<tr>",
             "\t<td width=\"400\" class=\"TxtTable3Td1\" bgcolor=\"#CADDEA\"><b>Дата</b></td>",
             "\t<td width=\"240\" class=\"TxtTable3Td1\" "
             "bgcolor=\"#CADDEA\"><b>21.03.2013</b></td>",
             "</tr>"}));
    // Day length comes second on the page and sunrise fourth, so the page order differs from the
    // field order of Day.
    EXPECT_EQ(day[5], "\t<td width=\"400\" class=\"TxtTable3Td1\">Продолжительность дня</td>");
    EXPECT_EQ(day[6], "\t<td width=\"240\" class=\"TxtTable3Td1\">12:14</td>");
    EXPECT_EQ(day[13],
              "\t<td width=\"400\" class=\"TxtTable3Td1\" bgcolor=\"#FFFBDF\">Восход солнца</td>");
    EXPECT_EQ(day[14], "\t<td width=\"240\" class=\"TxtTable3Td1\" bgcolor=\"#FFFBDF\">07:31</td>");
    EXPECT_EQ(day[41],
              "\t<td width=\"400\" class=\"TxtTable3Td1\" bgcolor=\"Gray\">Астрономические "
              "сумерки, конец</td>");
}

TEST(CalendarPlace, PanelValuesGiveDegreesMinutesAndHemispheres) {
    // The fraction of a panel value is read as minutes, not as a decimal part of a degree: -33.52
    // becomes 33°52' with sign -1. The remaining values are zone, season and the sunrise and
    // sunset shifts in turn.
    const TSunCalcParams p = ParamsFromPanel({-33.52, 151.12, 10, 1, -5, 7});
    EXPECT_EQ(p.LatDeg, 33);
    EXPECT_EQ(p.LatMin, 52);
    EXPECT_EQ(p.LatSign, -1);
    EXPECT_EQ(p.LonDeg, 151);
    EXPECT_EQ(p.LonMin, 12);
    EXPECT_EQ(p.LonSign, 1);
    EXPECT_EQ(p.TimeZone, 10);
    EXPECT_EQ(p.Season, 1);
    EXPECT_EQ(p.SunOnShift, -5);
    EXPECT_EQ(p.SunOffShift, 7);
}

TEST(CalendarCommand, PrintsTheViewAndWritesTheSamePage) {
    QTemporaryDir dir;
    const QString html = dir.filePath("SunCalc.html");
    // The command reads "55.45" the same way, as 55°45', matching kMoscow.
    const QStringList place = {"--lat", "55.45", "--lon", "37.37", "--tz", "3", "--season", "1"};
    const ToolRun month = RunStationctl(QStringList{"calendar"} + place +
                                        QStringList{"--month", "2013-03", "--html", html});
    ASSERT_EQ(month.code, 0) << month.err.toStdString();
    const QStringList lines = month.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines[21],
              "21.03.13\t05:24\t06:10\t06:54\t07:31\t19:45\t20:22\t21:06\t21:52\t13:39\t12:14");
    // The written page must match byte for byte one built with the current date as today.
    EXPECT_EQ(ReadBytes(html), MonthPage(Month(kMoscow, 2013, 3, QDate::currentDate())).Bytes());

    const ToolRun day =
        RunStationctl(QStringList{"calendar"} + place + QStringList{"--day", "2013-03-21"});
    ASSERT_EQ(day.code, 0);
    EXPECT_EQ(day.out.split('\n').first(), "Восход солнца\t07:31");

    // A latitude of 90°30' is clamped as in the views: the command still succeeds, and the
    // clamping note goes to standard error.
    const ToolRun year = RunStationctl({"calendar", "--lat", "90.30", "--lon", "0", "--tz", "0",
                                        "--season", "0", "--year", "2013"});
    EXPECT_EQ(year.code, 0);
    EXPECT_EQ(year.out.trimmed().split('\n').size(), 13);
    EXPECT_TRUE(year.err.contains("полюса")) << year.err.toStdString();

    struct Bad {
        const char* name;
        QStringList args;
    };
    // Each of these must fail with exit code 2 and a message: no view, two views, month 13, and
    // zone 15.
    const Bad bad[] = {
        {"no view", place},
        {"two views", place + QStringList{"--day", "2013-03-21", "--year", "2013"}},
        {"bad month", place + QStringList{"--month", "2013-13"}},
        {"bad zone",
         QStringList{"--lat", "1", "--lon", "1", "--tz", "15", "--season", "0", "--year", "2013"}},
    };
    for (const Bad& b : bad) {
        const ToolRun run = RunStationctl(QStringList{"calendar"} + b.args);
        EXPECT_EQ(run.code, 2) << b.name;
        EXPECT_FALSE(run.err.isEmpty()) << b.name;
    }
}

namespace {

// The panel fixture is loaded by this file name through PanelFixture.
const QString kLightPanel = QString::fromUtf8("Освещение-018[000012C0FFEE].pnlx");

// The lighting panel with a place in its fields, as the decoder leaves them.
codec::PanelModel LightingPanel(double lat, double lon, double zone, double rise, double set,
                                const QString& season) {
    codec::PanelModel panel = codec::PanelModel::Load(PanelFixture(kLightPanel));
    // Each spin is switched to float mode with two decimals before its value is set, so fractions
    // such as 0.52 survive.
    const std::pair<const char*, double> spins[] = {{"RxSpinEdit_Lat", lat},
                                                    {"RxSpinEdit_Lon", lon},
                                                    {"RxSpinEdit_Zone", zone},
                                                    {"RxSpinEdit_Rise", rise},
                                                    {"RxSpinEdit_Set", set}};
    for (const auto& [name, value] : spins) {
        const int i = panel.findByComponentName(name);
        panel.setSpinMode(i, codec::SpinMode::Float, 2);
        panel.setSpinValue(i, value);
    }
    // The season is set by its text, and ReadPanelPlace is expected to return that text's position
    // in the list.
    panel.setText(panel.findByComponentName("MyComboBox_Season"), season);
    return panel;
}

}  // namespace

TEST(CalendarPlace, ReadFromTheButtonsPanel) {
    codec::PanelModel panel = LightingPanel(-33.52, 151.12, 10, -5, 7, "Лето");
    const int button = panel.findByComponentName("BitBtn_Sun");
    ASSERT_GE(button, 0);
    // The button's hint keys name the fields to read, and the values come back exactly as set in
    // LightingPanel.
    const PanelPlace sydney = ReadPanelPlace(panel, button);
    EXPECT_DOUBLE_EQ(sydney.latitude, -33.52);
    EXPECT_DOUBLE_EQ(sydney.longitude, 151.12);
    EXPECT_EQ(sydney.timeZone, 10);
    EXPECT_EQ(sydney.season,
              panel.items(panel.findByComponentName("MyComboBox_Season")).indexOf("Лето"));
    EXPECT_EQ(sydney.sunriseShift, -5);
    EXPECT_EQ(sydney.sunsetShift, 7);

    // No season key, a key naming nothing, a key naming a list where a spin field belongs.
    panel.setHintValue(button, codec::keys::SeasonField, "");
    panel.setHintValue(button, codec::keys::TimeZoneField, "Нет такого поля");
    panel.setHintValue(button, codec::keys::LatitudeField, "Сезон");
    const PanelPlace partial = ReadPanelPlace(panel, button);
    EXPECT_EQ(partial.season, 0);
    EXPECT_EQ(partial.timeZone, 0);
    EXPECT_EQ(partial.latitude, 0);
    EXPECT_DOUBLE_EQ(partial.longitude, 151.12);
}

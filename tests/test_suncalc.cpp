// Sun calculation: worked days, polar and white-night regimes, clock rounding, shifts,
// twilight angles, bad input, degrees.minutes coordinates and the "stationctl sun" command.
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "common/errors.h"
#include "suncalc/coordinates.h"
#include "suncalc/suncalc.h"
#include "support/printers.h"
#include "support/sunplace.h"
#include "support/tools.h"

namespace {

// Moscow, 55 deg 45' N 37 deg 37' E, winter zone 3 + summer hour.
TSunCalcParams Moscow(int year, int month, int day) {
    // Arguments follow the order this helper's comment spells out: latitude degrees, minutes and
    // hemisphere sign (1 for north), longitude degrees, minutes and sign (1 for east), zone hours,
    // summer-time flag, then year, month and day.
    return SunPlace(55, 45, 1, 37, 37, 1, 3, 1, year, month, day);
}

// Flattens a result into twelve strings in a fixed order so one EXPECT_EQ compares the whole
// result and a failure prints every field. The tests below slice this list by position: index 3 is
// DayLen, index 5 is CTwOn, and index 7 is CTwLen.
QStringList Fields(const TSunCalcResult& r) {
    return {r.UDate,  r.SunOnTime, r.SunOffTime, r.DayLen, r.SunZenTime, r.CTwOn,
            r.CTwOff, r.CTwLen,    r.NTwOn,      r.NTwOff, r.ATwOn,      r.ATwOff};
}

// Decodes each literal explicitly as UTF-8 so Cyrillic report lines compare equal to the QStrings
// that CalcSun produces.
QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines) out << QString::fromUtf8(l);
    return out;
}

// Returns true if any line starts with the prefix, and false for an empty report.
bool ContainsPrefix(const QStringList& report, const QString& prefix) {
    for (const QString& line : report)
        if (line.startsWith(prefix)) return true;
    return false;
}

}  // namespace

TEST(SunCalc, MoscowEquinoxGivesEveryFieldAndTheWholeReport) {
    // The list starts with a stale line. The exact comparison below passes only if CalcSun
    // replaces the list's contents instead of appending to them.
    QStringList report{"left over from the previous day"};
    const TSunCalcResult r = CalcSun(Moscow(2013, 3, 21), &report);
    // UDate joins the Julian date, with a comma as the decimal mark, and the day of the year in
    // parentheses. CTwLen is in whole minutes: sunrise 07:31 minus civil dawn 06:54 gives 37.
    EXPECT_EQ(Fields(r), QStringList({"2456372,5 ( 80 )", "07:31", "19:45", "12:14", "13:39",
                                      "06:54", "20:22", "37", "06:10", "21:06", "05:24", "21:52"}));
    // The twilight-length line gives successive steps, not totals. Civil dawn 06:54 minus nautical
    // dawn 06:10 gives 44, and that minus astronomical dawn 05:24 gives 46. 37+44+46 is the 127
    // seen later for an 18-degree civil angle.
    EXPECT_EQ(report, Lines({
                          "Юлианская дата: 2456372,5 ( 80 )",
                          "Продолжительность сумерек  37 / 44 / 46",
                          "Долгота дня 12час 14 мин",
                          "Кульминация в 13 час 39 мин",
                          "Восход солнца в 07 час 31 мин",
                          "Заход солнца в 19 час 45 мин",
                          "Склонение Солнца 0,14 град",
                          "Азимут восхода 89,75 град",
                          "Начало гражданских сумерек в 06 час 54 мин",
                          "Конец гражданских сумерек в 20 час 22 мин",
                          "Начало навигационных сумерек в 06 час 10 мин",
                          "Конец навигационных сумерек в 21 час 06 мин",
                          "Начало астрономических сумерек в 05 час 24 мин",
                          "Конец астрономических сумерек в 21 час 52 мин",
                      }));
    // Without a report list the fields are the same.
    EXPECT_EQ(Fields(CalcSun(Moscow(2013, 3, 21))), Fields(r));
}

TEST(SunCalc, WorkedDaysAroundTheWorld) {
    struct Case {
        const char* name;
        TSunCalcParams params;
        QStringList fields;
        QStringList regimeLines;  // lines after the twilight times
    };
    // Worked checks: Moscow midsummer 22:18-04:44 gives 17:34 and 04:44-03:43 gives 61. At 67 N in
    // winter 13:32-12:00 gives 01:32 and 12:00-09:53 gives 127. Quito uses sign -1 for both
    // southern latitude and western longitude, with zone -5.
    const Case cases[] = {
        {"Moscow midsummer: civil twilight only, twilight night",
         Moscow(2013, 6, 21),
         {"2456464,5 ( 172 )", "04:44", "22:18", "17:34", "13:31", "03:43", "23:19", "61", "--:--",
          "--:--", "--:--", "--:--"},
         Lines({"Астрономические сумерки всю ночь!", "Навигационные сумерки всю ночь !",
                "Сумеречная ночь!"})},
        {"Sydney in June, southern winter",
         SunPlace(33, 52, -1, 151, 12, 1, 10, 0, 2013, 6, 21),
         {"2456464,5 ( 172 )", "07:00", "16:54", "09:54", "11:57", "06:32", "17:22", "28", "06:01",
          "17:53", "05:31", "18:23"},
         {}},
        {"Quito on the equator, western longitude",
         SunPlace(0, 13, -1, 78, 31, -1, -5, 0, 2013, 12, 21),
         {"2456647,5 ( 355 )", "06:08", "18:16", "12:08", "12:12", "05:46", "18:38", "22", "05:19",
          "19:05", "04:53", "19:31"},
         {}},
        {"beyond the polar circle in winter the Sun only grazes up at noon",
         SunPlace(67, 0, 1, 33, 5, 1, 3, 0, 2013, 12, 21),
         {"2456647,5 ( 355 )", "12:00", "13:32", "01:32", "12:46", "09:53", "15:39", "127", "08:31",
          "17:01", "07:23", "18:09"},
         Lines({"Белый сумеречный день!"})},
    };
    for (const Case& c : cases) {
        QStringList report;
        EXPECT_EQ(Fields(CalcSun(c.params, &report)), c.fields) << c.name;
        // The last line reporting a twilight time splits the report; everything after it is the
        // regime verdict. If no line matched, lastIndexOf gives -1 and the whole report is
        // compared. An empty expected list, as for Sydney and Quito, means no verdict line is
        // written.
        const qsizetype last = report.lastIndexOf(QRegularExpression(".* сумерек в .*"));
        EXPECT_EQ(report.mid(last + 1), c.regimeLines) << c.name;
    }
}

TEST(SunCalc, JulianDateAndDayOfYear) {
    struct Case {
        const char* name;
        int year, month, day;
        const char* udate;
    };
    // Julian dates end in ,5 because they are taken at local midnight, half a day before the noon
    // that starts a Julian day. So 2000-01-01 is 2451544,5 against the J2000 epoch 2451545,0. The
    // leap-year cases show February 29 shifting day-of-year by one from March on: March 1 is day
    // 60 in 2013 and day 61 in 2012.
    const Case cases[] = {
        {"first of January counts from the previous year's March", 2013, 1, 1, "2456293,5 ( 1 )"},
        {"end of February", 2013, 2, 28, "2456351,5 ( 59 )"},
        {"first of March right after it", 2013, 3, 1, "2456352,5 ( 60 )"},
        {"leap day", 2012, 2, 29, "2455986,5 ( 60 )"},
        {"first of March of a leap year", 2012, 3, 1, "2455987,5 ( 61 )"},
        {"last day of a leap year", 2012, 12, 31, "2456292,5 ( 366 )"},
        {"standard epoch day before J2000 noon", 2000, 1, 1, "2451544,5 ( 1 )"},
    };
    for (const Case& c : cases) {
        QStringList report;
        const TSunCalcResult r = CalcSun(Moscow(c.year, c.month, c.day), &report);
        EXPECT_EQ(r.UDate, QString::fromUtf8(c.udate)) << c.name;
        // QList::value returns an empty string for an empty report, so a missing first line fails
        // this check instead of crashing.
        EXPECT_EQ(report.value(0), QString::fromUtf8("Юлианская дата: ") + c.udate) << c.name;
    }
}

TEST(SunCalc, PolarNightAndDayStopTheCalculation) {
    struct Case {
        const char* name;
        TSunCalcParams params;
        const char* line;
        const char* sunOn;
        const char* sunOff;
    };
    // The first three cases have no sunrise or sunset all day. The last two, per their comments,
    // have an impossible sunset angle while the morning event still exists; both end in the same
    // polar verdict.
    const Case cases[] = {
        {"Murmansk at the winter solstice", SunPlace(68, 58, 1, 33, 5, 1, 3, 0, 2013, 12, 21),
         "Полярная ночь!", "Не восходит", "--:--"},
        {"Murmansk at the summer solstice", SunPlace(68, 58, 1, 33, 5, 1, 3, 0, 2013, 6, 21),
         "Полярный день!", "--:--", "Не заходит"},
        {"southern polar night in June", SunPlace(70, 0, -1, 0, 0, 1, 0, 0, 2013, 6, 21),
         "Полярная ночь!", "Не восходит", "--:--"},
        // The morning still has a sunrise, the evening no sunset: the first polar day.
        {"sunset angle impossible, Sun stays up", SunPlace(66, 30, 1, 0, 0, 1, 3, 0, 2013, 6, 6),
         "Полярный день!", "--:--", "Не заходит"},
        // The morning Sun grazes the horizon, by evening it stays under it.
        {"sunset angle impossible, Sun stays down",
         SunPlace(67, 30, 1, 90, 0, 1, 3, 0, 2013, 12, 17), "Полярная ночь!", "Не восходит",
         "--:--"},
    };
    for (const Case& c : cases) {
        QStringList report;
        const TSunCalcResult r = CalcSun(c.params, &report);
        // A polar regime stops the calculation: the report holds only the Julian-date line and the
        // verdict, and no twilight or azimuth lines.
        ASSERT_EQ(report.size(), 2) << c.name;
        EXPECT_TRUE(report[0].startsWith(QString::fromUtf8("Юлианская дата: "))) << c.name;
        EXPECT_EQ(report[1], QString::fromUtf8(c.line)) << c.name;
        EXPECT_EQ(r.SunOnTime, QString::fromUtf8(c.sunOn)) << c.name;
        EXPECT_EQ(r.SunOffTime, QString::fromUtf8(c.sunOff)) << c.name;
        // mid(3) skips UDate, SunOnTime and SunOffTime. The other nine fields are all
        // placeholders, and CTwLen's placeholder has two dashes instead of the clock form.
        const QStringList rest = Fields(r).mid(3);
        EXPECT_EQ(rest, QStringList({"--:--", "--:--", "--:--", "--:--", "--", "--:--", "--:--",
                                     "--:--", "--:--"}))
            << c.name;
    }
    // The day before the first polar day still has both events.
    const TSunCalcResult before = CalcSun(SunPlace(66, 30, 1, 0, 0, 1, 3, 0, 2013, 6, 5));
    EXPECT_EQ(before.SunOnTime, "03:25");
    // The sunset 02:39 falls after local midnight, so it reads earlier on the clock than the 03:25
    // sunrise; the day is still treated as having both events.
    EXPECT_EQ(before.SunOffTime, "02:39");
}

TEST(SunCalc, ClockTimesRoundToTheNearestMinuteAndWrapAtMidnight) {
    // Unrounded sunrise 5 h 59.72 min local.
    EXPECT_EQ(CalcSun(SunPlace(32, 6, 1, 30, 0, 1, 3, 0, 2013, 7, 7)).SunOnTime, "06:00");
    // Astronomical twilight begins exactly at local midnight (sunrise 01:32, 92 minutes
    // of twilight); the hour value comes out a hair below zero and must not read 24:00.
    const TSunCalcResult r = CalcSun(SunPlace(30, 0, 1, 100, 0, 1, 3, 0, 2013, 7, 21));
    EXPECT_EQ(r.ATwOn, "00:00");
    // A sunset after local midnight: the day length runs over midnight, not negative.
    struct Case {
        const char* name;
        TSunCalcParams params;
        const char* sunOff;
        const char* dayLen;
    };
    // Day length wraps over midnight: Reykjavik 00:51 + 24:00 - 20:47 puts sunrise at 04:04, and
    // Arkhangelsk 24:06 - 21:32 puts it at 02:34. A plain subtraction would give a negative
    // length.
    const Case cases[] = {
        {"Reykjavik on summer time", SunPlace(64, 8, 1, 21, 56, -1, 0, 1, 2013, 6, 10), "00:51",
         "20:47"},
        {"Arkhangelsk at midsummer", SunPlace(64, 33, 1, 40, 32, 1, 3, 1, 2013, 6, 21), "00:06",
         "21:32"},
    };
    for (const Case& c : cases) {
        const TSunCalcResult day = CalcSun(c.params);
        EXPECT_EQ(day.SunOffTime, c.sunOff) << c.name;
        EXPECT_EQ(day.DayLen, c.dayLen) << c.name;
    }
}

TEST(SunCalc, ShiftsMoveOnlyTheShownSunriseAndSunset) {
    // Moscow at zone -4: sunrise 23:31, sunset 11:45.
    struct Case {
        const char* name;
        int onShift, offShift;
        const char* sunOn;
        const char* sunOff;
    };
    // Shifts are in minutes and wrap within a day: 23:31+30 gives 00:01, and 11:45-720 gives
    // 23:45. 1440*3+1 wraps to +1 minute (23:32), and -1440*2-1 wraps to -1 minute (11:44).
    const Case cases[] = {
        {"no shift", 0, 0, "23:31", "11:45"},
        {"sunrise pushed past midnight", 30, 0, "00:01", "11:45"},
        {"sunset pulled back past midnight", 0, -720, "23:31", "23:45"},
        {"shift of more than a day", 1440 * 3 + 1, -1440 * 2 - 1, "23:32", "11:44"},
    };
    for (const Case& c : cases) {
        TSunCalcParams p = SunPlace(55, 45, 1, 37, 37, 1, -4, 0, 2013, 3, 21);
        p.SunOnShift = c.onShift;
        p.SunOffShift = c.offShift;
        QStringList report;
        const TSunCalcResult r = CalcSun(p, &report);
        EXPECT_EQ(r.SunOnTime, c.sunOn) << c.name;
        EXPECT_EQ(r.SunOffTime, c.sunOff) << c.name;
        // The report, the twilights and the day length stay unshifted.
        EXPECT_TRUE(report.contains(QString::fromUtf8("Восход солнца в 23 час 31 мин"))) << c.name;
        EXPECT_TRUE(report.contains(QString::fromUtf8("Заход солнца в 11 час 45 мин"))) << c.name;
        // 12:14 matches the unshifted Moscow equinox length, so the day length ignores both shifts
        // and the zone.
        EXPECT_EQ(r.DayLen, "12:14") << c.name;
    }
}

TEST(SunCalc, CivilDepressionAngle) {
    auto civil = [](int angle) {
        TSunCalcParams p = Moscow(2013, 3, 21);
        p.TwAngle = angle;
        return CalcSun(p);
    };
    // The angle is a signed depression in degrees; one more degree (-7) lengthens civil twilight
    // from 37 to 44 minutes.
    const TSunCalcResult six = civil(-6), seven = civil(-7);
    EXPECT_GT(seven.CTwLen.toInt(), six.CTwLen.toInt());
    EXPECT_EQ(seven.CTwLen, "44");
    EXPECT_EQ(seven.CTwOn, "06:47");
    EXPECT_EQ(seven.CTwOff, "20:29");

    // Any depression the calendar offers is a civil twilight of its own: at -12 and -18
    // it coincides with the nautical and the astronomical one.
    const TSunCalcResult twelve = civil(-12), eighteen = civil(-18);
    EXPECT_EQ(twelve.CTwOn, twelve.NTwOn);
    EXPECT_EQ(twelve.CTwOff, twelve.NTwOff);
    EXPECT_EQ(eighteen.CTwOn, eighteen.ATwOn);
    EXPECT_EQ(eighteen.CTwOff, eighteen.ATwOff);
    // 127 minutes from sunrise to 18-degree dawn equals the sum of the three steps in the equinox
    // report, 37+44+46.
    EXPECT_EQ(eighteen.CTwLen, "127");
    // Lengths grow with every degree.
    int previous = 0;
    for (int angle = -6; angle >= -18; --angle) {
        const int length = civil(angle).CTwLen.toInt();
        EXPECT_GT(length, previous) << angle;
        previous = length;
    }
    // Values outside -18..-6 are held to the nearest end of that range.
    EXPECT_EQ(Fields(civil(0)), Fields(six));
    EXPECT_EQ(Fields(civil(-40)), Fields(eighteen));
}

TEST(SunCalc, WhiteNightsWithoutAnyTwilight) {
    // The Sun stays above -6 deg all night, north in June and mirrored south in December.
    struct Case {
        const char* name;
        TSunCalcParams params;
    };
    // These are the same place and date used in the midnight-sunset case above. The southern case
    // flips only the latitude sign and the month.
    const Case cases[] = {
        {"Arkhangelsk in June", SunPlace(64, 33, 1, 40, 32, 1, 3, 1, 2013, 6, 21)},
        {"same latitude south in December", SunPlace(64, 33, -1, 40, 32, 1, 3, 1, 2013, 12, 21)},
    };
    for (const Case& c : cases) {
        QStringList report;
        const TSunCalcResult r = CalcSun(c.params, &report);
        EXPECT_EQ(r.CTwLen, "00") << c.name;
        // mid(5) starts at CTwOn. Here CTwLen is "00", a zero length, unlike the "--" placeholder
        // of the polar regime.
        EXPECT_EQ(Fields(r).mid(5),
                  QStringList({"--:--", "--:--", "00", "--:--", "--:--", "--:--", "--:--"}))
            << c.name;
        EXPECT_TRUE(report.contains(QString::fromUtf8("Продолжительность сумерек  0 / 0 / 0")))
            << c.name;
        // With no twilight at all, none of the dawn or dusk time lines is written.
        EXPECT_FALSE(ContainsPrefix(report, QString::fromUtf8("Начало "))) << c.name;
        EXPECT_FALSE(ContainsPrefix(report, QString::fromUtf8("Конец "))) << c.name;
        EXPECT_EQ(report.mid(report.size() - 3),
                  Lines({"Астрономические сумерки всю ночь!", "Навигационные сумерки всю ночь !",
                         "Белые ночи!"}))
            << c.name;
        // Unlike the polar regime, the calculation goes on past the twilight stage: the sunrise
        // azimuth is still reported.
        EXPECT_TRUE(ContainsPrefix(report, QString::fromUtf8("Азимут восхода "))) << c.name;
    }
}

TEST(SunCalc, SunriseAzimuthAtTheGrazingLimit) {
    // At 67 deg N in December the plain-horizon formula has no solution (|sin d / cos f| > 1);
    // the Sun comes up at the south point.
    QStringList report;
    CalcSun(SunPlace(67, 0, 1, 33, 5, 1, 3, 0, 2013, 12, 21), &report);
    EXPECT_TRUE(report.contains(QString::fromUtf8("Азимут восхода 180 град")));
    // -23,44 degrees is the solstice declination, which at 67 N leaves the ratio in the existing
    // comment above 1.
    EXPECT_TRUE(report.contains(QString::fromUtf8("Склонение Солнца -23,44 град")));
}

TEST(SunCalc, ImpossiblePlaceOrDateIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        TSunCalcParams params;
        const char* messageStart;
    };
    TSunCalcParams base = Moscow(2013, 3, 21);
    // Copies the valid Moscow base and applies one change, so each case breaks exactly one rule.
    auto with = [&](auto change) {
        TSunCalcParams p = base;
        change(p);
        return p;
    };
    // Each message starts with the name of the offending item, which is what the prefix check
    // below relies on. Minutes are refused above 60 and below 0, and a hemisphere sign is refused
    // unless it is 1 or -1.
    const Case cases[] = {
        {"latitude beyond the pole", with([](auto& p) { p.LatDeg = 90, p.LatMin = 1; }), "Широта"},
        {"longitude beyond 180", with([](auto& p) { p.LonDeg = 180, p.LonMin = 30; }), "Долгота"},
        {"minutes over 60", with([](auto& p) { p.LatMin = 61; }), "Минуты"},
        {"negative minutes", with([](auto& p) { p.LonMin = -1; }), "Минуты"},
        {"hemisphere sign zero", with([](auto& p) { p.LatSign = 0; }), "Полушарие широты"},
        {"hemisphere sign two", with([](auto& p) { p.LonSign = 2; }), "Полушарие долготы"},
        {"thirtieth of February", with([](auto& p) { p.Month = 2, p.Day = 30; }), "Неверная дата"},
        {"month 13", with([](auto& p) { p.Month = 13; }), "Неверная дата"},
        {"year before the common era", with([](auto& p) { p.Year = -5; }), "Неверная дата"},
    };
    for (const Case& c : cases) {
        // The report is seeded with a stale line. After a refusal it must be empty, so CalcSun
        // clears it even when it then throws.
        QStringList report{"stale"};
        try {
            CalcSun(c.params, &report);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const StationError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.messageStart)))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(report.isEmpty()) << c.name;
    }
    // The edges themselves are places.
    EXPECT_NO_THROW(CalcSun(with([](auto& p) { p.LatDeg = 90, p.LatMin = 0; })));
    EXPECT_NO_THROW(CalcSun(with([](auto& p) { p.LatDeg = 89, p.LatMin = 60; })));
    EXPECT_NO_THROW(CalcSun(with([](auto& p) { p.LonDeg = 180, p.LonMin = 0, p.LonSign = -1; })));
}

TEST(SunCalc, PanelCoordinatesSplitIntoDegreesMinutesAndHemisphere) {
    struct Case {
        const char* text;
        bool ok;
        int degrees, minutes, sign;
    };
    // The digits after the separator are minutes, not a decimal fraction: "37.4" reads as 37
    // degrees 40 minutes. Either a point or a comma is accepted and surrounding blanks are
    // ignored. A leading minus gives sign -1 even with zero degrees, as in "-0.13". A bare "0"
    // gives sign 1. Text, empty input and an out-of-range number such as "1e300" are refused.
    const Case cases[] = {
        {"55.45", true, 55, 45, 1},   {"-33.52", true, 33, 52, -1}, {"151.12", true, 151, 12, 1},
        {"-0.13", true, 0, 13, -1},   {"55,45", true, 55, 45, 1},   {" 37.4 ", true, 37, 40, 1},
        {"-78.31", true, 78, 31, -1}, {"0", true, 0, 0, 1},         {"north", false, 0, 0, 0},
        {"", false, 0, 0, 0},         {"1e300", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PanelCoordinate pc;
        ASSERT_EQ(ParsePanelCoordinate(c.text, &pc), c.ok) << c.text;
        // For a refused text only the return value is checked; the fields of pc are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(pc.degrees, c.degrees) << c.text;
        EXPECT_EQ(pc.minutes, c.minutes) << c.text;
        EXPECT_EQ(pc.sign, c.sign) << c.text;
    }
    const PanelCoordinate south = SplitPanelCoordinate(-33.52);
    // Degrees and minutes are checked together as one number, 33*100+52.
    EXPECT_EQ(south.degrees * 100 + south.minutes, 3352);
    EXPECT_EQ(south.sign, -1);
}

TEST(SunCalcCommand, PrintsTheFieldsThenTheReport) {
    // The command takes coordinates in the same degrees.minutes form as the panel, so "55.45" is
    // 55 degrees 45 minutes.
    const ToolRun tool =
        RunStationctl({"sun", "--lat", "55.45", "--lon", "37.37", "--tz", "3", "--season", "1",
                       "--date", "2013-03-21", "--tw", "-7", "--rise-shift", "30"});
    EXPECT_EQ(tool.code, 0) << tool.err.toStdString();
    const QStringList lines = tool.out.split('\n');
    // At least 14 lines are required so that mid(0, 13) really holds 13 lines and a short output
    // fails here.
    ASSERT_GE(lines.size(), 14);
    // The twelve "Name: value" lines come first, in the Fields order, then the report. --tw -7
    // gives the civil times of the -7 case (06:47, 20:29, 44). --rise-shift 30 moves only the
    // printed sunrise, from 07:31 to 08:01.
    EXPECT_EQ(lines.mid(0, 13),
              Lines({"UDate: 2456372,5 ( 80 )", "SunOnTime: 08:01", "SunOffTime: 19:45",
                     "DayLen: 12:14", "SunZenTime: 13:39", "CTwOn: 06:47", "CTwOff: 20:29",
                     "CTwLen: 44", "NTwOn: 06:10", "NTwOff: 21:06", "ATwOn: 05:24", "ATwOff: 21:52",
                     "Юлианская дата: 2456372,5 ( 80 )"}));
}

TEST(SunCalcCommand, BadArgumentsGiveARussianMessage) {
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    const QStringList good = {"--lat", "55.45",    "--lon", "37.37",  "--tz",
                              "3",     "--season", "1",     "--date", "2013-03-21"};
    // Replaces the value that follows the given option. Each option in good appears once, so
    // indexOf finds it.
    auto replaced = [&](const QString& key, const QString& value) {
        QStringList a = good;
        a[a.indexOf(key) + 1] = value;
        return a;
    };
    // good.mid(0, 8) drops the date option and its value. "55.75" fails on 75 minutes, not on the
    // number format. Season values other than 0 and 1 are refused, as is zone 15.
    const Case cases[] = {
        {"missing date", good.mid(0, 8), "Не задан параметр --date"},
        {"unknown option", good + QStringList{"--city", "Moscow"}, "Неизвестный параметр"},
        {"option without value", good + QStringList{"--tw"}, "Не задано значение"},
        {"latitude not a number", replaced("--lat", "north"), "Неверная широта"},
        {"latitude minutes over 60", replaced("--lat", "55.75"), "Минуты"},
        {"date that does not exist", replaced("--date", "2013-02-30"), "Неверная дата"},
        {"season out of range", replaced("--season", "2"), "Сезон"},
        {"zone out of range", replaced("--tz", "15"), "Часовой пояс"},
    };
    for (const Case& c : cases) {
        const ToolRun tool = RunStationctl(QStringList{"sun"} + c.args);
        // A usage or input error gives exit code 2, puts the message on standard error and leaves
        // standard output empty.
        EXPECT_EQ(tool.code, 2) << c.name;
        EXPECT_TRUE(tool.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << tool.err.toStdString();
        EXPECT_TRUE(tool.out.isEmpty()) << c.name;
    }
}

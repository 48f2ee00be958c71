// The calendar's day, month and year views and their HTML page.
#include "suncalc/calendar.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "codec/panelmodel.h"
#include "common/errors.h"
#include "common/regional.h"
#include "suncalc/coordinates.h"

namespace suncalendar {
namespace {

// Pads to at least two digits with '0': 7 gives "07". Values of 100 or more keep all their digits.
QString TwoDigits(int n) {
    return QString("%1").arg(n, 2, 10, QChar('0'));
}

// (55, 7) gives "55° 07'".
QString DegreesText(int deg, int min) {
    return QString("%1° %2'").arg(deg).arg(TwoDigits(min));
}

// Brings degrees and minutes into 0..limit degrees; returns true when they had to change.
bool ClampAngle(int* deg, int* min, int limit) {
    // Degrees are clamped to 0..limit and minutes to 0..60, then anything past limit°00' is cut to
    // exactly limit°00'. For example, (95, 30, 90) first becomes 90°30', then 5430 > 5400 makes it
    // 90°00', and the function returns true. Minutes of 60 are kept as they are and not carried
    // into degrees.
    const int oldDeg = *deg, oldMin = *min;
    *deg = std::clamp(*deg, 0, limit);
    *min = std::clamp(*min, 0, 60);
    if (*deg * 60 + *min > limit * 60) {
        *deg = limit;
        *min = 0;
    }
    return *deg != oldDeg || *min != oldMin;
}

void CheckYear(int year) {
    // The calculation counts days of the common era only.
    if (year < 1 || year > 9999) throw StationError(QString("Неверный год: %1").arg(year));
}

// p is a copy, so only its date fields change and the caller's place stays untouched. report is
// handed to CalcSun as given, null by default.
TSunCalcResult Compute(TSunCalcParams p, const QDate& date, QStringList* report = nullptr) {
    p.Day = date.day();
    p.Month = date.month();
    p.Year = date.year();
    return CalcSun(p, report);
}

// 2013 gives "13". Years from 2100 on give three digits, for example "105".
QString ShortYear(int year) {
    return TwoDigits(year - 2000);
}

// Each name already ends with ", " so Year can append the short year directly, as in "Март, 13".
const QStringList kMonthNames = {"Январь, ",   "Февраль, ", "Март, ",   "Апрель, ",
                                 "Май, ",      "Июнь, ",    "Июль, ",   "Август, ",
                                 "Сентябрь, ", "Октябрь, ", "Ноябрь, ", "Декабрь, "};

// Header cells are white, fixed and never marked as today.
QList<Cell> HeaderRow(const QStringList& texts) {
    QList<Cell> row;
    for (const QString& t : texts) row << Cell{t, kWhite, true, false};
    return row;
}

// The civil twilight length in a year cell's last parentheses; one that is not a number
// (polar day or night) counts as 0.
int TwilightMinutes(const QString& cell) {
    // "05:10 - 20:45 (38)" yields the text between the last '(' and the closing ')', "38", which
    // gives 38. Text such as "(--)", or a cell not ending in ')', gives 0.
    const qsizetype open = cell.lastIndexOf('(');
    if (open < 0 || !cell.endsWith(')')) return 0;
    bool ok = false;
    const int v = cell.mid(open + 1, cell.size() - open - 2).toInt(&ok);
    return ok ? v : 0;
}

// The opening tag is left unclosed so callers can append attributes before ">".
const QString kTd = QStringLiteral("\t<td class=\"TxtTable3Td1\"");
const QString kHeaderColour = QStringLiteral(" bgcolor=\"#CADDEA\"");

void AddRow(htmlpage::Page& page, const QStringList& cells) {
    page.AddLine("<tr>");
    for (const QString& c : cells) page.AddLine(c);
    page.AddLine("</tr>");
}

}  // namespace

// A sign other than ±1 collapses to the sign of its value, with 0 becoming 1. Notes quote the
// original angle and the one actually used, for example a latitude of 95° 30' reports the pole
// (90° 00'). Notes are joined with "; " and stay empty when nothing changed.
ClampedPlace ClampPlace(TSunCalcParams p) {
    QStringList notes;
    if (p.LatSign != 1 && p.LatSign != -1) p.LatSign = p.LatSign < 0 ? -1 : 1;
    if (p.LonSign != 1 && p.LonSign != -1) p.LonSign = p.LonSign < 0 ? -1 : 1;
    const int latDeg = p.LatDeg, latMin = p.LatMin;
    if (ClampAngle(&p.LatDeg, &p.LatMin, 90))
        notes << QString("Широта %1 вне 0..90°: расчёт выполнен для %2")
                     .arg(DegreesText(latDeg, latMin), p.LatDeg == 90
                                                           ? QString("полюса (90° 00')")
                                                           : DegreesText(p.LatDeg, p.LatMin));
    const int lonDeg = p.LonDeg, lonMin = p.LonMin;
    if (ClampAngle(&p.LonDeg, &p.LonMin, 180))
        notes << QString("Долгота %1 вне 0..180°: расчёт выполнен для %2")
                     .arg(DegreesText(lonDeg, lonMin), p.LonDeg == 180
                                                           ? QString("меридиана 180° 00'")
                                                           : DegreesText(p.LonDeg, p.LonMin));
    return {p, notes.join("; ")};
}

// An invalid date or a year outside 1..9999 throws before any calculation. The captions below are
// also the keys DayPage looks values up by, so renaming one here leaves that row empty on the
// page.
DayView Day(const TSunCalcParams& place, const QDate& date) {
    if (!date.isValid()) throw StationError("Неверная дата");
    CheckYear(date.year());
    const ClampedPlace clamped = ClampPlace(place);
    DayView v;
    v.clampNote = clamped.note;
    v.result = Compute(clamped.params, date, &v.report);
    const TSunCalcResult& r = v.result;
    v.fields = {
        {"Восход солнца", r.SunOnTime},
        {"Гражданские сумерки, начало", r.CTwOn},
        {"Навигационные сумерки, начало", r.NTwOn},
        {"Астрономические сумерки, начало", r.ATwOn},
        {"Заход солнца", r.SunOffTime},
        {"Гражданские сумерки, конец", r.CTwOff},
        {"Навигационные сумерки, конец", r.NTwOff},
        {"Астрономические сумерки, конец", r.ATwOff},
        {"Солнце в зените", r.SunZenTime},
        {"Продолжительность дня", r.DayLen},
    };
    return v;
}

// A month outside 1..12 makes first invalid and throws. Column 0 is the fixed date cell, which is
// why kColours[0] is never used for data.
Table Month(const TSunCalcParams& place, int year, int month, const QDate& today) {
    CheckYear(year);
    const QDate first(year, month, 1);
    if (!first.isValid()) throw StationError(QString("Неверный месяц: %1").arg(month));
    const ClampedPlace clamped = ClampPlace(place);
    Table t;
    t.clampNote = clamped.note;
    t.rows << HeaderRow({"Дата", "а.с. начало", "н.с. начало", "г.с. начало", "восход", "заход",
                         "г.с. конец", "н.с. конец", "а.с. конец", "зенит", "длина дня"});
    // Data column 1..10 -> background.
    static const int kColours[] = {0,         kGray,     kNauticalShade, kCivilShade,
                                   kSunShade, kSunShade, kCivilShade,    kNauticalShade,
                                   kGray,     kWhite,    kWhite};
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const QDate date(year, month, d);
        const TSunCalcResult r = Compute(clamped.params, date);
        const bool isToday = date == today;
        QList<Cell> row;
        row << Cell{TwoDigits(d) + "." + TwoDigits(month) + "." + ShortYear(year), kWhite, true,
                    isToday};
        // This order must match the header columns 1..10 and kColours.
        const QString values[] = {r.ATwOn,  r.NTwOn,  r.CTwOn,  r.SunOnTime,  r.SunOffTime,
                                  r.CTwOff, r.NTwOff, r.ATwOff, r.SunZenTime, r.DayLen};
        for (int c = 1; c <= 10; ++c) row << Cell{values[c - 1], kColours[c], false, isToday};
        t.rows << row;
    }
    t.notes = {"ПРИМЕЧАНИЯ:",
               "1. В заголовках столбцов таблицы используются следующие сокращения:",
               "а.с. - астрономические сумерки",
               "н.с. - навигационные сумерки",
               "г.с. - гражданские сумерки",
               "2. Время восхода и заката солнца в таблице приведено с учётом смещений",
               "3. Красным шрифтом подсвечена информация для текущей даты"};
    return t;
}

// The today column is the five-day period index plus 1. Day 1 gives column 1, day 25 gives
// (24/5)+1 = 5, and day 31 would give 7 without the cap at 6.
Table Year(const TSunCalcParams& place, int year, const QDate& today) {
    CheckYear(year);
    const ClampedPlace clamped = ClampPlace(place);
    Table t;
    t.clampNote = clamped.note;
    t.rows << HeaderRow({"Месяц", "с 1-го по 5-е", "с 6-го по 10-е", "с 11-го по 15-е",
                         "с 16-го по 20-е", "с 21-го по 25-е", "с 25-го по к.м"});
    // Day 26 and later belong to the last period.
    const int todayColumn = std::min((today.day() - 1) / 5, 5) + 1;
    for (int m = 1; m <= 12; ++m) {
        QList<Cell> row;
        row << Cell{kMonthNames[m - 1] + ShortYear(year), kWhite, true, false};
        for (int c = 1; c <= 6; ++c) {
            // Each cell is computed for the first day of its period: days 1, 6, 11, 16, 21 and 26.
            const TSunCalcResult r = Compute(clamped.params, QDate(year, m, 5 * c - 4));
            // An invalid today marks no cell. The "sunrise - sunset (minutes)" form is what
            // TwilightMinutes parses later.
            const bool isToday = today.isValid() && m == today.month() && c == todayColumn;
            row << Cell{r.SunOnTime + " - " + r.SunOffTime + " (" + r.CTwLen + ")", kWhite, false,
                        isToday};
        }
        t.rows << row;
    }
    t.notes = {"ПРИМЕЧАНИЯ:",
               "1. В ячейках таблицы указаны следующие данные:",
               "- время восхода и заката солнца (через дефис)  на начальную дату "
               "соответствующего периода с учётом смещений",
               "- в скобках обозначена продолжительность гражданских сумерек в минутах",
               "2. Голубым цветом подсвечены периоды с наименьшей продолжительностью "
               "гражданских сумерек, синим - с наибольшей",
               "3. Красным шрифтом подсвечена информация для текущей даты"};
    return MarkTwilightExtremes(std::move(t));
}

// Row 0 (the header) and column 0 (the month names) are skipped. The counters start at 0 and 1440
// minutes, and a cell without a numeric twilight counts as 0. Cells are then matched by substring:
// a largest value of 38 marks every cell containing "(38)".
Table MarkTwilightExtremes(Table year) {
    int largest = 0, smallest = 1440;
    for (int i = 1; i < year.rows.size(); ++i)
        for (int c = 1; c < year.rows[i].size(); ++c) {
            const int len = TwilightMinutes(year.rows[i][c].text);
            largest = std::max(largest, len);
            smallest = std::min(smallest, len);
        }
    const QString most = "(" + TwoDigits(largest) + ")";
    const QString least = "(" + TwoDigits(smallest) + ")";
    for (int i = 1; i < year.rows.size(); ++i)
        for (int c = 1; c < year.rows[i].size(); ++c) {
            Cell& cell = year.rows[i][c];
            // A cell matching both ends up with the smallest's colour.
            if (cell.text.contains(most)) cell.background = kLargestTwilight;
            if (cell.text.contains(least)) cell.background = kSmallestTwilight;
        }
    return year;
}

QStringList DescriptionLines() {
    return {
        "Астрономический календарь в. 0.9.2",
        "-----------------------------------------------",
        "Утилита предназначена для расчёта времени восхода и заката солнца, а так же времени "
        "начала и окончания гражданских, навигационных и ",
        "астрономических сумерек.",
        "-----------------------------------------------",
        "Немного науки.",
        "",
        "Восход и заход Солнца — момент времени, когда верхний край Солнца находится точно на "
        "уровне горизонта.",
        "",
        "Сумерки — часть суток между ночью и восходом Солнца (между закатом Солнца и ночью), в "
        "течение которого Солнце уже (ещё) находится за ",
        "горизонтом и невидимо, но ещё (уже) видны признаки заката (рассвета). Сумерки разделяют "
        "на гражданские, навигационные и астрономические в ",
        "зависимости от угла погружения Солнца под горизонт. ",
        "",
        "Условно сутки можно разделить на следующие части:",
        "- день: солнце выше горизонта",
        "- гражданские сумерки: солнце ниже горизонта на 0—6°",
        "- навигационные сумерки: солнце ниже горизонта на 6—12°",
        "- астрономические сумерки: солнце ниже горизонта на 12—18°",
        "- ночь: солнце ниже горизонта более чем на 18°",
        "-----------------------------------------------",
    };
}

// Every description line is escaped and ended with "<br>" and CRLF, and all of them go into one
// cell of a single row.
htmlpage::Page DescriptionPage() {
    htmlpage::Page page = htmlpage::Page::Calendar();
    QString text;
    for (const QString& line : DescriptionLines()) text += htmlpage::Escape(line) + "<br>\r\n";
    AddRow(page, {kTd + ">" + text + "</td>"});
    return page;
}

// The date row comes first, bold, in the header colour. The rows then follow kRows' order, not the
// order of day.fields.
htmlpage::Page DayPage(const DayView& day, const QDate& date) {
    htmlpage::Page page = htmlpage::Page::Calendar();
    const auto pair = [&](const QString& colour, const QString& caption, const QString& value,
                          bool bold) {
        const QString open = bold ? "<b>" : "", close = bold ? "</b>" : "";
        AddRow(page, {"\t<td width=\"400\" class=\"TxtTable3Td1\"" + colour + ">" + open +
                          htmlpage::Escape(caption) + close + "</td>",
                      "\t<td width=\"240\" class=\"TxtTable3Td1\"" + colour + ">" + open +
                          htmlpage::Escape(value) + close + "</td>"});
    };
    pair(kHeaderColour, "Дата", regional::FormatDate(date), true);
    // A linear search by caption; a caption that is missing gives an empty value.
    const auto value = [&](const QString& caption) {
        for (const DayField& f : day.fields)
            if (f.caption == caption) return f.value;
        return QString();
    };
    static const std::pair<const char*, const char*> kRows[] = {
        {"", "Продолжительность дня"},
        {"", "Солнце в зените"},
        {" bgcolor=\"#FFFBDF\"", "Восход солнца"},
        {" bgcolor=\"#FFFBDF\"", "Заход солнца"},
        {" bgcolor=\"#E8E8E8\"", "Гражданские сумерки, начало"},
        {" bgcolor=\"#E8E8E8\"", "Гражданские сумерки, конец"},
        {" bgcolor=\"#B7B7B7\"", "Навигационные сумерки, начало"},
        {" bgcolor=\"#B7B7B7\"", "Навигационные сумерки, конец"},
        {" bgcolor=\"Gray\"", "Астрономические сумерки, начало"},
        {" bgcolor=\"Gray\"", "Астрономические сумерки, конец"},
    };
    for (const auto& [colour, caption] : kRows) pair(colour, caption, value(caption), false);
    return page;
}

// The colour is taken from the column position, mirroring Month's kColours, and not from the
// cell's background field. Fixed cells (the header row and the date column) get the header colour
// in bold.
htmlpage::Page MonthPage(const Table& month) {
    static const QString kColours[] = {
        "",
        " bgcolor=\"Gray\"",
        " bgcolor=\"#B7B7B7\"",
        " bgcolor=\"#E8E8E8\"",
        " bgcolor=\"#FFFBDF\"",
        " bgcolor=\"#FFFBDF\"",
        " bgcolor=\"#E8E8E8\"",
        " bgcolor=\"#B7B7B7\"",
        " bgcolor=\"Gray\"",
        "",
        "",
    };
    htmlpage::Page page = htmlpage::Page::Calendar();
    for (const QList<Cell>& row : month.rows) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c) {
            const QString text = htmlpage::Escape(row[c].text);
            if (row[c].fixed)
                cells << kTd + " " + kHeaderColour + "><b>" + text + "</b></td>";
            else
                cells << kTd + " " + kColours[c] + ">" + text + "</td>";
        }
        AddRow(page, cells);
    }
    return page;
}

// Only the text, the header colour of fixed cells and a width of 91 are written for each cell.
htmlpage::Page YearPage(const Table& year) {
    htmlpage::Page page = htmlpage::Page::Calendar();
    for (const QList<Cell>& row : year.rows) {
        QStringList cells;
        for (const Cell& cell : row) {
            const QString text = htmlpage::Escape(cell.text);
            if (cell.fixed)
                cells << kTd + " " + kHeaderColour + " width=\"91\"><b>" + text + "</b></td>";
            else
                cells << kTd + "  width=\"91\">" + text + "</td>";
        }
        AddRow(page, cells);
    }
    return page;
}

namespace {

// The button's hint under key names an element. Its index is returned only when that element's
// class is one of the listed classes, otherwise -1.
int NamedElement(const codec::PanelModel& panel, int button, const QString& key,
                 const QStringList& classes) {
    const int element = panel.FindElementByName(panel.hintValue(button, key));
    return element >= 0 && classes.contains(panel.className(element)) ? element : -1;
}

// Gives 0 when the named spin edit is missing or has another class.
double SpinValue(const codec::PanelModel& panel, int button, const QString& key) {
    const int element = NamedElement(panel, button, key, {"TRxSpinEdit"});
    return element < 0 ? 0 : panel.spin(element).value;
}

}  // namespace

// Time zone and shifts are truncated toward zero, so -2.7 gives -2. The season is the index of the
// combo's current text in its items; text not found (-1) becomes 0, and without a combo the season
// keeps PanelPlace's default.
PanelPlace ReadPanelPlace(const codec::PanelModel& panel, int button) {
    namespace keys = codec::keys;
    PanelPlace place;
    place.latitude = SpinValue(panel, button, keys::LatitudeField);
    place.longitude = SpinValue(panel, button, keys::LongitudeField);
    place.timeZone = static_cast<int>(std::trunc(SpinValue(panel, button, keys::TimeZoneField)));
    place.sunriseShift =
        static_cast<int>(std::trunc(SpinValue(panel, button, keys::SunriseShiftField)));
    place.sunsetShift =
        static_cast<int>(std::trunc(SpinValue(panel, button, keys::SunsetShiftField)));
    const int season = NamedElement(panel, button, keys::SeasonField,
                                    {"TComboBox", "TMyComboBox", "TrmNewComboBox"});
    if (season >= 0)
        place.season = std::max<int>(0, panel.items(season).indexOf(panel.text(season)));
    return place;
}

// No clamping happens here; Day, Month and Year clamp the place themselves through ClampPlace.
TSunCalcParams ParamsFromPanel(const PanelPlace& place) {
    TSunCalcParams p;
    const PanelCoordinate lat = SplitPanelCoordinate(place.latitude);
    const PanelCoordinate lon = SplitPanelCoordinate(place.longitude);
    SetPlace(p, lat, lon);
    p.TimeZone = place.timeZone;
    p.Season = place.season;
    p.SunOnShift = place.sunriseShift;
    p.SunOffShift = place.sunsetShift;
    return p;
}

}  // namespace suncalendar

// "stationctl calendar": the calendar window's day, month or year table, and its HTML page.
#include <QDate>
#include <QMap>
#include <optional>

#include "command.h"
#include "common/errors.h"
#include "reports/htmlpage.h"
#include "suncalc/calendar.h"
#include "suncalc/coordinates.h"

namespace {

// The same text is printed by Fail and handed to the registrar.
const char kUsage[] =
    "calendar --lat DD.MM --lon DDD.MM --tz H --season 0|1 [--tw -6] [--rise-shift MIN] "
    "[--set-shift MIN] (--day YYYY-MM-DD | --month YYYY-MM | --year YYYY) [--html FILE]";

// Command-line mistakes exit with 2, which keeps them apart from the exit code 1 given for errors
// thrown by the calculation.
int Fail(const QString& message) {
    stationctl::Err(message);
    stationctl::Err(QString("usage: stationctl ") + kUsage);
    return 2;
}

// Surrounding spaces are allowed: " 3 " gives 3, while "3.5" or an empty text gives no value.
std::optional<int> ReadInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Each table row becomes one tab-separated line of cell texts, with no header or padding.
void PrintTable(const suncalendar::Table& table) {
    for (const auto& row : table.rows) {
        QStringList texts;
        for (const suncalendar::Cell& cell : row) texts << cell.text;
        stationctl::Out(texts.join('\t'));
    }
}

int RunCalendar(const QStringList& args) {
    static const QStringList known = {"--lat",   "--lon",        "--tz",        "--season",
                                      "--tw",    "--rise-shift", "--set-shift", "--day",
                                      "--month", "--year",       "--html"};
    QMap<QString, QString> options;
    // Arguments are read in pairs; an unknown key is refused before a missing value is noticed,
    // and a repeated key silently keeps its last value.
    for (int i = 0; i < args.size(); i += 2) {
        if (!known.contains(args[i])) return Fail("Неизвестный параметр: " + args[i]);
        if (i + 1 >= args.size()) return Fail("Не задано значение параметра " + args[i]);
        options[args[i]] = args[i + 1];
    }
    for (const char* required : {"--lat", "--lon", "--tz", "--season"})
        if (!options.contains(required)) return Fail(QString("Не задан параметр ") + required);
    // The bools add up as 0 or 1 each, so this counts how many views were asked for.
    const int views =
        options.contains("--day") + options.contains("--month") + options.contains("--year");
    if (views != 1) return Fail("Задайте ровно один из параметров --day, --month, --year");

    TSunCalcParams p;
    PanelCoordinate lat, lon;
    if (!ParsePanelCoordinate(options["--lat"], &lat))
        return Fail("Неверная широта: " + options["--lat"]);
    if (!ParsePanelCoordinate(options["--lon"], &lon))
        return Fail("Неверная долгота: " + options["--lon"]);
    SetPlace(p, lat, lon);
    const auto tz = ReadInt(options["--tz"]);
    if (!tz || *tz < -12 || *tz > 14)
        return Fail("Часовой пояс должен быть целым числом от -12 до 14");
    p.TimeZone = *tz;
    const auto season = ReadInt(options["--season"]);
    if (!season || (*season != 0 && *season != 1))
        return Fail("Сезон должен быть 0 (зима) или 1 (лето)");
    p.Season = *season;
    if (options.contains("--tw")) {
        const auto tw = ReadInt(options["--tw"]);
        if (!tw || *tw < -18 || *tw > -6)
            return Fail("Угол гражданских сумерек должен быть целым числом от -18 до -6");
        p.TwAngle = *tw;
    }
    if (options.contains("--rise-shift")) {
        const auto v = ReadInt(options["--rise-shift"]);
        if (!v) return Fail("Смещение восхода должно быть целым числом минут");
        p.SunOnShift = *v;
    }
    if (options.contains("--set-shift")) {
        const auto v = ReadInt(options["--set-shift"]);
        if (!v) return Fail("Смещение заката должно быть целым числом минут");
        p.SunOffShift = *v;
    }

    // Only the month and year tables get today's date; the day view does not take it.
    const QDate today = QDate::currentDate();
    try {
        // Every branch below that does not return sets page, so it is filled by the time the
        // --html write reads it.
        std::optional<htmlpage::Page> page;
        QString note;
        if (options.contains("--day")) {
            const QDate date = QDate::fromString(options["--day"], Qt::ISODate);
            if (!date.isValid()) return Fail("Неверная дата: " + options["--day"]);
            const suncalendar::DayView day = suncalendar::Day(p, date);
            for (const suncalendar::DayField& f : day.fields)
                stationctl::Out(f.caption + '\t' + f.value);
            note = day.clampNote;
            page = suncalendar::DayPage(day, date);
        } else if (options.contains("--month")) {
            // Appending "-01" turns YYYY-MM into an ISO date, so a month outside 01-12 or a
            // malformed year fails to parse.
            const QDate first = QDate::fromString(options["--month"] + "-01", Qt::ISODate);
            if (!first.isValid()) return Fail("Неверный месяц: " + options["--month"]);
            const suncalendar::Table t = suncalendar::Month(p, first.year(), first.month(), today);
            PrintTable(t);
            note = t.clampNote;
            page = suncalendar::MonthPage(t);
        } else {
            const auto year = ReadInt(options["--year"]);
            if (!year) return Fail("Неверный год: " + options["--year"]);
            const suncalendar::Table t = suncalendar::Year(p, *year, today);
            PrintTable(t);
            note = t.clampNote;
            page = suncalendar::YearPage(t);
        }
        // The note goes to stderr so that stdout carries only the table or the day fields.
        if (!note.isEmpty()) stationctl::Err(note);
        if (options.contains("--html")) htmlpage::Write(*page, options["--html"]);
    } catch (const StationError& e) {
        stationctl::Err(e.message());
        return 1;
    }
    return 0;
}

stationctl::Registrar registrar({"calendar", kUsage, &RunCalendar});

}  // namespace

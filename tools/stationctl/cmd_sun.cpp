// "stationctl sun": the calendar's sun calculation for one place and day, with its report.
#include <QDate>
#include <QMap>

#include "command.h"
#include "common/errors.h"
#include "common/regional.h"
#include "suncalc/coordinates.h"
#include "suncalc/suncalc.h"

namespace {

const char kUsage[] =
    "sun --lat DD.MM --lon DDD.MM --tz H --season 0|1 --date YYYY-MM-DD [--tw -6] "
    "[--rise-shift MIN] [--set-shift MIN]";

// The text is trimmed before conversion, and *value is written only on success. A failed option
// therefore leaves the field in TSunCalcParams as it was.
bool ReadInt(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) *value = v;
    return ok;
}

int Fail(const QString& message) {
    stationctl::Err(message);
    stationctl::Err(QString("usage: stationctl ") + kUsage);
    return 2;
}

int RunSun(const QStringList& args) {
    static const QStringList known = {"--lat",  "--lon", "--tz",         "--season",
                                      "--date", "--tw",  "--rise-shift", "--set-shift"};
    QMap<QString, QString> options;
    // Arguments are read as name/value pairs. An unknown name, or a name with no value after it,
    // stops with the usage. A repeated option keeps its last value.
    for (int i = 0; i < args.size(); i += 2) {
        if (!known.contains(args[i])) return Fail("Неизвестный параметр: " + args[i]);
        if (i + 1 >= args.size()) return Fail("Не задано значение параметра " + args[i]);
        options[args[i]] = args[i + 1];
    }
    // These five options are required. --tw and the two shift options are optional and otherwise
    // keep the values TSunCalcParams starts with.
    for (const char* required : {"--lat", "--lon", "--tz", "--season", "--date"})
        if (!options.contains(required)) return Fail(QString("Не задан параметр ") + required);

    TSunCalcParams p;
    PanelCoordinate lat, lon;
    if (!ParsePanelCoordinate(options["--lat"], &lat))
        return Fail("Неверная широта: " + options["--lat"]);
    if (!ParsePanelCoordinate(options["--lon"], &lon))
        return Fail("Неверная долгота: " + options["--lon"]);
    SetPlace(p, lat, lon);
    // The time zone must be a whole hour from -12 to 14 inclusive. The season must be 0 or 1.
    if (!ReadInt(options["--tz"], &p.TimeZone) || p.TimeZone < -12 || p.TimeZone > 14)
        return Fail("Часовой пояс должен быть целым числом от -12 до 14");
    if (!ReadInt(options["--season"], &p.Season) || (p.Season != 0 && p.Season != 1))
        return Fail("Сезон должен быть 0 (зима) или 1 (лето)");
    // The twilight angle is accepted only from -18 to -6 inclusive, so a positive angle such as 6
    // is rejected.
    if (options.contains("--tw") &&
        (!ReadInt(options["--tw"], &p.TwAngle) || p.TwAngle < -18 || p.TwAngle > -6))
        return Fail("Угол гражданских сумерек должен быть целым числом от -18 до -6");
    if (options.contains("--rise-shift") && !ReadInt(options["--rise-shift"], &p.SunOnShift))
        return Fail("Смещение восхода должно быть целым числом минут");
    if (options.contains("--set-shift") && !ReadInt(options["--set-shift"], &p.SunOffShift))
        return Fail("Смещение заката должно быть целым числом минут");
    // The ISO form YYYY-MM-DD is tried first, then the regional date format. Only a date that
    // neither accepts fails.
    QDate date = QDate::fromString(options["--date"], Qt::ISODate);
    if (!date.isValid() && !regional::ParseDate(options["--date"], &date))
        return Fail("Неверная дата: " + options["--date"]);
    p.Day = date.day();
    p.Month = date.month();
    p.Year = date.year();

    QStringList report;
    TSunCalcResult r;
    try {
        // An error from CalcSun is reported like an argument error, with the usage and exit code
        // 2, and nothing is printed from the result.
        r = CalcSun(p, &report);
    } catch (const StationError& e) {
        return Fail(e.message());
    }
    // The pointers refer into r and fix the output order. Each field prints as "name: value",
    // followed by the lines of the report CalcSun filled.
    const std::pair<const char*, const QString*> fields[] = {
        {"UDate", &r.UDate},   {"SunOnTime", &r.SunOnTime},   {"SunOffTime", &r.SunOffTime},
        {"DayLen", &r.DayLen}, {"SunZenTime", &r.SunZenTime}, {"CTwOn", &r.CTwOn},
        {"CTwOff", &r.CTwOff}, {"CTwLen", &r.CTwLen},         {"NTwOn", &r.NTwOn},
        {"NTwOff", &r.NTwOff}, {"ATwOn", &r.ATwOn},           {"ATwOff", &r.ATwOff},
    };
    for (const auto& [name, value] : fields) stationctl::Out(QString(name) + ": " + *value);
    for (const QString& line : report) stationctl::Out(line);
    return 0;
}

stationctl::Registrar registrar({"sun", kUsage, &RunSun});

}  // namespace

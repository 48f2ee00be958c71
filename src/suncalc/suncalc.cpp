// Sun calculation: Almanac for Computers rising/setting, MiniSun declination, twilights.
#include "suncalc/suncalc.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/regional.h"

namespace {

// The factors of the original tables, kept literally so that results match them.
constexpr double kPi = 3.14159265358979;
constexpr double kRad = 0.017453292519943;

constexpr double kRiseAltitudeSin = -0.0146311548287;   // -0 deg 50.3'
constexpr double kSetAltitudeSin = -0.014834754474138;  // -0 deg 51'
constexpr double kSin6 = -0.104528463268;
constexpr double kSin7 = -0.121869343405;
constexpr double kSin12 = -0.207911690818;
constexpr double kSin18 = -0.30901699437947;

double SinDeg(double x) {
    return std::sin(x * kRad);
}
double CosDeg(double x) {
    return std::cos(x * kRad);
}
double TanDeg(double x) {
    return std::tan(x * kRad);
}
double AcosDeg(double x) {
    return std::acos(x) / kRad;
}
double AsinDeg(double x) {
    return std::asin(x) / kRad;
}
double AtanDeg(double x) {
    return std::atan(x) / kRad;
}

// Banker's rounding, as the target's Round does: the default FP mode is to-nearest-even.
long long RoundEven(double x) {
    return static_cast<long long>(std::nearbyint(x));
}

double Wrap(double value, double period) {
    double r = std::fmod(value, period);
    if (r < 0) r += period;
    // A tiny negative remainder plus the period rounds to the period itself.
    return r >= period ? 0.0 : r;
}

long long WrapMinutes(long long minutes) {
    long long r = minutes % 1440;
    if (r < 0) r += 1440;
    return r;
}

// 7 -> "07", 12 -> "12", 125 -> "125".
QString TwoDigits(long long n) {
    return n < 10 ? "0" + QString::number(n) : QString::number(n);
}

QString Clock(long long h, long long m) {
    return TwoDigits(h) + ":" + TwoDigits(m);
}

QString ClockOfMinutes(long long minutes) {
    const long long t = WrapMinutes(minutes);
    return Clock(t / 60, t % 60);
}

QString General(double value) {
    return regional::FloatToText(value, 15);
}

// MiniSun (Montenbruck and Pfleger): declination in degrees at a Julian date.
double MiniSunDeclination(double jd) {
    const double t = (jd - 2451545.0) / 36525.0;
    const double m = 2 * kPi * (0.993133 + 99.997361 * t);
    const double dl = 6893.0 * std::sin(m) + 72.0 * std::sin(2 * m);
    const double l = 2 * kPi * (m / (2 * kPi) + 0.7859453 + (6191.2 * t + dl) / 1296000.0);
    const double z = 0.397778 * std::sin(l);
    return std::atan(z / std::sqrt(1.0 - z * z)) / kRad;
}

// The Sun's declination (as sine and cosine) and right ascension for the Almanac's
// approximate time t (day of the year with the fraction of the event).
struct AlmanacSun {
    double t = 0;
    double ra = 0;  // hours
    double sinDec = 0;
    double cosDec = 0;
};

double IntoCircle(double degrees) {
    if (degrees >= 360) degrees -= 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

AlmanacSun SunAt(double t) {
    AlmanacSun s;
    s.t = t;
    const double m = 0.98564734 * t - 3.289;
    const double l = IntoCircle(m + 1.916 * SinDeg(m) + 0.02 * SinDeg(2 * m) + 282.634);
    double ra = IntoCircle(AtanDeg(0.91764 * TanDeg(l)));
    // Put the right ascension into the same quadrant as the longitude.
    ra += std::floor(l / 90) * 90 - std::floor(ra / 90) * 90;
    ra /= 15;
    if (ra < 0) ra += 24;
    s.ra = ra;
    s.sinDec = 0.39782 * SinDeg(l);
    s.cosDec = CosDeg(AsinDeg(s.sinDec));
    return s;
}

// Local clock minute of an event from its hour angle (hours), rounded half to even.
long long EventMinute(double hourAngle, const AlmanacSun& sun, double lngHour, double offset) {
    const double localMean = hourAngle + sun.ra - 0.06571 * sun.t - 6.622;
    const double ut = Wrap(localMean - lngHour, 24);
    return WrapMinutes(RoundEven((ut + offset) * 60));
}

int Sign(double x) {
    return (x > 0) - (x < 0);
}

struct Clockface {
    long long h = 0;
    long long m = 0;
};

// Hours as a clock time: whole hours and rounded minutes, 60 minutes carried.
Clockface SplitHours(double hours) {
    const double v = Wrap(hours, 24);
    Clockface c;
    c.h = static_cast<long long>(std::floor(v));
    c.m = RoundEven((v - std::floor(v)) * 60);
    if (c.m >= 60) {
        c.m -= 60;
        c.h = (c.h + 1) % 24;
    }
    return c;
}

QString ReportTime(const QString& caption, long long h, long long m) {
    return caption + TwoDigits(h) + " час " + TwoDigits(m) + " мин";
}

void CheckParams(const TSunCalcParams& p) {
    if (p.LatSign != 1 && p.LatSign != -1)
        throw StationError("Полушарие широты должно быть +1 (северное) или -1 (южное)");
    if (p.LonSign != 1 && p.LonSign != -1)
        throw StationError("Полушарие долготы должно быть +1 (восточное) или -1 (западное)");
    if (p.LatMin < 0 || p.LatMin > 60 || p.LonMin < 0 || p.LonMin > 60)
        throw StationError("Минуты широты и долготы должны быть от 0 до 60");
    if (p.LatDeg < 0 || p.LatDeg * 60 + p.LatMin > 90 * 60)
        throw StationError("Широта должна быть от 0 до 90 градусов");
    if (p.LonDeg < 0 || p.LonDeg * 60 + p.LonMin > 180 * 60)
        throw StationError("Долгота должна быть от 0 до 180 градусов");
    // The Almanac's day count holds for the common era only; this also keeps the year
    // arithmetic clear of overflow.
    if (p.Year < 1 || p.Year > 9999 || !QDate(p.Year, p.Month, p.Day).isValid())
        throw StationError(QString("Неверная дата: %1.%2.%3").arg(p.Day).arg(p.Month).arg(p.Year));
}

}  // namespace

TSunCalcResult CalcSun(const TSunCalcParams& p, QStringList* report) {
    QStringList scratch;
    QStringList& out = report ? *report : scratch;
    out.clear();
    CheckParams(p);
    TSunCalcResult r;

    const double offset = static_cast<double>(p.TimeZone) + p.Season;  // hours
    const double phi = (p.LatDeg + p.LatMin / 60.0) * p.LatSign;
    const double lambda = (p.LonDeg + p.LonMin / 60.0) * p.LonSign;
    const double lngHour = lambda / 15;

    // Day of the year (Almanac).
    const int n1 = 275 * p.Month / 9;
    const int n2 = (p.Month + 9) / 12;
    const int n3 = p.Year % 4 == 0 ? 1 : 2;
    const int dayOfYear = n1 - n2 * n3 + p.Day - 30;

    // Julian date of 0 h UT.
    int y = p.Year;
    int m = p.Month;
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    const double a = std::floor(y / 100.0);
    const double b = std::floor(a / 4);
    const double jd =
        std::floor(365.25 * y) + std::floor(30.6001 * (m + 1)) + p.Day + 1720996.5 - a + b;
    const QString julian = General(jd) + " ( " + QString::number(dayOfYear) + " )";
    r.UDate = julian;
    out << "Юлианская дата: " + julian;

    const double dec1 = MiniSunDeclination(jd - 0.5);
    const double dec2 = MiniSunDeclination(jd + 0.5);
    const double decRate = (dec2 - dec1) / 24;

    const double sinPhi = SinDeg(phi);
    const double cosPhi = CosDeg(phi);

    // Sunrise.
    const AlmanacSun riseSun = SunAt(dayOfYear + (6 - lngHour) / 24);
    const double cosRise = (kRiseAltitudeSin - riseSun.sinDec * sinPhi) / (riseSun.cosDec * cosPhi);
    if (cosRise > 1) {
        out << "Полярная ночь!";
        r.SunOnTime = "Не восходит";
        return r;
    }
    if (cosRise < -1) {
        out << "Полярный день!";
        r.SunOffTime = "Не заходит";
        return r;
    }

    // Sunset.
    const AlmanacSun setSun = SunAt(dayOfYear + (18 - lngHour) / 24);
    const double cosSet = (kSetAltitudeSin - setSun.sinDec * sinPhi) / (setSun.cosDec * cosPhi);
    // On the first day of a polar day or night the Sun still rises but no longer sets
    // (or the reverse): the day is shown as the polar day or night it belongs to rather
    // than with a sunset computed from an impossible angle.
    if (cosSet > 1) {
        out << "Полярная ночь!";
        r.SunOnTime = "Не восходит";
        return r;
    }
    if (cosSet < -1) {
        out << "Полярный день!";
        r.SunOffTime = "Не заходит";
        return r;
    }

    const long long riseMinute =
        EventMinute((360 - AcosDeg(cosRise)) / 15, riseSun, lngHour, offset);
    const double hs = AcosDeg(cosSet);
    const long long setMinute = EventMinute(hs / 15, setSun, lngHour, offset);
    const long long riseH = riseMinute / 60, riseM = riseMinute % 60;
    const long long setH = setMinute / 60, setM = setMinute % 60;

    // Twilight hour angles, with the sunset's declination; 0 when the depression is
    // never reached or never left.
    auto hourAngle = [&](double sinDepression) {
        const double c = (sinDepression - setSun.sinDec * sinPhi) / (setSun.cosDec * cosPhi);
        return (c > -1 && c < 1) ? AcosDeg(c) : 0.0;
    };
    // The calendar offers -18..-6; the two classic angles keep their table sines.
    const int civilAngle = std::clamp(p.TwAngle, -18, -6);
    const double civilSin = civilAngle == -6   ? kSin6
                            : civilAngle == -7 ? kSin7
                                               : SinDeg(civilAngle);
    const double hc = hourAngle(civilSin);
    const double hn = hourAngle(kSin12);
    const double ha = hourAngle(kSin18);

    const long long wc = RoundEven(4 * (hc - hs));
    const long long wn = RoundEven(4 * (hn - hs));
    const long long wa = RoundEven(4 * (ha - hs));
    out << "Продолжительность сумерек  " + QString::number(std::max(wc, 0LL)) + " / " +
               QString::number(std::max(wn - wc, 0LL)) + " / " +
               QString::number(std::max(wa - wn, 0LL));
    r.CTwLen = TwoDigits(std::max(wc, 0LL));

    // Day length; a sunset after local midnight belongs to the same day.
    long long lenH = setH - riseH;
    long long lenM = setM - riseM;
    if (riseM > setM) {
        lenM += 60;
        lenH -= 1;
    }
    if (lenH < 0) lenH += 24;
    out << "Долгота дня " + TwoDigits(lenH) + "час " + TwoDigits(lenM) + " мин";
    r.DayLen = Clock(lenH, lenM);

    // Culmination: half the setting arc after sunrise.
    const double half = hs / 15;
    long long zenH = riseH + static_cast<long long>(std::floor(half));
    long long zenM = RoundEven(riseM + (half - std::floor(half)) * 60);
    if (zenM >= 60) {
        zenM -= 60;
        zenH += 1;
    }
    zenH %= 24;
    out << ReportTime("Кульминация в ", zenH, zenM);
    r.SunZenTime = Clock(zenH, zenM);

    out << ReportTime("Восход солнца в ", riseH, riseM);
    out << ReportTime("Заход солнца в ", setH, setM);
    r.SunOnTime =
        p.SunOnShift != 0 ? ClockOfMinutes(riseMinute + p.SunOnShift) : Clock(riseH, riseM);
    r.SunOffTime =
        p.SunOffShift != 0 ? ClockOfMinutes(setMinute + p.SunOffShift) : Clock(setH, setM);

    // Declination at sunrise, interpolated between the two noons.
    const double dec = std::nearbyint((dec1 + decRate * (riseH + riseM / 60.0)) * 100) / 100;
    out << "Склонение Солнца " + General(dec) + " град";

    // Azimuth of sunrise on the plain horizon. Beyond the polar circle the Sun can graze
    // up where this has no solution; it then comes up at the north (south) point itself.
    const double cosAzimuth = std::clamp(SinDeg(dec) / cosPhi, -1.0, 1.0);
    const double azimuth = std::trunc(AcosDeg(cosAzimuth) * 100) / 100;
    out << "Азимут восхода " + General(azimuth) + " град";

    // Twilight clock times, from the unshifted sunrise and sunset.
    const double rise = riseH + riseM / 60.0;
    const double set = setH + setM / 60.0;
    struct Kind {
        double angle;
        long long minutes;
        const char* name;
        QString* on;
        QString* off;
    };
    const Kind kinds[] = {
        {hc, wc, "гражданских", &r.CTwOn, &r.CTwOff},
        {hn, wn, "навигационных", &r.NTwOn, &r.NTwOff},
        {ha, wa, "астрономических", &r.ATwOn, &r.ATwOff},
    };
    for (const Kind& k : kinds) {
        if (k.angle == 0) continue;
        const Clockface begin = SplitHours(rise - k.minutes / 60.0);
        const Clockface end = SplitHours(set + k.minutes / 60.0);
        const QString name = QString::fromUtf8(k.name);
        out << ReportTime("Начало " + name + " сумерек в ", begin.h, begin.m);
        out << ReportTime("Конец " + name + " сумерек в ", end.h, end.m);
        *k.on = Clock(begin.h, begin.m);
        *k.off = Clock(end.h, end.m);
    }

    // Regimes of high latitudes. al is the Sun's altitude at midnight when Sun and place
    // share a hemisphere, at noon when they do not.
    const int sDec = Sign(dec);
    const int sPhi = Sign(phi);
    const bool same = sDec != 0 && sDec == sPhi;
    const bool opposite = sDec != 0 && sDec == -sPhi;
    const double colat = 90 - std::fabs(phi);
    const double al = same ? std::fabs(dec) - colat : opposite ? colat - std::fabs(dec) : 0;
    if (wa < -60) out << "Астрономические сумерки всю ночь!";
    if (wn <= 0) out << "Навигационные сумерки всю ночь !";
    if (same && al >= -12 && al < -6) out << "Сумеречная ночь!";
    if (opposite && al <= 0 && wc > 0) out << "Белый сумеречный день!";
    if (same && al >= -6) out << "Белые ночи!";
    if (opposite && al <= 0 && wc <= 0) out << "Сумеречный день!";
    return r;
}

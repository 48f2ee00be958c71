// Sunrise, sunset, culmination and twilight times of one place on one day.
#pragma once

#include <QString>
#include <QStringList>

// Inputs of one calculation, in the order the calendar fills them.
struct TSunCalcParams {
    int Season = 0;    // 0 winter, 1 summer (one hour added to the zone)
    int TwAngle = -6;  // civil twilight depression, degrees, -18..-6
    int TimeZone = 0;  // hours east of UTC
    int LatDeg = 0;    // 0..90
    int LatMin = 0;    // 0..60
    int LatSign = 1;   // +1 north, -1 south
    int LonDeg = 0;    // 0..180
    int LonMin = 0;    // 0..60
    int LonSign = 1;   // +1 east, -1 west
    int Day = 1;
    int Month = 1;
    int Year = 2000;      // full year
    int SunOnShift = 0;   // minutes added to the shown sunrise
    int SunOffShift = 0;  // minutes added to the shown sunset
};

// Texts shown by the calendar; a field the calculation does not reach keeps its
// initial value ("--:--", "--" for CTwLen, empty UDate).
struct TSunCalcResult {
    QString UDate;
    QString SunOnTime = "--:--";
    QString SunOffTime = "--:--";
    QString DayLen = "--:--";
    QString SunZenTime = "--:--";
    QString CTwOn = "--:--";
    QString CTwOff = "--:--";
    QString CTwLen = "--";
    QString NTwOn = "--:--";
    QString NTwOff = "--:--";
    QString ATwOn = "--:--";
    QString ATwOff = "--:--";
};

// Computes the day; when `report` is given it is cleared and receives the day report.
// Throws StationError for a place or date that cannot exist (latitude beyond 90
// degrees, minutes beyond 60, a hemisphere sign other than +1/-1, 30 February).
TSunCalcResult CalcSun(const TSunCalcParams& params, QStringList* report = nullptr);

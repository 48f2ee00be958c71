// A place and day for the sun calculation, as the tests write them.
#pragma once

#include "suncalc/suncalc.h"

// Degrees, minutes and hemisphere sign of latitude and longitude, the zone and the season;
// the day defaults to the calculation's own.
inline TSunCalcParams SunPlace(int latDeg, int latMin, int latSign, int lonDeg, int lonMin,
                               int lonSign, int timeZone, int season, int year = 2000,
                               int month = 1, int day = 1) {
    TSunCalcParams p;
    p.LatDeg = latDeg;
    p.LatMin = latMin;
    p.LatSign = latSign;
    p.LonDeg = lonDeg;
    p.LonMin = lonMin;
    p.LonSign = lonSign;
    p.TimeZone = timeZone;
    p.Season = season;
    p.Year = year;
    p.Month = month;
    p.Day = day;
    return p;
}

#!/usr/bin/env python3
"""Accuracy check of the calendar's sun calculation against the NOAA solar equations.

Runs "stationctl sun" for a few places on the equinoxes and solstices and compares its
sunrise, sunset, culmination and twilight clock times with an independent reference: the
NOAA solar calculator equations (after Meeus, Astronomical Algorithms), evaluated at the
moment of each event by iteration. Prints one table row per place, day and quantity, then
the largest difference in minutes per quantity.

On polar days and nights the calendar stops after the polar line by design, so the
culmination and the twilights that do occur then are not shown; those are counted apart.

usage: suncheck.py [--stationctl PATH] [--year YYYY] [--every-day]
"""
import argparse
import datetime
import math
import os
import subprocess
import sys

# Places: name, latitude and longitude as degrees.minutes (the panels' form), UTC offset.
PLACES = [
    ("Moscow", "55.45", "37.37", 3),
    ("Murmansk", "68.58", "33.05", 3),
    ("Sydney", "-33.52", "151.12", 10),
    ("Quito", "-0.13", "-78.31", -5),
]
DAYS = [(3, 20), (6, 21), (9, 22), (12, 21)]

# Zenith distances of the events: the standard refraction and semi-diameter allowance
# for rising and setting, then the three twilight depressions.
ZENITH = {"rise/set": 90.833, "civil": 96.0, "nautical": 102.0, "astronomical": 108.0}

QUANTITIES = [
    # label, result field of stationctl, zenith key, +1 for evening, 0 for the noon
    ("sunrise", "SunOnTime", "rise/set", -1),
    ("sunset", "SunOffTime", "rise/set", 1),
    ("culmination", "SunZenTime", None, 0),
    ("civil begin", "CTwOn", "civil", -1),
    ("civil end", "CTwOff", "civil", 1),
    ("nautical begin", "NTwOn", "nautical", -1),
    ("nautical end", "NTwOff", "nautical", 1),
    ("astro begin", "ATwOn", "astronomical", -1),
    ("astro end", "ATwOff", "astronomical", 1),
]


def degrees_minutes(text):
    value = float(text)
    whole = math.trunc(abs(value))
    minutes = round((abs(value) - whole) * 100)
    return math.copysign(whole + minutes / 60.0, -1.0 if text.strip().startswith("-") else 1.0)


def julian_day(date):
    """Julian day of 0 h UT of a Gregorian date."""
    y, m = date.year, date.month
    if m <= 2:
        y -= 1
        m += 12
    a = y // 100
    b = 2 - a + a // 4
    return math.floor(365.25 * (y + 4716)) + math.floor(30.6001 * (m + 1)) + date.day + b - 1524.5


def solar(jd):
    """Declination (degrees) and equation of time (minutes) at a Julian day (NOAA)."""
    t = (jd - 2451545.0) / 36525.0
    l0 = (280.46646 + t * (36000.76983 + t * 0.0003032)) % 360.0
    m = 357.52911 + t * (35999.05029 - 0.0001537 * t)
    e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t)
    mr = math.radians(m)
    c = (math.sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t))
         + math.sin(2 * mr) * (0.019993 - 0.000101 * t) + math.sin(3 * mr) * 0.000289)
    true_long = l0 + c
    omega = math.radians(125.04 - 1934.136 * t)
    app_long = true_long - 0.00569 - 0.00478 * math.sin(omega)
    eps0 = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0
    eps = math.radians(eps0 + 0.00256 * math.cos(omega))
    dec = math.degrees(math.asin(math.sin(eps) * math.sin(math.radians(app_long))))
    y = math.tan(eps / 2) ** 2
    l0r = math.radians(l0)
    eqt = 4 * math.degrees(y * math.sin(2 * l0r) - 2 * e * math.sin(mr)
                           + 4 * e * y * math.sin(mr) * math.cos(2 * l0r)
                           - 0.5 * y * y * math.sin(4 * l0r) - 1.25 * e * e * math.sin(2 * mr))
    return dec, eqt


def reference_minute(date, lat, lon, tz, zenith_key, side):
    """Local clock minute of an event (fractional), or None when it does not happen."""
    jd0 = julian_day(date)
    ut = 720.0 - 4 * lon  # first guess: mean noon, in UT minutes
    for _ in range(6):
        dec, eqt = solar(jd0 + ut / 1440.0)
        noon = 720.0 - 4 * lon - eqt
        if side == 0:
            new = noon
        else:
            phi, d = math.radians(lat), math.radians(dec)
            cos_h = (math.cos(math.radians(ZENITH[zenith_key])) / (math.cos(phi) * math.cos(d))
                     - math.tan(phi) * math.tan(d))
            if not -1.0 <= cos_h <= 1.0:
                return None
            new = noon + side * 4 * math.degrees(math.acos(cos_h))
        if abs(new - ut) < 1e-4:
            ut = new
            break
        ut = new
    return (ut + tz * 60.0) % 1440.0


def clock_minute(text):
    if len(text) == 5 and text[2] == ":" and text[:2].isdigit() and text[3:].isdigit():
        return int(text[:2]) * 60 + int(text[3:])
    return None


def run_calendar(stationctl, lat, lon, tz, date):
    out = subprocess.run([stationctl, "sun", "--lat", lat, "--lon", lon, "--tz", str(tz),
                          "--season", "0", "--date", date.isoformat()],
                         capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in out.splitlines()[:12]:
        name, _, value = line.partition(": ")
        fields[name] = value
    return fields


def find_stationctl():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    for build in sorted(os.listdir(root)):
        path = os.path.join(root, build, "bin", "stationctl")
        if build.startswith("build") and os.access(path, os.X_OK):
            return path
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stationctl", default=find_stationctl())
    parser.add_argument("--year", type=int, default=2024)
    parser.add_argument("--every-day", action="store_true",
                        help="every day of the year, summary only")
    args = parser.parse_args()
    if not args.stationctl:
        sys.exit("stationctl not found: build it or pass --stationctl")

    if args.every_day:
        first = datetime.date(args.year, 1, 1)
        dates = [first + datetime.timedelta(n)
                 for n in range((datetime.date(args.year + 1, 1, 1) - first).days)]
    else:
        dates = [datetime.date(args.year, month, day) for month, day in DAYS]
    worst = {q[0]: (0.0, "") for q in QUANTITIES}
    compared = {q[0]: 0 for q in QUANTITIES}
    disagreements = []
    polar_skipped = 0
    show = print if not args.every_day else (lambda *a: None)
    show(f"{'place':9} {'date':10} {'quantity':15} {'calendar':>11} {'reference':>9} {'diff':>6}")
    for name, lat_text, lon_text, tz in PLACES:
        lat, lon = degrees_minutes(lat_text), degrees_minutes(lon_text)
        for date in dates:
            fields = run_calendar(args.stationctl, lat_text, lon_text, tz, date)
            polar = fields["SunOnTime"] == "Не восходит" or fields["SunOffTime"] == "Не заходит"
            for label, field, zenith, side in QUANTITIES:
                ours = clock_minute(fields[field])
                ref = reference_minute(date, lat, lon, tz, zenith, side)
                ref_text = "--" if ref is None else "%02d:%04.1f" % divmod(ref, 60)
                if ours is None and ref is None:
                    diff_text = "ok"
                elif ours is None and polar and label not in ("sunrise", "sunset"):
                    diff_text = "polar"
                    polar_skipped += 1
                elif ours is None or ref is None:
                    diff_text = "MISMATCH"
                    disagreements.append(f"{name} {date} {label}: {fields[field]} / {ref_text}")
                else:
                    diff = (ours - ref + 720.0) % 1440.0 - 720.0
                    diff_text = f"{diff:+.1f}"
                    compared[label] += 1
                    if abs(diff) > abs(worst[label][0]):
                        worst[label] = (diff, f"{name} {date}")
                show(f"{name:9} {date} {label:15} {fields[field]:>11} {ref_text:>9} {diff_text:>6}")
    show()
    print(f"Largest difference, calendar minus reference, minutes ({len(dates)} days per place):")
    for label, _, _, _ in QUANTITIES:
        diff, where = worst[label]
        print(f"  {label:15} {diff:+6.1f}  {where}  ({compared[label]} compared)")
    print(f"Events that occur but are not shown on polar days and nights: {polar_skipped}")
    print("Events present on one side only:", "none" if not disagreements else len(disagreements))
    for d in disagreements:
        print("  " + d)


if __name__ == "__main__":
    main()

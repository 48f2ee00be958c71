// Degrees.minutes coordinates of panels and the command line.
#include "suncalc/coordinates.h"

#include <QString>
#include <cmath>

#include "suncalc/suncalc.h"

PanelCoordinate SplitPanelCoordinate(double value) {
    PanelCoordinate c;
    const double magnitude = std::fabs(value);
    const double whole = std::trunc(magnitude);
    c.degrees = static_cast<int>(whole);
    c.minutes = static_cast<int>(std::nearbyint((magnitude - whole) * 100.0));
    c.sign = value >= 0 ? 1 : -1;
    return c;
}

bool ParsePanelCoordinate(const QString& text, PanelCoordinate* coordinate) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Anything beyond a few hundred degrees cannot be a coordinate and would not fit an int.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1000.0) return false;
    *coordinate = SplitPanelCoordinate(value);
    // "-0.13" is 0 deg 13' south: the sign of the text decides, also for zero degrees.
    if (t.startsWith('-')) coordinate->sign = -1;
    return true;
}

void SetPlace(TSunCalcParams& params, const PanelCoordinate& latitude,
              const PanelCoordinate& longitude) {
    params.LatDeg = latitude.degrees;
    params.LatMin = latitude.minutes;
    params.LatSign = latitude.sign;
    params.LonDeg = longitude.degrees;
    params.LonMin = longitude.minutes;
    params.LonSign = longitude.sign;
}

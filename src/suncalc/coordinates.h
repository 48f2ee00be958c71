// Coordinates as panels and the command line write them: degrees.minutes (55.45 = 55 deg 45').
#pragma once

class QString;
struct TSunCalcParams;

struct PanelCoordinate {
    int degrees = 0;
    int minutes = 0;
    int sign = 1;  // +1 north/east, -1 south/west
};

// Integer part = degrees, first two decimals rounded = minutes, sign = hemisphere.
PanelCoordinate SplitPanelCoordinate(double value);

// Reads "55.45", "-33,52" (point or comma); false when the text is not a number.
bool ParsePanelCoordinate(const QString& text, PanelCoordinate* coordinate);

// Puts a latitude and a longitude into the calculation's parameters.
void SetPlace(TSunCalcParams& params, const PanelCoordinate& latitude,
              const PanelCoordinate& longitude);

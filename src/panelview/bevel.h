// Panel bevels drawn the toolkit's way: a light and a dark edge, lowered or raised.
#pragma once

#include <QRect>
#include <QString>

class QPainter;

// Bevel kinds as stored (bvNone, bvLowered, bvRaised, bvSpace).
enum BevelKind { kBevelNone = 0, kBevelLowered = 1, kBevelRaised = 2, kBevelSpace = 3 };

int BevelFromName(const QString& name);

// Draws one bevel of `width` pixels at the edge of `r` and returns the rectangle inside it.
QRect DrawBevel(QPainter& p, const QRect& r, int kind, int width);

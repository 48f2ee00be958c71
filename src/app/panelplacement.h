// Where a panel sits in the panel area: centring on resize and the held drag of a large panel.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// New top-left of a panel `panel` (geometry in the area) for an area of `area` whose last
// known size was `lastArea`: a smaller panel is centred; a larger one keeps its offset,
// slides with a growing area so no gap opens on the right or bottom, never leaves a gap
// on the left or top.
QPoint MoveFormCenter(const QRect& panel, const QSize& area, const QSize& lastArea);

// One mouse move of a drag: the panel's geometry, the area size, the mouse position in
// the grabbed control and the grab point (updated when a hold applies). Returns the move.
QPoint DragPanelStep(const QRect& panel, const QSize& area, const QPoint& mouse, QPoint* grab);

// A spin field holding hours.minutes: a fraction above .59 becomes .59 (12.75 -> 12.59);
// a negative value is left as it is.
double ClampHoursMinutes(double value);

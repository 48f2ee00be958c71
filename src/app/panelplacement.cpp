// Panel placement rules, kept apart from the widgets so they can be checked alone.
#include "app/panelplacement.h"

#include <cmath>

namespace {
int CenterAxis(int pos, int size, int area, int lastArea) {
    if (size < area) return (area - size) / 2;
    if (area - lastArea > 0 && pos < area - size) pos += area - lastArea;
    if (pos > 0) pos = 0;
    return pos;
}

// One axis of the held drag: `pos`, `size` of the panel, `area` size, mouse `m`, grab `g`.
int DragAxis(int pos, int size, int area, int m, int* g) {
    int d;
    if (size > area && pos + size <= area && m < *g) {
        d = pos + size < area ? area - pos - size : 0;
        *g = m;
    } else if (size > area && pos >= 0 && m > *g) {
        d = pos > 0 ? -pos : 0;
        *g = m;
    } else if (area > size && pos <= 0 && m < *g) {
        d = -pos;
        *g = m;
    } else if (area > size && pos + size >= area && m > *g) {
        d = area - pos - size;
        *g = m;
    } else {
        d = m - *g;
    }
    return d;
}
}  // namespace

QPoint MoveFormCenter(const QRect& panel, const QSize& area, const QSize& lastArea) {
    return {CenterAxis(panel.left(), panel.width(), area.width(), lastArea.width()),
            CenterAxis(panel.top(), panel.height(), area.height(), lastArea.height())};
}

QPoint DragPanelStep(const QRect& panel, const QSize& area, const QPoint& mouse, QPoint* grab) {
    int gx = grab->x(), gy = grab->y();
    const int dx = DragAxis(panel.left(), panel.width(), area.width(), mouse.x(), &gx);
    const int dy = DragAxis(panel.top(), panel.height(), area.height(), mouse.y(), &gy);
    *grab = QPoint(gx, gy);
    return {dx, dy};
}

double ClampHoursMinutes(double value) {
    if (value < 0) return value;
    const double whole = std::floor(value);
    // A small tolerance so that 12.59 stored as 12.590000001 is not taken for more.
    if (value - whole > 0.59 + 1e-9) return whole + 0.59;
    return value;
}

// Bevel drawing shared by panels and the clock.
#include "panelview/bevel.h"

#include <QPainter>
#include <QString>

// Any other name, including an empty one, gives kBevelNone, and DrawBevel then draws nothing and
// returns the rectangle unchanged.
int BevelFromName(const QString& name) {
    if (name == "bvLowered") return kBevelLowered;
    if (name == "bvRaised") return kBevelRaised;
    if (name == "bvSpace") return kBevelSpace;
    return kBevelNone;
}

QRect DrawBevel(QPainter& p, const QRect& r, int kind, int width) {
    if (kind == kBevelNone || width <= 0) return r;
    const QColor light(255, 255, 255), dark(160, 160, 160);
    QRect box = r;
    // Each pass draws one pixel-wide ring and shrinks the box by one pixel on every side, so width
    // 2 on 0,0 10x10 returns 2,2 6x6. A space bevel draws no lines but still takes its width.
    for (int i = 0; i < width; ++i) {
        if (kind != kBevelSpace) {
            const QColor topLeft = kind == kBevelRaised ? light : dark;
            const QColor bottomRight = kind == kBevelRaised ? dark : light;
            p.setPen(topLeft);
            p.drawLine(box.topLeft(), box.topRight());
            p.drawLine(box.topLeft(), box.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(box.bottomLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomRight());
        }
        box.adjust(1, 1, -1, -1);
    }
    return box;
}

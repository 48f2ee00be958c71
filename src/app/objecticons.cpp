// Object status icons drawn with QPainter: gears, envelopes, cylinders, a clipboard, signs.
#include "app/objecticons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <cmath>

#include "app/iconrules.h"

namespace {
// The pixmap is 26 by 20, and every drawing helper below uses absolute coordinates inside that
// box.
constexpr int kW = 26;
constexpr int kH = 20;

void Gear(QPainter& p, QPointF c, double r, const QColor& fill) {
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = M_PI * i / teeth;
        const double a1 = M_PI * (i + 1) / teeth;
        const double rr = (i % 2 == 0) ? r : r * 0.72;
        const QPointF p0 = c + QPointF(std::cos(a0) * rr, std::sin(a0) * rr);
        const QPointF p1 = c + QPointF(std::cos(a1) * rr, std::sin(a1) * rr);
        // Only the first point starts the subpath. Every later lineTo joins onto the previous
        // chord, which keeps the outline as one closed shape.
        if (i == 0) path.moveTo(p0);
        path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    path.addEllipse(c, r * 0.3, r * 0.3);
    // With odd-even filling, the hub ellipse of 0.3 r added above is left as a hole instead of
    // being painted over.
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(fill.darker(160), 0.8));
    p.setBrush(fill);
    p.drawPath(path);
}

void Gears(QPainter& p, const QColor& colour) {
    Gear(p, QPointF(8, 9), 6.5, colour);
    // The second gear is smaller, lighter and lower right. It is drawn after the first, so it
    // overlaps it.
    Gear(p, QPointF(16.5, 13), 5, colour.lighter(115));
}

// The mark occupies x 21 to 24 at the right edge. It is drawn after the gears, so it lies on top
// of them.
void Exclamation(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawRect(QRectF(21, 1.5, 3, 11));
    p.drawEllipse(QRectF(21, 14.5, 3, 3));
}

void Prohibition(QPainter& p, QRectF box) {
    p.setBrush(Qt::white);
    // The pen width scales with the box: 17/7 ≈ 2.4 for the full sign and 10/7 ≈ 1.4 for the small
    // one.
    p.setPen(QPen(QColor(210, 0, 0), box.width() / 7.0));
    p.drawEllipse(box);
    const double d = box.width() * 0.3;
    // The bar runs from the top-left corner to the bottom-right corner, each inset by 0.3 of the
    // width on both axes.
    p.drawLine(box.topLeft() + QPointF(d, d), box.bottomRight() - QPointF(d, d));
}

void Envelope(QPainter& p, const QColor& colour) {
    const QRectF r(3, 4, 20, 13);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawRect(r);
    p.setPen(QPen(Qt::white, 1.4));
    // Two lines from the top corners meet one unit below the centre and draw the flap.
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 1));
}

void Cylinder(QPainter& p, const QColor& colour) {
    const QRectF body(6, 3, 14, 14);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawRect(QRectF(body.left(), body.top() + 2, body.width(), body.height() - 4));
    p.drawEllipse(QRectF(body.left(), body.bottom() - 4, body.width(), 4));
    p.setPen(Qt::NoPen);
    // This penless fill covers the body's bottom edge and the upper half of the bottom ellipse's
    // outline, leaving only the side lines and the lower curve.
    p.drawRect(QRectF(body.left() + 0.5, body.top() + 2, body.width() - 1, body.height() - 4));
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour.lighter(130));
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 4));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so this arc starts at 180° and sweeps 180°, drawing
    // the lower half as a band across the body.
    p.drawArc(QRectF(body.left(), body.top() + 5, body.width(), 4), 180 * 16, 180 * 16);
}

void Clipboard(QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 30), 1));
    p.setBrush(QColor(190, 140, 70));
    p.drawRoundedRect(QRectF(6, 2, 14, 17), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 5, 10, 12));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(10, 1, 6, 3));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // This draws three text lines, at y 8, 11 and 14.
    for (int y = 8; y <= 14; y += 3) p.drawLine(QPointF(9.5, y), QPointF(16.5, y));
}
}  // namespace

QPixmap DrawObjectIcon(int index) {
    // An index outside 0 to Count−1 returns a null pixmap.
    if (index < 0 || index >= objicon::Count) return QPixmap();
    QPixmap pixmap(kW, kH);
    // The transparent fill keeps everything outside the drawn shapes see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(150, 150, 150), green(40, 170, 40);
    switch (index) {
        case objicon::StateNone:
            Gears(p, grey);
            break;
        case objicon::StateAlarm:
            Gears(p, grey);
            Exclamation(p);
            break;
        case objicon::StateBit0:
            Gears(p, green);
            break;
        case objicon::StateBoth:
            Gears(p, green);
            Exclamation(p);
            break;
        case objicon::NoLink:
            Prohibition(p, QRectF(5, 1, 17, 17));
            break;
        case objicon::NewData:
            Envelope(p, QColor(40, 90, 220));
            break;
        case objicon::NewDataAlarm:
            Envelope(p, QColor(220, 30, 30));
            break;
        case objicon::NoDevices:
            Cylinder(p, QColor(60, 110, 220));
            break;
        case objicon::HistoryRoot:
            Clipboard(p);
            break;
        case objicon::NoPanelFile:
            Cylinder(p, QColor(190, 205, 230));
            // The small sign sits in the lower right over the cylinder. Its box, 15 to 25 by 9 to
            // 19, still fits within 26 by 20.
            Prohibition(p, QRectF(15, 9, 10, 10));
            break;
    }
    return pixmap;
}

const QIcon& ObjectIcon(int index) {
    // The static local is built once, on the first call, which renders every icon a single time.
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> all;
        for (int i = 0; i < objicon::Count; ++i) all.append(QIcon(DrawObjectIcon(i)));
        return all;
    }();
    // An out-of-range index gets a reference to this static empty icon, so the returned reference
    // always stays valid.
    static const QIcon none;
    return (index >= 0 && index < icons.size()) ? icons[index] : none;
}

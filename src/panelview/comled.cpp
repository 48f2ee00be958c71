// Draws the panel lamp with a radial highlight so that on and off read at a glance.
#include "panelview/comled.h"

#include <QPainter>
#include <QRadialGradient>

ComLed::ComLed(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground, false);
}

ComLed::Kind ComLed::KindFromName(const QString& name) {
    if (name == "lkGreenLight") return Kind::Green;
    if (name == "lkBlueLight") return Kind::Blue;
    if (name == "lkYellowLight") return Kind::Yellow;
    if (name == "lkPurpleLight") return Kind::Purple;
    if (name == "lkBulb") return Kind::Bulb;
    if (name == "lkCustom") return Kind::Custom;
    return Kind::Red;
}

void ComLed::setKind(Kind kind) {
    // An equal value returns early, so repeated updates from the model cause no repaint.
    if (kind_ == kind) return;
    kind_ = kind;
    update();
}

void ComLed::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void ComLed::setGlyphs(const QImage& on, const QImage& off) {
    glyphOn_ = on;
    glyphOff_ = off;
    update();
}

QColor ComLed::lampColor() const {
    QColor c;
    switch (kind_) {
        case Kind::Green:
            c = QColor(0, 220, 0);
            break;
        case Kind::Blue:
            c = QColor(40, 90, 255);
            break;
        case Kind::Yellow:
            c = QColor(255, 230, 0);
            break;
        case Kind::Purple:
            c = QColor(200, 0, 220);
            break;
        case Kind::Bulb:
            c = QColor(255, 245, 170);
            break;
        // Red and Custom both land here, so a custom lamp without glyphs is drawn red.
        default:
            c = QColor(255, 0, 0);
            break;
    }
    // An unlit lamp keeps its hue, dimmed, so the operator still sees which lamp it is.
    return on_ ? c : c.darker(300);
}

void ComLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& glyph = on_ ? glyphOn_ : glyphOff_;
    // A picture for the current state replaces the drawn lamp and is centred. If only one state
    // has a picture, only that state uses it and the other falls back to the drawn lamp.
    if (!glyph.isNull()) {
        p.drawImage(QPoint((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter is the smaller side less 4 pixels, never below 4, so a 25x25 lamp draws a
    // 21-pixel circle.
    const int d = qMax(4, qMin(width(), height()) - 4);
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    const QColor c = lampColor();
    // The highlight centre is moved up and left by a fifth of the diameter, so the lamp looks lit
    // from the top left.
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    g.setColorAt(0, on_ ? c.lighter(170) : c.lighter(140));
    g.setColorAt(0.6, c);
    g.setColorAt(1, c.darker(160));
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(g);
    p.drawEllipse(r);
}

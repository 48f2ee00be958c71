// Status lamp drawing and the panel area's resize report.
#include "app/statuslamp.h"

#include <QPainter>
#include <QResizeEvent>

StatusLamp::StatusLamp(QWidget* parent) : QWidget(parent) {
    // The fixed size matches sizeHint, so layouts never stretch the lamp.
    setFixedSize(14, 14);
}

void StatusLamp::setOn(bool on) {
    // An unchanged state skips the repaint.
    if (on_ == on) return;
    on_ = on;
    update();
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = on_ ? QColor(0, 220, 0) : QColor(0, 80, 0);
    // The gradient centre at (5, 5), lighter toward the middle, gives the lamp an upper-left
    // highlight.
    QRadialGradient g(QPointF(5, 5), 8);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(1, colour);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(g);
    // The circle is inset by 1.5 so its 1-pixel pen stays inside the 14 by 14 widget.
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
}

PanelArea::PanelArea(QWidget* parent) : QWidget(parent) {
    // Without auto-fill, the grey Window colour set below would not be painted behind the panels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));  // clGray
    setPalette(pal);
}

void PanelArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The callback is optional and is only called when set, after the base handling, with the new
    // size.
    if (onResize) onResize(event->size().width(), event->size().height());
}

// Paints the clock's time centred inside its bevels and keeps it current.
#include "panelview/rxclock.h"

#include <QPainter>
#include <QTimer>

#include "panelview/bevel.h"

// The timer belongs to the widget and fires every second. shown_ is set now so the first paint has
// a time before the first tick.
RxClock::RxClock(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    shown_ = QTime::currentTime();
    connect(timer_, &QTimer::timeout, this, &RxClock::tick);
    timer_->start(1000);
}

void RxClock::setShowSeconds(bool show) {
    seconds_ = show;
    update();
}

void RxClock::setBevels(int outer, int inner) {
    outer_ = outer;
    inner_ = inner;
    update();
}

QString RxClock::textFor(const QTime& time) const {
    return time.toString(seconds_ ? "HH:mm:ss" : "HH:mm");
}

// Reads the clock again on each tick instead of adding a second, so timer lateness never adds up.
void RxClock::tick() {
    shown_ = QTime::currentTime();
    update();
}

void RxClock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (autoFillBackground()) p.fillRect(rect(), palette().color(backgroundRole()));
    QRect r = rect();
    // Both bevels are one pixel wide, outer first; the time is centred in the rectangle left
    // inside them.
    r = DrawBevel(p, r, outer_, 1);
    r = DrawBevel(p, r, inner_, 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

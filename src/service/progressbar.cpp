// Progress window: a bar that repaints at once and a timer that hides it after a pause.
#include "service/progressbar.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

// Creates a fixed-size, always-on-top dialog with a 0..100 bar and a single-shot timer wired to
// close(). ShowProgress stops and restarts that timer on every call, so the window stays up while
// callers keep reporting and closes closeDelay ms after the last call. A hidden window or a new
// caption resets the bar, centres the window on the primary screen and pumps events so it paints
// before the caller's work continues.
TF_ProgressBar::TF_ProgressBar(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("F_ProgressBar");
    setFixedSize(357, 54);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    setPalette(pal);
    bar_ = new QProgressBar(this);
    bar_->setGeometry(8, 16, 341, 25);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
}

void TF_ProgressBar::ShowProgress(int position, int maximum, const QString& caption,
                                  int closeDelay) {
    timer_->stop();
    if (isHidden() || windowTitle() != caption) {
        bar_->setValue(0);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        setWindowTitle(caption);
        raise();
        QCoreApplication::processEvents();
    }
    // A position of 0 or less only shows the window or changes its title. Otherwise the maximum is
    // raised to at least 1 and the position capped: (150, 100) shows 100 of 100.
    if (position > 0) {
        bar_->setMaximum(qMax(maximum, 1));
        bar_->setValue(qMin(position, bar_->maximum()));
        QCoreApplication::processEvents();
    }
    timer_->start(qMax(closeDelay, 0));
}

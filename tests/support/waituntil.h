// Runs the event loop (the modem worker's hand-overs) until a condition holds, with a deadline.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Gives up after `seconds`, so a broken link fails the test instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds = 10) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds) * 1000) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return condition();
}

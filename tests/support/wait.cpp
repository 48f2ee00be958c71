// Waiting in tests for work done on other threads or in other processes.
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    for (int i = 0; i < seconds * 200; ++i) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return condition();
}

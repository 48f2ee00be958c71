// A clock that moves only when told to or when something sleeps on it, so a 25 s wait runs
// in microseconds and a journal row gets the time the test chose.
#pragma once

#include <QDateTime>
#include <atomic>

#include "common/clock.h"

class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)))
        : start_(start) {}
    QDateTime Now() const override { return start_.addMSecs(ms_); }
    qint64 NowMs() const override { return ms_; }
    void SleepMs(int ms) override { ms_ += ms; }

    void set(const QDateTime& now) {
        start_ = now;
        ms_ = 0;
    }
    void advanceMs(qint64 ms) { ms_ += ms; }
    void advanceSecs(qint64 s) { ms_ += s * 1000; }

private:
    QDateTime start_;
    std::atomic<qint64> ms_{0};
};

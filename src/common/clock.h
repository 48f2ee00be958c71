// The station's one clock: wall time for the store and the icon pass, monotonic time and
// sleeps for the modem worker. Tests pass their own (tests/support/manualclock.h).
#pragma once

#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall time, as journal rows and supervision checks read it.
    virtual QDateTime Now() const = 0;
    // Monotonic milliseconds, for waits and elapsed times.
    virtual qint64 NowMs() const = 0;
    // Blocks the calling thread; a test clock only moves its time on.
    virtual void SleepMs(int ms) = 0;

    // The real clock; lives for the whole program.
    static Clock& System();
};

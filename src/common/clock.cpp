// The real clock.
#include "common/clock.h"

#include <chrono>
#include <thread>

namespace {
// The implementation behind Clock::System().
class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    // The steady_clock epoch is unspecified, so only differences between two readings mean
    // anything.
    qint64 NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int ms) override {
        // Zero or negative waits return at once.
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
}  // namespace

Clock& Clock::System() {
    // A function-local static is built on the first call; since C++11 its initialisation is
    // thread-safe.
    static SystemClock clock;
    return clock;
}

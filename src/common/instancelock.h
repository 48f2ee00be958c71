// One station per program folder: an advisory lock held for the life of the process.
#pragma once

#include <QString>

// Two stations on one folder would share DB.ABS, the INI files and the modem: the second
// one must stop before it reads or writes any of them. The lock sits in a file of its own
// ("station.lock"), never removed, so it is taken before DB.ABS is even looked at, and the
// system drops it when the process ends, also after a crash.
class InstanceLock {
public:
    // Tries to take the lock of the folder at once; never waits.
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock was not taken, in Russian; empty when it is held.
    QString refusal() const { return refusal_; }

private:
    int fd_ = -1;
    QString refusal_;
};

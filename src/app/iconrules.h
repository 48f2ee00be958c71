// The object status icon decision: what one object's devices add up to (icons 0..9).
#pragma once
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

namespace objicon {
enum Icon {
    StateNone = 0,     // neither bit
    StateAlarm = 1,    // alarm bit
    StateBit0 = 2,     // state bit 0
    StateBoth = 3,     // both bits
    NoLink = 4,        // no GSM registration, or a supervised device is overdue
    NewData = 5,       // NewDataType 1
    NewDataAlarm = 6,  // NewDataType 2
    NoDevices = 7,
    HistoryRoot = 8,
    NoPanelFile = 9,
    Count = 10
};
}  // namespace objicon

// What the icon pass reads of one device.
struct DeviceIconFacts {
    int deviceState = 0;        // DeviceState 0..3
    QDateTime svCheckDateTime;  // invalid: never checked (counts from the zero date)
    int svCheckInterval = 0;    // seconds; 0 = not supervised
    int newDataType = 0;        // 0, 1, 2
};

// 2 x state bit 0 + alarm bit.
inline int DeviceStateNumber(bool stateBit0, bool alarmBit) {
    return 2 * int(stateBit0) + int(alarmBit);
}

// True when a supervised device's last check lies more than its interval + 10 % back:
// whole seconds elapsed > interval x 1.1 rounded.
bool LinkCheckOverdue(const DeviceIconFacts& device, const QDateTime& now);

// The icon of one object. Devices are read one at a time, in list order, through
// `readDevice`, which returns nothing when the pass must stop (the tree is being rebuilt);
// the first device with a new-data marker decides and the rest are not read.
int DecideObjectIcon(
    const QStringList& deviceIds, bool gsmRegistered, bool panelFileExists,
    const std::function<std::optional<DeviceIconFacts>(const QString&)>& readDevice,
    const QDateTime& now);

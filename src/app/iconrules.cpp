// The object status icon decision as a plain function, shared by the icon thread and tests.
#include "app/iconrules.h"

#include <cmath>

bool LinkCheckOverdue(const DeviceIconFacts& device, const QDateTime& now) {
    if (device.svCheckInterval <= 0) return false;
    // A device never checked counts from the zero date: overdue until its first check.
    if (!device.svCheckDateTime.isValid()) return true;
    const qint64 elapsed = device.svCheckDateTime.msecsTo(now) / 1000;
    // Rounded half to even, as the target's rounding does.
    const qint64 limit = qint64(std::nearbyint(device.svCheckInterval * 1.1));
    return elapsed > limit;
}

int DecideObjectIcon(
    const QStringList& deviceIds, bool gsmRegistered, bool panelFileExists,
    const std::function<std::optional<DeviceIconFacts>(const QString&)>& readDevice,
    const QDateTime& now) {
    if (deviceIds.isEmpty()) return objicon::NoDevices;
    if (!gsmRegistered) return objicon::NoLink;
    if (!panelFileExists) return objicon::NoPanelFile;
    bool bit0 = false, alarm = false, link = true;
    int lastMarker = 0;
    for (const QString& id : deviceIds) {
        const std::optional<DeviceIconFacts> device = readDevice(id);
        if (!device) break;
        lastMarker = device->newDataType;
        if (lastMarker == 1 || lastMarker == 2) break;
        if (device->deviceState == 2 || device->deviceState == 3) bit0 = true;
        if (device->deviceState == 1 || device->deviceState == 3) alarm = true;
        if (LinkCheckOverdue(*device, now)) link = false;
    }
    if (lastMarker == 1) return objicon::NewData;
    if (lastMarker == 2) return objicon::NewDataAlarm;
    if (!link) return objicon::NoLink;
    return DeviceStateNumber(bit0, alarm);
}

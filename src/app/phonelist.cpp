// Phones of a group: identifiers first (once each), then phones (once each).
#include "app/phonelist.h"

#include <QRegularExpression>

#include "app/stationstore.h"

// Example: two objects that both list "A" produce a single phone lookup for "A". Results keep the
// order in which each identifier and phone first appears.
QStringList CollectPhones(StationStore& store, const QStringList& objectNames) {
    // The alternation tries \r\n before \r, so a CRLF pair counts as a single break instead of
    // leaving an empty entry.
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    QStringList ids;
    for (const QString& name : objectNames)
        for (const QString& id : store.GetObjectDeviceList(name).split(lineBreak))
            if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
    QStringList phones;
    for (const QString& id : ids) {
        const QString phone = store.GetDevicePhone(id);
        if (!phone.isEmpty() && !phones.contains(phone)) phones.append(phone);
    }
    return phones;
}

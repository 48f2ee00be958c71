// Phones of a group: identifiers first (once each), then phones (once each).
#include "station/phonelist.h"

#include <QRegularExpression>

#include "store/dbmanager.h"

// Two passes: first every device identifier of the named objects, each once, then the phones of
// those identifiers.
QStringList CollectPhones(const DBManager& db, const QStringList& objectNames) {
    // Stored device lists end every line with CR LF, so the empty piece after the last break is
    // skipped below.
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    QStringList ids;
    for (const QString& name : objectNames)
        for (const QString& id : db.objects().GetObjectDeviceList(name).split(lineBreak))
            if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
    QStringList phones;
    for (const QString& id : ids) {
        const QString phone = db.devices().GetDevicePhone(id);
        // Devices sharing a phone yield it once: identifiers A and B both with phone X give one X.
        if (!phone.isEmpty() && !phones.contains(phone)) phones.append(phone);
    }
    return phones;
}

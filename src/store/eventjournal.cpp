// The event journal of the data module.
#include "store/eventjournal.h"

#include <vector>

#include <QHash>

#include "common/regional.h"
#include "store/bindvalue.h"
#include "store/objectregistry.h"
#include "store/sqlite.h"
#include "store/storesession.h"
#include "store/storetime.h"

void EventJournal::AddEvent(const QString& eventName, const QString& eventGroup,
                            const QString& objectName, const QString& phone,
                            const QString& deviceID, int colour) {
    // Only the first non-empty source is used. A phone wins over an object name, and the name wins
    // over a device, even when several are given.
    QStringList entries;
    if (!phone.isEmpty()) {
        entries = objects_.GetObjectIDsByPhone(phone);
    } else if (!objectName.isEmpty()) {
        entries << objects_.GetObjectID(objectName);
    } else if (!deviceID.isEmpty()) {
        entries = objects_.GetObjectIDsByDevice(deviceID);
    }

    QList<qint64> objectIDs;
    QStringList names;
    for (const QString& entry : std::as_const(entries)) {
        objectIDs << entry.toLongLong();  // 0 when not a number
        names << objects_.GetObjectName(entry);
    }
    // When no object is found, one row is still written, with ObjectID 0. FillEventObjectList
    // shows that value as kNoObjectEntry.
    if (objectIDs.isEmpty()) objectIDs << 0;
    // For example, names A and B give "[A], [B]". With no names the text is empty, and the line
    // ends with the space after eventName.
    const QString brackets = names.isEmpty() ? QString() : "[" + names.join("], [") + "]";

    // One moment for every row of the event and for its list line.
    const QDateTime now = session_.Now();
    const QString stored = storetime::ToStored(now);
    for (qint64 objectID : std::as_const(objectIDs)) {
        // One row is inserted per object. All the rows share the same stored text, so a
        // multi-object event sorts as a single moment.
        session_.Insert("Events",
                        {"EventDateTime", "EventName", "EventGroup", "EventRecColor", "ObjectID"},
                        {stored, eventName, eventGroup, colour, objectID});
    }
    // The hook runs only after every row has been inserted. If no hook is set, the event is
    // written with no list line.
    if (session_.hooks().OnRecentEvent)
        session_.hooks().OnRecentEvent(
            regional::FormatDateTime(now) + ": " + eventName + ' ' + brackets, colour);
}

QList<EventListRow> EventJournal::LoadEventList(const QList<CheckEntry>& groups,
                                                const QList<CheckEntry>& objects,
                                                const QString& from, const QString& to) const {
    const QString caption = "Получение списка событий";
    session_.ShowProgress(0, 1, caption, 5000);

    // Both bounds are converted to the stored form and compared with >= and <=, so rows exactly at
    // from or to are included.
    QList<QVariant> values = {storetime::ToStored(from), storetime::ToStored(to)};
    QString sql =
        "SELECT EventDateTime, EventName, EventGroup, ObjectID, EventRecColor FROM main.Events "
        "WHERE EventDateTime>=? AND EventDateTime<=?";
    // No checked entry in a list means no condition on it.
    qsizetype checkedGroups = 0;
    for (const CheckEntry& g : groups) {
        if (!g.checked) continue;
        values << g.text;
        ++checkedGroups;
    }
    // Values are appended in the same order as the marks. For example, two checked groups and one
    // checked object give values from, to, g1, g2, id, and the SQL reads "...<=? AND EventGroup IN
    // (?,?) AND ObjectID IN (?)".
    if (checkedGroups > 0) sql += " AND EventGroup IN (" + ParameterMarks(checkedGroups) + ")";
    qsizetype checkedObjects = 0;
    for (const CheckEntry& o : objects) {
        if (!o.checked) continue;
        const QString id =
            o.text == kNoObjectEntry ? QStringLiteral("0") : objects_.GetObjectID(o.text);
        values << NumberOrText(id);
        ++checkedObjects;
    }
    if (checkedObjects > 0) sql += " AND ObjectID IN (" + ParameterMarks(checkedObjects) + ")";
    // Sorting by rowid within one moment keeps the per-object rows of a single event in the order
    // they were inserted.
    sql += " ORDER BY EventDateTime, rowid";

    struct Raw {
        QString time, name, group, objectID, colour;
    };
    std::vector<Raw> raw;
    {
        auto q = session_.Db().Prepare(sql);
        for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
        while (q.Step()) raw.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4)});
    }

    QList<EventListRow> table;
    QHash<QString, QString> names;  // one lookup per object in one load
    const int count = int(raw.size());
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Progress is reported per row, against the row count, with the shorter close delay.
        session_.ShowProgress(i + 1, count, caption, 500);
        const Raw& r = raw[size_t(i)];
        // The name cache means 1000 rows over 3 objects cost 3 name lookups.
        auto it = names.constFind(r.objectID);
        if (it == names.constEnd())
            it = names.insert(r.objectID, objects_.GetObjectName(r.objectID));
        table.append({storetime::ToRegional(r.time), r.name, r.group, it.value(), r.colour});
    }
    return table;
}

QList<CheckEntry> EventJournal::FillEventGroupList() const {
    const QString caption = "Формирование списка групп событий";
    session_.ShowProgress(0, 100, caption, 5000);
    QStringList groups;
    {
        // GROUP BY returns each group once, and every group is checked. A list passed back
        // unchanged therefore filters on all the groups present.
        auto q = session_.Db().Cached(
            "SELECT EventGroup FROM main.Events GROUP BY EventGroup ORDER BY EventGroup");
        while (q.Step()) groups << q.Text(0);
    }
    QList<CheckEntry> list;
    for (int i = 0; i < groups.size(); ++i) {
        session_.ShowProgress(i + 1, int(groups.size()), caption, 500);
        list.append({groups[i], true});
    }
    return list;
}

QList<CheckEntry> EventJournal::FillEventObjectList() const {
    session_.ShowProgress(0, 100, "Формирование списка объектов", 5000);
    QStringList ids;
    {
        // Each ObjectID present is returned once, in ObjectID order.
        auto q = session_.Db().Cached(
            "SELECT ObjectID FROM main.Events GROUP BY ObjectID ORDER BY ObjectID");
        while (q.Step()) ids << q.Text(0);
    }
    QList<CheckEntry> list;
    for (int i = 0; i < ids.size(); ++i) {
        session_.ShowProgress(i + 1, int(ids.size()), "Получение списка объектов", 500);
        // ID "0" maps to kNoObjectEntry. Any other ID that gets an empty name is taken as an
        // object deleted since.
        const QString entry = ids[i] == "0" ? kNoObjectEntry : objects_.GetObjectName(ids[i]);
        // Objects deleted since are left out.
        if (!entry.isEmpty()) list.append({entry, true});
    }
    return list;
}

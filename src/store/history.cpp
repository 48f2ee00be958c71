// The state history and the event journal of the data module.
#include <QHash>
#include <vector>

#include "common/hextext.h"
#include "common/regional.h"
#include "store/bindvalue.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "store/storetime.h"

namespace {

// Builds count comma-separated marks, for example 3 gives "?,?,?". Every caller passes at least 1.
QString Marks(qsizetype count) {
    return QString("?,").repeated(count).chopped(1);
}

}  // namespace

QString DBManager::ZeroPacket(const QString& deviceID) {
    // The result is 268 zero characters, then the device ID, then "00". For example, ID "D1" gives
    // 272 characters. The state readers return it when a device has no state.
    return QString(268, '0') + deviceID + "00";
}

// --- States ---

void DBManager::AddState(const QString& deviceID, const QString& date, const QString& time,
                         const QString& packet, const QString& state) {
    // Date and time are joined with a space before conversion. The packet is stored as hex text
    // from AnsiToHex.
    InsertBoth(
        "States", {"DeviceID", "StateDateTime", "State", "DeviceState"},
        {deviceID, storetime::ToStored(date + ' ' + time), AnsiToHex(packet), NumberOrText(state)});
}

bool DBManager::IsNewestState(const QString& moment, const QString& deviceID) {
    const QString stored = storetime::ToStored(moment);
    // True unless some row for this device is strictly later. A row at the same moment, or a
    // device with no rows, still counts as newest.
    return SelectText(
               "SELECT EXISTS (SELECT 1 FROM MEMORY.States "
               "WHERE DeviceID=? AND StateDateTime>?)",
               {deviceID, stored}) != "1";
}

QString DBManager::GetStateAt(const QString& moment, const QString& deviceID) {
    // Takes the latest row at or before the moment. Among rows with equal time, the highest rowid
    // (the last inserted) wins.
    QString state = SelectText(
        "SELECT State FROM MEMORY.States WHERE DeviceID=? AND StateDateTime<=? "
        "ORDER BY StateDateTime DESC, rowid DESC LIMIT 1",
        {deviceID, storetime::ToStored(moment)});
    // One trailing NUL character is removed before the empty check, so a state that was only a NUL
    // gives ZeroPacket.
    if (state.endsWith(QChar(0))) state.chop(1);
    return state.isEmpty() ? ZeroPacket(deviceID) : state;
}

void DBManager::GetObjectStatesAt(const QString& moment, const QStringList& deviceIDs,
                                  QStringList* states) {
    // The output is cleared first and then filled in input order, one statement per identifier. A
    // repeated identifier yields a repeated entry.
    states->clear();
    const QString stored = storetime::ToStored(moment);
    for (const QString& id : deviceIDs) {
        QString state = SelectText(
            "SELECT State FROM MEMORY.States WHERE DeviceID=? AND StateDateTime<=? "
            "ORDER BY StateDateTime DESC, rowid DESC LIMIT 1",
            {id, stored});
        if (state.endsWith(QChar(0))) state.chop(1);
        states->append(state.isEmpty() ? ZeroPacket(id) : state);
    }
}

void DBManager::GetStateHistory(const QStringList& deviceIDs,
                                const std::optional<StatePeriod>& period, int limit,
                                QStringList* times, QStringList* combinedStates) {
    times->clear();
    if (combinedStates) combinedStates->clear();
    // No identifiers, no rows (rather than a statement the engine refuses).
    if (deviceIDs.isEmpty()) return;

    // Each identifier's own index range, merged by the sort: a few thousand rows of the
    // object's devices instead of a walk down the whole time index.
    QString sql =
        "SELECT StateDateTime, DeviceState, DeviceID FROM MEMORY.States "
        "INDEXED BY idxDeviceID_StateDateTime WHERE ";
    QList<QVariant> values;
    // Both period bounds are exclusive here. With a period, rows come oldest first; without one,
    // newest first, so a limit then keeps the latest rows.
    if (period) {
        sql += "StateDateTime>? AND StateDateTime<? AND ";
        values << storetime::ToStored(period->from) << storetime::ToStored(period->to);
    }
    // The bind values follow the marks: period bounds, then identifiers, then the limit. A limit
    // of 0 or less adds no LIMIT clause.
    sql += "DeviceID IN (" + Marks(deviceIDs.size()) + ")";
    for (const QString& id : deviceIDs) values << id;
    sql += period ? " ORDER BY StateDateTime, rowid" : " ORDER BY StateDateTime DESC, rowid DESC";
    if (limit > 0) {
        sql += " LIMIT ?";
        values << limit;
    }

    // Slot of every distinct identifier, for the combined states.
    QHash<QString, int> slotOf;
    // Repeated identifiers share one slot. For example, a, b, a gives a:0 and b:1.
    for (const QString& id : deviceIDs)
        if (!slotOf.contains(id)) slotOf.insert(id, int(slotOf.size()));
    std::vector<int> rowSlot;
    std::vector<int> rowState;

    auto q = Db().Prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    QString lastTime, lastHistory;
    while (q.Step()) {
        // Neighbouring rows often share a time; format it once.
        const QString stored = q.Text(0);
        // Consecutive rows often carry the same stored text. For example, three rows at one moment
        // call ToHistory once.
        if (stored != lastTime) {
            lastTime = stored;
            lastHistory = storetime::ToHistory(stored);
        }
        times->append(lastHistory);
        if (combinedStates) {
            rowState.push_back(q.Text(1).toInt());
            // A row whose identifier has no slot is recorded as -1, and the sweep below leaves its
            // counts unchanged.
            rowSlot.push_back(slotOf.value(q.Text(2), -1));
        }
    }
    if (!combinedStates) return;

    // One sweep from the last row back: at row r each device's slot holds its first row at
    // or after r, which is what the object showed at that row.
    const qsizetype rows = qsizetype(rowState.size());
    // A slot holding -1 means no row of that device has been seen yet.
    std::vector<int> latest(slotOf.size(), -1);
    int withA = 0, withB = 0;  // devices whose latest state has state bit 0 / the alarm bit
    auto hasA = [](int s) { return s == 2 || s == 3; };
    auto hasB = [](int s) { return s == 1 || s == 3; };
    QStringList combined(rows);
    // Worked example, ascending rows r0 a=2, r1 b=1, r2 a=0. At r2, a=0 gives "0". At r1, b=1 adds
    // one with the alarm bit, giving "1". At r0, a changes from 0 to 2, adding one with bit 0,
    // giving "3".
    for (qsizetype r = rows - 1; r >= 0; --r) {
        const int slot = rowSlot[r];
        if (slot >= 0) {
            const int old = latest[slot];
            const int now = rowState[r];
            if (old >= 0) {
                withA -= hasA(old);
                withB -= hasB(old);
            }
            withA += hasA(now);
            withB += hasB(now);
            latest[slot] = now;
        }
        // Each entry is 0 to 3: 2 when any device's state has bit 0, plus 1 when any has the alarm
        // bit.
        combined[r] = QString::number(2 * (withA > 0) + (withB > 0));
    }
    *combinedStates = std::move(combined);
}

QString DBManager::CountStatesAfter(const QString& date) {
    // Counts rows strictly after the date and returns the number as text.
    return SelectText("SELECT count(*) FROM MEMORY.States WHERE StateDateTime>?",
                      {storetime::ToStored(date)});
}

void DBManager::DeleteStatesBefore(const QString& date) {
    // Deletes rows strictly before the date; a row exactly at the date stays.
    WriteBoth("DELETE FROM {DB}.States WHERE StateDateTime<?", {storetime::ToStored(date)});
}

// --- Journal ---

void DBManager::AddEvent(const QString& eventName, const QString& eventGroup,
                         const QString& objectName, const QString& phone, const QString& deviceID,
                         int colour) {
    QStringList entries;
    // Only the first non-empty source is used, in the order phone, object name, device.
    if (!phone.isEmpty()) {
        GetObjectIDsByPhone(phone, &entries);
    } else if (!objectName.isEmpty()) {
        entries << GetObjectID(objectName);
    } else if (!deviceID.isEmpty()) {
        GetObjectIDsByDevice(deviceID, &entries);
    }

    QList<qint64> objectIDs;
    QStringList names;
    for (const QString& entry : std::as_const(entries)) {
        objectIDs << entry.toLongLong();  // 0 when not a number
        names << GetObjectName(entry);
    }
    // With no object, one row with ObjectID 0 is still written.
    if (objectIDs.isEmpty()) objectIDs << 0;
    const QString brackets = names.isEmpty() ? QString() : "[" + names.join("], [") + "]";

    // One moment for every row of the event and for its list line.
    const QDateTime now = Clock();
    const QString stored = storetime::ToStored(now);
    for (qint64 objectID : std::as_const(objectIDs)) {
        InsertBoth("Events",
                   {"EventDateTime", "EventName", "EventGroup", "EventRecColor", "ObjectID"},
                   {stored, eventName, eventGroup, colour, objectID});
    }
    if (OnRecentEvent)
        OnRecentEvent(regional::FormatDateTime(now) + ": " + eventName + ' ' + brackets, colour);
}

QString DBManager::CountEventsAfter(const QString& date) {
    // Counts events strictly after the date and returns the number as text.
    return SelectText("SELECT count(*) FROM MEMORY.Events WHERE EventDateTime>?",
                      {storetime::ToStored(date)});
}

void DBManager::DeleteEventsBefore(const QString& date) {
    WriteBoth("DELETE FROM {DB}.Events WHERE EventDateTime<?", {storetime::ToStored(date)});
}

void DBManager::LoadEventList(QList<EventListRow>* table, const QList<CheckEntry>& groups,
                              const QList<CheckEntry>& objects, const QString& from,
                              const QString& to) {
    const QString caption = "Получение списка событий";
    ShowProgress(0, 1, caption, 5000);
    // The table is cleared before filling, so an empty result leaves it empty. The date bounds
    // below are inclusive.
    table->clear();

    QList<QVariant> values = {storetime::ToStored(from), storetime::ToStored(to)};
    QString sql =
        "SELECT EventDateTime, EventName, EventGroup, ObjectID, EventRecColor FROM MEMORY.Events "
        "WHERE EventDateTime>=? AND EventDateTime<=?";
    // No checked entry in a list means no condition on it.
    qsizetype checkedGroups = 0;
    for (const CheckEntry& g : groups) {
        if (!g.checked) continue;
        values << g.text;
        ++checkedGroups;
    }
    if (checkedGroups > 0) sql += " AND EventGroup IN (" + Marks(checkedGroups) + ")";
    qsizetype checkedObjects = 0;
    for (const CheckEntry& o : objects) {
        if (!o.checked) continue;
        // kNoObjectEntry filters on ObjectID 0; other entries are names looked up through
        // GetObjectID.
        const QString id = o.text == kNoObjectEntry ? QStringLiteral("0") : GetObjectID(o.text);
        values << NumberOrText(id);
        ++checkedObjects;
    }
    if (checkedObjects > 0) sql += " AND ObjectID IN (" + Marks(checkedObjects) + ")";
    sql += " ORDER BY EventDateTime, rowid";

    struct Raw {
        QString time, name, group, objectID, colour;
    };
    std::vector<Raw> raw;
    {
        auto q = Db().Prepare(sql);
        for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
        while (q.Step()) raw.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4)});
    }

    QHash<QString, QString> names;  // one lookup per object in one load
    const int count = int(raw.size());
    table->reserve(count);
    for (int i = 0; i < count; ++i) {
        ShowProgress(i + 1, count, caption, 500);
        const Raw& r = raw[size_t(i)];
        auto it = names.constFind(r.objectID);
        // The name cache keeps name lookups at one per distinct ObjectID per load.
        if (it == names.constEnd()) it = names.insert(r.objectID, GetObjectName(r.objectID));
        table->append({storetime::ToRegional(r.time), r.name, r.group, it.value(), r.colour});
    }
}

void DBManager::FillEventGroupList(QList<CheckEntry>* list) {
    const QString caption = "Формирование списка групп событий";
    ShowProgress(0, 100, caption, 5000);
    QStringList groups;
    {
        auto q = Db().Cached(
            "SELECT EventGroup FROM MEMORY.Events GROUP BY EventGroup ORDER BY EventGroup");
        while (q.Step()) groups << q.Text(0);
    }
    // The list is replaced, and each group is added checked.
    list->clear();
    for (int i = 0; i < groups.size(); ++i) {
        ShowProgress(i + 1, int(groups.size()), caption, 500);
        list->append({groups[i], true});
    }
}

void DBManager::FillEventObjectList(QList<CheckEntry>* list) {
    ShowProgress(0, 100, "Формирование списка объектов", 5000);
    QStringList ids;
    {
        auto q =
            Db().Cached("SELECT ObjectID FROM MEMORY.Events GROUP BY ObjectID ORDER BY ObjectID");
        while (q.Step()) ids << q.Text(0);
    }
    list->clear();
    for (int i = 0; i < ids.size(); ++i) {
        ShowProgress(i + 1, int(ids.size()), "Получение списка объектов", 500);
        // ID "0" maps to kNoObjectEntry; an empty name drops the entry.
        const QString entry = ids[i] == "0" ? kNoObjectEntry : GetObjectName(ids[i]);
        // Objects deleted since are left out.
        if (!entry.isEmpty()) list->append({entry, true});
    }
}

// The state history of the data module.
#include "store/statehistory.h"

#include <vector>

#include <QHash>

#include "codec/decoder.h"
#include "common/hextext.h"
#include "store/bindvalue.h"
#include "store/sqlite.h"
#include "store/storesession.h"
#include "store/storetime.h"

void StateHistory::AddState(const QString& deviceID, const QString& date, const QString& time,
                            const QString& packet, const QString& state) {
    session_.InsertBoth(
        "States", {"DeviceID", "StateDateTime", "State", "DeviceState"},
        {deviceID, storetime::ToStored(date + ' ' + time), AnsiToHex(packet), NumberOrText(state)});
}

bool StateHistory::IsNewestState(const QString& moment, const QString& deviceID) const {
    const QString stored = storetime::ToStored(moment);
    return session_.SelectText(
               "SELECT EXISTS (SELECT 1 FROM MEMORY.States "
               "WHERE DeviceID=? AND StateDateTime>?)",
               {deviceID, stored}) != "1";
}

QString StateHistory::StateAtStored(const QString& stored, const QString& deviceID) const {
    QString state = session_.SelectText(
        "SELECT State FROM MEMORY.States WHERE DeviceID=? AND StateDateTime<=? "
        "ORDER BY StateDateTime DESC, rowid DESC LIMIT 1",
        {deviceID, stored});
    if (state.endsWith(QChar(0))) state.chop(1);
    return state.isEmpty() ? codec::ZeroPacketText(deviceID) : state;
}

QString StateHistory::GetStateAt(const QString& moment, const QString& deviceID) const {
    return StateAtStored(storetime::ToStored(moment), deviceID);
}

QStringList StateHistory::GetObjectStatesAt(const QString& moment,
                                            const QStringList& deviceIDs) const {
    const QString stored = storetime::ToStored(moment);
    QStringList states;
    states.reserve(deviceIDs.size());
    for (const QString& id : deviceIDs) states.append(StateAtStored(stored, id));
    return states;
}

StateHistoryRows StateHistory::GetStateHistory(const QStringList& deviceIDs,
                                               const std::optional<StatePeriod>& period,
                                               int limit) const {
    StateHistoryRows result;
    // No identifiers, no rows (rather than a statement the engine refuses).
    if (deviceIDs.isEmpty()) return result;

    // Each identifier's own index range, merged by the sort: a few thousand rows of the
    // object's devices instead of a walk down the whole time index.
    QString sql =
        "SELECT StateDateTime, DeviceState, DeviceID FROM MEMORY.States "
        "INDEXED BY idxDeviceID_StateDateTime WHERE ";
    QList<QVariant> values;
    if (period) {
        sql += "StateDateTime>? AND StateDateTime<? AND ";
        values << storetime::ToStored(period->from) << storetime::ToStored(period->to);
    }
    sql += "DeviceID IN (" + ParameterMarks(deviceIDs.size()) + ")";
    for (const QString& id : deviceIDs) values << id;
    sql += period ? " ORDER BY StateDateTime, rowid" : " ORDER BY StateDateTime DESC, rowid DESC";
    if (limit > 0) {
        sql += " LIMIT ?";
        values << limit;
    }

    // Slot of every distinct identifier, for the combined states.
    QHash<QString, int> slotOf;
    for (const QString& id : deviceIDs)
        if (!slotOf.contains(id)) slotOf.insert(id, int(slotOf.size()));
    std::vector<int> rowSlot;
    std::vector<int> rowState;

    auto q = session_.Db().Prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.Bind(i + 1, values[i]);
    QString lastTime, lastHistory;
    while (q.Step()) {
        // Neighbouring rows often share a time; format it once.
        const QString stored = q.Text(0);
        if (stored != lastTime) {
            lastTime = stored;
            lastHistory = storetime::ToHistory(stored);
        }
        result.times.append(lastHistory);
        rowState.push_back(q.Text(1).toInt());
        rowSlot.push_back(slotOf.value(q.Text(2), -1));
    }

    // One sweep from the last row back: at row r each device's slot holds its first row at
    // or after r, which is what the object showed at that row.
    const qsizetype rows = qsizetype(rowState.size());
    std::vector<int> latest(slotOf.size(), -1);
    int withA = 0, withB = 0;  // devices whose latest state has state bit 0 / the alarm bit
    auto hasA = [](int s) { return s == 2 || s == 3; };
    auto hasB = [](int s) { return s == 1 || s == 3; };
    // Four shared texts: a long listing allocates no text per row.
    const QString codes[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3")};
    result.combinedStates = QStringList(rows);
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
        result.combinedStates[r] = codes[2 * (withA > 0) + (withB > 0)];
    }
    return result;
}

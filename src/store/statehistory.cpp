// The state history of the data module.
#include "store/statehistory.h"

#include <vector>

#include "codec/decoder.h"
#include "common/hextext.h"
#include "store/bindvalue.h"
#include "store/sqlite.h"
#include "store/storesession.h"
#include "store/storetime.h"

void StateHistory::AddState(const QString& deviceID, const QString& date, const QString& time,
                            const QString& packet, const QString& state) {
    session_.Insert(
        "States", {"DeviceID", "StateDateTime", "State", "DeviceState"},
        {deviceID, storetime::ToStored(date + ' ' + time), AnsiToHex(packet), NumberOrText(state)});
}

bool StateHistory::IsNewestState(const QString& moment, const QString& deviceID) const {
    const QString stored = storetime::ToStored(moment);
    return session_.SelectText(
               "SELECT EXISTS (SELECT 1 FROM main.States "
               "WHERE DeviceID=? AND StateDateTime>?)",
               {deviceID, stored}) != "1";
}

QString StateHistory::StateAtStored(const QString& stored, const QString& deviceID) const {
    QString state = session_.SelectText(
        "SELECT State FROM main.States WHERE DeviceID=? AND StateDateTime<=? "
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

    // One cursor per distinct identifier, each walking its own index range in the listing's
    // order; merging them reads only the rows that the limit lets through, however long the
    // devices' histories are.
    QStringList distinct;
    for (const QString& id : deviceIDs)
        if (!distinct.contains(id)) distinct << id;
    QString sql = "SELECT StateDateTime, DeviceState, rowid FROM main.States WHERE DeviceID=?";
    QList<QVariant> laterValues;  // bound after the identifier
    if (period) {
        sql += " AND StateDateTime>? AND StateDateTime<? ORDER BY StateDateTime, rowid";
        laterValues << storetime::ToStored(period->from) << storetime::ToStored(period->to);
    } else {
        sql += " ORDER BY StateDateTime DESC, rowid DESC";
    }
    if (limit > 0) {
        sql += " LIMIT ?";
        laterValues << limit;
    }

    struct Cursor {
        explicit Cursor(sqlite::Statement q) : query(std::move(q)) {}
        sqlite::Statement query;
        bool live = false;
        QString time;
        qint64 rowId = 0;
        void Next() {
            live = query.Step();
            if (live) {
                time = query.Text(0);
                rowId = query.Int(2);
            }
        }
    };
    std::vector<Cursor> cursors;
    cursors.reserve(size_t(distinct.size()));
    sqlite::Database& db = session_.Db();
    for (const QString& id : std::as_const(distinct)) {
        Cursor c(db.Cached(sql));
        c.query.Bind(1, id);
        for (int i = 0; i < laterValues.size(); ++i) c.query.Bind(i + 2, laterValues[i]);
        c.Next();
        cursors.push_back(std::move(c));
    }
    // Newest first without a period, oldest first with one; equal times by row ID.
    auto before = [ascending = bool(period)](const Cursor& a, const Cursor& b) {
        const int order = a.time.compare(b.time);
        if (order != 0) return ascending ? order < 0 : order > 0;
        return ascending ? a.rowId < b.rowId : a.rowId > b.rowId;
    };

    std::vector<int> rowSlot;
    std::vector<int> rowState;
    QString lastTime, lastHistory;
    while (limit <= 0 || qsizetype(rowState.size()) < limit) {
        int next = -1;
        for (int k = 0; k < int(cursors.size()); ++k) {
            if (cursors[size_t(k)].live &&
                (next < 0 || before(cursors[size_t(k)], cursors[size_t(next)])))
                next = k;
        }
        if (next < 0) break;
        Cursor& c = cursors[size_t(next)];
        // Neighbouring rows often share a time; format it once.
        if (c.time != lastTime) {
            lastTime = c.time;
            lastHistory = storetime::ToHistory(c.time);
        }
        result.times.append(lastHistory);
        rowState.push_back(c.query.Text(1).toInt());
        rowSlot.push_back(next);
        c.Next();
    }
    cursors.clear();

    // One sweep from the last row back: at row r each device's slot holds its first row at
    // or after r, which is what the object showed at that row.
    const qsizetype rows = qsizetype(rowState.size());
    std::vector<int> latest(size_t(distinct.size()), -1);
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

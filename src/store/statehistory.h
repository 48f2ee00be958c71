// The device state history (table States): every received packet as a row, read back for a
// moment (what a panel shows) or as a listing (the history list and the reports).
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "store/storerecords.h"

class StoreSession;

class StateHistory {
public:
    explicit StateHistory(StoreSession& session) : session_(session) {}

    // `packet` is the received text (one character per byte); it is stored as hex text.
    void AddState(const QString& deviceID, const QString& date, const QString& time,
                  const QString& packet, const QString& state);
    // True when the device has no state later than the moment.
    bool IsNewestState(const QString& moment, const QString& deviceID) const;
    // The stored hex text of the device's latest state at or before the moment, else the
    // zero packet (codec::ZeroPacketText).
    QString GetStateAt(const QString& moment, const QString& deviceID) const;
    // GetStateAt of each identifier, in their order.
    QStringList GetObjectStatesAt(const QString& moment, const QStringList& deviceIDs) const;
    // The devices' rows: without a period newest first, with one oldest first; limit 0 = all.
    // The combined state of a row is the object state formed from each device's first row at
    // or after it in that order. No identifiers give no rows.
    StateHistoryRows GetStateHistory(const QStringList& deviceIDs,
                                     const std::optional<StatePeriod>& period, int limit) const;

private:
    QString StateAtStored(const QString& stored, const QString& deviceID) const;

    StoreSession& session_;
};

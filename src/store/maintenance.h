// Database maintenance: how many states and journal rows lie after a date, and deleting
// the ones before it.
#pragma once

#include <QString>

class StoreSession;

class Maintenance {
public:
    explicit Maintenance(StoreSession& session) : session_(session) {}

    // Counts are strictly after the date, as decimal text; deletions strictly before it.
    QString CountStatesAfter(const QString& date) const;
    void DeleteStatesBefore(const QString& date);
    QString CountEventsAfter(const QString& date) const;
    void DeleteEventsBefore(const QString& date);

private:
    StoreSession& session_;
};

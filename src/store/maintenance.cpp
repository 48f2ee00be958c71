// Counts and bulk deletions of old states and journal rows.
#include "store/maintenance.h"

#include "store/storesession.h"
#include "store/storetime.h"

QString Maintenance::CountStatesAfter(const QString& date) const {
    // The date goes through storetime::ToStored, so the comparison runs on the column's stored
    // form; the count comes back as SelectText's text, not as a number.
    return session_.SelectText("SELECT count(*) FROM main.States WHERE StateDateTime>?",
                               {storetime::ToStored(date)});
}

void Maintenance::DeleteStatesBefore(const QString& date) {
    // A row stamped exactly at the date survives this deletion and is also left out of
    // CountStatesAfter, so a count plus a delete never covers it.
    session_.Write("DELETE FROM main.States WHERE StateDateTime<?", {storetime::ToStored(date)});
}

QString Maintenance::CountEventsAfter(const QString& date) const {
    return session_.SelectText("SELECT count(*) FROM main.Events WHERE EventDateTime>?",
                               {storetime::ToStored(date)});
}

void Maintenance::DeleteEventsBefore(const QString& date) {
    session_.Write("DELETE FROM main.Events WHERE EventDateTime<?", {storetime::ToStored(date)});
}

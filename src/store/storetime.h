// Date-time texts at the store's boundary: regional forms outside, ISO 8601 text in the tables.
#pragma once

#include <QDateTime>
#include <QString>

namespace storetime {

// "21.03.2013 07:05:09", "21.03.13 07:05:09", "21.03.2013" (midnight) -> "2013-03-21 07:05:09".
// Throws StationError naming the text when it is not a date.
QString ToStored(const QString& regionalText);
QString ToStored(const QDateTime& moment);

// Stored "2013-03-21 07:05:09" -> "21.03.2013 07:05:09" / "21.03.13 07:05:09" / a QDateTime.
// A stored text not in the ISO form is returned as it is (or as the zero date-time).
QString ToRegional(const QString& stored);
QString ToHistory(const QString& stored);
QDateTime ToDateTime(const QString& stored);

// The zero date-time of the journal's engine (30.12.1899 00:00:00): "no value" for date getters.
QDateTime Zero();

}  // namespace storetime

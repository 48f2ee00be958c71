// The system log: the journal rows of a period as the log window lists them, and their page.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "reports/htmlpage.h"
#include "store/storerecords.h"

class EventJournal;

namespace systemlog {

// The page the export writes, relative to the program folder.
inline const QString kReportFile = QStringLiteral("Reports/SystemLog.html");
inline const QString kPageTitle = QStringLiteral("Лог работы системы диспетчеризации объектов");
// The days the log opens with: today and the days before it.
constexpr int kDefaultDaysBack = 7;

// The journal's rows from the first day's 00:00:00 to the last day's 23:59:59, oldest first,
// filtered by the checked groups and objects (nothing checked in a list: no filter on it).
// The journal shows its progress while it reads.
QList<EventListRow> LoadRows(const EventJournal& journal, const QList<CheckEntry>& groups,
                             const QList<CheckEntry>& objects, QDate first, QDate last);

// A row's colour (0x00BBGGRR) from its text; 0 when it is not a number.
int RowColour(const QString& text);
// The six hex digits of a colour as a page writes it, red first: 255 gives "FF0000".
QString HtmlColourDigits(int colour);

// The page of the log table's rows, numbered from 1. The table always shows a row under its
// header, so no rows are written as one empty row.
htmlpage::Page Page(const QList<EventListRow>& rows);

// Writes the page of the rows to program folder + kReportFile; returns the file's path.
QString Export(const QList<EventListRow>& rows, const QString& programFolder);

}  // namespace systemlog

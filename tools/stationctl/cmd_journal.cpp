// "stationctl journal": the system log's rows of a period, and the same page as its export.
#include <QDate>
#include <QDir>

#include "command.h"
#include "common/clock.h"
#include "reports/systemlog.h"
#include "store/dbmanager.h"

namespace {

const char kUsage[] =
    "journal --home DIR [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--group NAME]... "
    "[--object NAME]... [--html FILE]";

// Returns 2, the exit code for a wrong command line.
int Fail(const QString& message) {
    stationctl::Err(message);
    stationctl::Err(QString("usage: stationctl ") + kUsage);
    return 2;
}

// One field of a tab-separated line: a tab or a line break from outside would split the row.
QString Field(QString text) {
    // Each offending character is replaced by one space, so the field keeps its length.
    for (QChar& ch : text)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    return text;
}

int RunJournal(const QStringList& args) {
    QString home, html;
    QDate first, last;
    QList<CheckEntry> groups, objects;
    // Every option needs a value; repeated --group and --object values add up, while other
    // repeated options keep their last value.
    for (int i = 0; i < args.size(); i += 2) {
        const QString& option = args[i];
        if (i + 1 >= args.size()) return Fail("Не задано значение параметра " + option);
        const QString& value = args[i + 1];
        if (option == "--home") {
            home = value;
        } else if (option == "--html") {
            html = value;
        } else if (option == "--from" || option == "--to") {
            const QDate date = QDate::fromString(value, Qt::ISODate);
            if (!date.isValid()) return Fail("Неверная дата: " + value);
            (option == "--from" ? first : last) = date;
        } else if (option == "--group") {
            groups.append({value, true});
        } else if (option == "--object") {
            objects.append({value, true});
        } else {
            return Fail("Неизвестный параметр: " + option);
        }
    }
    if (home.isEmpty()) return Fail("Не задан параметр --home");
    // The period the log window opens with, unless given.
    const QDate today = Clock::System().Now().date();
    if (!last.isValid()) last = today;
    if (!first.isValid()) first = today.addDays(-systemlog::kDefaultDaysBack);

    DBManager db(home);
    db.OpenForReading();
    const QList<EventListRow> rows =
        systemlog::LoadRows(db.journal(), groups, objects, first, last);
    for (const EventListRow& row : rows)
        stationctl::Out(
            QStringList{row.dateTime, Field(row.name), Field(row.group), Field(row.objectName)}
                .join('\t'));
    if (!html.isEmpty())
        htmlpage::Write(systemlog::Page(rows), QDir::current().absoluteFilePath(html));
    return 0;
}

stationctl::Registrar registrar({"journal", kUsage, &RunJournal});

}  // namespace

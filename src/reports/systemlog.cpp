// The system log's rows for a period and the page the log window exports.
#include "reports/systemlog.h"

#include <QDir>

#include "common/regional.h"
#include "store/eventjournal.h"

namespace systemlog {

QList<EventListRow> LoadRows(const EventJournal& journal, const QList<CheckEntry>& groups,
                             const QList<CheckEntry>& objects, QDate first, QDate last) {
    // Both ends cover whole days: first == last selects that one day from 00:00:00 to 23:59:59.
    // The bounds go to the journal as strings in the regional date and time format.
    const QString from = regional::FormatDateTime(QDateTime(first, QTime(0, 0, 0)));
    const QString to = regional::FormatDateTime(QDateTime(last, QTime(23, 59, 59)));
    return journal.LoadEventList(groups, objects, from, to);
}

int RowColour(const QString& text) {
    bool ok = false;
    // Trimming lets padded text such as " 255 " parse to 255. Text that is not a number makes ok
    // false, giving 0, which draws as black.
    const int colour = text.trimmed().toInt(&ok);
    return ok ? colour : 0;
}

QString HtmlColourDigits(int colour) {
    // Only the three colour bytes: a value beyond them would push the digits out of place.
    const QString bbggrr =
        QStringLiteral("%1").arg(uint(colour) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    // Swaps the first and last digit pairs: 0x123456 becomes "123456", then "563412".
    return bbggrr.mid(4, 2) + bbggrr.mid(2, 2) + bbggrr.mid(0, 2);
}

htmlpage::Page Page(const QList<EventListRow>& rows) {
    htmlpage::Page page = htmlpage::Page::Report(kPageTitle);
    // Header row: five bold centred cells. Only the event name column has no fixed width, so it
    // takes the rest of the table.
    page.AddLine("<tr>");
    page.AddLine(
        "\t"
        R"(<td width="30" class="TxtTable3Td1" align="center"><b>№ п/п</b></td>)");
    page.AddLine(
        "\t"
        R"(<td width="100" class="TxtTable3Td1" align="center"><b>Дата и время</b></td>)");
    page.AddLine(
        "\t"
        R"(<td class="TxtTable3Td1" align="center"><b>Название события</b></td>)");
    page.AddLine(
        "\t"
        R"(<td width="100" class="TxtTable3Td1" align="center"><b>Группа</b></td>)");
    page.AddLine(
        "\t"
        R"(<td width="100" class="TxtTable3Td1" align="center"><b>Объект</b></td>)");
    page.AddLine("</tr>");

    // An empty result becomes one blank row, numbered 1, with empty cells.
    const QList<EventListRow> table = rows.isEmpty() ? QList<EventListRow>{EventListRow{}} : rows;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const EventListRow& row = table[i];
        // Built once per row and shared by its four text cells; the number cell has no colour.
        const QString colour =
            R"(color="#)" + HtmlColourDigits(RowColour(row.colour)) + QLatin1Char('"');
        page.AddLine("<tr>");
        page.AddLine(QStringLiteral("\t<td class=\"TxtTable3Td1\" align=\"center\"><font >%1"
                                    "&nbsp;</font></td>")
                         .arg(i + 1));
        for (const QString& cell : {row.dateTime, row.name, row.group, row.objectName}) {
            // Every cell text comes from the journal and is escaped. The trailing &nbsp; gives
            // even an empty cell some content.
            page.AddLine("\t<td class=\"TxtTable3Td1\"><font " + colour + ">" +
                         htmlpage::Escape(cell) + "&nbsp;</font></td>");
        }
        page.AddLine("</tr>");
    }
    return page;
}

QString Export(const QList<EventListRow>& rows, const QString& programFolder) {
    // kReportFile includes the Reports subfolder; Write creates it when missing.
    const QString path = QDir(programFolder).filePath(kReportFile);
    htmlpage::Write(Page(rows), path);
    return path;
}

}  // namespace systemlog

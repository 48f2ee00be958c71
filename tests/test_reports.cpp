// The HTML page frame and the system log's rows and page, on a real DB.ABS.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "common/ansi.h"
#include "common/errors.h"
#include "reports/htmlpage.h"
#include "reports/systemlog.h"
#include "store/dbmanager.h"
#include "support/manualclock.h"

namespace {

// An unreadable or missing file gives empty bytes, which then fail any comparison with expected
// content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a page file: Windows-1251 text split at CR LF (the last line ends with one).
QStringList PageLines(const QByteArray& bytes) {
    // Splitting at CR LF leaves an empty last piece after the final line end, which is dropped; a
    // lone LF would stay inside a line.
    QStringList lines = ansi::Decode(bytes).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Lines are compared up to the shorter list and reported by one-based number, so a missing line
// does not hide later mismatches.
void ExpectLines(const QStringList& actual, const QStringList& expected) {
    EXPECT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

// Head of every report page; the title comes from systemlog::kPageTitle, and the style sheet is
// linked by file name, so it must lie beside the page.
const QStringList kReportHead = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">",
    "<HTML>",
    "<HEAD>",
    "<META http-equiv=\"Content-Type\" content=\" text/html; charset=windows-1251\">",
    "<TITLE>Лог работы системы диспетчеризации объектов</TITLE>",
    "<META Name=\"Author\" content=\"ООО Фелдрон\">",
    "<META Name=\"language\" content=\"russian\">",
    "<META Name=\"document-state\" content=\"dynamic\">",
    "<LINK Href=\"liststl.css\" rel=stylesheet type=\"text/css\">",
    "</HEAD>",
    "<BODY>",
    "<table cellpadding=\"0\" cellspacing=\"0\" class=\"TxtTable3\" width=\"640\" "
    "align=\"center\">",
};

const QStringList kTail = {"</table>", "</BODY>", "</HTML>"};

// Header row of the log table: number, date and time, event name, group and object.
const QStringList kLogHeaderRow = {
    "<tr>",
    "\t<td width=\"30\" class=\"TxtTable3Td1\" align=\"center\"><b>№ п/п</b></td>",
    "\t<td width=\"100\" class=\"TxtTable3Td1\" align=\"center\"><b>Дата и время</b></td>",
    "\t<td class=\"TxtTable3Td1\" align=\"center\"><b>Название события</b></td>",
    "\t<td width=\"100\" class=\"TxtTable3Td1\" align=\"center\"><b>Группа</b></td>",
    "\t<td width=\"100\" class=\"TxtTable3Td1\" align=\"center\"><b>Объект</b></td>",
    "</tr>",
};

TEST(HtmlPage, ReportAndCalendarPagesHaveTheirOwnHeads) {
    // The calendar page has no title or author meta, and its style rules are inline instead of
    // linked.
    const QStringList calendarHead = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">",
        "<HTML>",
        "<HEAD>",
        "<META http-equiv=\"Content-Type\" content=\" text/html; charset=windows-1251\">",
        "<META Name=\"language\" content=\"russian\">",
        "<META Name=\"document-state\" content=\"dynamic\">",
        "<style type=\"text/css\">",
        "body,td{font-family: \"Verdana\"; font-size: 12px;}",
        ".TxtTable3{border: solid; border-width: 1px; border-color: Black;  border-left: none; "
        "border-bottom: none;}",
        ".TxtTable3Td1{border: solid; border-width: 1px; border-color: Black;  border-right: none; "
        "border-top: none; padding: 2px;}",
        "</style>",
        "</HEAD>",
        "<BODY>",
        "<table cellpadding=\"0\" cellspacing=\"0\" class=\"TxtTable3\" width=\"640\" "
        "align=\"center\">",
    };
    const struct {
        const char* what;
        htmlpage::Page page;
        QStringList head;
    } rows[] = {
        {"a report links the style sheet", htmlpage::Page::Report(systemlog::kPageTitle),
         kReportHead},
        {"the calendar has no title, no author and the style inline", htmlpage::Page::Calendar(),
         calendarHead},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A copy, because the table rows are const and AddLine changes the page.
        htmlpage::Page page = row.page;
        page.AddLine("<tr>");
        page.AddLine("</tr>");
        // Added lines go between the head and the fixed tail.
        ExpectLines(page.Lines(), row.head + QStringList{"<tr>", "</tr>"} + kTail);
    }
}

TEST(HtmlPage, PageIsWindows1251WithCrLfLineEnds) {
    htmlpage::Page page = htmlpage::Page::Report("Отчёт работы объекта");
    page.AddLine("\t<td>№ 5</td>");
    const QByteArray bytes = page.Bytes();
    // The Cyrillic title must appear in single-byte Windows-1251 form followed by CR LF, not as
    // UTF-8.
    EXPECT_TRUE(
        bytes.contains("<TITLE>\xCE\xF2\xF7\xB8\xF2 \xF0\xE0\xE1\xEE\xF2\xFB "
                       "\xEE\xE1\xFA\xE5\xEA\xF2\xE0</TITLE>\r\n"));
    EXPECT_TRUE(bytes.contains("\t<td>\xB9 5</td>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</HTML>\r\n"));
    // Every LF in the bytes is part of a CR LF pair.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

// Escape turns <, >, & and " into entities and leaves other text, apostrophes included. An & is
// escaped even when it already starts an entity.
TEST(HtmlPage, OutsideTextsCannotChangeThePage) {
    const struct {
        const char* what;
        const char* text;
        const char* html;
    } rows[] = {
        {"markup is shown, not obeyed", "<b>КНС</b>", "&lt;b&gt;КНС&lt;/b&gt;"},
        {"an ampersand is escaped once", "A&B &amp;", "A&amp;B &amp;amp;"},
        {"a double quote cannot end an attribute", "\"+7\"", "&quot;+7&quot;"},
        {"plain text stays as it is", "Насос 'Н1' 5%", "Насос 'Н1' 5%"},
        {"empty stays empty", "", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(htmlpage::Escape(QString::fromUtf8(row.text)), QString::fromUtf8(row.html))
            << row.what;
}

TEST(HtmlPage, ShippedStyleSheetDrawsTheTablesAsTheInlineStyle) {
    QStringList rules;
    // Trimmed non-empty lines of the shipped sheet that do not start a comment must equal the
    // inline rules in order.
    for (const QString& line : QString::fromUtf8(htmlpage::StyleSheet()).split('\n')) {
        const QString rule = line.trimmed();
        if (!rule.isEmpty() && !rule.startsWith("/*")) rules << rule;
    }
    EXPECT_EQ(rules, htmlpage::InlineStyleRules());
}

TEST(HtmlPage, WritingCreatesTheFolderAndPutsTheStyleSheetBesideOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("Reports/SystemLog.html");
    const QString css = dir.filePath("Reports/liststl.css");
    // Writing creates the missing Reports folder and puts liststl.css beside the page.
    htmlpage::Write(htmlpage::Page::Report("Отчёт"), page);
    EXPECT_EQ(ReadAll(page), htmlpage::Page::Report("Отчёт").Bytes());
    EXPECT_EQ(ReadAll(css), htmlpage::StyleSheet());

    // An engineer's own style sheet stays; the page is replaced.
    QFile own(css);
    // An existing style sheet is not overwritten, while the page itself is replaced on each write.
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("td{color: blue;}\r\n");
    own.close();
    htmlpage::Page second = htmlpage::Page::Report("Отчёт");
    second.AddLine("<tr></tr>");
    htmlpage::Write(second, page);
    EXPECT_EQ(ReadAll(page), second.Bytes());
    EXPECT_EQ(ReadAll(css), "td{color: blue;}\r\n");

    // The calendar's page needs no style sheet.
    htmlpage::Write(htmlpage::Page::Calendar(), dir.filePath("cal/SunCalc.html"));
    // Only report pages get a style sheet beside them.
    EXPECT_FALSE(QFile::exists(dir.filePath("cal/liststl.css")));
}

TEST(HtmlPage, APageThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file named Reports makes creating the folder fail.
    QFile blocker(dir.filePath("Reports"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        htmlpage::Write(htmlpage::Page::Report("Отчёт"), dir.filePath("Reports/SystemLog.html"));
        FAIL() << "written over a file";
    } catch (const StationError& e) {
        // The error message names the path that could not be made.
        EXPECT_TRUE(e.message().contains("Reports")) << e.message().toStdString();
    }
}

// A colour cell is read as an integer with red in the lowest byte; the digits are written red,
// green, blue. 0x123456 gives red 56, green 34, blue 12, so "563412". Bytes above the lowest three
// are dropped, and text that is not a number counts as 0.
TEST(SystemLog, ColoursAreWrittenRedFirst) {
    const struct {
        const char* what;
        const char* text;
        const char* digits;
    } rows[] = {
        {"red", "255", "FF0000"},
        {"green", "32768", "008000"},
        {"black", "0", "000000"},
        {"three different bytes", "1193046", "563412"},  // 0x123456
        {"not a number counts as black", "красный", "000000"},
        {"an empty cell counts as black", "", "000000"},
        {"bytes beyond the colour are dropped", "16777471", "FF0000"},  // 0x010000FF
    };
    for (const auto& row : rows) {
        EXPECT_EQ(systemlog::HtmlColourDigits(systemlog::RowColour(QString::fromUtf8(row.text))),
                  row.digits)
            << row.what;
    }
}

// A program folder with DB.ABS and a clock the test sets for every journal row.
class SystemLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        db = std::make_unique<DBManager>(home.path(), clock);
        // Every test's journal therefore starts with one row stamped 08:00:00 on kDay.
        db->DataModuleCreate();  // "Запуск программы" at 08:00:00
    }
    void AddEventAt(const QTime& time, const QString& name, const QString& group,
                    const QString& object, int colour) {
        // The clock is set before AddEvent, so the row is stamped with the chosen time on kDay.
        clock.set(QDateTime(kDay, time));
        db->journal().AddEvent(name, group, object, QString(), QString(), colour);
    }
    // The two arguments before the dates are left empty.
    QList<EventListRow> Rows(QDate first, QDate last) const {
        return systemlog::LoadRows(db->journal(), {}, {}, first, last);
    }

    // Declared before clock, because members are initialised in declaration order and clock's
    // start time is built from kDay.
    const QDate kDay{2026, 12, 1};
    QTemporaryDir home;
    ManualClock clock{QDateTime(kDay, QTime(8, 0, 0))};
    std::unique_ptr<DBManager> db;
};

TEST_F(SystemLogTest, ExportOfASmallJournalIsThePageWrittenByHand) {
    // Markup and an ampersand in the object name check that exported cells are escaped.
    db->objects().AddObject("КНС <b>&", "0", QString(), QString());
    AddEventAt(QTime(9, 30, 0), "Авария насоса", "Обновление состояния объектов", "КНС <b>&", 255);
    // Written later but earlier in time: the page follows the time.
    AddEventAt(QTime(8, 30, 0), "Ответ \"ОК\"", "Связь с объектами", QString(), 32768);

    // Export writes to Reports/SystemLog.html under the given folder and returns that path.
    const QString path = systemlog::Export(Rows(kDay, kDay), home.path());
    EXPECT_EQ(path, home.filePath("Reports/SystemLog.html"));
    // The number cell has no colour; the other four take the row's colour, and every cell ends
    // with &nbsp;. Rows are numbered from 1 in time order: 08:00, 08:30, 09:30.
    const QStringList rows = {
        "<tr>",
        "\t<td class=\"TxtTable3Td1\" align=\"center\"><font >1&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">01.12.2026 "
        "08:00:00&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">Запуск программы&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">Действие оператора&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;</font></td>",
        "</tr>",
        "<tr>",
        "\t<td class=\"TxtTable3Td1\" align=\"center\"><font >2&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#008000\">01.12.2026 "
        "08:30:00&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#008000\">Ответ "
        "&quot;ОК&quot;&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#008000\">Связь с объектами&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#008000\">&nbsp;</font></td>",
        "</tr>",
        "<tr>",
        "\t<td class=\"TxtTable3Td1\" align=\"center\"><font >3&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#FF0000\">01.12.2026 "
        "09:30:00&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#FF0000\">Авария насоса&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#FF0000\">Обновление состояния "
        "объектов&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#FF0000\">КНС &lt;b&gt;&amp;&nbsp;</font></td>",
        "</tr>",
    };
    const QByteArray bytes = ReadAll(path);
    ExpectLines(PageLines(bytes), kReportHead + kLogHeaderRow + rows + kTail);
    EXPECT_TRUE(bytes.endsWith("</HTML>\r\n"));
    // The export also leaves the style sheet beside the page.
    EXPECT_TRUE(QFile::exists(home.filePath("Reports/liststl.css")));
}

TEST_F(SystemLogTest, AnEmptyPeriodExportsOneEmptyRowNumberedOne) {
    const QList<EventListRow> rows = Rows(kDay.addDays(1), kDay.addDays(3));
    EXPECT_TRUE(rows.isEmpty());
    const QStringList emptyRow = {
        "<tr>",
        "\t<td class=\"TxtTable3Td1\" align=\"center\"><font >1&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;</font></td>",
        "\t<td class=\"TxtTable3Td1\"><font color=\"#000000\">&nbsp;</font></td>",
        "</tr>",
    };
    // An empty period still yields one row, numbered 1, with four empty black cells.
    ExpectLines(systemlog::Page(rows).Lines(), kReportHead + kLogHeaderRow + emptyRow + kTail);
}

// Events one second before the first day and at midnight after the last day are outside the
// period; both of its ends are inclusive.
TEST_F(SystemLogTest, ThePeriodRunsFromTheFirstDaysStartToTheLastDaysEnd) {
    const struct {
        QDate date;
        QTime time;
        const char* name;
    } events[] = {
        {kDay.addDays(-1), QTime(23, 59, 59), "накануне"},
        {kDay.addDays(1), QTime(0, 0, 0), "в полночь первого дня"},
        {kDay.addDays(2), QTime(23, 59, 59), "в конце последнего дня"},
        {kDay.addDays(3), QTime(0, 0, 0), "на следующий день"},
    };
    for (const auto& e : events) {
        clock.set(QDateTime(e.date, e.time));
        db->journal().AddEvent(e.name, "Группа", QString(), QString(), QString(), 0);
    }
    QStringList names;
    for (const EventListRow& row : Rows(kDay.addDays(1), kDay.addDays(2))) names << row.name;
    EXPECT_EQ(names, QStringList({"в полночь первого дня", "в конце последнего дня"}));
}

}  // namespace

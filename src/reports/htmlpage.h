// The page frame every HTML report of the station shares, and the escaping of cell texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace htmlpage {

// The style sheet report pages link to; shipped with the station, put beside the pages.
inline const QString kStyleSheetFile = QStringLiteral("liststl.css");

// A text from outside (an object name, a phone, an event description) as HTML text: "<", ">",
// "&" and '"' are escaped, so it cannot change the page around it.
QString Escape(const QString& text);

// The table style the calendar writes inline; the shipped style sheet holds the same rules.
QStringList InlineStyleRules();

// The shipped style sheet as it is put beside the pages.
QByteArray StyleSheet();
// Puts the shipped style sheet into the folder (made when missing) unless one is there: an
// edited style sheet is kept.
void InstallStyleSheet(const QString& folder);

// The folder of the report pages in the program folder.
inline const QString kReportsFolder = QStringLiteral("Reports");

// A page: the head, the opening of the one table, the table's lines as the report adds
// them, and the tail. Written in Windows-1251 with CR LF line ends.
class Page {
public:
    // A report page: its title line, the author line, and the link to the style sheet.
    static Page Report(const QString& title);
    // The calendar's page: no title and no author line, the table style written inline.
    static Page Calendar();

    // One line between the table's opening and closing lines ("<tr>", a cell, "</tr>").
    void AddLine(const QString& line);

    bool linksStyleSheet() const { return linksStyleSheet_; }
    // Every line of the page, in order.
    QStringList Lines() const;
    QByteArray Bytes() const;

private:
    Page(const QString& title, bool linksStyleSheet)
        : title_(title), linksStyleSheet_(linksStyleSheet) {}

    QString title_;
    bool linksStyleSheet_;
    QStringList lines_;
};

// Writes the page to `path`, replacing an earlier one; its folder is created when missing.
// A page that links the style sheet gets the shipped one beside it unless one is there
// already (an engineer's own stays). Throws StationError when the page cannot be written.
void Write(const Page& page, const QString& path);

}  // namespace htmlpage

// The shared HTML page frame: head, table, tail, code page and line ends.
#include "reports/htmlpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/ansi.h"
#include "common/errors.h"

namespace htmlpage {

namespace {

// Qt resource path of the style sheet built into the program; StyleSheet reads it, while the copy
// put beside the pages takes the name kStyleSheetFile.
const QString kStyleSheetResource = QStringLiteral(":/reports/liststl.css");

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// any earlier file at the path untouched. The checks run in order: a failed open skips the write,
// and a failed or short write skips the commit.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw StationError(
            QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, out.errorString()));
}

}  // namespace

QString Escape(const QString& text) {
    return text.toHtmlEscaped();  // <, >, & and "
}

// Each string is one CSS rule. Lines puts them one per line between the style tags, styling the
// table's TxtTable3 class and the TxtTable3Td1 class the reports give their cells.
QStringList InlineStyleRules() {
    return {
        R"(body,td{font-family: "Verdana"; font-size: 12px;})",
        ".TxtTable3{border: solid; border-width: 1px; border-color: Black;  border-left: none; "
        "border-bottom: none;}",
        ".TxtTable3Td1{border: solid; border-width: 1px; border-color: Black;  border-right: "
        "none; border-top: none; padding: 2px;}",
    };
}

QByteArray StyleSheet() {
    // Read from the resources built into the program, so a failure to open throws instead of
    // returning an empty sheet.
    QFile file(kStyleSheetResource);
    if (!file.open(QIODevice::ReadOnly))
        throw StationError(
            QStringLiteral("В программе нет таблицы стилей %1").arg(kStyleSheetFile));
    return file.readAll();
}

Page Page::Report(const QString& title) {
    return Page(title, true);
}

Page Page::Calendar() {
    return Page(QString(), false);
}

void Page::AddLine(const QString& line) {
    lines_ << line;
}

// The head lines go in a fixed order: title and author for a report only, then language and state,
// then the style sheet link or the inline rules. The charset line has to agree with the encoding
// Bytes writes.
QStringList Page::Lines() const {
    QStringList page = {
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">)",
        "<HTML>",
        "<HEAD>",
        R"(<META http-equiv="Content-Type" content=" text/html; charset=windows-1251">)",
    };
    if (linksStyleSheet_) {
        page << "<TITLE>" + title_ + "</TITLE>"
             << R"(<META Name="Author" content="ООО Фелдрон">)";
    }
    page << R"(<META Name="language" content="russian">)"
         << R"(<META Name="document-state" content="dynamic">)";
    if (linksStyleSheet_) {
        page << R"(<LINK Href=")" + kStyleSheetFile + R"(" rel=stylesheet type="text/css">)";
    } else {
        page << R"(<style type="text/css">)" << InlineStyleRules() << "</style>";
    }
    // The added lines are inserted exactly as given, with no escaping here, so callers escape
    // outside texts before AddLine.
    page
        << "</HEAD>"
        << "<BODY>"
        << R"(<table cellpadding="0" cellspacing="0" class="TxtTable3" width="640" align="center">)"
        << lines_ << "</table>"
        << "</BODY>"
        << "</HTML>";
    return page;
}

QByteArray Page::Bytes() const {
    QByteArray bytes;
    // Each line is encoded on its own and gets CR LF, including the last one.
    for (const QString& line : Lines()) bytes += ansi::Encode(line) + "\r\n";
    return bytes;
}

namespace {
void MakeFolder(const QDir& folder) {
    // An existing folder is left alone; mkpath also makes any missing parent folders.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw StationError(QStringLiteral("Не удалось создать папку «%1»")
                               .arg(QDir::toNativeSeparators(folder.path())));
}
}  // namespace

void InstallStyleSheet(const QString& folder) {
    MakeFolder(QDir(folder));
    const QString styleSheet = QDir(folder).filePath(kStyleSheetFile);
    // A file already at that name is kept, even if it differs from the built-in sheet.
    if (!QFileInfo::exists(styleSheet)) WriteFile(styleSheet, StyleSheet());
}

void Write(const Page& page, const QString& path) {
    // absoluteDir turns a relative path into a full folder, so the style sheet lands beside the
    // page.
    const QDir folder = QFileInfo(path).absoluteDir();
    MakeFolder(folder);
    // The page is written before the style sheet, so a failed sheet install throws after the page
    // already exists.
    WriteFile(path, page.Bytes());
    // The link is relative: the page finds its style sheet in its own folder.
    if (page.linksStyleSheet()) InstallStyleSheet(folder.path());
}

}  // namespace htmlpage

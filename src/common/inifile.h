// INI files as the target's profile files behave: read after the first "=", defaults for
// anything missing or not a number, booleans "1"/"0", written in Windows-1251 with CR LF.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
public:
    // Loads the file when it exists and can be read; otherwise starts empty.
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }

    // Section and key names compare without regard to case. Values lose surrounding
    // blanks and one pair of matching surrounding quotes.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hex after "$" / "0x"; anything else gives the default.
    qint64 readInteger(const QString& section, const QString& key, qint64 def) const;
    // A number other than 0 is true; a missing key or a non-number gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Writes keep the order of existing keys and sections, replace a value in place, and
    // append new keys at the end of their section and new sections at the end of the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // Writes the whole file; lines this class does not understand are written back as read.
    bool save() const;

private:
    struct Line {
        QString key;    // empty for comments, blank and unparsed lines
        QString value;  // raw text after the first "="
        QString raw;    // the line as read, for lines without a key
    };
    struct Section {
        QString name;  // as written in the file; empty for lines before any header
        bool hasHeader = false;
        std::vector<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findLine(const QString& section, const QString& key) const;

    QString path_;
    std::vector<Section> sections_;
};

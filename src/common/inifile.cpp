// INI reader and writer that keeps unknown keys, sections and comments of an existing file.
#include "common/inifile.h"

#include <QFile>
#include <QSaveFile>

#include "common/ansi.h"
#include "common/regional.h"

IniFile::IniFile(const QString& path) : path_(path) {
    sections_.push_back(Section{});  // lines before the first header
    QFile file(path);
    // A missing or unreadable file leaves only the headerless section, so every read gives its
    // default, and save() creates the file.
    if (!file.open(QIODevice::ReadOnly)) return;
    QString text = ansi::Decode(file.readAll());
    // Line endings are normalised before splitting, so CR LF, bare CR and LF files all give the
    // same lines; without the first replace, each "\r\n" would split into a line and an extra
    // blank one.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QStringList lines = text.split('\n');
    // split() on text ending in a newline yields one empty last element; dropping it keeps save(),
    // which ends every line with CR LF, from adding a blank line on each load and save.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            Section s;
            // A header without "]" takes the rest of the line as its name ("[Main" gives "Main");
            // text after "]" is dropped, so "[Main] ; note" is saved back as "[Main]".
            s.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            s.hasHeader = true;
            sections_.push_back(std::move(s));
            continue;
        }
        Line line;
        const qsizetype eq = raw.indexOf('=');
        // A key line needs an "=" after column 0, no leading ";" and a non-blank key; "=x", " =x"
        // and ";a=b" stay raw lines. The value keeps everything after the first "=", blanks
        // included: "a = b=c" gives key "a", value " b=c".
        if (eq > 0 && !trimmed.startsWith(';') && !raw.left(eq).trimmed().isEmpty()) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1);
        } else {
            line.raw = raw;
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    for (const Section& s : sections_)
        if (s.hasHeader && s.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    // The non-const overload reuses the const search; casting the result back is sound here
    // because this object itself is non-const.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = findLine(section, key);
    if (!l) return def;
    QString v = l->value.trimmed();
    // Only one pair is stripped, and only when both ends match after trimming: '"a"' gives a,
    // '""x""' gives "x", and '"a'' is left as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

qint64 IniFile::readInteger(const QString& section, const QString& key, qint64 def) const {
    const Line* l = findLine(section, key);
    if (!l) return def;
    // A present key whose text is not a number also falls back to def, through TextToIntDef.
    return regional::TextToIntDef(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero number is true ("2", "$10"); text such as "yes" is not a number and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section);
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findLine(section, key);
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        if (s.hasHeader) names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty()) names << l.key;
    return names;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        Section fresh;
        fresh.name = section;
        fresh.hasHeader = true;
        sections_.push_back(std::move(fresh));
        // The pointer is taken from back() after push_back, since growing sections_ can move every
        // Section and invalidate earlier pointers.
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    auto pos = s->lines.end();
    // For example, lines "a=1", "; c", "" get the new key after "; c" and before the blank line; a
    // comment is not blank, so it stops the backward walk.
    while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->raw.trimmed().isEmpty())
        --pos;
    // A keyed line has an empty raw text; save() writes key=value for it.
    s->lines.insert(pos, Line{key, value, QString()});
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s) return;
    // Every line with this key in the first matching section is removed, duplicates included.
    std::erase_if(s->lines, [&](const Line& l) {
        return !l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::eraseSection(const QString& section) {
    // All headed sections with this name go, with their comments; the headerless leading section
    // is never removed here.
    std::erase_if(sections_, [&](const Section& s) {
        return s.hasHeader && s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

bool IniFile::save() const {
    QString text;
    for (const Section& s : sections_) {
        // The headerless section writes no header line, so lines before the first header come back
        // unchanged.
        if (s.hasHeader) text += '[' + s.name + "]\r\n";
        for (const Line& l : s.lines)
            text += (l.key.isEmpty() ? l.raw : l.key + '=' + l.value) + "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
    // write leaves the old file whole and commit() returns false.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(ansi::Encode(text));
    return file.commit();
}

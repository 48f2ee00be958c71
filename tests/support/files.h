// Files for tests: the fixture panels, whole-file reads and writes, and a temporary program
// folder laid out as the station expects it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fixture panel (or its text form) by file name.
QString PanelFixture(const QString& name);

// The whole file; empty, with a failed expectation naming the file, when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Replaces the file with the bytes; false, with a failed expectation, when it cannot be written.
bool WriteBytes(const QString& path, const QByteArray& bytes);

// A program folder of its own for one test, with the "Src" and "Objects" folders, removed
// at the end.
class TempProgramFolder {
public:
    TempProgramFolder();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Copies a fixture panel into the folder ("Objects" or "Src"); returns its relative path,
    // empty (with a failed expectation) when the copy failed.
    QString addPanel(const QString& fixture, const QString& folder = QStringLiteral("Objects"));

private:
    QTemporaryDir dir_;
};

// Files for tests: fixtures, whole-file reads and writes, temporary program folders.
#include "support/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

QString PanelFixture(const QString& name) {
    // The fixture folder is fixed when the tests are built, joined here by literal concatenation;
    // whether the file exists is not checked.
    return QStringLiteral(PANEL_FIXTURES_DIR "/") + name;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    EXPECT_TRUE(opened) << "cannot read " << path.toStdString();
    return opened ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The write runs only after a successful open, and a short write counts as a failure.
    const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    EXPECT_TRUE(written) << "cannot write " << path.toStdString();
    return written;
}

TempProgramFolder::TempProgramFolder() {
    EXPECT_TRUE(dir_.isValid());
    // Both folders are made up front so that addPanel can copy into either one.
    QDir(dir_.path()).mkpath(QStringLiteral("Src"));
    QDir(dir_.path()).mkpath(QStringLiteral("Objects"));
}

QString TempProgramFolder::addPanel(const QString& fixture, const QString& folder) {
    const QString relative = folder + '/' + fixture;
    // QFile::copy does not overwrite, so adding the same fixture twice to one folder fails.
    const bool copied = QFile::copy(PanelFixture(fixture), dir_.filePath(relative));
    EXPECT_TRUE(copied) << "cannot copy " << fixture.toStdString();
    return copied ? relative : QString();
}

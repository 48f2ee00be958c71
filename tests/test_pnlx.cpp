// Panel file reader and writer: fixtures, hand-made streams, text form, bad input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "pnlx/panelfile.h"

using namespace pnlx;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QStringList FixtureNames() {
    QStringList names;
    for (const QString& f : QDir(PANEL_FIXTURES_DIR).entryList({"*.pnlx"}, QDir::Files, QDir::Name))
        names << f.chopped(5);
    return names;
}

QString Fixture(const QString& name, const QString& suffix) {
    return QStringLiteral(PANEL_FIXTURES_DIR "/") + name + suffix;
}

}  // namespace

TEST(PanelFixtures, ReadDumpAndWriteBack) {
    const QStringList names = FixtureNames();
    ASSERT_EQ(names.size(), 5);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadAll(Fixture(name, ".pnlx"));
        const PanelFile file = ReadPanelBytes(bytes, name);
        EXPECT_EQ(WritePanelBytes(file), bytes);
        const QString dump = QString::fromUtf8(ReadAll(Fixture(name, ".dump.txt")));
        const QString mine = WriteText(file.root, TextStyle::Encoded);
        const QStringList a = dump.split('\n'), b = mine.split('\n');
        for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i].trimmed() != b[i].trimmed()) {
                ADD_FAILURE() << "line " << i + 1 << "\n"
                              << a[i].toStdString() << "\n"
                              << b[i].toStdString();
                break;
            }
        }
        EXPECT_EQ(a.size(), b.size());
    }
}

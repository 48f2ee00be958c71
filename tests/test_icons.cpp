// Object status icons: the decision table, the overdue rule, the ten pictures and the pass.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/iconrules.h"
#include "app/iconthread.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "common/clock.h"
#include "store/dbmanager.h"

namespace {
// A fixed moment serves as now, so every check age is exact in seconds.
const QDateTime kNow(QDate(2026, 12, 12), QTime(12, 0, 0));

// With the defaults the device was last checked exactly at kNow and, with interval 0, is
// unsupervised.
DeviceIconFacts Device(int state, int marker = 0, int interval = 0, int secondsAgo = 0) {
    DeviceIconFacts d;
    d.deviceState = state;
    d.newDataType = marker;
    d.svCheckInterval = interval;
    d.svCheckDateTime = kNow.addSecs(-secondsAgo);
    return d;
}

// One table row: the devices in list order, the GSM and panel-file flags, the expected icon and
// how many devices the decision should read.
struct IconCase {
    const char* name;
    QList<DeviceIconFacts> devices;
    bool gsm;
    bool panelFile;
    int icon;
    int devicesRead;  // how many devices the pass looked at
};

class IconDecision : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconDecision, GivesTheIconOfItsMeaning) {
    const IconCase& c = GetParam();
    QStringList ids;
    QMap<QString, DeviceIconFacts> byId;
    // Each id ends in its index as two digits; device 3 becomes "010000000003".
    for (int i = 0; i < c.devices.size(); ++i) {
        ids << QString("0100000000%1").arg(i, 2, 10, QChar('0'));
        byId[ids.last()] = c.devices[i];
    }
    int read = 0;
    const int icon = DecideObjectIcon(
        ids, c.gsm, c.panelFile,
        [&](const QString& id) -> std::optional<DeviceIconFacts> {
            ++read;
            return byId.value(id);
        },
        kNow);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(read, c.devicesRead);
}

// The rows show an empty list winning even without GSM, no device read when GSM or the panel file
// is missing, a first marker ending the pass at once, states 1 and 2 of two devices combining to
// 3, an overdue device not stopping the pass, and 3961 s against interval 3600 being overdue while
// 3960 s is not.
INSTANTIATE_TEST_SUITE_P(
    Table, IconDecision,
    ::testing::Values(
        IconCase{"empty list is 7 even without GSM", {}, false, false, 7, 0},
        IconCase{"registration lost is 4 whatever devices say", {Device(3, 2)}, false, true, 4, 0},
        IconCase{"missing panel file is 9", {Device(0)}, true, false, 9, 0},
        IconCase{"quiet devices are 0", {Device(0), Device(0)}, true, true, 0, 2},
        IconCase{"alarm bit alone is 1", {Device(1)}, true, true, 1, 1},
        IconCase{"state bit alone is 2", {Device(2)}, true, true, 2, 1},
        IconCase{"states 1 and 2 across devices give 3", {Device(1), Device(2)}, true, true, 3, 2},
        IconCase{"marker 1 before marker 2 gives 5 and stops",
                 {Device(0, 1), Device(0, 2)},
                 true,
                 true,
                 5,
                 1},
        IconCase{
            "marker 2 before marker 1 gives 6", {Device(0, 2), Device(0, 1)}, true, true, 6, 1},
        IconCase{"marker after an overdue device still wins",
                 {Device(0, 0, 3600, 5000), Device(0, 1)},
                 true,
                 true,
                 5,
                 2},
        IconCase{"overdue at 3961 s of 3600 is 4", {Device(2, 0, 3600, 3961)}, true, true, 4, 1},
        IconCase{"3960 s of 3600 is not overdue", {Device(2, 0, 3600, 3960)}, true, true, 2, 1},
        IconCase{"unsupervised device never overdue", {Device(0, 0, 0, 999999)}, true, true, 0, 1}),
    [](const auto& info) {
        // Row names become test names, with each byte that is not a letter or digit turned into an
        // underscore.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(IconDecision, NeverCheckedSupervisedDeviceIsOverdue) {
    DeviceIconFacts never = Device(0, 0, 60);
    // Both an invalid time and the date 1899-12-30 count as never checked for a device with
    // interval 60.
    never.svCheckDateTime = QDateTime();
    EXPECT_TRUE(LinkCheckOverdue(never, kNow));
    DeviceIconFacts zeroDate = Device(0, 0, 60);
    zeroDate.svCheckDateTime = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    EXPECT_TRUE(LinkCheckOverdue(zeroDate, kNow));
}

TEST(IconDecision, StoppedPassReadsNoFurtherDevice) {
    int read = 0;
    DecideObjectIcon(
        {"A", "B", "C"}, true, true,
        [&](const QString&) -> std::optional<DeviceIconFacts> {
            ++read;
            // The first lookup finds nothing, and the pass must stop right there: one read of
            // three ids.
            return std::nullopt;
        },
        kNow);
    EXPECT_EQ(read, 1);
}

TEST(ObjectIcons, TenDistinctPicturesOfTheRightSize) {
    QList<QImage> images;
    for (int i = 0; i < 10; ++i) {
        const QImage image = DrawObjectIcon(i).toImage();
        ASSERT_EQ(image.size(), QSize(26, 20)) << i;
        // Each picture is compared with all earlier ones, so any two of the ten differ.
        for (const QImage& other : images) EXPECT_NE(image, other) << "icon " << i;
        images.append(image);
        EXPECT_FALSE(ObjectIcon(i).isNull());
    }
    EXPECT_TRUE(DrawObjectIcon(10).isNull());
    EXPECT_TRUE(DrawObjectIcon(-1).isNull());
}

// Colour families the meanings ask for: green gears for state bit 0, red envelope for new
// data with alarm, blue for new data.
TEST(ObjectIcons, ColoursFollowTheMeanings) {
    auto dominant = [](int icon) {
        const QImage image = DrawObjectIcon(icon).toImage();
        long r = 0, g = 0, b = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels less than half opaque are left out, so the transparent background does
                // not count toward the channel sums.
                if (c.alpha() < 128) continue;
                r += c.red();
                g += c.green();
                b += c.blue();
            }
        return std::make_tuple(r, g, b);
    };
    // Icon 2 must be greener than red, icon 6 redder than blue, icon 5 bluer than red.
    auto [r2, g2, b2] = dominant(2);
    EXPECT_GT(g2, r2);
    auto [r6, g6, b6] = dominant(6);
    EXPECT_GT(r6, b6);
    auto [r5, g5, b5] = dominant(5);
    EXPECT_GT(b5, r5);
}

// A tree rebuilt while a pass is under way (here from inside the pass's first step, which
// reads the lamp after taking the nodes): the pass never touches a deleted node and gives
// the new nodes the icons of their names.
TEST(IconPass, ATreeRebuiltDuringThePassGetsTheIconsByName) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    DBManager db(home.path());
    db.DataModuleCreate();
    // An empty p.pnlx is enough for both objects to have an existing panel file.
    QFile(home.filePath("p.pnlx")).open(QIODevice::WriteOnly);
    db.devices().AddDevice("010000000001", "", "", "", "");
    db.devices().SetDeviceState("010000000001", 2);
    // Only "Котельная" lists a device, in state 2; "Склад" lists none.
    db.objects().AddObject("Котельная", "0", "p.pnlx", "010000000001\r\n");
    db.objects().AddObject("Склад", "0", "p.pnlx", "");
    QTreeWidget tree;
    auto rebuild = [&] {
        BuildObjectTree(&tree, db.objects().GetObjectNames(), db.objects().GetParentNames());
    };
    rebuild();
    const QList<QTreeWidgetItem*> before = TreeNodesInOrder(&tree);
    int lampReads = 0;
    // The callback is the lamp the pass reads; its first call rebuilds the tree after the pass
    // took its nodes, and every call returns true.
    TSetObjIconThread pass(
        &tree, db,
        [&] {
            if (lampReads++ == 0) rebuild();
            return true;
        },
        Clock::System());
    ASSERT_TRUE(pass.RunPass());
    ASSERT_EQ(TreeNodesInOrder(&tree).size(), 2);
    // A different node pointer shows the rebuild happened; the icons are then checked on the new
    // nodes, looked up by name.
    EXPECT_NE(FindTreeNode(&tree, "Котельная"), before[0]) << "the tree was rebuilt";
    EXPECT_EQ(NodeIcon(FindTreeNode(&tree, "Котельная")), objicon::StateBit0);
    EXPECT_EQ(NodeIcon(FindTreeNode(&tree, "Склад")), objicon::NoDevices);
}
}  // namespace

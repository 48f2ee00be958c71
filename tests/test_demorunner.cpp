// Demo controllers: each demo device's report, decoded into the panel built from its object's
// template text, shows plausible values that drift from round to round.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "common/instancelock.h"
#include "events/demofolder.h"
#include "events/demorunner.h"
#include "pnlx/panelfile.h"
#include "store/dbmanager.h"
#include "support/tools.h"

namespace {

using codec::PanelModel;

// The template of demo/Src built as the station builds it, re-addressed to the device.
PanelModel DevicePanel(const QString& templateName, const QString& deviceId) {
    QFile in(QStringLiteral(SOURCE_DIR "/demo/Src/") + templateName + QStringLiteral(".txt"));
    // When the template cannot be opened, the test is marked failed and an empty panel is
    // returned, so the caller's check that the panel has elements stops this case.
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open template " << templateName.toStdString();
        return PanelModel();
    }
    pnlx::PanelFile file;
    // The text is read with Ansi string storage, and then the Res16 container is built from
    // file.root, so root has to be filled in first.
    file.root =
        pnlx::ReadText(QString::fromUtf8(in.readAll()), pnlx::StringStorage::Ansi, in.fileName());
    file.container = pnlx::MakeContainer(pnlx::ContainerForm::Res16, file.root);
    PanelModel panel(std::move(file));
    // Each pack ID written as twelve zeros becomes "00" followed by the device id minus its first
    // two characters; for example, 010000A10001 turns into 000000A10001.
    panel.ReplacePackIDs(QStringLiteral("000000000000"), QStringLiteral("00") + deviceId.mid(2),
                         false);
    return panel;
}

std::optional<double> Number(const QString& caption) {
    bool ok = false;
    // The caption is copied before replace(), because replace() changes the string in place;
    // "4,00" becomes "4.00" and then 4.0, and a caption that is not a number gives nullopt.
    const double v = QString(caption).replace(',', '.').toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Bounds are inclusive: a value must satisfy lo <= v <= hi in every round.
struct Range {
    const char* element;  // «Название элемента»
    double lo;
    double hi;
    bool countsUp;  // never goes down from one round to the next, and grows overall
};

// Captions are compared exactly, so trailing spaces or different letter case count as a mismatch.
struct Text {
    const char* element;
    const char* normal;  // caption without the alarm
    const char* alarm;   // caption with it
};

// One demo device, identified by id, with the template its panel is built from and the
// expectations checked in every round.
struct Case {
    const char* id;
    const char* templateName;
    std::vector<Range> ranges;
    std::vector<Text> texts;
    std::vector<const char*> faultLamps;    // lit exactly with the alarm
    std::vector<const char*> eveningLamps;  // lit from 18:00 to 06:00
};

bool Evening(const QTime& t) {
    // Evening covers the hours 18 to 23 and 0 to 5, so 18:00 counts as evening and 06:00 does not.
    return t.hour() >= 18 || t.hour() < 6;
}

TEST(DemoRunner, ReportsDecodeToPlausibleValuesInTheirTemplates) {
    // Both "Насосная" devices share a template and the same ranges. The serial number and firmware
    // version have the same text in both states, which checks that the alarm leaves them
    // unchanged.
    const std::vector<Case> cases = {
        {"010000A10001",
         "Насосная",
         {{"Уровень", 1.5, 3.5, false},
          {"Давление", 3.5, 4.5, false},
          {"Ток насоса 1", 15, 25, false}},
         {},
         {"Авария насоса 1"},
         {}},
        {"010000A10002",
         "Насосная",
         {{"Уровень", 1.5, 3.5, false},
          {"Давление", 3.5, 4.5, false},
          {"Ток насоса 1", 15, 25, false}},
         {},
         {"Авария насоса 1"},
         {}},
        {"010000B20001", "Освещение", {}, {}, {}, {"Фаза A", "Фаза B", "Фаза C"}},
        {"01001FA1B2C3",
         "Шкаф[A1B2C3]",
         {{"Давление на выходе", 0.35, 0.45, false},
          {"Ток насоса 1", 15, 25, false},
          {"Мощность насоса 1", 8, 14.5, false},
          {"Наработка насоса 1, ч", 1000, 100000, true},
          {"Наработка насоса 1, мин", 0, 59, false},
          {"Температура в шкафу", 15, 30, false},
          {"Электроэнергия", 1000, 1000000, true}},
         {{"Режим работы шкафа", "Автоматический", "Авария"},
          {"Серийный номер", "20240031", "20240031"},
          {"Версия ПО", "v2.01.05", "v2.01.05"}},
         {"Авария насоса 1"},
         {}},
    };

    const QList<DemoRunner::Device> devices = DemoRunner::DemoDevices();
    // The number of demo devices must equal the number of cases, so a device added without a case,
    // or a case whose device was dropped, fails here.
    ASSERT_EQ(devices.size(), qsizetype(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto device = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
            return d.id == QLatin1String(c.id);
        });
        ASSERT_NE(device, devices.end());
        PanelModel panel = DevicePanel(QString::fromUtf8(c.templateName), device->id);
        ASSERT_GT(panel.count(), 0);

        // seen keeps every round's value for each range; the checks after the loop need the whole
        // series for a range, not just its last value.
        std::vector<std::vector<double>> seen(c.ranges.size());
        QStringList packets;
        for (int round = 0; round < 24; ++round) {
            // Over 24 rounds, odd rounds raise the alarm, giving 12 rounds with it and 12 without.
            const bool alarm = round % 2 == 1;
            SCOPED_TRACE(testing::Message() << "round " << round << (alarm ? " alarm" : ""));
            // The clock is read before and after building the packet, so the evening check can
            // tell whether 06:00 or 18:00 was crossed while the packet was made.
            const QTime before = QTime::currentTime();
            const QString packet = DemoRunner::DemoPacket(*device, round, alarm);
            const QTime after = QTime::currentTime();

            // Equal texts within a second would be taken for a redelivered copy.
            EXPECT_FALSE(packets.contains(packet)) << "the same report text twice";
            packets << packet;
            codec::PacketTrailer trailer;
            // The trailer has to parse; its pack ID must be the device's own id and its alarm flag
            // must match the alarm this round asked for.
            ASSERT_TRUE(codec::ReadPacketTrailer(packet, &trailer));
            EXPECT_EQ(trailer.packId, device->id);
            EXPECT_EQ(trailer.alarm(), alarm);
            // Decoding fills the captions and lamps of the panel in place; every check after this
            // reads them from the panel.
            ASSERT_NO_THROW(codec::DecodePackets(panel, {packet}));

            // The packet is long enough for every field the template reads from it.
            for (int i = 0; i < panel.count(); ++i) {
                // Only TPanel elements whose pack ID matches this packet are checked, because
                // elements bound to other IDs are not filled by it.
                if (panel.className(i) == QLatin1String("TPanel") &&
                    codec::PackIDMatches(panel, i, packet)) {
                    EXPECT_FALSE(panel.caption(i).isEmpty()) << panel.name(i).toStdString();
                }
            }
            for (size_t r = 0; r < c.ranges.size(); ++r) {
                const Range& range = c.ranges[r];
                // A negative index means no element has that name, and the assert ends this case
                // with the element's name.
                const int i = panel.FindElementByName(QString::fromUtf8(range.element));
                ASSERT_GE(i, 0) << range.element;
                const std::optional<double> v = Number(panel.caption(i));
                ASSERT_TRUE(v) << range.element << ": " << panel.caption(i).toStdString();
                EXPECT_GE(*v, range.lo) << range.element;
                EXPECT_LE(*v, range.hi) << range.element;
                // A counter is only compared with the round before; the first round has nothing to
                // compare with, and equal values pass.
                if (range.countsUp && !seen[r].empty()) {
                    EXPECT_GE(*v, seen[r].back()) << range.element;
                }
                seen[r].push_back(*v);
            }
            for (const Text& t : c.texts) {
                const int i = panel.FindElementByName(QString::fromUtf8(t.element));
                ASSERT_GE(i, 0) << t.element;
                EXPECT_EQ(panel.caption(i).toStdString(), alarm ? t.alarm : t.normal) << t.element;
            }
            for (const char* lamp : c.faultLamps) {
                const int i = panel.FindElementByName(QString::fromUtf8(lamp));
                ASSERT_GE(i, 0) << lamp;
                EXPECT_EQ(panel.lampOn(i), alarm) << lamp;
            }
            // When the clock crosses a boundary, this round skips the evening lamps, since either
            // state could be right.
            if (Evening(before) == Evening(after)) {  // the clock did not pass 06:00 or 18:00
                for (const char* lamp : c.eveningLamps) {
                    const int i = panel.FindElementByName(QString::fromUtf8(lamp));
                    ASSERT_GE(i, 0) << lamp;
                    EXPECT_EQ(panel.lampOn(i), Evening(before)) << lamp;
                }
            }
        }
        // Values drift from round to round; counters grow.
        for (size_t r = 0; r < c.ranges.size(); ++r) {
            // lo < hi requires at least two different values over the 24 rounds; a constant value
            // fails with the message "never changes".
            const auto [lo, hi] = std::minmax_element(seen[r].begin(), seen[r].end());
            EXPECT_LT(*lo, *hi) << c.ranges[r].element << " never changes";
            if (c.ranges[r].countsUp) {
                // Besides never decreasing, a counter must end higher than it started.
                EXPECT_LT(seen[r].front(), seen[r].back()) << c.ranges[r].element;
            }
        }
    }
}

// "station --demo" on a folder that has nothing gives the living demo: templates, the
// objects' panels and the demo objects with a few states. Run as the station runs.
TEST(DemoFolder, TheStationFillsAnEmptyFolderOnceAndLeavesWhatIsThere) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The station binary runs with the offscreen Qt platform, so no display is needed, and with
    // --init-only; it gets up to 60 s to finish and its exit code is returned.
    auto runStation = [&] {
        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        station.setProcessEnvironment(env);
        station.start(StationPath(), {"--home", home.path(), "--demo", "--init-only"});
        EXPECT_TRUE(station.waitForFinished(60000));
        return station.exitCode();
    };
    ASSERT_EQ(runStation(), 0);
    // After the first start, Src holds exactly three files, and each of the three demo objects has
    // a panel file under Objects.
    EXPECT_EQ(QDir(home.filePath("Src")).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(QFile::exists(home.filePath("Objects/КНС-1 Лесная.pnlx")));
    EXPECT_TRUE(QFile::exists(home.filePath("Objects/КНС-2 Речная.pnlx")));
    EXPECT_TRUE(QFile::exists(home.filePath("Objects/Освещение ул. Мира.pnlx")));
    {
        // The database lives in this block, so it is destroyed before the second start opens the
        // same folder.
        DBManager db(home.path());
        db.DataModuleCreate();
        const QStringList names = db.objects().GetObjectNames();
        EXPECT_TRUE(names.contains("КНС-1 Лесная")) << names.join(", ").toStdString();
        // Five objects in all, including the parent "Северный район" of КНС-1, and three states
        // recorded for 010000A10001, which the limit of 10 does not cut off.
        EXPECT_EQ(names.size(), 5);
        EXPECT_EQ(db.objects().GetObjectParentID(db.objects().GetObjectID("КНС-1 Лесная")),
                  db.objects().GetObjectID("Северный район"));
        EXPECT_EQ(db.devices().GetDevicePhone("010000A10001"), "+79001234501");
        EXPECT_EQ(db.states().GetStateHistory({"010000A10001"}, std::nullopt, 10).times.size(), 3);
        // The panel on disk answers to the object's controller.
        const PanelModel panel = PanelModel::Load(home.filePath("Objects/КНС-1 Лесная.pnlx"));
        QStringList ids, counts;
        // CollectPackIDs fills ids and counts; the saved panel answers to exactly one ID, the
        // controller's, and not to the template's zero ID.
        panel.CollectPackIDs(ids, counts);
        EXPECT_EQ(ids, QStringList{"010000A10001"});
        // Deleting КНС-2 Речная is the operator change; if the second start re-created the demo,
        // the object count would go back to 5 instead of 4.
        db.objects().DeleteObject(db.objects().GetObjectID("КНС-2 Речная"));
        db.DataModuleDestroy();
    }
    // A second start: the operator's own changes stay, nothing is added twice.
    QFile edited(home.filePath("Objects/Освещение ул. Мира.pnlx"));
    // The Освещение panel's bytes are recorded before the second start; if that start rewrote the
    // file, the byte comparison at the end would fail.
    const QByteArray before = [&] {
        edited.open(QIODevice::ReadOnly);
        return edited.readAll();
    }();
    edited.close();
    ASSERT_EQ(runStation(), 0);
    DBManager db(home.path());
    db.DataModuleCreate();
    EXPECT_EQ(db.objects().GetObjectNames().size(), 4);
    edited.open(QIODevice::ReadOnly);
    EXPECT_EQ(edited.readAll(), before);
}

// A second station on a folder that a running one holds says so and ends before it reads
// or writes anything there; once the first has ended, a start fills the fresh folder with
// the sounds and the report style sheet.
TEST(ProgramFolder, ASecondStationIsRefusedAndAFirstStartFillsTheFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Like the demo test's helper, but without --demo, and it also returns stderr so the refusal
    // message can be checked.
    auto runStation = [&] {
        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        station.setProcessEnvironment(env);
        station.start(StationPath(), {"--home", home.path(), "--init-only"});
        EXPECT_TRUE(station.waitForFinished(60000));
        return std::pair(station.exitCode(), QString::fromUtf8(station.readAllStandardError()));
    };
    {
        // While this lock is held, the station must end with code 1 and its message, and the
        // folder must contain nothing but station.lock.
        const InstanceLock running(home.path());
        ASSERT_TRUE(running.held());
        const auto [code, err] = runStation();
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("Станция уже запущена")) << err.toStdString();
        EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"station.lock"})
            << "DB.ABS, the INI files and the sounds are not touched";
    }
    // The lock was released when the block ended, so this start runs on the folder as the refused
    // run left it: the database, three non-empty sounds and the report style sheet must appear.
    const auto [code, err] = runStation();
    ASSERT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("DB.ABS")));
    for (const char* sound : {"Alarm.wav", "NewData.wav", "DataOut.wav"})
        EXPECT_GT(QFileInfo(home.filePath(sound)).size(), 0) << sound;
    EXPECT_GT(QFileInfo(home.filePath("Reports/liststl.css")).size(), 0);
}

}  // namespace

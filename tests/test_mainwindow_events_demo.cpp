// The whole station over a simulated modem: gsm-modem-sim on a pseudo-terminal, the real modem
// thread started by the modem window, and the main window showing what arrives; demo mode's
// handling of the modem settings file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <iostream>

#include "app/demomode.h"
#include "app/mainwindow.h"
#include "app/stationapp.h"
#include "common/clock.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "station/stationcore.h"
#include "support/e2erig.h"
#include "support/files.h"
#include "support/manualclock.h"
#include "support/shell.h"

namespace {

using e2e::WaitUntil;

const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKns = "01002A5B6C7D";
const QString kKnsPhone = "+79000000042";

QString ConfigValue(const QString& path, const QString& key) {
    const IniFile ini(path);
    return ini.valueExists("Connect", key) ? ini.readString("Connect", key, QString())
                                           : QStringLiteral("<none>");
}

TEST(DemoModeTest, PointsTheModemSettingsAtTheSimulatorForOneSession) {
    struct Row {
        const char* name;
        QByteArray file;            // ModemConfig.ini before the session; empty: no file
        QString port, autoConnect;  // what the file holds after it
    };
    const Row rows[] = {
        {"a real port comes back", "[Connect]\r\nAutoConnect=0\r\nPort=COM3\r\nBaudRate=9600\r\n",
         "COM3", "0"},
        {"no settings file leaves no port behind", "", "<none>", "<none>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString config = home.filePath("ModemConfig.ini");
        if (!row.file.isEmpty()) ASSERT_TRUE(WriteBytes(config, row.file));
        {
            DemoMode demo;
            ASSERT_TRUE(demo.Start(ModemSimPath(), config, 3600 * 1000))
                << demo.Error().toStdString();
            EXPECT_TRUE(QFile::exists(demo.TerminalPath()));
            EXPECT_EQ(ConfigValue(config, "Port"), demo.TerminalPath());
            EXPECT_EQ(ConfigValue(config, "AutoConnect"), "1");
            if (!row.file.isEmpty()) EXPECT_EQ(ConfigValue(config, "BaudRate"), "9600");
        }
        EXPECT_EQ(ConfigValue(config, "Port"), row.port);
        EXPECT_EQ(ConfigValue(config, "AutoConnect"), row.autoConnect);
    }
}

TEST(DemoModeTest, AMissingSimulatorIsReportedAndTouchesNothing) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath("ModemConfig.ini");
    DemoMode demo;
    EXPECT_FALSE(demo.Start(home.filePath("нет-имитатора"), config));
    EXPECT_TRUE(demo.Error().startsWith("Не удалось запустить имитатор модема"))
        << demo.Error().toStdString();
    EXPECT_FALSE(QFile::exists(config));
}

TEST(StationStartTest, MissingObjectPanelsComeBackFromTemplatesAtStart) {
    struct Row {
        const char* name;
        QByteArray templateBytes;  // empty: the fixture template
        bool restored;
        QString error;
    };
    const Row rows[] = {
        {"a readable template restores the panel", {}, true, {}},
        {"an unreadable template is reported and the station starts", "not a panel file", false,
         "Шкаф[A1B2C3].pnlx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempProgramFolder home;
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        if (row.templateBytes.isEmpty()) {
            ASSERT_FALSE(home.addPanel("Шкаф[A1B2C3].pnlx", "Src").isEmpty());
        } else {
            ASSERT_TRUE(WriteBytes(home.filePath("Src/Шкаф[A1B2C3].pnlx"), row.templateBytes));
        }
        {
            DBManager db(home.path());
            db.DataModuleCreate();
            db.objects().AddObject("Шкаф-031", "0", "Objects/пропавший.pnlx", "01001FA1B2C3\r\n");
        }
        Station station(Clock::System());
        station.Start();
        const QString shown = TakeErrorBox();
        ASSERT_NE(station.mainWindow(), nullptr);
        const bool restored =
            QFile::exists(home.filePath(QString::fromUtf8("Objects/Шкаф-031[00001FA1B2C3].pnlx")));
        EXPECT_EQ(restored, row.restored);
        if (row.error.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains(row.error)) << shown.toStdString();
    }
}

// The station as main() starts it, in a temporary program folder whose modem settings name
// the simulator's terminal.
class StationOverSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_FALSE(sim.path().isEmpty());
        programfolder::SetPath(home.path());
        ASSERT_FALSE(home.addPanel(kKnsFile).isEmpty());
        {
            DBManager db(home.path());
            db.DataModuleCreate();
            db.objects().AddObject("КНС-042", "0", "Objects/" + kKnsFile, kKns + "\r\n");
            db.devices().AddDevice(kKns, kKnsPhone, "", "", "");
        }
        IniFile ini(programfolder::FilePath("ModemConfig.ini"));
        ini.writeString("Connect", "Port", sim.path());
        ini.writeBool("Connect", "AutoConnect", true);
        ASSERT_TRUE(ini.save());
        station = std::make_unique<Station>(Clock::System());
        station->Start();
        main = station->mainWindow();
        main->show();
        ASSERT_TRUE(WaitUntil([this] { return main->gsmRegistered(); }));
    }
    void TearDown() override { station.reset(); }

    int HistoryRows() const {
        QTreeWidgetItem* root = Find<QTreeWidget>(main, "Tree_HistoryList")->topLevelItem(0);
        return root ? root->childCount() : 0;
    }
    QString NewestLine() const {
        const int n = Find<QListWidget>(main, "EventsSmartList")->count();
        return n ? Find<QListWidget>(main, "EventsSmartList")->item(n - 1)->text() : QString();
    }

    std::string AllLines() const {
        QString all;
        for (int i = 0; i < Find<QListWidget>(main, "EventsSmartList")->count(); ++i)
            all += Find<QListWidget>(main, "EventsSmartList")->item(i)->text() + "\n";
        return all.toStdString();
    }
    int ReadingsDone() const {
        int n = 0;
        for (int i = 0; i < Find<QListWidget>(main, "EventsSmartList")->count(); ++i)
            n += Find<QListWidget>(main, "EventsSmartList")
                     ->item(i)
                     ->text()
                     .contains(": Обработка входящих СМС сообщений завершена");
        return n;
    }
    int UpdateLines() const {
        int n = 0;
        for (int i = 0; i < Find<QListWidget>(main, "EventsSmartList")->count(); ++i)
            n += Find<QListWidget>(main, "EventsSmartList")
                     ->item(i)
                     ->text()
                     .endsWith(": Обновление состояния объекта [КНС-042]");
        return n;
    }

    TempProgramFolder home;
    e2e::Simulator sim;
    std::unique_ptr<Station> station;
    TF_Main* main = nullptr;
};

TEST_F(StationOverSimulatorTest, AnAlarmStateReachesTheBannerThePanelAndTheList) {
    main->SelectObjectListItem("КНС-042");
    ASSERT_NE(main->shownPanel(), nullptr);
    ASSERT_EQ(HistoryRows(), 0);

    ASSERT_TRUE(sim.must("sms " + kKnsPhone + " " + e2e::Packet(kKns, 0x03, 0, "1234")));
    ASSERT_TRUE(WaitUntil([this] { return HistoryRows() == 1; }));
    EXPECT_TRUE(Find<QWidget>(main, "Panel2")->isVisible());
    EXPECT_TRUE(Find<QTimer>(main, "Timer_PlayAlarmSnd")->isActive());
    EXPECT_TRUE(NewestLine().endsWith(": Обновление состояния объекта (есть аварии) [КНС-042]"))
        << NewestLine().toStdString();
    Find<QWidget>(main, "Panel2")->findChild<QPushButton*>("BitBtn3")->click();
    EXPECT_FALSE(Find<QWidget>(main, "Panel2")->isVisible());

    // Time from a message entering the modem's memory to the panel showing it: a figure for
    // the report, not a check.
    // A message put in while the modem's memory is still being read lands in a cell already
    // passed and waits for the next round; each one goes in once the reading has ended.
    QList<qint64> delays;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return ReadingsDone() > i; }, 90)) << AllLines();
        const int lines = UpdateLines();
        QElapsedTimer clock;
        clock.start();
        // Each one differs: a copy of the same text with the same network time stamp counts
        // as a redelivery, and the modem now reads them within the same second.
        const QString data = QStringLiteral("00%1").arg(42 + i, 2, 16, QChar('0')).toUpper();
        ASSERT_TRUE(sim.must("sms " + kKnsPhone + " " + e2e::Packet(kKns, 0x01, 0, data)));
        // The panel is refilled in the same step that writes the journal line.
        ASSERT_TRUE(WaitUntil([&] { return UpdateLines() == lines + 1; })) << AllLines();
        delays << clock.elapsed();
    }
    EXPECT_FALSE(Find<QWidget>(main, "Panel2")->isVisible());
    std::sort(delays.begin(), delays.end());
    std::cout << "message in modem memory to panel shown, ms: " << delays[0] << " " << delays[1]
              << " " << delays[2] << " (median " << delays[1] << ")\n";
}

}  // namespace

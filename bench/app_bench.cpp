// Icon pass over 1,000 objects with 4 devices each: how long the UI thread is busy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/iconthread.h"
#include "app/objecttree.h"
#include "common/clock.h"
#include "common/programfolder.h"
#include "store/dbmanager.h"

namespace {

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<DBManager> db;
    QTreeWidget tree;

    Fixture() {
        programfolder::SetPath(home.path());
        db = std::make_unique<DBManager>(home.path());
        db->DataModuleCreate();
        // One panel file that exists, so every object reaches the device lookups.
        QFile panel(home.filePath("panel.pnlx"));
        panel.open(QIODevice::WriteOnly);
        panel.write("x");
        panel.close();
        for (int o = 0; o < 1000; ++o) {
            QStringList ids;
            for (int d = 0; d < 4; ++d) {
                const QString id = QString("01%1").arg(o * 4 + d, 10, 16, QChar('0')).toUpper();
                db->devices().AddDevice(id, QString("+7900%1").arg(o * 4 + d, 7, 10, QChar('0')),
                                        "", "", "");
                db->devices().SetDeviceState(id, d % 4);
                db->devices().SetDeviceSvCheckInterval(id, 3600);
                db->devices().MarkDeviceChecked(id);
                ids << id;
            }
            db->objects().AddObject(QString("Объект %1").arg(o, 4, 10, QChar('0')),
                                    o % 10 == 0 ? "0" : QString::number(o / 10 * 10 + 1),
                                    "panel.pnlx", ids.join("\r\n"));
        }
        BuildObjectTree(&tree, db->objects().GetObjectNames(), db->objects().GetParentNames());
    }
};

void BM_IconPass1000x4(benchmark::State& state) {
    static Fixture fixture;
    TSetObjIconThread pass(&fixture.tree, *fixture.db, [] { return true; }, Clock::System());
    // On the UI thread every step runs inline: the pass time is the UI thread's busy time.
    for (auto _ : state) benchmark::DoNotOptimize(pass.RunPass());
    state.counters["objects"] = double(TreeNodesInOrder(&fixture.tree).size());
}
BENCHMARK(BM_IconPass1000x4)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

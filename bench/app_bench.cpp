// Icon pass over 1,000 objects with 4 devices each: how long the UI thread is busy, and the
// longest single step it takes, next to the whole pass run inline.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

Fixture& SharedFixture() {
    static Fixture fixture;
    return fixture;
}

// The UI thread's own processor time, which another program's load on the machine does not
// inflate the way elapsed time is.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Times every event the UI thread handles while recording: the icon pass's steps reach it as
// queued calls, so their sum is how long the pass kept the window busy.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0 || !recording) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = ThreadCpuNs();
        const bool result = QApplication::notify(receiver, event);
        const qint64 cpuNs = ThreadCpuNs() - cpu;
        const qint64 wallNs = timer.nsecsElapsed();
        --depth_;
        busyNs += cpuNs;
        stepNs.push_back(cpuNs);
        longestNs = std::max(longestNs, cpuNs);
        longestWallNs = std::max(longestWallNs, wallNs);
        ++steps;
        return result;
    }
    bool recording = false;
    qint64 busyNs = 0;
    qint64 longestNs = 0;
    qint64 longestWallNs = 0;
    int steps = 0;
    std::vector<qint64> stepNs;  // every step of the recorded passes

private:
    int depth_ = 0;
};

TimedApplication* g_app = nullptr;

// With the argument 1 the lamp goes on and off between passes, so every pass changes every
// node's icon; with 0 it stays on and the icons stay as they are, as on a quiet station.
bool g_gsm = true;

void NextLamp(const benchmark::State& state) {
    g_gsm = state.range(0) != 0 ? !g_gsm : true;
}

// The whole pass on the UI thread, every step inline: all the work a pass does.
void BM_IconPass1000x4WholeInline(benchmark::State& state) {
    Fixture& fixture = SharedFixture();
    TSetObjIconThread pass(
        &fixture.tree, *fixture.db, [] { return g_gsm; }, Clock::System());
    for (auto _ : state) {
        NextLamp(state);
        benchmark::DoNotOptimize(pass.RunPass());
    }
    state.counters["objects"] = double(TreeNodesInOrder(&fixture.tree).size());
}

// The pass on its own thread, as the station runs it: the time is the UI thread's processor
// time in the pass's steps; longest_step_ms is the longest step, the longest the window was
// kept from the operator.
void BM_IconPass1000x4UiThreadBusy(benchmark::State& state) {
    Fixture& fixture = SharedFixture();
    TSetObjIconThread pass(
        &fixture.tree, *fixture.db, [] { return g_gsm; }, Clock::System());
    qint64 longest = 0, longestWall = 0;
    int steps = 0;
    g_app->stepNs.clear();
    double wall = 0;
    for (auto _ : state) {
        NextLamp(state);
        QEventLoop loop;
        g_app->busyNs = g_app->longestNs = g_app->longestWallNs = 0;
        g_app->steps = 0;
        g_app->recording = true;
        QElapsedTimer timer;
        timer.start();
        std::thread worker([&] {
            benchmark::DoNotOptimize(pass.RunPass());
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        g_app->recording = false;
        wall += timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(g_app->busyNs / 1e9);
        longest = std::max(longest, g_app->longestNs);
        longestWall = std::max(longestWall, g_app->longestWallNs);
        steps = g_app->steps;
    }
    state.counters["longest_step_ms"] = longest / 1e6;
    // A step now and then takes longer when the shared machine's other work preempts it; the
    // 99th percentile shows what the steps themselves cost.
    std::vector<qint64>& all = g_app->stepNs;
    std::sort(all.begin(), all.end());
    if (!all.empty()) state.counters["p99_step_ms"] = all[all.size() * 99 / 100] / 1e6;
    // Elapsed, so it includes any time the machine's other work took the processor.
    state.counters["longest_step_wall_ms"] = longestWall / 1e6;
    state.counters["steps"] = steps;
    state.counters["pass_wall_ms"] = wall / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_IconPass1000x4WholeInline)
    ->ArgName("icons_change")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_IconPass1000x4UiThreadBusy)
    ->ArgName("icons_change")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

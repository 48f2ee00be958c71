// Figures of the panels made from templates: a packet of a known device, the first packet of
// a new device (template search, copy, re-address, save, registry rows) and the start check.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "store/dbmanager.h"
#include "store/programfiles.h"

namespace {

const QString kCabinet = QStringLiteral("Шкаф[A1B2C3].pnlx");

// A program folder with Src/ holding the cabinet template among `otherTemplates` templates of
// other keys, an empty Objects/ and a new DB.ABS.
struct Home {
    explicit Home(int otherTemplates) {
        QDir(dir.path()).mkpath("Src");
        QDir(dir.path()).mkpath("Objects");
        const QString fixture = QStringLiteral(PANEL_FIXTURES_DIR) + '/' + kCabinet;
        QFile::copy(fixture, dir.path() + "/Src/" + kCabinet);
        for (int i = 0; i < otherTemplates; ++i)
            QFile::copy(
                fixture,
                dir.path() + QString("/Src/Шкаф%1[%2].pnlx").arg(i).arg(i, 6, 10, QChar('0')));
        db = std::make_unique<DBManager>(dir.path());
        db->DataModuleCreate();
    }
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
    std::unique_ptr<DBManager> db;
};

QString Device(int model) {
    return QString("01%1A1B2C3").arg(model & 0xFFFF, 4, 16, QChar('0')).toUpper();
}

void BM_RegisterKnownDevice(benchmark::State& state) {
    Home home(50);
    programfiles::RegisterDevice(*home.db, home.path(), Device(1), "79001234567");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            programfiles::RegisterDevice(*home.db, home.path(), Device(1), "79001234567"));
}
BENCHMARK(BM_RegisterKnownDevice)->Unit(benchmark::kMicrosecond);

// The templates in Src/ besides the fitting one: the folder listing is part of the figure.
void BM_RegisterNewDevice(benchmark::State& state) {
    Home home(int(state.range(0)));
    int model = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            programfiles::RegisterDevice(*home.db, home.path(), Device(++model), "79001234567"));
}
BENCHMARK(BM_RegisterNewDevice)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// Start with every panel present: the common case, one file test per object.
void BM_CheckAllPresent(benchmark::State& state) {
    Home home(50);
    const int objects = int(state.range(0));
    for (int i = 0; i < objects; ++i)
        programfiles::RegisterDevice(*home.db, home.path(), Device(i), "79001234567");
    for (auto _ : state) programfiles::CheckProgramFiles(*home.db, home.path());
    state.counters["objects"] = objects;
}
BENCHMARK(BM_CheckAllPresent)->Arg(1000)->Unit(benchmark::kMillisecond);

// Start after Objects/ was emptied: every panel is made again.
void BM_CheckAllMissing(benchmark::State& state) {
    Home home(50);
    const int objects = int(state.range(0));
    for (int i = 0; i < objects; ++i)
        programfiles::RegisterDevice(*home.db, home.path(), Device(i), "79001234567");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(home.path() + "/Objects").removeRecursively();
        QDir(home.path()).mkpath("Objects");
        state.ResumeTiming();
        programfiles::CheckProgramFiles(*home.db, home.path());
    }
    state.counters["objects"] = objects;
}
BENCHMARK(BM_CheckAllMissing)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Store figures on generated DB.ABS files: start, peak memory, the incoming-state write path,
// history (cold and warm) and the journal, each next to the bare SQLite work it builds on.
//
// One run measures two histories, 1,000,000 and 5,000,000 states (with 300,000 and
// 1,500,000 events, 1,000 objects and devices): the files are generated once, without the
// lookup indexes as an older station left them, into the folder named by
// STATION_BENCH_CACHE (a temporary folder when unset), and kept there for the next run.
// Each size runs in a process of its own, so its peak resident size is its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "common/hextext.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/oldtables.h"

namespace {

constexpr int kDevices = 1000;
const int kSizes[] = {1000000, 5000000};
// Journal rows per state row, as on the measured station (300,000 per 1,000,000).
constexpr double kEventsPerState = 0.3;
const QDateTime kFirst(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint64 kSpanSeconds = 365LL * 24 * 3600;
const QString kStatesOption = QStringLiteral("--states=");
const QString kCompleteMark = QStringLiteral("complete");

QString g_folder;  // the folder of the measured DB.ABS

QString Device(int i) {
    return QString("01%1").arg(i, 10, 16, QChar('0')).toUpper();
}

QString Stored(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss");
}

// 141-byte packet as the received text (one character per byte).
QString Packet(QRandomGenerator& random) {
    QString packet(141, QChar(0));
    for (QChar& c : packet) c = QChar(random.bounded(32, 127));
    return packet;
}

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The four tables as the version without disk indexes made them, filled in one go.
void Generate(const QString& folder, int states) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    sqlite::Database db;
    db.Open(folder + "/DB.ABS");
    db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    db.Exec(kTablesWithoutIndexes);
    QRandomGenerator random(2024);
    sqlite::Transaction t(db);
    {
        auto q = db.Prepare(
            "INSERT INTO Devices (ID, GSMPhone, ZigBeeDH, ZigBeeDL, RS485Adr, DeviceState, "
            "SvCheckDateTime, SvCheckInterval, NewDataType) VALUES (?,?,'','','',0,?,3600,0)");
        for (int i = 0; i < kDevices; ++i) {
            q.Bind(1, Device(i)).Bind(2, QString("+7900%1").arg(i, 7, 10, QChar('0')));
            q.Bind(3, Stored(kFirst));
            q.Run();
            q.Reset();
        }
    }
    {
        // Object 0 carries four devices (the history figure's object); the others one each.
        auto q = db.Prepare(
            "INSERT INTO Objects (Name, ParentID, PNLXFile, DeviceList) VALUES (?,0,?,?)");
        for (int i = 0; i < kDevices; ++i) {
            QString list = Device(i) + "\r\n";
            if (i == 0)
                for (int d = 1; d < 4; ++d) list += Device(d) + "\r\n";
            q.Bind(1, AnsiToHex(QString("Объект %1").arg(i)));
            q.Bind(2, QString("Objects\\obj%1.pnlx").arg(i));
            q.Bind(3, AnsiToHex(list));
            q.Run();
            q.Reset();
        }
    }
    {
        // A pool of packets: what the rows hold does not matter, only their size.
        QStringList packets;
        for (int i = 0; i < 256; ++i) packets << AnsiToHex(Packet(random));
        auto q = db.Prepare(
            "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) VALUES (?,?,?,?)");
        for (int i = 0; i < states; ++i) {
            const QDateTime moment = kFirst.addSecs(kSpanSeconds * i / states);
            q.Bind(1, Device(random.bounded(kDevices)));
            q.Bind(2, Stored(moment));
            q.Bind(3, packets[random.bounded(int(packets.size()))]);
            q.Bind(4, qint64(random.bounded(4)));
            q.Run();
            q.Reset();
        }
    }
    {
        const char* groups[] = {"Действие оператора", "Системное событие",
                                "Обновление состояния объектов", "Связь с объектами",
                                "Работа GSM модуля"};
        auto q = db.Prepare(
            "INSERT INTO Events (EventDateTime, EventName, EventGroup, EventRecColor, ObjectID) "
            "VALUES (?,?,?,?,?)");
        const int events = int(states * kEventsPerState);
        for (int i = 0; i < events; ++i) {
            const QDateTime moment = kFirst.addSecs(kSpanSeconds * i / events);
            q.Bind(1, Stored(moment));
            q.Bind(2, QString("Обновление состояния объекта"));
            q.Bind(3, QString::fromUtf8(groups[random.bounded(5)]));
            q.Bind(4, qint64(random.bounded(3) == 0 ? 255 : 0));
            q.Bind(5, qint64(random.bounded(kDevices + 1)));
            q.Run();
            q.Reset();
        }
    }
    t.Commit();
    QFile(folder + '/' + kCompleteMark).open(QIODevice::WriteOnly);
}

QString SizeFolder(const QString& cache, int states) {
    return cache + QString("/states-%1").arg(states);
}

// --- A started store shared by the warm figures; the cold ones open their own ---

std::unique_ptr<DBManager> g_store;

DBManager& Store() {
    if (!g_store) {
        g_store = std::make_unique<DBManager>(g_folder);
        g_store->DataModuleCreate();
    }
    return *g_store;
}

// Only one store at a time may hold the file.
void DropStore() {
    g_store.reset();
}

// --- Start ---

void BM_StoreStart(benchmark::State& state) {
    DropStore();
    for (auto _ : state) {
        auto store = std::make_unique<DBManager>(g_folder);
        store->DataModuleCreate();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// What any start does at least: open the file and commit one journal row.
void BM_BareOpenAndCommitOneRow(benchmark::State& state) {
    DropStore();
    for (auto _ : state) {
        sqlite::Database db;
        db.Open(g_folder + "/DB.ABS", false);
        db.Exec("PRAGMA journal_mode=WAL");
        db.Exec("PRAGMA synchronous=FULL");
        db.Prepare(
              "INSERT INTO Events (EventDateTime, EventName, EventGroup, EventRecColor, "
              "ObjectID) VALUES ('2026-01-01 00:00:00','Запуск программы','Действие оператора',"
              "0,0)")
            .Run();
    }
}

// --- The write path of one incoming state ---

void BM_IncomingStateWritePath(benchmark::State& state) {
    DBManager& store = Store();
    QRandomGenerator random(7);
    const QString packet = Packet(random);
    QDateTime moment(QDate(2026, 1, 1), QTime(0, 0));
    int n = 0;
    for (auto _ : state) {
        const QString device = Device(n++ % kDevices);
        moment = moment.addSecs(1);
        const QString date = moment.toString("dd.MM.yyyy");
        const QString time = moment.toString("HH:mm:ss");
        store.states().AddState(device, date, time, packet, "2");
        if (store.states().IsNewestState(date + ' ' + time, device)) {
            store.journal().AddEvent("Обновление состояния объекта",
                                     "Обновление состояния объектов", "", "", device, 0);
            store.devices().SetDeviceNewDataType(device, 1);
            store.devices().SetDeviceState(device, 2);
            store.devices().SetDeviceSvCheckInterval(device, 3600);
        }
    }
}

void BM_BareSingleInsertCommit(benchmark::State& state) {
    DropStore();
    sqlite::Database db;
    db.Open(g_folder + "/DB.ABS", false);
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("PRAGMA synchronous=FULL");
    QRandomGenerator random(8);
    const QString hex = AnsiToHex(Packet(random));
    auto q = db.Prepare(
        "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) VALUES (?,?,?,2)");
    for (auto _ : state) {
        q.Bind(1, Device(0)).Bind(2, QString("2026-06-01 00:00:00")).Bind(3, hex);
        q.Run();
        q.Reset();
    }
}

// --- History of a four-device object, the newest 1000 rows with combined states ---

const QStringList kHistoryDevices = {Device(0), Device(1), Device(2), Device(3)};

// The listing's rows selected and read, nothing more.
qint64 BareHistorySelect(sqlite::Database& db) {
    auto q = db.Prepare(
        "SELECT StateDateTime, DeviceState, DeviceID FROM main.States "
        "INDEXED BY idxDeviceID_StateDateTime WHERE DeviceID IN (?,?,?,?) "
        "ORDER BY StateDateTime DESC, rowid DESC LIMIT 1000");
    for (int i = 0; i < 4; ++i) q.Bind(i + 1, kHistoryDevices[i]);
    qint64 rows = 0;
    while (q.Step()) {
        benchmark::DoNotOptimize(q.Text(0));
        benchmark::DoNotOptimize(q.Int(1));
        benchmark::DoNotOptimize(q.Text(2));
        ++rows;
    }
    return rows;
}

// Cold: the first query of a freshly opened store (its page cache empty; the system's file
// cache stays warm).
void BM_GetStateHistoryCold(benchmark::State& state) {
    DropStore();
    StateHistoryRows rows;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<DBManager>(g_folder);
        store->DataModuleCreate();
        state.ResumeTiming();
        rows = store->states().GetStateHistory(kHistoryDevices, std::nullopt, 1000);
        benchmark::DoNotOptimize(rows.combinedStates.size());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows.times.size());
}

void BM_BareHistorySelectCold(benchmark::State& state) {
    DropStore();
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<sqlite::Database>();
        db->Open(g_folder + "/DB.ABS", false);
        state.ResumeTiming();
        rows = BareHistorySelect(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_GetStateHistoryWarm(benchmark::State& state) {
    DBManager& store = Store();
    StateHistoryRows rows;
    for (auto _ : state) {
        rows = store.states().GetStateHistory(kHistoryDevices, std::nullopt, 1000);
        benchmark::DoNotOptimize(rows.combinedStates.size());
    }
    state.counters["rows"] = double(rows.times.size());
}

void BM_BareHistorySelectWarm(benchmark::State& state) {
    sqlite::Database& db = Store().Connection();
    qint64 rows = 0;
    for (auto _ : state) rows = BareHistorySelect(db);
    state.counters["rows"] = double(rows);
}

// The report's use: one month of the object, oldest first, no limit, times only.
void BM_GetStateHistoryMonthPeriod(benchmark::State& state) {
    DBManager& store = Store();
    StateHistoryRows rows;
    for (auto _ : state)
        rows = store.states().GetStateHistory(kHistoryDevices,
                                              StatePeriod{"01.03.2024", "31.03.2024 23:59:59"}, 0);
    state.counters["rows"] = double(rows.times.size());
}

// --- The system log over eight days ---

void BM_LoadEventList8Days(benchmark::State& state) {
    DBManager& store = Store();
    QList<EventListRow> table;
    for (auto _ : state)
        table = store.journal().LoadEventList({}, {}, "01.06.2024 00:00:00", "08.06.2024 23:59:59");
    state.counters["rows"] = double(table.size());
}

void BM_BareEventSelect8Days(benchmark::State& state) {
    sqlite::Database& db = Store().Connection();
    qint64 rows = 0;
    for (auto _ : state) {
        auto q = db.Prepare(
            "SELECT EventDateTime, EventName, EventGroup, ObjectID, EventRecColor FROM main.Events "
            "WHERE EventDateTime>='2024-06-01 00:00:00' AND EventDateTime<='2024-06-08 23:59:59' "
            "ORDER BY EventDateTime, rowid");
        rows = 0;
        while (q.Step()) {
            for (int c = 0; c < 5; ++c) benchmark::DoNotOptimize(q.Text(c));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK(BM_StoreStart)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareOpenAndCommitOneRow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GetStateHistoryCold)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareHistorySelectCold)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GetStateHistoryWarm)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareHistorySelectWarm)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_GetStateHistoryMonthPeriod)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LoadEventList8Days)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareEventSelect8Days)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_IncomingStateWritePath)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_BareSingleInsertCommit)->Unit(benchmark::kMicrosecond)->Repetitions(5);

namespace {

// One size, in this process: the first start of a file without indexes is timed once, then
// the figures run; the rows they add are taken out again so the cached file stays as made.
int RunSize(int states, int argc, char** argv) {
    const double before = PeakResidentMB();
    benchmark::Initialize(&argc, argv);
    qint64 lastState = 0, lastEvent = 0;
    {
        QElapsedTimer timer;
        timer.start();
        DBManager store(g_folder);
        store.DataModuleCreate();
        const qint64 firstStart = timer.elapsed();
        std::printf("== %d states: first start of this file (indexes it if it has none): %lld ms\n",
                    states, firstStart);
        auto q = store.Connection().Prepare(
            "SELECT (SELECT max(rowid) FROM States), (SELECT max(rowid) FROM Events)");
        q.Step();
        lastState = q.Int(0);
        lastEvent = q.Int(1);
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DropStore();
    std::printf(
        "== %d states: peak resident size %.0f MB (the process before the store: %.0f MB)\n",
        states, PeakResidentMB(), before);
    sqlite::Database db;
    db.Open(g_folder + "/DB.ABS", false);
    db.Prepare("DELETE FROM States WHERE rowid>?").Bind(1, lastState).Run();
    db.Prepare("DELETE FROM Events WHERE rowid>?").Bind(1, lastEvent).Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList passed;  // arguments for the size processes
    std::optional<int> size;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(kStatesOption))
            size = arg.mid(kStatesOption.size()).toInt();
        else
            passed << arg;
    }

    QTemporaryDir temporary;
    const QString cache = qEnvironmentVariableIsSet("STATION_BENCH_CACHE")
                              ? qEnvironmentVariable("STATION_BENCH_CACHE")
                              : temporary.path();
    if (size) {
        g_folder = SizeFolder(cache, *size);
        // The size option is ours; Google Benchmark gets the rest.
        std::vector<char*> rest = {argv[0]};
        for (int i = 1; i < argc; ++i)
            if (!QString::fromLocal8Bit(argv[i]).startsWith(kStatesOption)) rest.push_back(argv[i]);
        int restCount = int(rest.size());
        return RunSize(*size, restCount, rest.data());
    }

    for (int states : kSizes) {
        const QString folder = SizeFolder(cache, states);
        if (!QFile::exists(folder + '/' + kCompleteMark)) {
            std::fprintf(stderr, "generating %d states in %s ...\n", states, qPrintable(folder));
            QElapsedTimer timer;
            timer.start();
            Generate(folder, states);
            std::fprintf(stderr, "generated in %.1f s\n", timer.elapsed() / 1000.0);
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("STATION_BENCH_CACHE", cache);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{kStatesOption + QString::number(states)} + passed);
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the run at %d states failed\n", states);
            return 1;
        }
    }
    return 0;
}

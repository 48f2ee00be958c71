// Store figures on a generated DB.ABS: start, the incoming-state write path, history, journal.
//
// The database (1,000,000 states, 300,000 events, 1,000 objects and devices) is generated
// once in a temporary folder; each store figure is printed next to the bare SQLite work it
// builds on.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "common/hextext.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kStates = 1000000;
constexpr int kEvents = 300000;
const QDateTime kFirst(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint64 kSpanSeconds = 365LL * 24 * 3600;

QTemporaryDir* g_dir = nullptr;

QString Device(int i) {
    return QString("01%1").arg(i, 10, 16, QChar('0')).toUpper();
}

QString Stored(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss");
}

// 141-byte packet as the received text (one character per byte), stored as hex text.
QString Packet(QRandomGenerator& random) {
    QString packet(141, QChar(0));
    for (QChar& c : packet) c = QChar(random.bounded(32, 127));
    return packet;
}

void Generate(const QString& folder) {
    {
        // The store creates the file with its four tables.
        DBManager store(folder);
        store.DataModuleCreate();
        store.DataModuleDestroy();
    }
    sqlite::Database db;
    db.Open(folder + "/DB.ABS", false);
    db.Exec("PRAGMA synchronous=OFF");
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
        auto q = db.Prepare(
            "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) VALUES (?,?,?,?)");
        for (int i = 0; i < kStates; ++i) {
            const QDateTime moment = kFirst.addSecs(kSpanSeconds * i / kStates);
            q.Bind(1, Device(random.bounded(kDevices)));
            q.Bind(2, Stored(moment));
            q.Bind(3, AnsiToHex(Packet(random)));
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
        for (int i = 0; i < kEvents; ++i) {
            const QDateTime moment = kFirst.addSecs(kSpanSeconds * i / kEvents);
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
}

QString Folder() {
    return g_dir->path();
}

// --- (a) start ---

void BM_StoreStart(benchmark::State& state) {
    for (auto _ : state) {
        auto store = std::make_unique<DBManager>(Folder());
        store->DataModuleCreate();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// The same tables copied into memory with nothing else: open, attach, create, copy.
void BareCopy(benchmark::State& state, bool withIndexes) {
    for (auto _ : state) {
        sqlite::Database db;
        db.Open(Folder() + "/DB.ABS", false);
        db.Exec("ATTACH ':memory:' AS MEMORY");
        sqlite::Transaction t(db);
        for (const char* table : {"States", "Events", "Objects", "Devices"}) {
            QString ddl;
            {
                auto q = db.Prepare("SELECT sql FROM main.sqlite_master WHERE name=?");
                q.Bind(1, QString::fromLatin1(table));
                if (q.Step()) ddl = q.Text(0);
            }
            db.Exec(QString("CREATE TABLE MEMORY.%1 %2").arg(table, ddl.mid(ddl.indexOf('('))));
            db.Exec(QString("INSERT INTO MEMORY.%1 SELECT * FROM main.%1").arg(table));
        }
        if (withIndexes) {
            db.Exec(
                "CREATE INDEX MEMORY.i1 ON States (DeviceID,StateDateTime);"
                "CREATE INDEX MEMORY.i2 ON States (StateDateTime);"
                "CREATE INDEX MEMORY.i3 ON Events (EventDateTime);"
                "CREATE INDEX MEMORY.i4 ON Events (EventGroup);"
                "CREATE INDEX MEMORY.i5 ON Events (ObjectID);"
                "CREATE INDEX MEMORY.i6 ON Events (ID);");
        }
        t.Commit();
    }
}

void BM_BareCopy(benchmark::State& state) {
    BareCopy(state, false);
}
void BM_BareCopyWithIndexes(benchmark::State& state) {
    BareCopy(state, true);
}

// --- A started store shared by the other figures ---

std::unique_ptr<DBManager> g_store;

DBManager& Store() {
    if (!g_store) {
        g_store = std::make_unique<DBManager>(Folder());
        g_store->DataModuleCreate();
    }
    return *g_store;
}

// --- (b) the write path of one incoming state ---

void BM_IncomingStateWritePath(benchmark::State& state) {
    DBManager& store = Store();
    QRandomGenerator random(7);
    const QString packet = Packet(random);
    QDateTime moment(QDate(2025, 1, 1), QTime(0, 0));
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
    sqlite::Database db;
    db.Open(Folder() + "/DB.ABS", false);
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("PRAGMA synchronous=FULL");
    QRandomGenerator random(8);
    const QString hex = AnsiToHex(Packet(random));
    auto q = db.Prepare(
        "INSERT INTO States (DeviceID, StateDateTime, State, DeviceState) VALUES (?,?,?,2)");
    for (auto _ : state) {
        q.Bind(1, Device(0)).Bind(2, QString("2025-06-01 00:00:00")).Bind(3, hex);
        q.Run();
        q.Reset();
    }
}

// --- (c) history of a four-device object ---

const QStringList kHistoryDevices = {Device(0), Device(1), Device(2), Device(3)};

void BM_GetStateHistory(benchmark::State& state) {
    DBManager& store = Store();
    StateHistoryRows rows;
    for (auto _ : state) {
        rows = store.states().GetStateHistory(kHistoryDevices, std::nullopt, 1000);
        benchmark::DoNotOptimize(rows.combinedStates.size());
    }
    state.counters["rows"] = double(rows.times.size());
}

void BM_BareHistorySelect(benchmark::State& state) {
    sqlite::Database& db = Store().Connection();
    qint64 rows = 0;
    for (auto _ : state) {
        auto q = db.Prepare(
            "SELECT StateDateTime, DeviceState, DeviceID FROM MEMORY.States "
            "INDEXED BY idxDeviceID_StateDateTime WHERE DeviceID IN (?,?,?,?) "
            "ORDER BY StateDateTime DESC LIMIT 1000");
        for (int i = 0; i < 4; ++i) q.Bind(i + 1, kHistoryDevices[i]);
        rows = 0;
        while (q.Step()) {
            benchmark::DoNotOptimize(q.Text(0));
            benchmark::DoNotOptimize(q.Int(1));
            benchmark::DoNotOptimize(q.Text(2));
            ++rows;
        }
    }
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

// --- (d) the system log over eight days ---

void BM_LoadEventList8Days(benchmark::State& state) {
    DBManager& store = Store();
    QList<EventListRow> table;
    for (auto _ : state)
        table = store.journal().LoadEventList({}, {}, "01.06.2024 00:00:00", "08.06.2024 23:59:59");
    state.counters["rows"] = double(table.size());
}

}  // namespace

BENCHMARK(BM_StoreStart)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareCopyWithIndexes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_IncomingStateWritePath)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_BareSingleInsertCommit)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GetStateHistory)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_BareHistorySelect)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GetStateHistoryMonthPeriod)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_LoadEventList8Days)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    std::fprintf(stderr, "generating %d states, %d events, %d objects and devices in %s ...\n",
                 kStates, kEvents, kDevices, qPrintable(dir.path()));
    QElapsedTimer timer;
    timer.start();
    Generate(dir.path());
    std::fprintf(stderr, "generated in %.1f s\n", timer.elapsed() / 1000.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_store.reset();
    return 0;
}

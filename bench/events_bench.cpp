// Figures of the incoming road: the receiver alone on a real DB.ABS, and the time from a
// message entering the simulated modem's memory to its state being stored.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/ansi.h"
#include "support/e2erig.h"

namespace {

const QString kDevice = QStringLiteral("010000000001");
const QString kPhone = QStringLiteral("+79000000001");
e2e::Station* station = nullptr;  // one running station for every repetition; main ends it

// One state message through IncomingEvents::OnModemSMS: registry check, state row, journal
// row and device fields in one transaction (WAL, synchronous FULL).
void BM_ReceiverStoresAState(benchmark::State& state) {
    QTemporaryDir dir;
    DBManager db(dir.path());
    db.DataModuleCreate();
    db.objects().AddObject(QStringLiteral("Котельная"), QStringLiteral("0"), QString(),
                           kDevice + "\r\n");
    db.devices().AddDevice(kDevice, kPhone, QString(), QString(), QString());
    IncomingEvents events(db, dir.path());
    int round = 0;
    for (auto _ : state) {
        const QString hex = e2e::Packet(kDevice, round++ % 4, 1);
        events.OnModemSMS(kPhone, QString(), QString(),
                          ansi::Decode(QByteArray::fromHex(hex.toLatin1())));
    }
}
BENCHMARK(BM_ReceiverStoresAState)->Unit(benchmark::kMillisecond);

// From "sms" accepted by the simulator to the receiver having returned; the modem thread
// finds the message on its next pass over the memory. One message per repetition.
void BM_SimulatorMemoryToStoredState(benchmark::State& state) {
    if (!station) {
        station = new e2e::Station;
        if (!station->Start()) {
            state.SkipWithError("the station did not reach the simulated network");
            return;
        }
        station->db->objects().AddObject(QStringLiteral("Котельная"), QStringLiteral("0"),
                                         QString(), kDevice + "\r\n");
        station->db->devices().AddDevice(kDevice, kPhone, QString(), QString(), QString());
    }
    for (auto _ : state) {
        const int before = station->taken;
        const QString hex = e2e::Packet(kDevice, 1);
        if (!station->sim->must("sms " + kPhone + " " + hex)) {
            state.SkipWithError("the simulator refused the message");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (station->taken == before && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (station->taken == before) {
            state.SkipWithError("the message was not stored within 30 s");
            return;
        }
        // Let the pass end before the next message, so each one starts from an idle loop.
        const qsizetype passes =
            station->linkEvents.count(QStringLiteral("Обработка входящих СМС сообщений завершена"));
        e2e::WaitUntil([&] {
            return station->linkEvents.count(
                       QStringLiteral("Обработка входящих СМС сообщений завершена")) > passes;
        });
    }
}
BENCHMARK(BM_SimulatorMemoryToStoredState)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete station;  // stops the modem thread and ends the simulator
    return 0;
}

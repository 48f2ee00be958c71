// Figures of the modem link against gsm-modem-sim: the length of an idle round, the time from
// a message entering the modem's memory to its delivery, and the pace of a burst, each with a
// modem that answers at once and with one that takes as long as real modules do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

#include "modem/linkevents.h"
#include "modem/modemthread.h"
#include "modem/serialport_posix.h"
#include "support/simprocess.h"

namespace {

using Simulator = SimulatorProcess;

// Reply times of a common module: plain commands in tens of milliseconds, a memory read or
// delete in a few hundred. Argument 0 of each benchmark: a modem that answers at once.
bool MakeModuleLike(Simulator& sim, bool moduleLike) {
    if (!moduleLike) return true;
    return sim.must("delay * 40") && sim.must("delay +CPMS 60") && sim.must("delay +CMGR 200") &&
           sim.must("delay +CMGD 150");
}

// Serves the worker's hand-overs as soon as they come, until the condition holds or the
// time (60 s unless said) passes.
bool ServeUntil(const std::function<bool()>& condition, int seconds = 60) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

struct Link {
    Link() {
        thread.OnModemEvent = [this](const QString& name, const QString&, const QString&) {
            events << name;
        };
        thread.OnModemSMS = [this](const QString&, const QString&, const QString&, const QString&) {
            ++delivered;
        };
        thread.CL_ModemConnect = [](bool) {};
        thread.CL_GSMReg = [](bool) {};
        thread.AddLogLine = [this](const QString& data) {
            if (data == QLatin1String("AT+CREG?\r"))
                registrationQueries.push_back(clock.nsecsElapsed());
        };
        thread.AttachPort(&port);
        clock.start();
        thread.start();
    }
    ~Link() {
        thread.stop();
        port.close();
    }
    PosixSerialPort port;
    TModemThread thread;
    QElapsedTimer clock;
    QStringList events;
    int delivered = 0;
    std::vector<qint64> registrationQueries;
};

void ReportMedian(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["min_ms"] = samples.front();
    state.counters["max_ms"] = samples.back();
}

// The simulator in the benchmark's timing (module-like or not) and the link registered on it;
// false, with the benchmark skipped, when that fails.
bool BringUp(benchmark::State& state, Simulator& sim, Link& link) {
    if (sim.path().isEmpty() || !MakeModuleLike(sim, state.range(0)) ||
        !link.port.open(sim.path(), 57600) ||
        !ServeUntil([&] { return link.events.contains(linkevent::Registered()); })) {
        state.SkipWithError("link did not come up");
        return false;
    }
    return true;
}

// One idle round with the link up: time between two "AT+CREG?" of the worker.
void BM_IdleRound(benchmark::State& state) {
    Simulator sim;
    Link link;
    if (!BringUp(state, sim, link)) return;
    std::vector<double> samples;
    for (auto _ : state) {
        const size_t seen = link.registrationQueries.size();
        if (!ServeUntil([&] { return link.registrationQueries.size() >= seen + 2; })) {
            state.SkipWithError("no rounds");
            break;
        }
        const double seconds =
            double(link.registrationQueries[seen + 1] - link.registrationQueries[seen]) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    ReportMedian(state, samples);
}
BENCHMARK(BM_IdleRound)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// A message put into memory at a varying moment of the round until OnModemSMS delivers it.
void BM_MessageDelivery(benchmark::State& state) {
    Simulator sim;
    Link link;
    if (!BringUp(state, sim, link)) return;
    std::vector<double> samples;
    int iteration = 0;
    for (auto _ : state) {
        // Start at a round's registration query, then wait a different part of a round each time.
        const size_t rounds = link.registrationQueries.size();
        ServeUntil([&] { return link.registrationQueries.size() > rounds; });
        QElapsedTimer offset;
        offset.start();
        const int waitMs = (iteration++ * 347) % 1700;
        ServeUntil([&] { return offset.elapsed() >= waitMs; });

        const int before = link.delivered;
        QElapsedTimer clock;
        clock.start();
        if (!sim.must("sms +70009998877 0A1B2C3D")) {
            state.SkipWithError("simulator refused the message");
            break;
        }
        if (!ServeUntil([&] { return link.delivered > before; })) {
            state.SkipWithError("message not delivered");
            break;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        // Let the deletion and the rest of the pass finish before the next message.
        link.events.clear();
        ServeUntil([&] { return link.events.contains(linkevent::IncomingSMSDone()); });
    }
    ReportMedian(state, samples);
}
BENCHMARK(BM_MessageDelivery)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

// Twenty messages arriving together: from the first entering the memory to the last delivered,
// as messages per minute.
void BM_Burst(benchmark::State& state) {
    Simulator sim;
    Link link;
    if (!BringUp(state, sim, link)) return;
    constexpr int kMessages = 20;
    double perMinute = 0;
    for (auto _ : state) {
        const int before = link.delivered;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kMessages; ++i) {
            if (!sim.must(QStringLiteral("sms +70009998877 0A%1").arg(i, 2, 16, QChar('0')))) {
                state.SkipWithError("simulator refused a message");
                return;
            }
        }
        // A fixed-wait engine needs more than a minute for twenty.
        if (!ServeUntil([&] { return link.delivered >= before + kMessages; }, 300)) {
            state.SkipWithError("messages not delivered");
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        perMinute = kMessages * 60.0 / seconds;
        link.events.clear();
        ServeUntil([&] { return link.events.contains(linkevent::IncomingSMSDone()); });
    }
    state.counters["messages_per_min"] = perMinute;
}
BENCHMARK(BM_Burst)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

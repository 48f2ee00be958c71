// Figures of the modem worker in real time: idle round, SMS delivery delay, PDU codec speed.
// The scripted port answers at once, so the figures are the worker's own waits and overhead.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <map>

#include "modem/modemthread.h"
#include "modem/pdu.h"
#include "support/fakeport.h"

namespace {

const QString kOK = QStringLiteral("\r\nOK\r\n");
const QString kPDU = QStringLiteral("07919701000000F0040B910700998978F700043130212143650002") +
                     QStringLiteral("0A1B");

QString Lines(const QString& body) {
    return "\r\n" + body + "\r\n\r\nOK\r\n";
}

// A worker on the real clock, linked and registered, with an SMS memory of one cell.
struct LiveRig {
    FakePort port;
    TModemThread t;  // real clock
    bool stored = false;
    bool delivered = false;
    QElapsedTimer sinceStored;
    qint64 deliveryMs = -1;
    int cpmsAnswers = 0;
    int storeAfterCpms = -1;  // put the message in memory after this many memory checks

    LiveRig() {
        port.on("AT", kOK);
        port.on("AT+CREG?", Lines("+CREG: 0,1"));
        port.on("AT+CSQ", Lines("+CSQ: 17,99"));
        port.on("AT+CPMS=", [this](const QString&) {
            const QString reply = Lines(QStringLiteral("+CPMS: %1,20,%1,20,%1,20").arg(stored));
            if (++cpmsAnswers == storeAfterCpms) Store();
            return reply;
        });
        port.on("AT+CMGR=1", [this](const QString&) {
            return stored ? Lines("+CMGR: 0,,26\r\n" + kPDU) : Lines("+CMGR: 0,,0");
        });
        port.on("AT+CMGD=", [this](const QString&) {
            stored = false;
            return kOK;
        });
        t.CL_ModemConnect = [](bool) {};
        t.OnModemSMS = [this](const QString&, const QString&, const QString&, const QString&) {
            delivered = true;
            deliveryMs = sinceStored.elapsed();
        };
        t.AttachPort(&port);
        port.open("ttyFAKE", 57600);
        t.RunRound();
        t.RunRound();
    }
    void Store() {
        stored = true;
        sinceStored.start();
    }
};

void BM_IdleRound(benchmark::State& state) {
    LiveRig rig;
    for (auto _ : state) {
        rig.port.written.clear();
        rig.t.RunRound();
    }
    state.counters["commands"] = double(rig.port.written.size());
}
BENCHMARK(BM_IdleRound)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

// From a message entering the modem's memory to its delivery to the receiver. arg 0: it
// arrives just before a round checks the memory; arg 1: just after the check, so it waits
// for the next round.
void BM_SMSDelivery(benchmark::State& state) {
    for (auto _ : state) {
        LiveRig rig;
        if (state.range(0) == 0)
            rig.Store();
        else
            rig.storeAfterCpms = rig.cpmsAnswers + 1;
        while (!rig.delivered) rig.t.RunRound();
        state.SetIterationTime(rig.deliveryMs / 1000.0);
    }
}
BENCHMARK(BM_SMSDelivery)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_SubmitPDU(benchmark::State& state) {
    const QString data = QString(280, 'A');
    for (auto _ : state) benchmark::DoNotOptimize(SubmitPDU("+70001112233", data));
}
BENCHMARK(BM_SubmitPDU);

void BM_DeliverPDU(benchmark::State& state) {
    const QString pdu = kPDU.left(kPDU.size() - 4 - 2) + "8C" + QString(280, 'C');
    for (auto _ : state) benchmark::DoNotOptimize(DeliverPDU(pdu));
}
BENCHMARK(BM_DeliverPDU);

}  // namespace

BENCHMARK_MAIN();

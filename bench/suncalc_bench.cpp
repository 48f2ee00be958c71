// Cost of the sun calculation for the calendar's day, month and year views.
#include <benchmark/benchmark.h>

#include "suncalc/suncalc.h"

namespace {

TSunCalcParams Moscow() {
    TSunCalcParams p;
    p.Season = 1;
    p.TimeZone = 3;
    p.LatDeg = 55;
    p.LatMin = 45;
    p.LonDeg = 37;
    p.LonMin = 37;
    p.Year = 2013;
    p.Month = 3;
    p.Day = 21;
    return p;
}

// The day view: one day with its report.
void BM_DayWithReport(benchmark::State& state) {
    const TSunCalcParams p = Moscow();
    QStringList report;
    for (auto _ : state) benchmark::DoNotOptimize(CalcSun(p, &report));
}
BENCHMARK(BM_DayWithReport);

// The month view: 31 days, no report.
void BM_Month(benchmark::State& state) {
    TSunCalcParams p = Moscow();
    for (auto _ : state) {
        for (int day = 1; day <= 31; ++day) {
            p.Day = day;
            benchmark::DoNotOptimize(CalcSun(p));
        }
    }
}
BENCHMARK(BM_Month);

// The year view: 12 months by 6 periods.
void BM_Year(benchmark::State& state) {
    TSunCalcParams p = Moscow();
    for (auto _ : state) {
        for (int month = 1; month <= 12; ++month) {
            for (int column = 1; column <= 6; ++column) {
                p.Month = month;
                p.Day = 5 * column - 4;
                benchmark::DoNotOptimize(CalcSun(p));
            }
        }
    }
}
BENCHMARK(BM_Year);

}  // namespace

BENCHMARK_MAIN();

// Cost of opening a handle against the in-process simulated controller with
// a zero-latency link: the first open of a node reads it from the controller
// (directories, configuration, the parameter catalogue number by number,
// the open-time requests); a second handle on an open node shares it.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace {

void BM_FirstOpenOfANode(benchmark::State& state) {
    benchsupport::BenchLibrary lib;
    uint64_t transfers = 0;
    for (auto _ : state) {
        const uint64_t t0 = lib.ctrl.transfers;
        const uint16_t h = lib.open();
        transfers += lib.ctrl.transfers - t0;
        state.PauseTiming();
        cnc_freelibhndl(h);
        state.ResumeTiming();
    }
    state.counters["transfers_per_open"] =
        benchmark::Counter(static_cast<double>(transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirstOpenOfANode)->Unit(benchmark::kMillisecond);

void BM_SecondHandleOnAnOpenNode(benchmark::State& state) {
    benchsupport::BenchLibrary lib;
    const uint16_t first = lib.open();
    uint64_t transfers = 0;
    for (auto _ : state) {
        const uint64_t t0 = lib.ctrl.transfers;
        const uint16_t h = lib.open();
        transfers += lib.ctrl.transfers - t0;
        state.PauseTiming();
        cnc_freelibhndl(h);
        state.ResumeTiming();
    }
    cnc_freelibhndl(first);
    state.counters["transfers_per_open"] =
        benchmark::Counter(static_cast<double>(transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SecondHandleOnAnOpenNode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of one mailbox exchange answered at the first poll, against the
// in-process simulated controller with a zero-latency link, beside the cost
// of the same number of bare link transfers: the ratio is the library's own
// cost above the link.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "src/frame/link.h"
#include "src/frame/mailbox.h"

namespace {

struct Bench : benchsupport::BenchLibrary {
    Bench() {
        ctrl.nodes[0].mailboxes.on(0, 0x0011, [](const sim::MailboxCall&) { return sim::answer_u32({5}); });
        handle = open();
        h = frame::lookup_lib_handle(handle);
    }
    ~Bench() { cnc_freelibhndl(handle); }
    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

Bench& bench() {
    static Bench b;
    return b;
}

int16_t one_exchange(LibHandle* h) {
    frame::MailboxRequest r{};
    r.wCommand = 0x0011;
    uint32_t answer = 0;
    return frame::exchange_request(h, &r, &answer, sizeof answer);
}

void BM_ExchangeAnsweredAtFirstPoll(benchmark::State& state) {
    Bench& b = bench();
    const uint64_t before = b.ctrl.transfers;
    for (auto _ : state) benchmark::DoNotOptimize(one_exchange(b.h));
    state.counters["transfers_per_exchange"] =
        benchmark::Counter(static_cast<double>(b.ctrl.transfers - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ExchangeAnsweredAtFirstPoll);

void BM_DisplayModeExport(benchmark::State& state) {
    Bench& b = bench();
    uint16_t mode = 0;
    const uint64_t before = b.ctrl.transfers;
    for (auto _ : state) benchmark::DoNotOptimize(cnc_getdspmode(b.handle, &mode));
    state.counters["transfers_per_call"] =
        benchmark::Counter(static_cast<double>(b.ctrl.transfers - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DisplayModeExport);

// The same number of transfers as one exchange, as bare one-byte reads.
void BM_BareLinkTransfers(benchmark::State& state) {
    Bench& b = bench();
    const uint64_t start = b.ctrl.transfers;
    one_exchange(b.h);
    const uint64_t per_exchange = b.ctrl.transfers - start;
    for (auto _ : state) {
        for (uint64_t i = 0; i < per_exchange; ++i) benchmark::DoNotOptimize(frame::link_read_u8(b.h, 1, 0x10));
    }
    state.counters["transfers"] = benchmark::Counter(static_cast<double>(per_exchange));
}
BENCHMARK(BM_BareLinkTransfers);

}  // namespace

BENCHMARK_MAIN();

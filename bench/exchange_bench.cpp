// Cost of one mailbox exchange answered at the first poll, against the
// in-process simulated controller with a zero-latency link, beside the cost
// of the same number of bare link transfers: the ratio is the library's own
// cost above the link.
#include <benchmark/benchmark.h>

#include <vector>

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

// The driver calls of two consecutive exchanges (the request toggle goes one
// way, then back), as the simulated controller recorded them.
const std::vector<sim::Transfer>& recorded_exchanges(Bench& b) {
    static const std::vector<sim::Transfer> two = [&b] {
        b.ctrl.clear_log();
        b.ctrl.logging = true;
        one_exchange(b.h);
        one_exchange(b.h);
        b.ctrl.logging = false;
        std::vector<sim::Transfer> log = b.ctrl.log;
        b.ctrl.clear_log();
        return log;
    }();
    return two;
}

// Serves one of two recorded calls (alternating, as the mailbox toggles do)
// with no library above the simulated controller, once per iteration.
void serve_recorded_bare(benchmark::State& state, Bench& b, const std::vector<sim::Transfer>& two) {
    const size_t half = two.size() / 2;
    uint8_t scratch[512];
    bool second = false;
    for (auto _ : state) {
        const size_t from = second ? half : 0;
        for (size_t i = from; i < from + half; ++i) {
            const sim::Transfer& t = two[i];
            if (t.op == sim::Op::Write) {
                b.ctrl.serve_write(t.address, t.node, t.bytes.data(), t.length);
            } else if (t.op == sim::Op::Read && t.length <= sizeof scratch) {
                b.ctrl.serve_read(t.address, t.node, scratch, t.length);
                benchmark::DoNotOptimize(scratch);
            } else if (t.op == sim::Op::Control) {
                const uint32_t in = t.node;
                uint32_t returned = 0;
                b.ctrl.serve_control(t.address, &in, t.length, scratch, static_cast<uint32_t>(t.bytes.size()),
                                     &returned);
                benchmark::DoNotOptimize(scratch);
            }
        }
        second = !second;
    }
    state.counters["transfers"] = benchmark::Counter(static_cast<double>(half));
}

// The very driver calls of one exchange, served by the simulated controller
// with no library above them (the controller's own work on each included):
// the exchange's time over this one is the library's own share.
void BM_SameTransfersServedBare(benchmark::State& state) {
    Bench& b = bench();
    serve_recorded_bare(state, b, recorded_exchanges(b));
}
BENCHMARK(BM_SameTransfersServedBare);

// The driver calls of two consecutive calls of an export, as the simulated
// controller recorded them (the mailbox toggles alternate between calls).
const std::vector<sim::Transfer>& recorded_calls(Bench& b) {
    static const std::vector<sim::Transfer> two = [&b] {
        uint16_t mode = 0;
        b.ctrl.clear_log();
        b.ctrl.logging = true;
        cnc_getdspmode(b.handle, &mode);
        cnc_getdspmode(b.handle, &mode);
        b.ctrl.logging = false;
        std::vector<sim::Transfer> log = b.ctrl.log;
        b.ctrl.clear_log();
        return log;
    }();
    return two;
}

// The driver calls of one cnc_getdspmode, front guard and all, served bare:
// BM_DisplayModeExport over this one is the whole library's share of an
// export.
void BM_DisplayModeTransfersServedBare(benchmark::State& state) {
    Bench& b = bench();
    serve_recorded_bare(state, b, recorded_calls(b));
}
BENCHMARK(BM_DisplayModeTransfersServedBare);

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

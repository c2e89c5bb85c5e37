// Throughput of a streamed transfer against the in-process simulated
// controller: bytes moved per link transfer and per second, through the
// 512-byte ring inside the mailbox and through a large external ring.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "src/frame/async.h"

namespace {

// One upload is 512 fills of the 512-byte ring, or four of the 64 KiB external one.
constexpr size_t kBytes = 256 * 1024;

// Builds its own controller and library on each run, so the stream plan of one ring setup never
// reaches the other.
void run_upload(benchmark::State& state, int32_t ring_size, uint32_t external) {
    benchsupport::BenchLibrary lib;
    sim::StreamSpec plan;
    plan.data.assign(kBytes, 0x5A);
    plan.rate = 1u << 20;  // the controller keeps the ring full
    plan.ring_size = ring_size;
    plan.external_ring = external;
    lib.ctrl.nodes[0].mailboxes.stream(1, 0x200E, plan);
    const uint16_t handle = lib.open();
    LibHandle* h = frame::lookup_lib_handle(handle);
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t transfers = 0, bytes = 0;
    for (auto _ : state) {
        frame::reset_call_context(h);
        frame::MailboxRequest r{};
        r.wClass = 1;
        r.wCommand = 0x200E;
        const uint64_t t0 = lib.ctrl.transfers;
        frame::open_stream_transfer(h, &r, nullptr, 0);
        for (;;) {
            // Goes in as the buffer's room and comes back as the bytes delivered, so it is set
            // anew for each chunk; otherwise one short chunk would shrink every later read.
            uint32_t len = static_cast<uint32_t>(buffer.size());
            uint16_t end = 0;
            const int16_t res = frame::read_stream_chunk(h, &r, &len, buffer.data(), &end);
            bytes += len;
            // Both 0 and 10 keep the loop reading; any other result ends it, after that call's len
            // has been counted.
            if (res != 0 && res != 10) break;
        }
        frame::end_stream_transfer(h, &r, 0);
        // Includes the transfers of opening and ending the stream, which lowers bytes_per_transfer
        // slightly.
        transfers += lib.ctrl.transfers - t0;
    }
    // Must come before lib goes out of scope, since its destructor detaches the library.
    cnc_freelibhndl(handle);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["bytes_per_transfer"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(transfers));
}

void BM_UploadThroughInternalRing(benchmark::State& state) { run_upload(state, -1, 0); }
void BM_UploadThroughExternalRing(benchmark::State& state) {
    run_upload(state, 64 * 1024, sim::link_address(6, 0x10000));
}
BENCHMARK(BM_UploadThroughInternalRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadThroughExternalRing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

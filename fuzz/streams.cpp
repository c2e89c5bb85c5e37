// Streamed transfers in both directions: a start, data calls and an end
// (programs up and down, verify, DNC, the SRAM image, punched data, line
// reads and directory listings), while the input rewrites, read by read, the
// ring's indexes, its size and place, the stream's status word (its end
// flag) and flags, and the bytes in the ring, and may change the answers of
// the start and the end. Every call stays inside its buffers with a
// documented result, no transfer loops past the time limits, and freeing the
// handle leaves nothing held.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "nclink_cnc.h"
#include "sim/adversary.h"

namespace {

struct Transfer {
    const char* start;
    const char* data;  // nullptr: a single call that streams by itself
    const char* end;
};

constexpr Transfer kTransfers[] = {
    {"cnc_upstart", "cnc_upload", "cnc_upend"},
    {"cnc_upstart", "cnc_cupload", "cnc_upend"},
    {"cnc_upstarto8", "cnc_upload", "cnc_upend"},
    {"cnc_upstart3", "cnc_upload3", "cnc_upend3"},
    {"cnc_upstart4", "cnc_upload4", "cnc_upend4"},
    {"cnc_dwnstart", "cnc_download", "cnc_dwnend"},
    {"cnc_dwnstart", "cnc_cdownload", "cnc_dwnend"},
    {"cnc_dwnstart3", "cnc_download3", "cnc_dwnend3"},
    {"cnc_dwnstart3m", "cnc_download3m", "cnc_dwnend3m"},
    {"cnc_dwnstart4", "cnc_download4", "cnc_dwnend4"},
    {"cnc_vrfstart", "cnc_verify", "cnc_vrfend"},
    {"cnc_vrfstart", "cnc_cverify", "cnc_vrfend"},
    {"cnc_vrfstart4", "cnc_verify4", "cnc_vrfend4"},
    {"cnc_dncstart2", "cnc_dnc2", "cnc_dncend2"},
    {"cnc_sramgetstart", "cnc_sramget", "cnc_sramgetend"},
    {"cnc_punch_data_start", "cnc_punch_data", "cnc_punch_data_end"},
    {"cnc_start_async_punch_prog3", nullptr, "cnc_end_async_punch_prog3"},
    {"cnc_start_async_read_prog3", nullptr, "cnc_end_async_read_prog3"},
    {"cnc_rdprogline", nullptr, nullptr},
    {"cnc_rdprogline2", nullptr, nullptr},
    {"cnc_rdpdf_line", nullptr, nullptr},
    {"cnc_rdprogdir", nullptr, nullptr},
    {"cnc_rdprogdir3", nullptr, nullptr},
    {"cnc_rdprogdir4", nullptr, nullptr},
    {"cnc_rdpdf_alldir", nullptr, nullptr},
    {"cnc_rdpdf_subdir", nullptr, nullptr},
    {"cnc_rddsdir", nullptr, nullptr},
    {"cnc_punch_prog3", nullptr, nullptr},
    {"cnc_read_prog3", nullptr, nullptr},
};

struct Resolved {
    const fz::CallRow* start = nullptr;
    const fz::CallRow* data = nullptr;
    const fz::CallRow* end = nullptr;
};

struct State {
    std::vector<Resolved> transfers;
    fz::Holdings baseline;
};

const fz::CallRow* find_row(const char* name) {
    if (name == nullptr) return nullptr;
    size_t n = 0;
    const fz::CallRow* rows = fz::call_rows(&n);
    for (size_t i = 0; i < n; ++i) {
        if (std::strcmp(rows[i].name, name) == 0) return &rows[i];
    }
    fz::finding("the call table has no %s", name);
}

State& state() {
    static State* s = [] {
        fz::world("full");
        auto* st = new State;
        for (const Transfer& t : kTransfers) st->transfers.push_back({find_row(t.start), find_row(t.data), find_row(t.end)});
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

constexpr uint32_t kStatus = 4, kRingRead = 32, kRingWrite = 36, kRingSize = 44, kFlags = 52, kRingAddress = 56,
                   kRing = 64;

bool g_ring_moved = false;  // this input rewrote a ring's address

uint32_t pick_index(FuzzedDataProvider& in, uint32_t size) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: return 0;
        case 1: return size - 1;
        case 2: return size;
        case 3: return size + 1;
        case 4: return 0xFFFFFFFFu;
        default: return in.ConsumeIntegral<uint32_t>();
    }
}

void run(const fz::CallRow* row, FuzzedDataProvider& in, uint16_t h) {
    if (row == nullptr) return;
    fz::Arena arena;
    fz::Call call{in, arena, h};
    fz::TimeBound bound(row->name);
    fz::HoldCheck holds(row->name, fz::handle_record(h));
    const int32_t r = row->run(call);
    if (std::getenv("NCL_FUZZ_SHOW") != nullptr) {
        const fz::Holdings x = fz::holdings();
        std::fprintf(stderr, "%s gave %d (busy bytes %u, reservations %u)\n", row->name, r, x.busy_bytes, x.reservations);
    }
    arena.check(row->name);
    fz::expect_documented(row->name, r);
    // Where the input moved a ring (its external address), it may lie
    // anywhere: only the mailboxes' own bounds hold then.
    bound.check(!g_ring_moved);
    holds.check(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    sim::NodeSim& node = w.ctrl.nodes[0];
    sim::MailboxEngine& engine = node.mailboxes;
    g_ring_moved = false;
    // Before a read of a streaming mailbox, the input may rewrite its ring.
    engine.memory_watchers.push_back([&in, &engine](sim::NodeSim& n, bool write, uint16_t space, uint32_t offset,
                                                    uint32_t) {
        if (write || space != engine.space || in.remaining_bytes() == 0) return;
        const uint32_t cls = offset / engine.class_stride, index = (offset % engine.class_stride) / engine.mailbox_stride;
        if (cls >= 4 || index >= 8 || !engine.streaming(cls, index)) return;
        if (in.ConsumeIntegralInRange<int>(0, 3) != 0) return;
        const uint32_t base = cls * engine.class_stride + index * engine.mailbox_stride;
        const uint8_t m = in.ConsumeIntegral<uint8_t>();
        const int32_t ring = static_cast<int32_t>(n.get_u32(space, base + kRingSize));
        const uint32_t ring_size = ring < 0 ? 512u : static_cast<uint32_t>(ring);
        if (m & 1) n.put_u32(space, base + kRingWrite, pick_index(in, ring_size));
        if (m & 2) n.put_u32(space, base + kRingRead, pick_index(in, ring_size));
        if (m & 4) {
            static constexpr int32_t kSizes[] = {-1, 0, 1, 2, 511, 512, 513, 4096, 0x7FFFFFFF, -2};
            n.put_u32(space, base + kRingSize, static_cast<uint32_t>(in.PickValueInArray(kSizes)));
        }
        if (m & 8) {
            static constexpr uint16_t kStatuses[] = {0xFFFF, 0, 1, 2, 0x8000, 0x7FFF, 0xFFFE};
            n.put_u16(space, base + kStatus, in.ConsumeBool() ? in.PickValueInArray(kStatuses) : in.ConsumeIntegral<uint16_t>());
        }
        if (m & 16) n.put_u32(space, base + kFlags, in.ConsumeIntegral<uint32_t>());
        if (m & 32) {
            for (int k = in.ConsumeIntegralInRange<int>(1, 8); k > 0; --k) {
                n.poke(space, base + kRing + in.ConsumeIntegralInRange<uint32_t>(0, 511), in.ConsumeIntegral<uint8_t>());
            }
        }
        if (m & 64) {
            n.put_u32(space, base + kRingAddress, in.ConsumeIntegral<uint32_t>());
            g_ring_moved = true;
        }
    });
    sim::Adversary adversary;
    // Bit 16 withholds the answer for now (the start's, a refusal, the end's);
    // with bit 32 the controller withholds every answer once the input has
    // ended, so a time-out's cancel goes unanswered too.
    bool hung = false;
    adversary.mailbox = [&in, &hung](const sim::MailboxCall&, sim::MailboxAnswer& a, uint32_t room) {
        if (in.remaining_bytes() == 0) a.withhold = hung;
        if (in.remaining_bytes() == 0 || in.ConsumeIntegralInRange<int>(0, 3) != 0) return;
        const uint8_t m = fz::shape::answer_choice(in);
        if (m & 1) a.status = in.ConsumeIntegral<uint16_t>();
        if (m & 2) a.type = in.ConsumeIntegralInRange<uint16_t>(0, 9);
        if (m & 4) a.count = in.ConsumeIntegral<int16_t>();
        if (m & 8) a.payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(0, room));
        a.withhold = (m & 16) != 0;
        hung |= (m & 48) == 48;
    };
    uint16_t h = 0;
    if (cnc_allclibhndl2(0, &h) != 0) fz::finding("no handle on the machine's node");
    sim::set_adversary(&adversary);
    const size_t unread = in.remaining_bytes();
    int t = in.ConsumeIntegralInRange<int>(1, 2);
    const int transfers = fz::shape::list(in, unread, 1, 2);
    for (; t > 0 && in.remaining_bytes() > 0; --t) {
        fz::shape::Scope unit(in, transfers);
        const Resolved& x = st.transfers[in.ConsumeIntegralInRange<size_t>(0, st.transfers.size() - 1)];
        run(x.start, in, h);
        if (x.data != nullptr) {
            const size_t left = in.remaining_bytes();
            int k = in.ConsumeIntegralInRange<int>(0, 8);
            const int reads = fz::shape::list(in, left, 0, 8);
            for (; k > 0; --k) {
                fz::shape::Scope read(in, reads);
                run(x.data, in, h);
            }
        }
        if (in.ConsumeIntegralInRange<int>(0, 7) != 0) run(x.end, in, h);
    }
    sim::set_adversary(nullptr);
    engine.memory_watchers.pop_back();
    const int16_t freed = cnc_freelibhndl(h);
    if (freed != 0) fz::finding("cnc_freelibhndl gave %d", freed);
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        engine.answer_all(node);
    }
    fz::expect_holdings(st.baseline, "the transfers and the handle's free");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

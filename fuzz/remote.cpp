// Remote records: batches for the remote executor (eth_remotecontrol, every
// row of the dispatch table) and single PMC records for PmcProcessCB, of any
// length, class, command and payload. The request lies in a buffer of exactly
// the bytes the batch declares; the responses in a buffer with canaries, and
// every row's call in an area of its own of exactly the room the row was given
// (fz::watch_row_rooms), so a row that writes past its own room is seen even
// where that lands inside the response buffer or a scratch. The
// bytes after the batch drive the adversary controller (fuzz::input_adversary),
// so a record's arguments meet any controller count or answer. The result is
// a byte count within the buffer or -1 with a documented code, and nothing
// stays held.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <mutex>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "fuzz/support/row_rooms.h"
#include "nclink_gateway.h"
#include "nclink_pmc.h"
#include "src/frame/executor.h"
#include "src/frame/remote_rows.h"

namespace {

struct State {
    alignas(8) uint8_t area[432] = {};
    std::vector<uint16_t> commands;  // the dispatch table's commands
    fz::Holdings baseline;
};

State& state() {
    static State* s = [] {
        fz::world("full");
        fz::watch_row_rooms();
        auto* st = new State;
        const gateway::RemoteDispatch& d = gateway::remote_dispatch();
        for (size_t c = 0; c < d.size(); ++c) {
            if (d[c] != nullptr) st->commands.push_back(static_cast<uint16_t>(c));
        }
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

// Every input has a work area of its own, opened afresh and closed at its
// end: a stream a batch starts (a sampling start, say) stays open in the area
// until then, and nothing carries into the next input.
void open_area(State& st) {
    std::memset(st.area, 0, sizeof st.area);
    uint16_t err = 0, dno = 0, ddata = 0;
    auto* work = reinterpret_cast<GatewayWorkArea*>(st.area);
    if (eth_workinit(work, 0, 0, &err, &dno, &ddata) != 432) fz::finding("eth_workinit");
    uint8_t reply[360];
    if (eth_init(work, reply, 0, &err, &dno, &ddata) != 360) fz::finding("eth_init: err %u", err);
}

void close_area(State& st) {
    uint16_t err = 0, dno = 0, ddata = 0;
    const int32_t r = eth_exit(reinterpret_cast<GatewayWorkArea*>(st.area), 0, &err, &dno, &ddata);
    if (r == -1) fz::expect_documented("eth_exit", static_cast<int16_t>(err));
    else if (r != 0) fz::finding("eth_exit gave %d", r);
}

void be16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& b, uint32_t v) {
    be16(b, static_cast<uint16_t>(v >> 16));
    be16(b, static_cast<uint16_t>(v));
}

uint32_t argument(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return fz::shape::drawn<uint32_t>(in, 0, 16);
        case 1: return fz::shape::drawn<uint32_t>(in, 0, 300);
        case 2: return static_cast<uint32_t>(fz::shape::drawn<int32_t>(in, -2, 1));
        default: return fz::shape::drawn<uint32_t>(in, 0, 0xFFFFFFFF);
    }
}

// One record; false when its length words end the batch (the executor reads
// no further record).
// A batch with a raw memory write (command 40) writes where its record says:
// writes outside the laid-out areas are the record's, not the library's.
constexpr uint16_t kRawMemoryWrite = 40;
bool g_raw_write = false;

bool record(FuzzedDataProvider& in, std::vector<uint8_t>& wire, const State& st, bool pmc_only) {
    const bool pmc = pmc_only || in.ConsumeIntegralInRange<int>(0, 3) == 0;
    const uint16_t cls = pmc ? gateway::kPmcRecordClass : in.ConsumeIntegralInRange<uint16_t>(0, 3);
    uint16_t command;
    if (pmc) command = static_cast<uint16_t>(0x7FFE + in.ConsumeIntegralInRange<int>(0, 0x58));
    else if (in.ConsumeIntegralInRange<int>(0, 7) != 0) command = st.commands[in.ConsumeIntegralInRange<size_t>(0, st.commands.size() - 1)];
    else command = in.ConsumeIntegral<uint16_t>();
    if (!pmc && command == kRawMemoryWrite) g_raw_write = true;
    const uint16_t path = in.ConsumeIntegralInRange<uint16_t>(0, 4) == 4 ? in.ConsumeIntegral<uint16_t>()
                                                                          : in.ConsumeIntegralInRange<uint16_t>(0, 3);
    const uint32_t payload = fz::shape::drawn<uint32_t>(in, 0, in.ConsumeBool() ? 64 : 3000);
    uint32_t length = 28 + payload;
    uint32_t payload_length = payload;
    const int shape = in.ConsumeIntegralInRange<int>(0, 15);
    if (shape == 0) length = fz::shape::drawn<uint16_t>(in, 0, 0xFFFF);
    if (shape == 1) payload_length = fz::shape::drawn<uint16_t>(in, 0, 0xFFFF);
    if (shape == 2) payload_length = fz::shape::drawn<uint32_t>(in, 0, payload + 8);
    be16(wire, static_cast<uint16_t>(length));
    be16(wire, cls);
    be16(wire, path);
    be16(wire, command);
    for (int k = 0; k < 4; ++k) be32(wire, argument(in));
    be16(wire, static_cast<uint16_t>(argument(in)));
    be16(wire, static_cast<uint16_t>(payload_length));
    if (std::getenv("NCL_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr, "record class %u path %u command %u length %u payload %u\n", cls, path, command, length,
                     payload_length);
    }
    const bool ok = length >= 28 && length <= gateway::kMaxRequestRecord && payload_length + 28 <= length;
    if (!ok) return false;
    const uint32_t body = (length & 0xFFFF) - 28;
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(body);
    bytes.resize(body, 0);
    wire.insert(wire.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    open_area(st);
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    g_raw_write = false;
    const bool single = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    std::vector<uint8_t> wire;
    if (!single) {
        const bool wide = in.ConsumeIntegralInRange<int>(0, 15) == 0;
        const size_t unread = in.remaining_bytes();
        const uint16_t count = wide ? in.ConsumeIntegral<uint16_t>() : in.ConsumeIntegralInRange<uint16_t>(0, 6);
        be16(wire, count);
        const int records = fz::shape::list(in, unread, 0, wide ? 0xFFFF : 6);
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            fz::shape::Scope unit(in, records);
            if (!record(in, wire, st, false) || in.remaining_bytes() == 0) {
                break;
            }
        }
        // The count may claim more records than were written: the executor
        // stops at the first that cannot be there, or the count is cut here.
        if (count > 0) {
            uint32_t records = 0;
            for (size_t p = 2; p + 28 <= wire.size(); ++records) {
                const uint32_t len = static_cast<uint32_t>(wire[p] << 8 | wire[p + 1]);
                if (len < 28 || len > gateway::kMaxRequestRecord || p + len > wire.size()) {
                    ++records;
                    break;
                }
                p += len;
            }
            wire[0] = static_cast<uint8_t>(records >> 8);
            wire[1] = static_cast<uint8_t>(records);
        }
    } else {
        record(in, wire, st, true);
    }
    // Exactly the declared bytes, so that any read past them is reported.
    std::vector<uint8_t>* exact = new std::vector<uint8_t>(wire);
    fz::Arena arena;
    sim::Adversary adversary = fz::input_adversary(in);
    fz::TimeBound bound(single ? "PmcProcessCB" : "eth_remotecontrol");
    // A batch succeeds or fails record by record: only what nothing keeps is seen.
    fz::HoldCheck holds(single ? "PmcProcessCB" : "eth_remotecontrol");
    if (single) {
        const uint32_t room = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 40)
                                               : in.ConsumeIntegralInRange<uint32_t>(0, 3100);
        uint8_t* response = arena.buffer(room, in);
        sim::set_adversary(&adversary);
        const int16_t r = PmcProcessCB(st.area, exact->data(), response, room);
        sim::set_adversary(nullptr);
        arena.check("PmcProcessCB");
        if (r < 0) fz::expect_documented("PmcProcessCB", r);
        else if (r > 2) fz::finding("PmcProcessCB gave %d", r);
        if (r == 0) {
            const uint32_t length = static_cast<uint32_t>(response[0] << 8 | response[1]);
            if (length > room) fz::finding("a PMC response of %u bytes in a room of %u", length, room);
        }
    } else {
        uint8_t* responses = arena.buffer(gateway::kResponseBufferBytes, in);
        uint16_t err = 0xFFFF, dno = 0xFFFF, ddata = 0xFFFF;
        sim::set_adversary(&adversary);
        const int32_t r = eth_remotecontrol(reinterpret_cast<GatewayWorkArea*>(st.area), exact->data(), responses, 0,
                                            &err, &dno, &ddata);
        sim::set_adversary(nullptr);
        arena.check("eth_remotecontrol");
        if (r == -1) fz::expect_documented("eth_remotecontrol's err", static_cast<int16_t>(err));
        else if (r < 2 || r > static_cast<int32_t>(gateway::kResponseBufferBytes)) fz::finding("eth_remotecontrol gave %d", r);
    }
    bound.check(!g_raw_write);
    holds.check(true);
    delete exact;
    {
        // The controller takes back what the batch left posted.
        fz::World& w = fz::world();
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        for (sim::NodeSim& n : w.ctrl.nodes) n.mailboxes.answer_all(n);
    }
    close_area(st);
    fz::expect_strict("eth_exit");
    fz::expect_holdings(st.baseline, "a remote batch and eth_exit");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

// A gateway session behind the adversary controller: a fresh work area
// opened with eth_workinit and eth_init, then two to eight of the gateway's
// entries in any order (downloads, uploads and DNC transfers interleaved,
// their starts, segments, aborts and ends, and the lock-state entries), and
// eth_exit. Packets, segments and their lengths come from the input, every
// buffer as large as its entry states, with canaries; the controller's
// answers come from the input too (fz::input_adversary). Each entry must stay
// inside its buffers, give its documented result within the time bound, and
// once the area is closed nothing may stay held.
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "nclink_gateway.h"
#include "src/frame/attach.h"

namespace {

constexpr uint32_t kAreaBytes = 432;

struct State {
    fz::Holdings baseline;
};

State& state() {
    static State* s = [] {
        fz::world("full");
        auto* st = new State;
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

struct Words {
    uint16_t* err;
    uint16_t* dno;
    uint16_t* ddata;
};

Words words(fz::Arena& arena) {
    static const uint8_t none = 0;
    FuzzedDataProvider empty(&none, 0);
    return {reinterpret_cast<uint16_t*>(arena.buffer(2, empty)), reinterpret_cast<uint16_t*>(arena.buffer(2, empty)),
            reinterpret_cast<uint16_t*>(arena.buffer(2, empty))};
}

// A start packet: data type, path and a target whose NUL lies within 256
// bytes, or not.
const uint8_t* packet(FuzzedDataProvider& in, fz::Arena& arena) {
    static constexpr uint16_t kTypes[] = {0x8002, 0x8003, 0x0001, 0x0000, 0x0004, 0xFFFF, 0x8001};
    static const char* const kTargets[] = {"O1234", "O1-O9999", "O-9999", "N?MAIN", "CARD:PROG.BIN;", "S USB:A;",
                                           ":SRAM.BAK;", "", "O", "O0001-O0002"};
    uint8_t* p = arena.buffer(4 + 256, in);
    const uint16_t type = in.ConsumeBool() ? in.PickValueInArray(kTypes) : in.ConsumeIntegral<uint16_t>();
    const uint16_t path = in.ConsumeIntegralInRange<uint16_t>(0, 4);
    p[0] = static_cast<uint8_t>(type >> 8);
    p[1] = static_cast<uint8_t>(type);
    p[2] = static_cast<uint8_t>(path >> 8);
    p[3] = static_cast<uint8_t>(path);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: break;  // whatever the input filled in: perhaps no NUL at all
        case 1: {
            const std::string t = in.ConsumeRandomLengthString(255);
            std::memcpy(p + 4, t.c_str(), t.size() + 1);
            break;
        }
        default: {
            const char* t = in.PickValueInArray(kTargets);
            std::memcpy(p + 4, t, std::strlen(t) + 1);
            break;
        }
    }
    return p;
}

// The segments wait for a controller that is not ready as long as it takes
// and end on a link failure: past the time bound, the link fails (and comes
// back once the input is over).
bool g_link_failed = false;
void end_wait() {
    g_link_failed = true;
    fz::world().ctrl.fail_link_after(1);
}

// The last entry's success, and its result code (the err word of a -1).
bool g_succeeded = false;
int32_t g_code = 0;

void expect_result(const char* entry, int32_t r, int32_t success, const Words& w) {
    g_succeeded = r == success;
    g_code = r == -1 ? static_cast<int16_t>(*w.err) : 0;
    if (r == -1) {
        fz::expect_documented(entry, static_cast<int16_t>(*w.err));
    } else if (r != success) {
        fz::finding("%s gave %d", entry, r);
    }
}

void entry(FuzzedDataProvider& in, GatewayWorkArea* work) {
    fz::Arena arena;
    const Words w = words(arena);
    const int which = in.ConsumeIntegralInRange<int>(0, 16);
    static const char* const kNames[] = {
        "eth_initiatedownload", "eth_downloadsegment", "eth_abortdownload", "eth_terminatedownload",
        "eth_initiateupload",   "eth_uploadsegment",   "eth_abortupload",   "eth_initiatednc",
        "eth_dncsegment",       "eth_abortdnc",        "eth_terminatednc",  "eth_getlockstat1",
        "eth_changelockstat1",  "eth_getlockstat2",    "eth_changelockstat2", "eth_downloadsegment",
        "eth_uploadsegment"};
    const char* name = kNames[which];
    const bool segment = which == 1 || which == 15 || which == 5 || which == 16 || which == 8;
    fz::TimeBound bound(name, segment ? end_wait : nullptr);
    fz::HoldCheck holds(name);
    g_succeeded = false;
    g_code = 0;
    switch (which) {
        case 0: {
            const uint8_t* p = packet(in, arena);
            expect_result(name, eth_initiatedownload(work, p, arena.buffer(16, in), 0, w.err, w.dno, w.ddata), 256, w);
            break;
        }
        case 1:
        case 15: {
            const uint16_t length = in.ConsumeBool() ? fz::shape::drawn<uint16_t>(in, 0, 64)
                                                     : fz::shape::drawn<uint16_t>(in, 0, 4096);
            const uint8_t* data = arena.buffer(length, in);
            expect_result(name, eth_downloadsegment(work, data, length, 0, w.err, w.dno, w.ddata), 0, w);
            break;
        }
        case 2: expect_result(name, eth_abortdownload(work, 0, w.err, w.dno, w.ddata), 0, w); break;
        case 3: expect_result(name, eth_terminatedownload(work, 0, w.err, w.dno, w.ddata), 0, w); break;
        case 4: {
            const uint8_t* p = packet(in, arena);
            expect_result(name, eth_initiateupload(work, p, arena.buffer(4, in), 0, w.err, w.dno, w.ddata), 256, w);
            break;
        }
        case 5:
        case 16: {
            uint8_t* buffer = arena.buffer(NCL_GATEWAY_UPLOAD_SEGMENT_SIZE, in);
            auto* more = reinterpret_cast<int32_t*>(arena.buffer(4, in));
            const int32_t r = eth_uploadsegment(work, buffer, 0, more, w.err, w.dno, w.ddata);
            g_succeeded = r >= 0;
            g_code = r == -1 ? static_cast<int16_t>(*w.err) : 0;
            if (r == -1) fz::expect_documented(name, static_cast<int16_t>(*w.err));
            else if (r < 0 || r > NCL_GATEWAY_UPLOAD_SEGMENT_SIZE) fz::finding("%s gave %d", name, r);
            else if (*more != 0 && *more != 1) fz::finding("%s set more to %d", name, *more);
            break;
        }
        case 6: expect_result(name, eth_abortupload(work, 0, w.err, w.dno, w.ddata), 0, w); break;
        case 7: {
            const uint8_t* p = packet(in, arena);
            expect_result(name, eth_initiatednc(work, p, arena.buffer(16, in), 0, w.err, w.dno, w.ddata), 256, w);
            break;
        }
        case 8: {
            const uint16_t length = fz::shape::drawn<uint16_t>(in, 0, 2048);
            const uint8_t* data = arena.buffer(length, in);
            expect_result(name, eth_dncsegment(work, data, length, 0, w.err, w.dno, w.ddata), 0, w);
            break;
        }
        case 9: expect_result(name, eth_abortdnc(work, 0, w.err, w.dno, w.ddata), 0, w); break;
        case 10: expect_result(name, eth_terminatednc(work, 0, w.err, w.dno, w.ddata), 0, w); break;
        default: {
            // Lock states are not kept: always -1, nothing written.
            uint8_t* a = arena.buffer(16, in);
            uint8_t* b = arena.buffer(16, in);
            const uint16_t c = fz::shape::drawn<uint16_t>(in, 0, 0xFFFF);
            int32_t r = 0;
            switch (which) {
                case 11: r = eth_getlockstat1(work, a, b, c); break;
                case 12: r = eth_changelockstat1(work, a, b, c); break;
                case 13: r = eth_getlockstat2(work, a, b, c); break;
                default: r = eth_changelockstat2(work, a, b, c); break;
            }
            if (r != -1) fz::finding("%s gave %d", name, r);
            break;
        }
    }
    arena.check(name);
    bound.check();
    holds.check(g_succeeded);
    holds.refusal(g_code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    fz::Arena session;
    static const uint8_t none = 0;
    FuzzedDataProvider empty(&none, 0);
    auto* work = reinterpret_cast<GatewayWorkArea*>(session.buffer(kAreaBytes, empty));
    {
        fz::Arena arena;
        const Words ew = words(arena);
        if (eth_workinit(work, 0, 0, ew.err, ew.dno, ew.ddata) != static_cast<int32_t>(kAreaBytes)) {
            fz::finding("eth_workinit: err %u", *ew.err);
        }
        uint8_t* reply = arena.buffer(NCL_GATEWAY_INIT_REPLY_SIZE, empty);
        if (eth_init(work, reply, 0, ew.err, ew.dno, ew.ddata) != NCL_GATEWAY_INIT_REPLY_SIZE) {
            fz::finding("eth_init: err %u", *ew.err);
        }
        arena.check("eth_init");
    }
    sim::Adversary adversary = fz::input_adversary(in);
    sim::set_adversary(&adversary);
    const size_t unread = in.remaining_bytes();
    int k = in.ConsumeIntegralInRange<int>(2, 8);
    const int calls = fz::shape::list(in, unread, 2, 8);
    for (; k > 0 && in.remaining_bytes() > 0; --k) {
        fz::shape::Scope unit(in, calls);
        entry(in, work);
    }
    sim::set_adversary(nullptr);
    if (g_link_failed) {
        // The keeper's node took the link error too: the link is back, and
        // the node reads as opened again, as after a transient failure.
        w.ctrl.heal_link();
    }
    {
        fz::Arena arena;
        const Words ew = words(arena);
        fz::TimeBound bound("eth_exit");
        const int32_t r = eth_exit(work, 0, ew.err, ew.dno, ew.ddata);
        bound.check();
        if (r == -1) fz::expect_documented("eth_exit", static_cast<int16_t>(*ew.err));
        else if (r != 0) fz::finding("eth_exit gave %d", r);
        arena.check("eth_exit");
    }
    session.check("the work area");
    if (g_link_failed) {
        g_link_failed = false;
        frame::set_node_opened(0, 1);
    }
    {
        // The controller takes back what the session left posted.
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        for (sim::NodeSim& n : w.ctrl.nodes) n.mailboxes.answer_all(n);
    }
    fz::expect_holdings(st.baseline, "the gateway session and eth_exit");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

// The remote rows' own rooms: a row that writes past the room it was given,
// though inside the batch's response buffer, or that answers more than that
// room holds, is a finding naming it; every row of both command tables run
// on the honest machine is not.
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/row_rooms.h"
#include "nclink_gateway.h"
#include "nclink_pmc.h"
#include "src/frame/executor.h"
#include "src/frame/remote_rows.h"
#include "src/gateway/work_area.h"
#include "src/pmc/services/remote_rows_pmc.h"

namespace {

using gateway::RowCtx;
using gateway::RowSpec;
using gateway::SizeExpr;
using gateway::SizeKind;

constexpr uint16_t kBroken = 7;

// Checks 18 bytes of room and writes 22; answers the 18.
int16_t writes_past(RowCtx& c) {
    std::memset(c.out, 0x3C, 22);
    return 0;
}
// Checks 8 bytes of room, writes them and answers 12.
int16_t answers_past(RowCtx& c) {
    std::memset(c.out, 0x3C, 8);
    c.x = 12;
    return 0;
}

struct Area {
    alignas(8) uint8_t bytes[gateway::kWorkAreaBytes] = {};
    GatewayWorkArea* work() { return reinterpret_cast<GatewayWorkArea*>(bytes); }
    Area() {
        fz::world();
        uint16_t err = 0, dno = 0, ddata = 0;
        if (eth_workinit(work(), 0, 0, &err, &dno, &ddata) != 432) fz::finding("(eth_workinit)");
        uint8_t reply[360];
        if (eth_init(work(), reply, 0, &err, &dno, &ddata) != 360) fz::finding("(eth_init: err %u)", err);
    }
};

void be16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& b, uint32_t v) {
    be16(b, static_cast<uint16_t>(v >> 16));
    be16(b, static_cast<uint16_t>(v));
}
// A record with a payload of `payload` zero bytes, aligned on 8 once it
// follows a batch's count word.
void record(std::vector<uint8_t>& b, uint16_t cls, uint16_t command, const uint32_t (&a)[5], uint16_t payload) {
    be16(b, static_cast<uint16_t>(28 + payload));
    be16(b, cls);
    be16(b, 0);
    be16(b, command);
    for (int k = 0; k < 4; ++k) be32(b, a[k]);
    be16(b, static_cast<uint16_t>(a[4]));
    be16(b, payload);
    b.insert(b.end(), payload, 0);
}

// Two records of the broken row through the batch, into a response buffer
// with canaries: the first one's stray bytes land under the second one's
// header, inside the buffer.
void batch_of_broken(int16_t (*call)(RowCtx&), SizeExpr room, SizeExpr answer) {
    const RowSpec row{kBroken, gateway::RowName{"broken_row", "selftest"}, call, {}, room, {}, {}, answer, 0};
    const gateway::RemoteDispatch d = gateway::make_dispatch({&row, 1});
    Area area;
    fz::watch_row_rooms();
    std::vector<uint8_t> rq;
    be16(rq, 2);
    const uint32_t none[5] = {};
    record(rq, 1, kBroken, none, 0);
    record(rq, 1, kBroken, none, 0);
    FuzzedDataProvider empty(nullptr, 0);
    fz::Arena arena;
    uint8_t* rs = arena.buffer(gateway::kResponseBufferBytes, empty);
    uint16_t err = 0, dno = 0, ddata = 0;
    const gateway::ErrorWords e{&err, &dno, &ddata};
    gateway::gateway_guarded(reinterpret_cast<LibHandle*>(area.bytes), e, [&](LibHandle* w) {
        return gateway::run_remote_requests(w, rq.data(), rs, &err, &dno, &ddata, d);
    });
    arena.check("the broken batch");
}

// Every row of both tables on the honest machine, under a few argument sets
// (small numbers, a count that reaches a path's axes, -1): none writes past
// its room. The case ends in a finding of its own only when that held and
// both tables were reached.
void honest_rows() {
    Area area;
    fz::watch_row_rooms();
    constexpr uint32_t kArgs[][5] = {
        {1, 1, 1, 1, 0}, {0, 8, 0, 0, 0}, {1, 40, 2, 64, 0}, {0xFFFFFFFFu, 72, 0, 32, 1}, {3, 5, 1, 0, 0},
    };
    FuzzedDataProvider empty(nullptr, 0);
    for (const auto& a : kArgs) {
        for (const RowSpec& row : gateway::remote_rows()) {
            fz::tick();
            std::vector<uint8_t> rq;
            be16(rq, 1);
            record(rq, 1, row.command, a, 600);
            fz::Arena arena;
            uint8_t* rs = arena.buffer(gateway::kResponseBufferBytes, empty);
            uint16_t err = 0, dno = 0, ddata = 0;
            eth_remotecontrol(area.work(), rq.data(), rs, 0, &err, &dno, &ddata);
            arena.check("an honest row");
        }
        for (const RowSpec& row : pmc::pmc_record_rows()) {
            fz::tick();
            std::vector<uint8_t> rq;
            record(rq, gateway::kPmcRecordClass, row.command, a, 600);
            fz::Arena arena;
            uint8_t* rs = arena.buffer(3000, empty);
            PmcProcessCB(area.bytes, rq.data() + 0, rs, 3000);
            arena.check("an honest PMC row");
        }
    }
    const fz::WatchedRows seen = fz::watched_rows();
    if (seen.cnc > 0 && seen.pmc > 0) {
        fz::finding("every honest row kept to its room (%llu calls of CNC rows, %llu of PMC rows)",
                    static_cast<unsigned long long>(seen.cnc), static_cast<unsigned long long>(seen.pmc));
    }
}

const selftest::CaseList kCases({
    {"a remote row that writes past its own room inside the batch's buffer", "wrote 4 bytes past its room of 18",
     [] { batch_of_broken(writes_past, {SizeKind::Const, 1, 18}, {SizeKind::Const, 1, 18}); }},
    {"a remote row that answers more than its own room", "answers 12 bytes in its room of 8",
     [] { batch_of_broken(answers_past, {SizeKind::Const, 1, 8}, {SizeKind::X}); }},
    {"the honest rows of both tables, each in its own room", "every honest row kept to its room", honest_rows},
});

}  // namespace

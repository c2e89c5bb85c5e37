// The node open over a controller whose memory the input rewrites where the
// open reads it: the descriptor directory, the data-table directory and its
// tables, the controller directory, the PMC tree and the catalogue. The open
// must give a documented result, stay within the time limits and hold
// nothing once its handle is freed (or once it failed); after a successful
// open a handful of readers of the call table run on the handle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/mailbox_layout.h"
#include "nclink_cnc.h"
#include "sim/model.h"
#include "sim/pmc_sim.h"
#include "src/frame/attach.h"

namespace {

constexpr uint32_t kNode = 1;
// Calls on a node of shrunk rooms, and how many the room check refused (-6):
// printed at the exit with NCL_NODE_OPEN_COUNTS set.
uint64_t g_shrunk_calls = 0, g_shrunk_refused = 0;
sim::PmcServer* g_server = nullptr;

struct Region {
    uint16_t space;
    uint32_t offset;  // controller order
    uint32_t length;
};

struct State {
    std::vector<Region> regions;  // what a healthy open reads, merged
    std::vector<fz::MailboxEntry> entries;  // the mailbox table's addresses
    uint32_t stride = 0;          // the node's own mailbox spacing
    fz::Holdings baseline;
    const fz::CallRow* rows = nullptr;
    size_t row_count = 0;
};

State& state() {
    static State* s = [] {
        // Node 1: a standard node of the tests' model with a two-path PMC
        // (the machines' full catalogues would make each open take seconds).
        fz::World& w = fz::bare_world();
        auto* st = new State;
        st->rows = fz::call_rows(&st->row_count);
        // The display rows work on node 0's gateway area, which this world lacks.
        for (const fz::Family& f : fz::call_families()) {
            if (std::string(f.name) == "display") st->row_count = std::min(st->row_count, f.first);
        }
        const sim::NodeModel model;
        static sim::PmcServer& server = *new sim::PmcServer;
        g_server = &server;
        {
            std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
            w.ctrl.nodes[kNode] = sim::NodeSim();
            sim::build_standard_node(w.ctrl.nodes[kNode], model);
            // The input rewrites where the node's mailboxes, tables and
            // areas lie: the layout the strict controller checks against no
            // longer holds, so the library follows what the node now says
            // (strict again for an input that leaves those bytes as they were).
            w.ctrl.nodes[kNode].strict = false;
            server.attach(kNode, sim::build_pmc(w.ctrl.nodes[kNode], sim::make_pmc(2)));
            sim::install_pmc_server(w.ctrl, server);
            w.ctrl.nodes[kNode].keep(&server);
        }
        w.ctrl.clear_log();
        w.ctrl.logging = true;
        uint16_t h = 0;
        if (const int16_t r = cnc_allclibhndl2(kNode, &h); r != 0) fz::finding("the healthy open gave %d", r);
        w.ctrl.logging = false;
        cnc_freelibhndl(h);
        std::map<std::pair<uint16_t, uint32_t>, uint32_t> reads;
        for (const sim::Transfer& t : w.ctrl.log) {
            if (t.op != sim::Op::Read || t.node != kNode || (t.address & 0x80000000u) == 0) continue;
            uint32_t& len = reads[{static_cast<uint16_t>((t.address >> 26) & 0x1F), t.address & 0x3FFFFFFu}];
            len = std::max(len, t.length);
        }
        w.ctrl.clear_log();
        for (const auto& [at, len] : reads) {
            if (!st->regions.empty()) {
                Region& last = st->regions.back();
                if (last.space == at.first && at.second <= last.offset + last.length) {
                    last.length = std::max(last.length, at.second + len - last.offset);
                    continue;
                }
            }
            st->regions.push_back({at.first, at.second, len});
        }
        {
            std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
            st->stride = w.ctrl.nodes[kNode].mailboxes.mailbox_stride;
            st->entries = fz::mailbox_entries(w.ctrl.nodes[kNode]);
        }
        if (std::getenv("NCL_NODE_OPEN_COUNTS") != nullptr) {
            std::atexit([] {
                std::fprintf(stderr, "node_open: calls on shrunk rooms %llu, refused by the room check (-6) %llu\n",
                             static_cast<unsigned long long>(g_shrunk_calls),
                             static_cast<unsigned long long>(g_shrunk_refused));
            });
        }
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

struct Saved {
    uint16_t space;
    uint32_t offset;
    uint8_t value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::bare_world();
    FuzzedDataProvider in(data, size);
    sim::NodeSim& node = w.ctrl.nodes[kNode];
    std::vector<Saved> saved;
    bool changed = false;
    // The first byte: the rewrites (1 + the byte modulo 8); 0xF8 and up
    // instead shrink the node's mailbox rooms (the mailboxes laid out closer
    // together, the table saying so) and rewrite nothing, with the strict
    // controller on: a request that passes its front but not its mailbox's
    // room then reaches the exchange's own check.
    const uint8_t head = in.ConsumeIntegral<uint8_t>();
    const bool shrunk = head >= 0xF8;
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        if (shrunk) {
            static constexpr uint32_t kStrides[] = {0x100, 0x180, 0x240, 0x400, 0x800};
            fz::lay_out_mailboxes(node, st.entries, in.PickValueInArray(kStrides));
        }
        for (int k = shrunk ? 0 : 1 + head % 8; k > 0 && in.remaining_bytes() > 0; --k) {
            const Region& r = st.regions[in.ConsumeIntegralInRange<size_t>(0, st.regions.size() - 1)];
            const uint32_t at = in.ConsumeIntegralInRange<uint32_t>(0, r.length - 1);
            const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(1, 8));
            for (size_t b = 0; b < bytes.size() && at + b < r.length; ++b) {
                // Link byte a is controller byte a ^ 1.
                const uint32_t offset = (r.offset + at + static_cast<uint32_t>(b)) ^ 1u;
                saved.push_back({r.space, offset, node.peek(r.space, offset)});
                changed |= saved.back().value != bytes[b];
                node.poke(r.space, offset, bytes[b]);
            }
        }
        // Where the input left the layout as it was, the strict controller
        // holds the library to it.
        node.strict = !changed;
    }
    frame::set_node_opened(kNode, 0);
    uint16_t h = 0;
    fz::TimeBound bound("cnc_allclibhndl2");
    fz::HoldCheck open_holds("cnc_allclibhndl2");
    const int16_t opened = cnc_allclibhndl2(kNode, &h);
    bound.check();
    fz::expect_documented("cnc_allclibhndl2", opened);
    open_holds.check(opened);
    if (opened == 0) {
        for (int k = in.ConsumeIntegralInRange<int>(0, shrunk ? 8 : 3); k > 0 && in.remaining_bytes() > 0; --k) {
            const fz::CallRow& row = st.rows[in.ConsumeIntegralInRange<size_t>(0, st.row_count - 1)];
            fz::Arena arena;
            fz::Call call{in, arena, h};
            fz::TimeBound rb(row.name);
            fz::HoldCheck holds(row.name, fz::handle_record(h));
            const int32_t r = row.run(call);
            if (shrunk) {
                ++g_shrunk_calls;
                g_shrunk_refused += r == -6 ? 1 : 0;
            }
            arena.check(row.name);
            fz::expect_documented(row.name, r);
            rb.check();
            holds.check(r);
        }
        const int16_t freed = cnc_freelibhndl(h);
        if (freed != 0) fz::finding("cnc_freelibhndl gave %d", freed);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) node.poke(it->space, it->offset, it->value);
        if (shrunk) fz::lay_out_mailboxes(node, st.entries, st.stride);
        node.mailboxes.answer_all(node);
        g_server->log.clear();
    }
    fz::expect_holdings(st.baseline, "the open and the handle's free");
    return 0;
}

// Call sequences of one family: the input picks a family of the call table
// (fuzz/calls.inc; the rows by hand join every family) and then two to eight
// of its calls, spread over two handles of the machine's node, so that the
// state a family keeps across calls (a sampling set-up and its reads, a
// history stop, a stream start) is reached by design and not by chance. The
// controller answers honestly or, when the input says so, as the adversary,
// which may also set the counts the data tables state.
// Every call must stay inside its buffers (as large as their caller stated),
// give a documented result within the time bound and leave nothing the
// strict controller refuses; once both handles are freed nothing may stay
// held, and the node's record is put back for the next input. The display
// rows run on two work areas: a row on one must leave the other's own state
// and a stop the other posted as they were; in one variant of the input the
// controller writes into its display area before each display row (what it
// draws, for the stream to send). With NCL_SEQUENCES_COUNTS set
// the harness prints at its exit how often that was checked; with
// NCL_SEQUENCES_TRACE set it prints each call's row, handle and result (what
// a seed's writer checks its seed against).
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "fuzz/support/table_counts.h"
#include "nclink_cnc.h"
#include "sim/adversary.h"
#include "sim/model.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"

namespace {

struct State {
    fz::Holdings baseline;
    std::vector<fz::DataTable> tables;
    const fz::CallRow* rows = nullptr;
    size_t row_count = 0;
    std::vector<fz::Family> families;
    size_t manual = 0;  // rows by hand: [0, manual)
    bool trace = false;
};

State& state() {
    static State* s = [] {
        fz::world("full");
        auto* st = new State;
        st->rows = fz::call_rows(&st->row_count);
        st->tables = fz::data_tables(fz::world().ctrl.nodes[0]);
        for (const fz::Family& f : fz::call_families()) {
            if (std::string(f.name) == "manual") st->manual = f.end;
            else if (f.end > f.first) st->families.push_back(f);
        }
        // One byte picks a family and a selector variant (below).
        if (st->families.size() * 4 > 256) fz::finding("%zu families: one byte picks no variant", st->families.size());
        st->baseline = fz::holdings();
        st->trace = std::getenv("NCL_SEQUENCES_TRACE") != nullptr;
        if (std::getenv("NCL_SEQUENCES_COUNTS") != nullptr) {
            for (size_t i = 0; i < st->families.size(); ++i) {
                const fz::Family& f = st->families[i];
                if (std::string(f.name) != "display") continue;
                std::fprintf(stderr, "sequences: family %zu of %zu is %s, %zu rows, then %zu by hand\n", i,
                             st->families.size(), f.name, f.end - f.first, st->manual);
            }
            std::atexit([] {
                const fz::DisplayCrossCounts& n = fz::display_cross_counts();
                std::fprintf(stderr,
                             "sequences: display rows beside the other work area's state %llu (a file or listing "
                             "open there %llu), beside its posted stop %llu, polls of its stop %llu\n",
                             static_cast<unsigned long long>(n.other_kept), static_cast<unsigned long long>(n.other_file),
                             static_cast<unsigned long long>(n.stop_kept),
                             static_cast<unsigned long long>(n.stop_polled));
                const fz::SamplingCounts& m = fz::sampling_counts();
                std::fprintf(stderr,
                             "sequences: sampling reads %llu, %llu of them with samples (%llu in all), %llu refused as "
                             "another handle's\n",
                             static_cast<unsigned long long>(m.reads), static_cast<unsigned long long>(m.delivered),
                             static_cast<unsigned long long>(m.samples), static_cast<unsigned long long>(m.not_owner));
            });
        }
        fz::set_baseline();
        return st;
    }();
    return *s;
}

// The selector the node's record and its data table give for this input
// (both go back to the baseline at the next input).
void set_selector(size_t variant) {
    static constexpr uint16_t kSelectors[] = {4, 1};
    if (variant < 1 || variant > std::size(kSelectors)) return;
    const uint16_t selector = kSelectors[variant - 1];
    fz::World& w = fz::world();
    std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
    sim::table_put_u16(w.ctrl.nodes[0], 153, 0, selector);
    if (NodeContext* ctx = frame::node_context_of(0)) ctx->wTransferSelector = selector;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    // One byte picks the family (as a pick in range would: the byte modulo
    // the families) and, by what it holds past that, a variant of the
    // controller for the input: 1 and 2 a node of transfer selector 4 (the
    // newer record formats) and 1, so that what only a node of another
    // selector asks is reached without a second machine; 3 a controller that
    // draws into its display area before each display row.
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    const fz::Family& family = st.families[pick % st.families.size()];
    const size_t variant = pick / st.families.size();
    set_selector(variant);
    const bool draws = variant == 3 && std::string(family.name) == "display";
    if (st.trace) std::fprintf(stderr, "sequences: family %s, variant %zu\n", family.name, pick / st.families.size());
    const size_t own = family.end - family.first;
    const bool adversary_on = in.ConsumeBool();
    // The adversary may also state counts past what the node holds; the
    // baseline puts them back at the next input.
    bool moved = false;
    if (adversary_on) {
        std::vector<fz::SavedBytes> saved;
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        for (const fz::StatedCount& c : fz::state_named_counts(in, w.ctrl.nodes[0], st.tables, saved)) {
            moved |= c.value != c.natural;
        }
    }
    uint16_t h[2] = {0, 0};
    for (uint16_t& x : h) {
        if (cnc_allclibhndl2(0, &x) != 0) fz::finding("no handle on the machine's node");
    }
    sim::Adversary adversary = fz::input_adversary(in);
    if (adversary_on) sim::set_adversary(&adversary);
    const size_t unread = in.remaining_bytes();
    int k = in.ConsumeIntegralInRange<int>(2, 8);
    const int calls = fz::shape::list(in, unread, 2, 8);
    for (; k > 0 && in.remaining_bytes() > 0; --k) {
        fz::shape::Scope unit(in, calls);
        if (draws) fz::display_controller_writes(in);
        const size_t pick = in.ConsumeIntegralInRange<size_t>(0, own + st.manual - 1);
        const fz::CallRow& row = st.rows[pick < own ? family.first + pick : pick - own];
        fz::Arena arena;
        // The handle byte: bit 0 the handle; 0xFE and 0xFF also draw a link
        // fault at a transfer of the call.
        const uint8_t handle_byte = in.ConsumeIntegral<uint8_t>();
        const int which = handle_byte & 1;
        fz::LinkFault fault;
        if (handle_byte >= 0xFE) fault = fz::draw_link_fault(in);
        fz::Call call{in, arena, h[which]};
        fz::TimeBound bound(row.name, fz::waits_without_limit(row.name) ? fz::end_unlimited_wait : nullptr);
        const fz::DisplayAreas areas = fz::display_areas();
        fz::HoldCheck holds(row.name, fz::handle_record(call.handle));
        fz::arm_link_fault(fault);
        const int32_t r = row.run(call);
        fz::disarm_link_fault(fault);
        holds.link_fault(fault);
        if (st.trace) {
            std::fprintf(stderr, "sequences: %s on handle %d: %d%s\n", row.name, which, r,
                         !fault.fired ? "" : fault.stays ? " (a link fault that stays)" : " (a passing link fault)");
        }
        fz::heal_unlimited_wait();
        arena.check(row.name);
        call.check_held(row.name, r);
        fz::check_display_areas(areas, row.name);
        fz::expect_documented(row.name, r);
        // Stated counts may move the areas a call reads.
        bound.check(!moved);
        // Of two handles, a mailbox the other one holds is refused: only
        // while a call of the input still holds it.
        holds.check(r);
    }
    fz::close_work_area();
    sim::set_adversary(nullptr);
    for (uint16_t x : h) {
        const int16_t freed = cnc_freelibhndl(x);
        if (freed != 0) fz::finding("cnc_freelibhndl gave %d", freed);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        sim::NodeSim& n = w.ctrl.nodes[0];
        n.mailboxes.answer_all(n);
    }
    fz::expect_strict("the handles' free");
    fz::expect_holdings(st.baseline, "the calls and the handles' free");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

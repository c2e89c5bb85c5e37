// The adversary controller behind every export: the machine of the full
// model answers, but the input decides, request by request, the status, the
// words, the element type, the count and the payload of every mailbox answer
// and PMC window reply, overwrites bytes of the data tables the readers
// walk and sets the counts and lengths they state (by offset and by name); then it picks which calls of the table run (fuzz/calls.inc) with
// which arguments. Every call must stay inside its buffers, give a
// documented result within the exchange's time limits, and leave nothing
// held once its handle is freed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "fuzz/support/table_counts.h"
#include "nclink_cnc.h"
#include "sim/adversary.h"
#include "sim/display_sim.h"
#include "sim/model.h"
#include "sim/pmc_sim.h"
#include "src/display/display.h"

namespace {

struct State {
    std::vector<fz::DataTable> tables;
    fz::Holdings baseline;
    const fz::CallRow* rows = nullptr;
    size_t row_count = 0;
};

State& state() {
    static State* s = [] {
        fz::World& w = fz::world("full");
        auto* st = new State;
        st->rows = fz::call_rows(&st->row_count);
        st->tables = fz::data_tables(w.ctrl.nodes[0]);
        st->baseline = fz::holdings();
        fz::set_baseline();
        return st;
    }();
    return *s;
}

}  // namespace

// NCL_FUZZ_CALIBRATE=N: before fuzzing, every row runs N times with random
// arguments against the machine's own answers, and the rows that write
// outside their buffers are listed (a row whose count or length states its
// buffers' room: past that room), and so are the rows after which the strict
// controller noted a violation. On sane answers that is the row's arguments
// (the generator's KEEP_ROOM, or a row by hand in fuzz/calls_manual.inc) or
// a reader's fault.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* n = std::getenv("NCL_FUZZ_CALIBRATE");
    if (n == nullptr) return 0;
    State& st = state();
    const int runs = std::atoi(n);
    // NCL_FUZZ_CALIBRATE_FROM, _TO: the rows [FROM, TO] only.
    const char* from = std::getenv("NCL_FUZZ_CALIBRATE_FROM");
    const char* to = std::getenv("NCL_FUZZ_CALIBRATE_TO");
    const size_t last = to != nullptr ? std::strtoul(to, nullptr, 10) : st.row_count - 1;
    for (size_t i = from != nullptr ? std::strtoul(from, nullptr, 10) : 0; i < st.row_count && i <= last; ++i) {
        const fz::CallRow& row = st.rows[i];
        // Each row in a child of its own: a row that writes far past its
        // buffer ends in a sanitizer report, and the rows after it still run.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            // NCL_FUZZ_CALIBRATE_SHOW: keep the child's reports.
            if (std::getenv("NCL_FUZZ_CALIBRATE_SHOW") == nullptr) {
                if (std::FILE* quiet = std::fopen("/dev/null", "w")) dup2(fileno(quiet), 2);
            }
            std::vector<uint8_t> bytes(4096);
            uint32_t seed = static_cast<uint32_t>(i) + 1;
            int broken = 0, strict = 0, results[3] = {0, 0, 0};
            for (int k = 0; k < runs; ++k) {
                for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
                FuzzedDataProvider in(bytes.data(), bytes.size());
                uint16_t h = 0;
                if (cnc_allclibhndl2(0, &h) != 0) fz::finding("no handle on the machine's node");
                fz::Arena arena;
                fz::Call call{in, arena, h};
                const int32_t r = row.run(call);
                fz::close_work_area();
                if (arena.broken() >= 0) ++broken;
                if (fz::take_violations() != 0) ++strict;
                ++results[r == 0 ? 0 : (r > 0 ? 1 : 2)];
                cnc_freelibhndl(h);
                std::lock_guard<std::recursive_mutex> lock(fz::world().ctrl.mu);
                fz::world().ctrl.nodes[0].mailboxes.answer_all(fz::world().ctrl.nodes[0]);
            }
            std::printf("calibrate %4zu %-40s ok %4d refused %4d failed %4d%s%s\n", i, row.name, results[0], results[1],
                        results[2], broken ? "  WRITES OUTSIDE" : "", strict ? "  STRICT VIOLATION" : "");
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("calibrate %4zu %-40s CRASHES (a sanitizer report or a finding)\n", i, row.name);
        }
    }
    std::fflush(stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    // The input's first part: what the data tables hold.
    std::vector<fz::SavedBytes> saved;
    bool moved = false;  // a rewritten byte differs: the areas may lie elsewhere now
    // The count of rewrites (the byte modulo 4); 0xFC and up also draw a
    // link fault at a transfer of one of the calls.
    const uint8_t rewrites = in.ConsumeIntegral<uint8_t>();
    fz::LinkFault planned;
    int fault_call = -1;
    if (rewrites >= 0xFC) {
        fault_call = in.ConsumeIntegralInRange<int>(0, 3);
        planned = fz::draw_link_fault(in);
    }
    for (int k = rewrites % 4; k > 0 && !st.tables.empty(); --k) {
        const fz::DataTable& t = st.tables[in.ConsumeIntegralInRange<size_t>(0, st.tables.size() - 1)];
        const uint32_t at = in.ConsumeIntegralInRange<uint32_t>(0, t.bytes > 0 ? t.bytes - 1 : 0);
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(1, 16));
        if (at + bytes.size() > t.bytes) bytes.resize(t.bytes - at);
        fz::SavedBytes s{sim::space_of(t.link), sim::offset_of(t.link) + at, std::vector<uint8_t>(bytes.size())};
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        sim::NodeSim& n = w.ctrl.nodes[0];
        n.get_bytes(s.space, s.offset, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
        n.put_bytes(s.space, s.offset, bytes.data(), static_cast<uint32_t>(bytes.size()));
        moved |= s.bytes != bytes;
        saved.push_back(std::move(s));
    }
    // And the counts and lengths they state, set outright to values near
    // and past what callers' buffers hold.
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        for (const fz::StatedCount& c : fz::state_counts(in, w.ctrl.nodes[0], st.tables, saved)) {
            moved |= c.value != c.natural;
        }
        // And by name: the counts the readers bound their walks by.
        for (const fz::StatedCount& c : fz::state_named_counts(in, w.ctrl.nodes[0], st.tables, saved)) {
            moved |= c.value != c.natural;
        }
    }
    // Then the calls, with the answers taken from the input as they are asked for.
    sim::Adversary adversary = fz::input_adversary(in);
    uint16_t h = 0;
    if (cnc_allclibhndl2(0, &h) != 0) fz::finding("no handle on the machine's node");
    sim::set_adversary(&adversary);
    const size_t unread = in.remaining_bytes();
    int k = in.ConsumeIntegralInRange<int>(1, 4);
    const int calls = fz::shape::list(in, unread, 1, 4);
    for (int call_index = 0; k > 0 && in.remaining_bytes() > 0; --k, ++call_index) {
        fz::shape::Scope unit(in, calls);
        const fz::CallRow& row = st.rows[in.ConsumeIntegralInRange<size_t>(0, st.row_count - 1)];
        fz::Arena arena;
        fz::Call call{in, arena, h};
        fz::TimeBound bound(row.name, fz::waits_without_limit(row.name) ? fz::end_unlimited_wait : nullptr);
        fz::HoldCheck holds(row.name, fz::handle_record(h));
        fz::LinkFault fault = call_index == fault_call ? planned : fz::LinkFault{};
        fz::arm_link_fault(fault);
        const int32_t r = row.run(call);
        fz::disarm_link_fault(fault);
        holds.link_fault(fault);
        fz::heal_unlimited_wait();
        arena.check(row.name);
        call.check_held(row.name, r);
        fz::expect_documented(row.name, r);
        // Rewritten table bytes may move the areas a call writes into.
        bound.check(!moved);
        holds.check(r);
    }
    fz::close_work_area();
    sim::set_adversary(nullptr);
    const int16_t freed = cnc_freelibhndl(h);
    if (freed != 0) fz::finding("cnc_freelibhndl gave %d", freed);
    {
        // The controller takes back what the calls left posted, and the tables
        // hold the model's values again.
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        sim::NodeSim& n = w.ctrl.nodes[0];
        n.mailboxes.answer_all(n);
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            n.put_bytes(it->space, it->offset, it->bytes.data(), static_cast<uint32_t>(it->bytes.size()));
        }
    }
    fz::expect_strict("the handle's free");
    fz::expect_holdings(st.baseline, "the calls and the handle's free");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

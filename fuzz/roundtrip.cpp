// Write-then-read round trips through the honest simulated controller: the
// input picks one to four pairs of exports that write and read the same value
// (fuzz/pairs_manual.inc, fuzz/pairs.inc) and the values to write. Each pair
// reads, writes the input's values into what it read, reads back and must
// give what was written (under the pair's masks: bytes the controller
// normalises or does not keep); where the controller's model is reachable,
// what it stored, decoded in the controller's byte order, must be what the
// caller wrote too, so a fault alike both ways shows. The value read first
// is written back after every pair, and the node's record put back after the
// input, so a finding replays alone. The input may have a pair read on the
// node's second handle, with a call of that handle between the write and the
// read back: what one handle wrote, the other must read.
//
//   NCL_ROUNDTRIP_STATS=1 fuzz_roundtrip -runs=N ...   prints per pair how
//   often it was compared (and of that, on two handles) and how often the
//   write or a read refused (and the commonest refusal: which call, what
//   result).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "fuzz/support/roundtrip.h"
#include "nclink_cnc.h"

namespace {

// Calls of the second handle between a write and its read back: reads
// that have nothing to do with the pair's value.
constexpr const char* kBetween[] = {"cnc_statinfo", "cnc_sysinfo",  "cnc_absolute", "cnc_actf",     "cnc_alarm",
                                    "cnc_rdalmmsg", "cnc_getpath",  "cnc_rdaxisname", "cnc_rdprgnum", "cnc_rdparam",
                                    "cnc_rdset",    "cnc_rdmacro",  "cnc_rdtofs",   "cnc_rdzofs",   "cnc_rdpitchr",
                                    "pmc_rdpmcrng"};

// Values each handle keeps for itself (its machine types): no pair across
// two handles.
constexpr const char* kHandleOwn[] = {"cnc_setmactype", "cnc_setpmactype"};
bool handle_own(const char* write) {
    for (const char* name : kHandleOwn) {
        if (std::strcmp(name, write) == 0) return true;
    }
    return false;
}

struct State {
    std::vector<const fz::CallRow*> between;
    fz::Holdings baseline;
    std::vector<uint64_t> compared, refused, across;  // across: compared on two handles
    std::vector<std::map<std::pair<int, int32_t>, uint64_t>> why;
};

State& state() {
    static State* s = [] {
        fz::world("full");
        auto* st = new State;
        st->compared.assign(fz::pair_rows().size(), 0);
        st->refused.assign(fz::pair_rows().size(), 0);
        st->across.assign(fz::pair_rows().size(), 0);
        st->why.resize(fz::pair_rows().size());
        size_t count = 0;
        const fz::CallRow* rows = fz::call_rows(&count);
        for (const char* name : kBetween) {
            for (size_t i = 0; i < count; ++i) {
                if (std::strcmp(rows[i].name, name) == 0) st->between.push_back(&rows[i]);
            }
        }
        if (st->between.size() != std::size(kBetween)) fz::finding("a call between round trips is not in the call table");
        st->baseline = fz::holdings();
        fz::set_baseline();
        if (std::getenv("NCL_ROUNDTRIP_STATS") != nullptr) {
            std::atexit([] {
                const State& st = state();
                static const char* const kCalls[] = {"first read", "second read", "write", "read back", "put back"};
                for (size_t i = 0; i < fz::pair_rows().size(); ++i) {
                    std::pair<std::pair<int, int32_t>, uint64_t> most{{0, 0}, 0};
                    for (const auto& e : st.why[i]) {
                        if (e.second > most.second) most = e;
                    }
                    std::fprintf(stderr, "%-34s %-34s compared %8llu (on two handles %8llu) refused %8llu",
                                 fz::pair_rows()[i].write, fz::pair_rows()[i].read, (unsigned long long)st.compared[i],
                                 (unsigned long long)st.across[i], (unsigned long long)st.refused[i]);
                    if (most.second > 0) {
                        std::fprintf(stderr, " (mostly the %s: %d)", kCalls[most.first.first], most.first.second);
                    }
                    std::fputc('\n', stderr);
                }
            });
        }
        return st;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    State& st = state();
    fz::World& w = fz::world();
    const std::vector<fz::PairRow>& rows = fz::pair_rows();
    FuzzedDataProvider in(data, size);
    fz::shape::begin(data, size);
    uint16_t h = 0, other = 0;
    if (cnc_allclibhndl2(0, &h) != 0 || cnc_allclibhndl2(0, &other) != 0)
        fz::finding("no handle on the machine's node");
    const size_t unread = in.remaining_bytes();
    int k = in.ConsumeIntegralInRange<int>(1, 4);
    const int trips = fz::shape::list(in, unread, 1, 4);
    for (; k > 0 && in.remaining_bytes() > 0; --k) {
        fz::shape::Scope unit(in, trips);
        const size_t pick = in.ConsumeIntegralInRange<size_t>(0, rows.size() - 1);
        const fz::PairRow& row = rows[pick];
        fz::Trip trip(in, h);
        // Now and then the reads go to the node's other handle, with one of
        // its calls between the write and the read back.
        const bool across = in.ConsumeBool() && !handle_own(row.write);
        if (across) {
            const fz::CallRow* between = st.between[in.ConsumeIntegralInRange<size_t>(0, st.between.size() - 1)];
            trip.read_on(other, [&in, between, other] {
                fz::Arena arena;
                fz::Call call{in, arena, other};
                const int32_t r = between->run(call);
                arena.check(between->name);
                fz::expect_documented(between->name, r);
            });
        }
        fz::TimeBound bound(row.write);
        const bool compared = row.run(trip);
        bound.check();
        for (uint16_t x : {h, other}) {
            if (cnc_setpath(x, 1) != 0) fz::finding("cnc_setpath(1) refused after %s", row.write);
        }
        ++(compared ? st.compared : st.refused)[pick];
        if (compared && across) ++st.across[pick];
        if (!compared) ++st.why[pick][{trip.refused_phase(), trip.refused_result()}];
    }
    for (uint16_t x : {h, other}) {
        const int16_t freed = cnc_freelibhndl(x);
        if (freed != 0) fz::finding("cnc_freelibhndl gave %d", freed);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
        sim::NodeSim& n = w.ctrl.nodes[0];
        n.mailboxes.answer_all(n);
    }
    fz::expect_strict("the handles' free");
    fz::expect_holdings(st.baseline, "the round trips and the handles' free");
    return 0;
}

NCL_FUZZ_SHAPE_MUTATOR()

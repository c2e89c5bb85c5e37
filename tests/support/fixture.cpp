#include "tests/support/fixture.h"

#include "sim/standard_node.h"

#include <cstdio>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "src/link/link_backend.h"
#include "src/platform/platform.h"

namespace testsupport {

const std::string& run_prefix() {
    static const std::string prefix = [] {
        char buf[48];
        std::snprintf(buf, sizeof buf, "nclt%u_", plat::current_process_id());
        return std::string(buf);
    }();
    return prefix;
}

void use_run_prefix() {
    if (std::string(plat::object_prefix()) != run_prefix()) plat::set_object_prefix(run_prefix().c_str());
}

SimLibrary::SimLibrary(bool attach_now) : SimLibrary(sim::NodeModel{}, attach_now) {}

SimLibrary::SimLibrary(const sim::NodeModel& model, bool attach_now) {
    use_run_prefix();
    for (sim::NodeSim& n : ctrl.nodes) sim::build_standard_node(n, model);
    clock.controller = &ctrl;
    clock.install();
    sim::install_in_process(&ctrl);
    if (attach_now) attach();
}

SimLibrary::~SimLibrary() {
    detach();
    expect_no_violations();
    sim::install_in_process(nullptr);
    clock.uninstall();
    plat::clear_faults();
}

void SimLibrary::attach() {
    if (!attached) attached = frame::process_attach();
}

void SimLibrary::expect_no_violations() {
    std::lock_guard<std::recursive_mutex> lock(ctrl.mu);
    if (!violations_expected && ctrl.violation_count() != 0) {
        std::string text;
        for (const std::string& v : ctrl.violations()) text += "\n  " + v;
        ADD_FAILURE() << "the simulated controller took " << ctrl.violation_count()
                      << " thing(s) a real one could not:" << text;
    }
    ctrl.clear_violations();
}

void SimLibrary::detach() {
    if (attached) frame::process_detach(false);
    attached = false;
}

void LibraryTest::SetUp() { lib = std::make_unique<SimLibrary>(); }
void LibraryTest::TearDown() { lib.reset(); }

void LibraryTest::rebuild(const sim::NodeModel& model) {
    lib.reset();
    lib = std::make_unique<SimLibrary>(model);
}

LibHandle* record(uint16_t handle) { return frame::lookup_lib_handle(handle); }

uint16_t LibraryTest::open(uint32_t node) {
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(node, &h), 0);
    return h;
}

Holdings holdings() {
    Holdings h{};
    if (LibHandle* table = frame::handle_table()) {
        for (int i = 0; i < frame::kHandleCount; ++i) h.slots_in_use += table[i].dwInUse ? 1 : 0;
    }
    for (uint16_t n = 0; n < frame::kNodeCount; ++n) h.connections += frame::node_connection_count(n);
    h.device_refs = frame::device_ref_count();
    h.heap_blocks = frame::lib_heap() != nullptr ? plat::heap_live_blocks(frame::lib_heap()) : 0;
    h.named_objects = plat::open_object_count();
    return h;
}

std::string describe(const Holdings& h) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "slots %d, connections %u, device refs %u, heap blocks %zu, named objects %zu",
                  h.slots_in_use, h.connections, h.device_refs, h.heap_blocks, h.named_objects);
    return buf;
}

bool is_link_error(int16_t r) { return r == -9 || r == -4 || r == -5 || r == -10 || r == -11; }

void link_fault_sweep(SimLibrary& lib, const std::function<int16_t(uint16_t)>& run, const SweepOptions& o) {
    // A keeper handle keeps the node connected, so that after a failed run
    // the next handle shares the node instead of reading it again: the
    // controller did not change, only the link failed for a while.
    uint16_t keeper = 0;
    ASSERT_EQ(cnc_allclibhndl2(o.node, &keeper), 0);
    const Holdings before = holdings();
    uint16_t h = 0;
    ASSERT_EQ(cnc_allclibhndl2(o.node, &h), 0);
    // The first run fills the node's caches, as the runs below will find them.
    ASSERT_EQ(run(h), o.expected) << "the fault-free run";
    const uint64_t start = lib.ctrl.transfers;
    ASSERT_EQ(run(h), o.expected) << "the fault-free run";
    const uint64_t calls = lib.ctrl.transfers - start;
    ASSERT_EQ(cnc_freelibhndl(h), 0);
    ASSERT_EQ(holdings(), before) << describe(holdings());

    for (uint64_t i = 1; i <= calls; i = i < o.dense ? i + 1 : i + o.stride) {
        SCOPED_TRACE("link fails at call " + std::to_string(i) + " of " + std::to_string(calls));
        ASSERT_EQ(cnc_allclibhndl2(o.node, &h), 0);
        const uint64_t run_start = lib.ctrl.transfers;
        lib.ctrl.fail_link_after(i);
        const int16_t r = run(h);
        lib.ctrl.heal_link();
        if (o.reset) o.reset();
        // A run is a few calls shorter than the measured one where the
        // window's counters read as all ones there (a driver status check
        // follows such a read): one that ended before call i met no fault.
        if (lib.ctrl.transfers - run_start >= i) {
            EXPECT_TRUE(is_link_error(r)) << "result " << r;
            // The handle is dead from now on, and freeing it releases everything.
            EXPECT_EQ(cnc_setmactype(h, 0), r);
        } else {
            EXPECT_EQ(r, o.expected) << "a run without fault";
        }
        ASSERT_EQ(cnc_freelibhndl(h), 0);
        ASSERT_EQ(holdings(), before) << describe(holdings());
        frame::set_node_opened(o.node, 1);
    }
    // The keeper took the link error with the others: only freeing is left.
    ASSERT_EQ(cnc_freelibhndl(keeper), 0);
}

std::vector<FaultPointGroup> fault_point_groups(uint32_t count) {
    std::vector<FaultPointGroup> all;
    for (uint32_t i = 0; i < count; ++i) all.push_back({i, count});
    return all;
}

void PrintTo(const FaultPointGroup& group, std::ostream* out) {
    *out << "group_" << group.index + 1 << "_of_" << group.count;
}

void open_fault_sweep(SimLibrary& lib, const OpenSweepOptions& o) {
    uint16_t keeper = 0;
    if (o.reread) { ASSERT_EQ(cnc_allclibhndl2(o.node, &keeper), 0); }
    const Holdings before = holdings();
    // One healthy open, logged, says which call fails how.
    if (o.reread) frame::set_node_opened(o.node, 0);
    lib.ctrl.clear_log();
    lib.ctrl.logging = true;
    const uint64_t base = lib.ctrl.transfers;
    uint16_t h = 0;
    const int16_t healthy = cnc_allclibhndl2(o.node, &h);
    lib.ctrl.logging = false;
    ASSERT_EQ(healthy, 0) << "the fault-free open";
    std::vector<bool> refusal;  // by call number - 1: a failed call the driver reports as a refused node
    for (const sim::Transfer& t : lib.ctrl.log) {
        if (t.number <= base) continue;  // sleeps
        const uint64_t call = t.number - base;
        refusal.resize(call, false);
        refusal[call - 1] = t.op == sim::Op::Control &&
                                (t.address == linkb::kCtlNodeCheck || t.address == linkb::kCtlNodeWindow);
    }
    lib.ctrl.clear_log();
    ASSERT_EQ(cnc_freelibhndl(h), 0);
    ASSERT_EQ(holdings(), before) << describe(holdings());

    const uint64_t calls = refusal.size();
    uint64_t position = 0;
    for (uint64_t i = 1; i <= calls; i = i < o.dense ? i + 1 : i + o.stride) {
        if (!o.group.holds(position++)) continue;
        SCOPED_TRACE("link fails at call " + std::to_string(i) + " of the open's " + std::to_string(calls));
        if (o.reread) frame::set_node_opened(o.node, 0);
        lib.ctrl.fail_link_after(i);
        const int16_t r = cnc_allclibhndl2(o.node, &h);
        lib.ctrl.heal_link();
        if (refusal[i - 1]) {
            EXPECT_EQ(r, -3);
        } else {
            EXPECT_TRUE(is_link_error(r)) << "result " << r;
        }
        if (r == 0) cnc_freelibhndl(h);
        ASSERT_EQ(holdings(), before) << describe(holdings());
    }
    if (o.reread) {
        // The node reads again cleanly once the link is back.
        frame::set_node_opened(o.node, 0);
        ASSERT_EQ(cnc_allclibhndl2(o.node, &h), 0);
        ASSERT_EQ(cnc_freelibhndl(h), 0);
        ASSERT_EQ(cnc_freelibhndl(keeper), 0);
    }
}

}  // namespace testsupport

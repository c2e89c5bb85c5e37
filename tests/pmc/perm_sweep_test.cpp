// Every permission and override export through the link-fault sweep: a link
// that fails at any transfer of the call gives a link error, leaves nothing
// held, and the close that follows leaves the tables consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/frame/attach.h"
#include "src/pmc/core/locks.h"
#include "tests/pmc/perm_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kSymbols = 5;
constexpr uint32_t kOverride = 161;

class PermSweepTest : public PermTest {};

// Runs `then` with a fresh permission, or gives the request's failure.
int16_t with_id(uint16_t h, uint32_t target, uint32_t mode, const std::function<int16_t(uint32_t)>& then) {
    uint32_t id = 0;
    const int16_t r = pmc_request_permission(h, target, mode, &id);
    return r != 0 ? r : then(id);
}

using Run = std::function<int16_t(uint16_t)>;
struct Export {
    const char* name;
    Run run;
};

std::vector<Export> perm_exports() {
    const uint32_t x = pmc_adr(kTypeX, 3, 1);
    return {
        {"pmc_request_permission", [](uint16_t h) { uint32_t id; return pmc_request_permission(h, kSymbols, 1, &id); }},
        {"pmc_request_permission_with_passwd",
         [](uint16_t h) { uint32_t id; return pmc_request_permission_with_passwd(h, kSymbols, 2, "pw", &id); }},
        {"pmc_check_permission", [](uint16_t h) { return pmc_check_permission(h, kSymbols, 1, 0); }},
        {"pmc_check_permission_with_passwd",
         [](uint16_t h) { return with_id(h, kSymbols, 1, [&](uint32_t id) { return pmc_check_permission_with_passwd(h, kSymbols, 1, "pw", id); }); }},
        {"pmc_return_permission", [](uint16_t h) { return with_id(h, kSymbols, 1, [&](uint32_t id) { return pmc_return_permission(h, id); }); }},
        {"pmc_change_operation",
         [](uint16_t h) { return with_id(h, kSymbols, 1, [&](uint32_t id) { return pmc_change_operation(h, 2, &id); }); }},
        {"pmc_change_operation_with_passwd",
         [](uint16_t h) { return with_id(h, kSymbols, 1, [&](uint32_t id) { return pmc_change_operation_with_passwd(h, 3, "pw", &id); }); }},
        {"pmc_exchange_permission", [](uint16_t h) {
             return with_id(h, kSymbols, 1, [&](uint32_t id) {
                 const uint32_t list[] = {id, 0};
                 uint32_t n = 0;
                 // The new permission goes back, so that the next run can ask again.
                 const int16_t r = pmc_exchange_permission(h, 4, 5, list, &n);
                 return r != 0 ? r : pmc_return_permission(h, n);
             });
         }},
        {"pmc_retrieve_permission",
         [](uint16_t h) { return with_id(h, kSymbols, 3, [&](uint32_t id) { uint8_t c; return pmc_retrieve_permission(h, id, &c); }); }},
        {"pmc_get_object_version",
         [](uint16_t h) { return with_id(h, kSymbols, 3, [&](uint32_t id) { uint32_t v; return pmc_get_object_version(h, id, &v); }); }},
        {"pmc_get_object_update_counter", [](uint16_t h) { uint32_t v; return pmc_get_object_update_counter(h, 0, kSymbols, &v); }},
        {"pmc_get_permission_status",
         [](uint16_t h) { return with_id(h, kSymbols, 3, [&](uint32_t id) { return pmc_get_permission_status(h, id); }); }},
        {"pmc_force_release_object",
         [](uint16_t h) { return with_id(h, kSymbols, 1, [&](uint32_t) { return pmc_force_release_object(h, kSymbols); }); }},
        {"pmc_can_apply_override", [x](uint16_t h) { return pmc_can_apply_override(h, x); }},
        {"pmc_set_override",
         [x](uint16_t h) { return with_id(h, kOverride, 12, [&](uint32_t id) { return pmc_set_override(h, id, x, 0x0F); }); }},
        {"pmc_reset_override",
         [x](uint16_t h) { return with_id(h, kOverride, 12, [&](uint32_t id) { return pmc_reset_override(h, id, x, 0x0F); }); }},
        {"pmc_reset_all_override",
         [](uint16_t h) { return with_id(h, kOverride, 12, [&](uint32_t id) { return pmc_reset_all_override(h, id); }); }},
        {"pmc_get_override_status", [x](uint16_t h) { uint8_t s[3]; return pmc_get_override_status(h, x, 3, s); }},
        {"pmc_force_status_bit", [x](uint16_t h) { return pmc_force_status_bit(h, x, 1); }},
        {"pmc_force_status_byte", [x](uint16_t h) { return pmc_force_status_byte(h, x, 0x5A); }},
        {"pmc_read_machine_signal", [x](uint16_t h) { uint8_t b[3]; return pmc_read_machine_signal(h, x, 3, b); }},
    };
}

// One test per export: each sweep stays well inside the time-out of a
// sanitizer run, and CTest spreads the exports over its jobs.
std::vector<std::string> perm_export_names() {
    std::vector<std::string> names;
    for (const Export& e : perm_exports()) names.push_back(e.name);
    return names;
}

class PermExportSweepTest : public PermSweepTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PermExportSweepTest, GivesALinkErrorWhereverTheLinkFailsAndLeavesTheTablesClean) {
    cnc_freelibhndl(h);
    h = 0;
    testsupport::SweepOptions options;
    // A failed run may leave semaphores the library never learnt of, as a
    // dead process would: the PMC starts again without them.
    options.reset = [&] {
        server.answer_now(ctrl(), 0);
        sems.semaphores.clear();
    };
    size_t found = 0;
    for (const Export& e : perm_exports()) {
        if (e.name != GetParam()) continue;
        ++found;
        testsupport::link_fault_sweep(*lib, e.run, options);
        EXPECT_EQ(in_use_records(), 0);
        EXPECT_EQ(in_use_semaphores(), 0);
    }
    EXPECT_EQ(found, 1u);
    h = open();
}

INSTANTIATE_TEST_SUITE_P(EveryExport, PermExportSweepTest, ::testing::ValuesIn(perm_export_names()), export_case_name);

// A close that returns permissions to a PMC that answers slowly holds up
// no other thread's calls: the other thread's call returns while the close
// still waits for its answer.
TEST_F(PermTest, ClosingAHandleOnASlowPmcHoldsUpNoOtherThread) {
    ASSERT_NE(request(5, 1), 0u);
    node_area(h)->iPollLimit = INT32_MAX;
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> opened{false}, called{false}, finish{false};
    std::atomic<Clock::rep> called_at{0}, answered_at{0};
    int16_t result = -1;
    std::thread other([&] {
        uint16_t mine = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &mine), 0);
        opened = true;
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
                bool seen = false;
                for (const sim::PmcRequest& r : server.log) seen = seen || r.command == 17;
                if (seen) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        uint32_t path = 9;
        result = pmc_get_current_pmc(mine, &path);
        called_at = Clock::now().time_since_epoch().count();
        called = true;
        while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cnc_freelibhndl(mine);
    });
    while (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.set_policy(17, sim::PmcPolicy{0, true});
    std::thread watchdog([&] {
        // Answers the close's request once the other thread got through, or
        // after a while, so that a failure does not hang the test.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!called && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
        answered_at = Clock::now().time_since_epoch().count();
        server.answer_now(ctrl(), 0);
    });
    cnc_freelibhndl(h);
    h = open();
    watchdog.join();
    ASSERT_TRUE(called.load());
    EXPECT_LT(called_at.load(), answered_at.load()) << "the other thread's call waited for the close's answer";
    EXPECT_EQ(result, 0);
    finish = true;
    other.join();
    EXPECT_TRUE(sems.semaphores.empty());
}

// A close behind a general mutex that another thread keeps past the close's
// wait: other threads' calls go on while it waits, it waits once, and the
// permission it could not return is not passed to the next handle opened in
// its slot.
TEST_F(PermTest, ACloseBehindAHeldGeneralMutexBlocksNoOneAndLeavesNothingToTheSlotsNextHandle) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kWait = std::chrono::milliseconds(400);
    const uint32_t id = request(5, 1);
    ASSERT_NE(id, 0u);
    pmc::set_close_wait_ms(static_cast<uint32_t>(kWait.count()));
    LibHandle* const slot = testsupport::record(h);
    std::atomic<bool> held{false}, closed{false};
    std::thread holder([&] {
        uint16_t mine = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &mine), 0);
        ASSERT_EQ(pmc::lock_pmc_general_mutex(testsupport::record(mine), pmc::kMutexIndex, 1), 0);
        held = true;
        while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pmc::unlock_pmc_general_mutex(testsupport::record(mine), pmc::kMutexIndex);
        cnc_freelibhndl(mine);
    });
    // Calls on a third thread while the close runs; the longest one tells
    // whether the close kept GlobalLibLock while it waited.
    std::atomic<Clock::rep> longest{0};
    std::atomic<int> failures{0};
    std::thread caller([&] {
        uint16_t mine = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &mine), 0);
        while (std::atomic_ref<uint16_t>(slot->wClosing).load() == 0 && !closed) std::this_thread::yield();
        while (!closed) {
            const auto start = Clock::now();
            uint16_t type = 0;
            if (cnc_getmactype(mine, &type) != 0) ++failures;
            const auto took = (Clock::now() - start).count();
            if (took > longest) longest = took;
        }
        cnc_freelibhndl(mine);
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clear_commands();
    const auto start = Clock::now();
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    const auto close_took = Clock::now() - start;
    closed = true;
    holder.join();
    caller.join();
    pmc::set_close_wait_ms(0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LT(close_took, 2 * kWait) << "the close waited for the mutex twice";
    EXPECT_LT(std::chrono::nanoseconds(longest.load()), kWait / 2) << "a call waited behind the close";
    // The holder's own close was the next operation: it released what the
    // close dropped.
    expect_commands({{17, {0, 0, 0, kH0}}});
    EXPECT_TRUE(sems.semaphores.empty());
    h = open();
    ASSERT_EQ(testsupport::record(h), slot);
    // The new handle in the slot does not hold the old permission.
    EXPECT_NE(pmc_return_permission(h, id), 0);
    EXPECT_EQ(in_use_records(), 0);
    EXPECT_EQ(in_use_semaphores(), 0);
}

// A thread that ends while another holds GlobalLibLock past the detach wait
// hands its slot over with a permission in it: the holder closes the slot
// as it leaves the lock without a window command (the permission is
// dropped, not waited for), and the next operation on the node releases it.
TEST_F(PermTest, AHandedOverSlotWithAPermissionSendsNothingFromAnotherThreadsCall) {
    frame::set_detach_wait_ms(20);
    server.set_policy(17, sim::PmcPolicy{0, true});  // a release would never be answered
    std::atomic<bool> ready{false}, locked{false};
    uint32_t id = 0;
    std::thread ending([&] {
        uint16_t mine = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &mine), 0);
        id = request(5, 1, mine);
        ready = true;
        while (!locked) std::this_thread::yield();
    });
    while (!ready) std::this_thread::yield();
    frame::global_lock();
    locked = true;
    ending.join();  // its detach waited 20 ms and handed the slot over
    frame::set_detach_wait_ms(5000);
    ASSERT_NE(id, 0u);
    clear_commands();
    frame::global_unlock();  // closes the handed-over slot
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(h, &type), 0);
    expect_commands({});
    EXPECT_EQ(testsupport::holdings().slots_in_use, 1);
    server.set_policy(17, sim::PmcPolicy{});
    // Released by the next operation on the node: h does not own it.
    EXPECT_NE(pmc_return_permission(h, id), 0);
    EXPECT_EQ(in_use_records(), 0);
    expect_commands({{17, {0, 0, 0, kH0}}});
    EXPECT_TRUE(sems.semaphores.empty());
}

// Two threads on two nodes: each node's operations see only that node's
// tables and commands.
TEST_F(PermTest, PermissionsOnTwoNodesRunSideBySide) {
    use(sim::make_perm_pmc(1), 1);
    constexpr int kRounds = 100;
    auto work = [&](uint32_t node, int16_t* failures) {
        uint16_t mine = 0;
        if (cnc_allclibhndl2(node, &mine) != 0) {
            *failures = -1;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            uint32_t id = 0;
            if (pmc_request_permission(mine, 5 + node, 1, &id) != 0 || pmc_return_permission(mine, id) != 0) ++*failures;
        }
        cnc_freelibhndl(mine);
    };
    int16_t failures[2] = {};
    std::thread zero(work, 0u, &failures[0]);
    std::thread one(work, 1u, &failures[1]);
    zero.join();
    one.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    size_t per_node[2] = {};
    for (const sim::PmcRequest& r : server.log) {
        ASSERT_LT(r.node, 2u);
        if (r.command < 15 || r.command > 19) continue;
        ++per_node[r.node];
        if (r.command == 15) {
            EXPECT_EQ(r.params[1], 5 + r.node);  // each node's own object
        }
    }
    EXPECT_EQ(per_node[0], 2u * kRounds);
    EXPECT_EQ(per_node[1], 2u * kRounds);
    for (uint16_t node : {0, 1}) {
        for (const pmc::PmcHandle& r : pmc::perm_tables(node)->Handles) EXPECT_FALSE(r.in_use());
        for (const pmc::SemaphoreHandle& e : pmc::perm_tables(node)->Semaphores) EXPECT_EQ(e.wInUse, 0);
    }
}

}  // namespace

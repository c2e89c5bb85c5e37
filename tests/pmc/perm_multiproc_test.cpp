// Permissions between two processes on one controller: the PMC decides
// between them, ids belong to their process, and what a process leaves
// behind (closed, killed, killed in the middle) is what the other finds.
// The child is process A; this test's process is B and hosts the PMC.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "sim/pmc_perm_sim.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/locks.h"
#include "src/frame/perm_tables.h"
#include "src/pmc/core/permissions.h"
#include "tests/support/fixture.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::kChildLimitMs;
using ncltest::Steps;

constexpr uint32_t kSymbols = 5;
constexpr uint32_t kProgram = 6;
enum Word : uint32_t { kStep = 0, kId = 1, kResult = 2, kCheck = 3 };

// A service's check of a held permission, as the services make it: 0 or 19.
int16_t service_check(uint16_t h, uint32_t id, uint32_t target, bool write) {
    return pmc::pmc_front(h, [&](LibHandle* x) {
        pmc::PmcHandleWorkArea* hwa = pmc::get_pmc_handle_area(x);
        return pmc::map_perm_check_result(write ? pmc::check_cur_perm_write(hwa, id, &target)
                                                : pmc::check_cur_perm_read(hwa, id, &target));
    });
}

// A: one handle holds p on the symbols (mode from the arguments); another
// exchanges n on the program listing p, so that p's semaphore comes down
// to 0. Gives p on step 1.
struct Suspended {
    uint16_t holder = 0, exchanger = 0;
    uint32_t p = 0, n = 0;
};
bool suspend_one(uint32_t mode, Suspended* out) {
    if (cnc_allclibhndl2(0, &out->holder) != 0 || cnc_allclibhndl2(0, &out->exchanger) != 0) return false;
    if (pmc_request_permission(out->holder, kSymbols, mode, &out->p) != 0) return false;
    const uint32_t list[] = {out->p, 0};
    return pmc_exchange_permission(out->exchanger, kProgram, 1, list, &out->n) == 0;
}

// A: returns n on step 2 while B writes the symbols; its result, then p's
// write check, on step 3; closes on step 4.
NCL_CHILD_SCENARIO(perm_resume_refused) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    Suspended a;
    CHILD_CHECK(suspend_one(5, &a), 12);
    steps.set(a.p, kId);
    steps.set(1);
    CHILD_CHECK(steps.wait_for(2), 13);
    steps.set(static_cast<uint32_t>(pmc_return_permission(a.exchanger, a.n)), kResult);
    steps.set(static_cast<uint32_t>(service_check(a.holder, a.p, kSymbols, true)), kCheck);
    steps.set(3);
    CHILD_CHECK(steps.wait_for(4), 14);
    CHILD_CHECK(cnc_freelibhndl(a.exchanger) == 0 && cnc_freelibhndl(a.holder) == 0, 15);
    steps.set(5);
    ncltest::detach_library();
    return 0;
}

// A: returns n on step 2, after B released the symbols by force; its
// result, then p's read check, on step 3; closes on step 4.
NCL_CHILD_SCENARIO(perm_release_forced) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    Suspended a;
    CHILD_CHECK(suspend_one(1, &a), 12);
    steps.set(a.p, kId);
    steps.set(1);
    CHILD_CHECK(steps.wait_for(2), 13);
    steps.set(static_cast<uint32_t>(pmc_return_permission(a.exchanger, a.n)), kResult);
    steps.set(static_cast<uint32_t>(service_check(a.holder, a.p, kSymbols, false)), kCheck);
    steps.set(3);
    CHILD_CHECK(steps.wait_for(4), 14);
    CHILD_CHECK(cnc_freelibhndl(a.exchanger) == 0 && cnc_freelibhndl(a.holder) == 0, 15);
    steps.set(5);
    ncltest::detach_library();
    return 0;
}

// A: on step 2 (B holds the node's general mutex) closes the exchanging
// handle, whose wait for the mutex runs out, so that n is dropped; step 3.
// On step 4 reads with p; the check on step 5; closes on step 6.
NCL_CHILD_SCENARIO(perm_suspender_dropped) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    Suspended a;
    CHILD_CHECK(suspend_one(1, &a), 12);
    steps.set(a.p, kId);
    steps.set(1);
    CHILD_CHECK(steps.wait_for(2), 13);
    pmc::set_close_wait_ms(200);
    CHILD_CHECK(cnc_freelibhndl(a.exchanger) == 0, 14);
    steps.set(3);
    CHILD_CHECK(steps.wait_for(4), 15);
    steps.set(static_cast<uint32_t>(service_check(a.holder, a.p, kSymbols, false)), kCheck);
    steps.set(5);
    CHILD_CHECK(steps.wait_for(6), 16);
    CHILD_CHECK(cnc_freelibhndl(a.holder) == 0, 17);
    steps.set(7);
    ncltest::detach_library();
    return 0;
}

// A: requests (target, mode); on step 2 changes to mode 1 when asked; on
// step 4 closes its handle.
NCL_CHILD_SCENARIO(perm_holder) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    const uint32_t target = static_cast<uint32_t>(std::atoi(args.at(1).c_str()));
    const uint32_t mode = static_cast<uint32_t>(std::atoi(args.at(2).c_str()));
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    uint32_t id = 0;
    steps.set(static_cast<uint32_t>(pmc_request_permission(h, target, mode, &id)), kResult);
    steps.set(id, kId);
    steps.set(1);
    CHILD_CHECK(steps.wait_for(2), 13);
    steps.set(static_cast<uint32_t>(pmc_change_operation(h, 1, &id)), kResult);
    steps.set(3);
    CHILD_CHECK(steps.wait_for(4), 14);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 15);
    steps.set(5);
    ncltest::detach_library();
    return 0;
}

// A: three permissions, released together when its handle closes on step 2.
NCL_CHILD_SCENARIO(perm_three) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    for (uint32_t target : {4u, 5u, 6u}) {
        uint32_t id = 0;
        CHILD_CHECK(pmc_request_permission(h, target, 1, &id) == 0, 13);
    }
    steps.set(1);
    CHILD_CHECK(steps.wait_for(2), 14);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 15);
    steps.set(3);
    ncltest::detach_library();
    return 0;
}

// A: a request whose reply never comes; it is killed there.
NCL_CHILD_SCENARIO(perm_stuck) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("pmcperm");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    steps.set(1);
    uint32_t id = 0;
    pmc_request_permission(h, kSymbols, 1, &id);
    return 16;  // not reached: the PMC never answers
}

// A: a permission held by a handle of the main thread, then exit() with the
// handle open.
NCL_CHILD_SCENARIO(perm_exit) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 12);
    uint32_t id = 0;
    CHILD_CHECK(pmc_request_permission(h, kSymbols, 1, &id) == 0, 13);
    std::exit(0);
}

class PermMultiProcess : public ::testing::Test {
   protected:
    void SetUp() override {
        pmc::reset_perm_tables_for_tests();
        lib = std::make_unique<ncltest::ShmLibrary>();
        ASSERT_TRUE(lib->server.running());
        {
            std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
            server.attach(0, sim::build_pmc(lib->ctrl.nodes[0], sim::make_perm_pmc(1)));
            sim::serve_pmc_semaphores(server, sems);
        }
        sim::install_pmc_server(lib->ctrl, server);
        steps = std::make_unique<Steps>("pmcperm");
        ASSERT_TRUE(steps->ok());
    }
    void TearDown() override {
        if (b != 0) cnc_freelibhndl(b);
        steps.reset();
        sim::uninstall_pmc_server(lib->ctrl, server);
        lib.reset();
    }
    void open_b() { ASSERT_EQ(cnc_allclibhndl2(0, &b), 0); }
    ncltest::ChildProcess spawn(const char* scenario, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {plat::object_prefix()};
        args.insert(args.end(), more.begin(), more.end());
        return ncltest::spawn_self(scenario, args);
    }
    size_t semaphores_on(uint32_t target) {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        return sems.on_object(0, target).size();
    }
    size_t semaphores_at(uint32_t target, uint32_t mode) {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        size_t n = 0;
        for (uint32_t handle : sems.on_object(0, target)) n += sems.semaphores.at(handle).mode == mode ? 1 : 0;
        return n;
    }
    std::vector<sim::SemRequest> log() {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        return sim::sem_requests(server.log);
    }
    int in_use_records() {
        int n = 0;
        for (const pmc::PmcHandle& r : pmc::perm_tables(0)->Handles) n += r.in_use() ? 1 : 0;
        return n;
    }

    std::unique_ptr<ncltest::ShmLibrary> lib;
    sim::PmcServer server;
    sim::PmcSemaphoreModel sems;
    std::unique_ptr<Steps> steps;
    uint16_t b = 0;
};

TEST_F(PermMultiProcess, ThePmcDecidesBetweenProcessesAndIdsStayWithTheirProcess) {
    ncltest::ChildProcess a = spawn("perm_holder", {"5", "5"});
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    ASSERT_EQ(steps->get(kResult), 0u);
    const uint32_t a_id = steps->get(kId);
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(b, kSymbols, 1, &id), 18);
    PmcDetailError e{};
    pmc_getdtailerr(b, &e);
    EXPECT_EQ(e.wNumber, 6);
    EXPECT_EQ(in_use_records(), 0);
    EXPECT_EQ(pmc_return_permission(b, a_id), 19);

    steps->set(2);  // A comes down to mode 1
    ASSERT_TRUE(steps->wait_for(3));
    ASSERT_EQ(steps->get(kResult), 0u);
    ASSERT_EQ(pmc_request_permission(b, kSymbols, 1, &id), 0);
    EXPECT_EQ(semaphores_on(kSymbols), 2u);

    steps->set(4);  // A closes
    ASSERT_TRUE(steps->wait_for(5));
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
    EXPECT_EQ(semaphores_on(kSymbols), 1u);
    EXPECT_EQ(pmc_change_operation(b, 5, &id), 0);  // nobody else left
}

TEST_F(PermMultiProcess, AKilledProcessLeavesItsSemaphoresUntilAForcedRelease) {
    ncltest::ChildProcess a = spawn("perm_holder", {"5", "5"});
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    a.kill();
    a.wait(kChildLimitMs);
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(b, kSymbols, 1, &id), 18);
    EXPECT_EQ(semaphores_on(kSymbols), 1u);
    EXPECT_EQ(pmc_force_release_object(b, kSymbols), 0);
    EXPECT_EQ(semaphores_on(kSymbols), 0u);
    EXPECT_EQ(pmc_request_permission(b, kSymbols, 1, &id), 0);
}

TEST_F(PermMultiProcess, AProcessKilledInsideAnOperationDoesNotStopTheOther) {
    {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        server.set_policy(15, sim::PmcPolicy{0, true});
    }
    ncltest::ChildProcess a = spawn("perm_stuck");
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildLimitMs);
    while (log().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(log().size(), 1u);  // A is inside its operation, holding both mutexes
    a.kill();
    a.wait(kChildLimitMs);
    {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        server.set_policy(15, sim::PmcPolicy{});
        server.answer_now(lib->ctrl, 0);  // the PMC finishes the abandoned request
    }
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(b, kSymbols, 1, &id), 0);
    EXPECT_EQ(pmc_return_permission(b, id), 0);
}

TEST_F(PermMultiProcess, TheReleasesOfOneCloseStayTogetherWhileTheOtherProcessRequests) {
    ncltest::ChildProcess a = spawn("perm_three");
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    const size_t before = log().size();
    {
        std::lock_guard<std::recursive_mutex> lock(lib->ctrl.mu);
        server.set_policy(17, sim::PmcPolicy{20, false});  // a slow PMC
    }
    steps->set(2);
    int rounds = 0;
    while (steps->get() < 3 && rounds < 2000) {
        uint32_t id = 0;
        ASSERT_EQ(pmc_request_permission(b, 7, 1, &id), 0);
        ASSERT_EQ(pmc_return_permission(b, id), 0);
        ++rounds;
    }
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
    EXPECT_GT(rounds, 0);
    const std::vector<sim::SemRequest> all = log();
    std::vector<size_t> releases;
    for (size_t i = before; i < all.size(); ++i) {
        // A's three semaphores were the first the PMC gave out.
        if (all[i].command == 17 && all[i].p[3] >= sim::PmcSemaphoreModel{}.next_handle &&
            all[i].p[3] < sim::PmcSemaphoreModel{}.next_handle + 3) {
            releases.push_back(i);
        }
    }
    ASSERT_EQ(releases.size(), 3u);
    EXPECT_EQ(releases[1], releases[0] + 1);
    EXPECT_EQ(releases[2], releases[1] + 1);
    EXPECT_EQ(semaphores_on(4) + semaphores_on(5) + semaphores_on(6), 0u);
}

}  // namespace

namespace {

// The exit of a process whose main thread holds a handle with a permission
// sends nothing to the PMC and waits for it in nothing: the semaphore stays,
// as for a process that ends without closing its handles.
TEST_F(PermMultiProcess, ExitWithAMainThreadHandleOpenSendsNothingToThePmc) {
    ncltest::ChildProcess a = spawn("perm_exit");
    ASSERT_NE(a.pid, 0u);
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
    size_t releases = 0;
    for (const sim::SemRequest& r : log()) releases += r.command == 17 ? 1 : 0;
    EXPECT_EQ(releases, 0u);
    EXPECT_EQ(semaphores_on(kSymbols), 1u);
}

}  // namespace

namespace {

// A's writer suspended by an exchange, B's writer granted meanwhile, then
// the resume that the PMC refuses: A's writer fails its check, and B's is
// the only writer the PMC holds.
TEST_F(PermMultiProcess, AResumeThePmcRefusesLeavesOneWriter) {
    ncltest::ChildProcess a = spawn("perm_resume_refused");
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    uint32_t id = 0;
    ASSERT_EQ(pmc_request_permission(b, kSymbols, 5, &id), 0);
    steps->set(2);
    ASSERT_TRUE(steps->wait_for(3));
    EXPECT_EQ(steps->get(kResult), 18u);
    EXPECT_EQ(steps->get(kCheck), 19u);
    EXPECT_EQ(service_check(b, id, kSymbols, true), 0);
    EXPECT_EQ(semaphores_at(kSymbols, 14), 1u);
    EXPECT_EQ(semaphores_on(kProgram), 0u);
    steps->set(4);
    ASSERT_TRUE(steps->wait_for(5));
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
}

// The release of A's exchanging permission, refused as a whole because the
// permission it resumes was released by force meanwhile: nothing of A
// stays on the exchanged object, and B gets a writer there.
TEST_F(PermMultiProcess, ARefusedCombinedReleaseLeavesNothingHeld) {
    ncltest::ChildProcess a = spawn("perm_release_forced");
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    ASSERT_EQ(pmc_force_release_object(b, kSymbols), 0);
    steps->set(2);
    ASSERT_TRUE(steps->wait_for(3));
    EXPECT_EQ(steps->get(kResult), 0u);
    EXPECT_EQ(steps->get(kCheck), 19u);  // its semaphore is gone
    EXPECT_EQ(semaphores_on(kProgram), 0u);
    EXPECT_EQ(semaphores_on(kSymbols), 0u);
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(b, kProgram, 5, &id), 0);
    steps->set(4);
    ASSERT_TRUE(steps->wait_for(5));
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
}

// A's exchanging handle closes while B keeps the general mutex, so its
// permission is dropped without a release. A's next operation releases it:
// A's reader is back in the PMC before it passes a check, and B's writer
// is refused beside it.
TEST_F(PermMultiProcess, ADroppedSuspenderResumesItsReaderInThePmc) {
    ncltest::ChildProcess a = spawn("perm_suspender_dropped");
    ASSERT_NE(a.pid, 0u);
    open_b();
    ASSERT_TRUE(steps->wait_for(1));
    LibHandle* const mine = testsupport::record(b);
    ASSERT_EQ(pmc::lock_pmc_general_mutex(mine, pmc::kMutexIndex, 1), 0);
    steps->set(2);
    const bool closed = steps->wait_for(3);
    pmc::unlock_pmc_general_mutex(mine, pmc::kMutexIndex);
    ASSERT_TRUE(closed);
    EXPECT_EQ(semaphores_at(kSymbols, 0), 1u);  // the reader is still suspended in the PMC
    steps->set(4);
    ASSERT_TRUE(steps->wait_for(5));
    EXPECT_EQ(steps->get(kCheck), 0u);
    EXPECT_EQ(semaphores_at(kSymbols, 9), 1u);
    EXPECT_EQ(semaphores_on(kProgram), 0u);
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(b, kSymbols, 5, &id), 18);
    steps->set(6);
    ASSERT_TRUE(steps->wait_for(7));
    EXPECT_EQ(a.wait(kChildLimitMs), 0);
}

}  // namespace

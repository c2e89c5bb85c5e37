// The frame of pmc_ exports: handle checks, link failures inside a window
// exchange, the PMC mutexes given back before the error spreads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/results.h"
#include "tests/pmc/pmc_fixture.h"

namespace {

using pmctest::kEcho;
using pmctest::PmcTest;
using pmctest::WindowCall;

// Runs one window exchange the way an export does: pmc_front checks the handle first and turns an
// exception from the body into a result code.
int16_t call(uint16_t h, WindowCall& c) {
    return pmc::pmc_front(h, [&](LibHandle* rec) { return pmctest::window_body(rec, c); });
}

// Asks from a second thread, because a recursive mutex would be granted again to the thread that
// holds it. The zero timeout makes it a plain probe, and a mutex obtained is released at once.
bool window_free_for_another_thread() {
    bool free = false;
    std::thread([&] {
        free = plat::mutex_wait(pmc::window_mutex(0), 0) == plat::WaitResult::Acquired;
        if (free) plat::mutex_release(pmc::window_mutex(0));
    }).join();
    return free;
}

TEST_F(PmcTest, HandlesOutOfRangeFreeOrOfAnotherThreadGiveMinus8) {
    const uint16_t h = open();
    uint16_t other = 0;
    // This handle is valid but was opened by a thread that has since ended, so it is refused on
    // the calling thread just as a freed one is.
    std::thread([&] { EXPECT_EQ(cnc_allclibhndl2(0, &other), 0); }).join();
    const uint16_t freed = open();
    ASSERT_EQ(cnc_freelibhndl(freed), 0);
    bool ran = false;
    // 0 and 129 lie outside the range of handle numbers. In all four cases the body must not run,
    // which the flag checks after the loop.
    for (uint16_t bad : {uint16_t{0}, uint16_t{129}, other, freed}) {
        EXPECT_EQ(pmc::pmc_front(bad, [&](LibHandle*) -> int16_t {
                      ran = true;
                      return 0;
                  }),
                  -8)
            << bad;
    }
    EXPECT_FALSE(ran);
    // A handle without the capability flag is not refused.
    testsupport::record(h)->dwExtFunc = 0;
    EXPECT_EQ(pmc::pmc_front(h, [](LibHandle*) -> int16_t { return 0; }), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, ALinkDropInsideAnExchangeSticksAndFreesTheWindowMutex) {
    const uint16_t h = open();
    const uint16_t sibling = open();
    server.set_policy(kEcho, sim::PmcPolicy{5, false, 2});
    WindowCall c;
    c.send = {1, 2, 3};
    const int16_t r = call(h, c);
    EXPECT_EQ(r, -9);
    ctrl().heal_link();
    // Owner and hold count must both be cleared although the exchange ended early, or every later
    // exchange on this node would wait for a mutex that nobody gives back.
    EXPECT_EQ(pmc::window_mutex_owner(0), nullptr);
    EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
    EXPECT_TRUE(window_free_for_another_thread());

    // The error stays with the node's handles and costs no transfer.
    ctrl().clear_log();
    ctrl().logging = true;
    WindowCall again;
    // The link is healthy again by now, so the -9 can only be the stored error, and the empty log
    // shows that no transfer was tried. The sibling fails too, although it took no part in the
    // exchange.
    EXPECT_EQ(call(h, again), -9);
    EXPECT_EQ(call(sibling, again), -9);
    EXPECT_TRUE(ctrl().log.empty());
    ctrl().logging = false;

    // A new handle works once the PMC has answered the abandoned request.
    server.answer_now(ctrl(), 0);
    // The default policy replaces the failing one only after the old request has been answered;
    // the fresh handle can then complete its exchange and get its bytes echoed.
    server.set_policy(kEcho, sim::PmcPolicy{});
    const uint16_t fresh = open();
    WindowCall next;
    next.send = {4};
    EXPECT_EQ(call(fresh, next), 0);
    EXPECT_EQ(next.reply, next.send);
    for (uint16_t x : {h, sibling, fresh}) EXPECT_EQ(cnc_freelibhndl(x), 0);
}

TEST_F(PmcTest, AnEarlyEndWithTheLinkAliveFailsTheCallWithoutStoringAnything) {
    const uint16_t h = open();
    struct Case {
        const char* name;
        // Thrown from within the body once its exchange has succeeded. Since the link itself is
        // fine, the error must stay with this one call.
        void (*raise)();
        int16_t result;
    } const cases[] = {
        {"link failure that the re-check finds healed", [] { throw frame::LinkDownException{}; }, -9},
        {"any other exception", [] { throw std::runtime_error("boom"); }, -6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int16_t r = pmc::pmc_front(h, [&](LibHandle* rec) -> int16_t {
            // The body never unlocks this itself, because the throw below skips the rest of it.
            // pmc_front has to give the mutex back, which the hold counts check afterwards.
            EXPECT_EQ(pmc::lock_pmc_general_mutex(rec, 0, 1), 0);
            pmc::ComReq req;
            pmc::init_comreq(&req, pmc::get_pmc_handle_area(rec));
            pmc::set_comreq_command(&req, kEcho);
            EXPECT_EQ(pmc::exchange_pmc_window(&req), 0);
            k.raise();
            return 0;
        });
        EXPECT_EQ(r, k.result);
        EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
        EXPECT_EQ(pmc::general_mutex_holds(0), 0u);
        // No error is stored and the handle is not left busy, which is what lets the same handle
        // be used again right away.
        EXPECT_EQ(testsupport::record(h)->StickyLinkError, 0);
        EXPECT_EQ(testsupport::record(h)->dwBusy, 0u);
        WindowCall c;
        EXPECT_EQ(call(h, c), 0) << "the handle still works";
    }
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, TheDetailPairIsTheOneTheLastCallLeft) {
    const uint16_t h = open();
    server.on(92, [](sim::NodeSim&, const sim::PmcRequest&) {
        sim::PmcReply r = sim::pmc_reply({}, 25);
        r.detail_number = 3;
        r.detail_data = 4;
        return r;
    });
    WindowCall c;
    c.command = 92;
    EXPECT_EQ(call(h, c), 5);
    EXPECT_EQ(hwa(h)->wDetailNumber, 3);
    EXPECT_EQ(hwa(h)->wDetailData, 4);
    // A call that makes no exchange leaves zeros.
    EXPECT_EQ(pmc::pmc_front(h, [](LibHandle* rec) { return pmc::begin_pmc_call(rec); }), 0);
    EXPECT_EQ(hwa(h)->wDetailNumber, 0);
    EXPECT_EQ(hwa(h)->wDetailData, 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// Thread T1 is inside a window exchange on node 0 (optionally under the
// general mutex, as a permission operation would be) when thread T2 closes
// another handle of the node, holding GlobalLibLock while the close waits
// for the general mutex; then T1's link drops. Both must return.
TEST_F(PmcTest, ClosingAHandleWhileAnotherThreadsExchangeLosesItsLinkEndsBoth) {
    constexpr auto kLimit = std::chrono::seconds(10);
    for (bool under_general : {false, true}) {
        SCOPED_TRACE(under_general ? "under the general mutex" : "window mutex only");
        rebuild_with(sim::make_pmc(1));
        server.set_policy(kEcho, sim::PmcPolicy{0, true});
        const uint16_t h2 = open();

        std::atomic<bool> t1_opened{false};
        // A future can be waited on with a time limit, which join() cannot, so a deadlock ends the
        // test instead of hanging it.
        std::promise<int16_t> t1_result;
        std::future<int16_t> t1_done = t1_result.get_future();
        std::thread t1([&] {
            uint16_t h1 = 0;
            if (cnc_allclibhndl2(0, &h1) != 0) {
                t1_result.set_value(100);
                return;
            }
            node_area(h1)->iPollLimit = INT32_MAX;  // polls until the link drops
            t1_opened = true;
            const int16_t r = pmc::pmc_front(h1, [&](LibHandle* rec) -> int16_t {
                // The values 100 and 101 are not link errors, so a thread that fails to open or to
                // lock is caught by the check on its result.
                if (under_general && pmc::lock_pmc_general_mutex(rec, 0, 1) != 0) return 101;
                WindowCall c;
                const int16_t e = pmctest::window_body(rec, c);
                // Reached only if the body returns normally; if the link failure arrives as an
                // exception, pmc_front has to release the general mutex.
                if (under_general) pmc::unlock_pmc_general_mutex(rec, 0);
                return e;
            });
            cnc_freelibhndl(h1);
            t1_result.set_value(r);
        });
        while (!t1_opened) std::this_thread::yield();
        // More than ten polls show that T1 is inside its exchange and holds the window mutex. The
        // lock is taken anew on each turn, so that T1 can go on between two looks.
        for (;;) {
            std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
            if (server.polls > 10) break;
        }
        // T2 (this thread) is blocked in the close by the time the link drops.
        std::thread dropper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ctrl().fail_link_after(1);
        });
        const auto start = std::chrono::steady_clock::now();
        const int16_t closed = cnc_freelibhndl(h2);
        const bool t1_ended = t1_done.wait_for(kLimit) == std::future_status::ready;
        // Joining a stuck thread would block for ever, and destroying a joinable std::thread
        // terminates the program without saying why, hence the message first.
        if (!t1_ended) {
            std::fprintf(stderr, "T1 did not return: the close and the exchange deadlocked\n");
            std::abort();  // the threads cannot be unwound
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit);
        EXPECT_EQ(closed, 0);
        EXPECT_TRUE(testsupport::is_link_error(t1_done.get()));
        t1.join();
        dropper.join();
        ctrl().heal_link();
        // The mutex goes with the node's last handle, so a null here shows that neither close left
        // anything behind.
        EXPECT_EQ(pmc::window_mutex(0), nullptr) << "both handles closed";
    }
}

TEST_F(PmcTest, WindowExchangesPassTheLinkFaultSweep) {
    // The call is set up afresh on each run, so no reply or state of a failed attempt carries over
    // into the next.
    testsupport::link_fault_sweep(*lib, [](uint16_t h) {
        WindowCall c;
        c.send = {1, 2, 3, 4, 5, 6};
        return call(h, c);
    });
}

TEST_F(PmcTest, MemoryReadsAndWritesPassTheLinkFaultSweep) {
    const uint32_t at = layout().area_bytes[0];
    testsupport::link_fault_sweep(*lib, [at](uint16_t h) {
        return pmc::pmc_front(h, [at](LibHandle* rec) -> int16_t {
            pmc::PmcHandleWorkArea* w = pmc::get_pmc_handle_area(rec);
            pmc::begin_pmc_call(rec);
            // Mixes a 32-bit read at an odd offset, a 16-bit write, a block read and a byte write,
            // so that a failure can fall into each kind of access. The result is whatever
            // end_pmc_call reports.
            const uint32_t v = pmc::rd_pmcmem_be_u32(w, at + 1);
            pmc::wr_pmcmem_le_u16(w, at + 8, static_cast<uint16_t>(v));
            uint8_t run[8];
            pmc::rd_pmcmem_raw_blk(w, at, run, sizeof run);
            pmc::wr_pmcmem_u8(w, at + 3, run[0]);
            return pmc::end_pmc_call(rec);
        });
    });
}

// A link failure anywhere in the PMC set-up of an open fails the open and
// leaves nothing behind; the next open reads the description whole.
TEST_F(PmcTest, ALinkFailureInThePmcSetUpFailsTheOpenCleanly) {
    rebuild_with(sim::make_pmc(2));
    const testsupport::Holdings before = testsupport::holdings();
    // A complete open is recorded once to learn which of its transfers read PMC memory; the range
    // from first to last is then what the failures are aimed at.
    ctrl().logging = true;
    uint16_t h = open();
    ctrl().logging = false;
    ASSERT_EQ(cnc_freelibhndl(h), 0);
    uint64_t first = 0, last = 0;
    for (const sim::Transfer& t : ctrl().log) {
        const bool pmc_read = t.op == sim::Op::Read && (t.address & 0x80000000u) &&
                              sim::space_of(t.address) == sim::kPmcSpace;
        if (!pmc_read) continue;
        if (first == 0) first = t.number;
        last = t.number;
    }
    ASSERT_NE(first, 0u);
    // Transfer numbers keep counting across opens, so the place within an open is the distance
    // from its first transfer.
    const uint64_t base = ctrl().log.front().number;
    ctrl().clear_log();
    // Takes the first 201 places one by one and every 37th after that, to keep the number of opens
    // bounded. With first at 50 it tries 50 to 250, then 287, 324 and so on.
    for (uint64_t n = first; n <= last; n += (n - first < 200 ? 1 : 37)) {
        SCOPED_TRACE(n);
        // The same place in this open's sequence of transfers.
        ctrl().fail_link_after(n - base + 1);
        uint16_t failed = 0;
        EXPECT_TRUE(testsupport::is_link_error(cnc_allclibhndl2(0, &failed)));
        ctrl().heal_link();
        // Compares what is held now with the count taken before the first open. Stopping at the
        // first difference keeps one leak from upsetting all the rounds after it.
        ASSERT_EQ(testsupport::holdings(), before) << testsupport::describe(testsupport::holdings());
    }
    h = open();
    EXPECT_EQ(node_area(h)->wPathCount, 2);
    EXPECT_EQ(node_area(h)->wAreaCount[1], 5);
    EXPECT_EQ(node_area(h)->qwWindowAddress, layout().window);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

}  // namespace

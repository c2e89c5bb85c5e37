// eth_exit gives the area's PMC permissions back outside GlobalLibLock: while
// it waits for the node's general mutex, other threads' calls go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/frame/attach.h"
#include "src/pmc/core/locks.h"
#include "tests/gateway/gateway_fixture.h"

namespace gatewaytest {
namespace {

using Clock = std::chrono::steady_clock;

// Checks that closing a gateway area leaves the global lock free while the close waits for a mutex
// held elsewhere. One thread holds the node's general mutex, a second calls eth_exit, and the
// test's own thread times a take of the global lock. TearDown sets the close wait to 0 even when
// an assertion ends the test early.
class AreaCloseTest : public GatewayTest {
   protected:
    void TearDown() override {
        pmc::set_close_wait_ms(0);
        GatewayTest::TearDown();
    }
};

TEST_F(AreaCloseTest, ExitWaitsForTheGeneralMutexOutsideTheGlobalLock) {
    ASSERT_GT(init(), 0);
    // The lock is tried about 300 ms into this wait, so a lock kept to its end would cost about
    // 1200 ms, far over the limit of 500.
    pmc::set_close_wait_ms(1500);
    std::atomic<int> held{-1};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        const plat::WaitResult w = plat::mutex_wait(pmc::general_mutex(0), 1000);
        held = w == plat::WaitResult::Acquired ? 1 : 0;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (held == 1) plat::mutex_release(pmc::general_mutex(0));
    });
    while (held < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(held, 1);
    std::atomic<bool> exited{false};
    std::thread closer([&] {
        uint16_t e1 = 0, e2 = 0, e3 = 0;
        eth_exit(work(), 0, &e1, &e2, &e3);
        exited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the close waits for the mutex now
    const Clock::time_point start = Clock::now();
    frame::global_lock();
    frame::global_unlock();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Read before the join, since after it the closer has always finished.
    const bool still_closing = !exited;
    closer.join();
    // Set only after the join, so eth_exit has to return while the mutex is still taken.
    release = true;
    holder.join();
    EXPECT_TRUE(still_closing) << "the close ended before another thread had the lock";
    EXPECT_LT(took, 500) << "the lock was held while the close waited";
    EXPECT_FALSE(gateway::gateway_area_open(handle()));
}

}  // namespace
}  // namespace gatewaytest

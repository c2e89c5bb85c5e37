// A stream of one process keeps its mailbox to its end; a killed owner
// leaves the mailbox's mutex abandoned and the controller's stream running,
// and the next start takes the one and cancels the other.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "sim/program_store.h"
#include "tests/support/multiproc.h"

namespace {

using ncltest::ShmLibrary;
using ncltest::Steps;

enum Step : uint32_t { kStarted = 1, kEnded = 2 };

const std::string kChildText = "O31\nG00X1\nM30\n";

// The child starts a download; with "end" it finishes it after a while,
// else it waits to be killed.
NCL_CHILD_SCENARIO(download_owner) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    Steps steps("transfer");
    CHILD_CHECK(steps.ok(), 11);
    uint16_t handle = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &handle) == 0, 12);
    CHILD_CHECK(cnc_dwnstart3(handle, 0) == 0, 13);
    steps.set(kStarted);
    if (args.at(1) != "end") {
        for (int i = 0; i < 600; ++i) plat::sleep_ms(100);  // until the parent ends it
        return 20;
    }
    plat::sleep_ms(300);
    int32_t n = static_cast<int32_t>(kChildText.size());
    CHILD_CHECK(cnc_download3(handle, &n, kChildText.data()) == 0, 14);
    CHILD_CHECK(n == static_cast<int32_t>(kChildText.size()), 15);
    steps.set(kEnded);
    CHILD_CHECK(cnc_dwnend3(handle) == 0, 16);
    cnc_freelibhndl(handle);
    ncltest::detach_library();
    return 0;
}

TEST(TransferProcesses, AStreamKeepsItsMailboxUntilItsEnd) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    Steps steps("transfer");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("download_owner", {plat::object_prefix(), "end"});
    ASSERT_TRUE(steps.wait_for(kStarted));
    // The start waits for the other process's stream to end.
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    EXPECT_GE(steps.get(), static_cast<uint32_t>(kEnded));
    EXPECT_EQ(cnc_dwnend3(handle), 0);
    EXPECT_EQ(child.wait(ncltest::kChildLimitMs), 0);
    std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
    const sim::StoredProgram* p = sim::program_store(lib.ctrl.nodes[0]).find_number(0, 31);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, kChildText);
    cnc_freelibhndl(handle);
}

TEST(TransferProcesses, AKilledOwnerFreesTheMailbox) {
    ShmLibrary lib;
    ASSERT_TRUE(lib.attached);
    Steps steps("transfer");
    ASSERT_TRUE(steps.ok());
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    ncltest::ChildProcess child = ncltest::spawn_self("download_owner", {plat::object_prefix(), "hold"});
    ASSERT_TRUE(steps.wait_for(kStarted));
    child.kill();
    child.wait(ncltest::kChildLimitMs);
    {
        // The controller keeps the stream nobody feeds any more.
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        ASSERT_TRUE(lib.ctrl.nodes[0].mailboxes.streaming(1, 2));
    }
    // The start cancels it before its own.
    ASSERT_EQ(cnc_dwnstart3(handle, 0), 0);
    EXPECT_EQ(cnc_dwnend3(handle), 0);
    cnc_freelibhndl(handle);
}

}  // namespace

// The front guard, link errors and the handle-level exports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/libopt.h"
#include "src/frame/link.h"
#include "src/frame/session.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

// An export-shaped call whose implementation reads controller memory.
int16_t read_word(uint16_t handle, uint32_t offset, uint16_t* out, const std::function<void(LibHandle*)>& before = {}) {
    // The body runs under the same guard that the exports use, so a test can choose what happens
    // in the middle of a call and still get the guard's own handling of link errors, locks and the
    // result.
    return frame::guarded(handle, frame::kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (before) before(h);
        // The value goes to the caller's word after the read has returned, so an exception out of
        // the read leaves that word as it was.
        const uint16_t v = frame::link_read_u16(h, 1, offset);
        *out = v;
        return 0;
    });
}

TEST_F(LibraryTest, LinkStatesFoundByTheGuard) {
    // The status decides which register bits count. With 0x60 the value 0x0100 gives -4, 0x0001
    // gives -11 and 0x0008 falls through to -10. With 0x40 it is the other way round: 0x0008 gives
    // -5, while 0x3F01 is ignored and gives 0. The two statuses without 0x40 give -9 before the
    // register matters.
    struct Case {
        uint8_t status;
        uint16_t link_register;
        int16_t expected;
    } const cases[] = {
        {0x00, 0x0000, -9}, {0x20, 0x0000, -9}, {0x60, 0x3F00, -4}, {0x60, 0x0100, -4}, {0x60, 0x0001, -11},
        {0x60, 0x0000, -10}, {0x60, 0x0008, -10}, {0x40, 0x0008, -5}, {0x40, 0x0000, 0},   {0x40, 0x3F01, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int(k.status) << " register " << k.link_register);
        // The handle is opened while the simulated link is still healthy, because an open on a bad
        // status would fail by itself and leave no handle to test.
        const uint16_t h = open();
        ctrl().nodes[0].status = k.status;
        ctrl().nodes[0].reg_link = k.link_register;
        uint16_t type = 0;
        EXPECT_EQ(cnc_getmactype(h, &type), k.expected);
        // Healthy values go back before the second call, so a repeated error can come from nothing
        // but the handle's own memory of it. The next row's open needs them as well.
        ctrl().nodes[0].status = 0x40;
        ctrl().nodes[0].reg_link = 0;
        // A link error stays with the handle.
        EXPECT_EQ(cnc_getmactype(h, &type), k.expected);
        EXPECT_EQ(cnc_freelibhndl(h), 0);
    }
}

TEST_F(LibraryTest, AllOnesReadWithTheLinkUpIsAValue) {
    const uint16_t h = open();
    // 0xFFFF is also what a dead link may read as, so the value alone must not be taken for a link
    // failure. With the link up it has to reach the caller unchanged.
    ctrl().nodes[0].put_u16(1, 0x100, 0xFFFF);
    uint16_t v = 0;
    EXPECT_EQ(read_word(h, 0x100, &v), 0);
    EXPECT_EQ(v, 0xFFFF);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, ALinkThatGoesDownInsideAnExportSpreadsToTheNodeAndReleasesLocks) {
    const uint16_t h1 = open(0);
    const uint16_t h2 = open(0);
    const uint16_t other_node = open(1);
    uint16_t v = 0;
    // The hook takes its locks first and arranges the link failure last, so the failure meets a
    // call that already holds a mailbox mutex twice. The read that follows in read_word then runs
    // into it.
    const int16_t r = read_word(h1, 0x200, &v, [&](LibHandle* h) {
        ASSERT_EQ(frame::lock_mailbox(h, 2, 1, 1), 0);
        ASSERT_EQ(frame::lock_mailbox(h, 2, 1, 1), 0);  // nested hold of the same handle
        ctrl().fail_link_after(1);
    });
    EXPECT_EQ(r, -9);
    // One release would leave the hold count at 1 after the nested lock, so an owner of null
    // together with a count of 0 shows that the guard undid both holds.
    EXPECT_EQ(frame::lib_mutex_owner(0, 2, 1), nullptr);
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
    ctrl().heal_link();

    // Another thread can take the mutex now: every hold was given back.
    std::thread t([] {
        // The wait of 0 ms leaves no time for a late release: Acquired means the mutex was free
        // already. The check needs a thread of its own, since a mutex that lets its owner in again
        // would tell the first thread nothing.
        plat::NamedMutex* m = frame::lib_mutex(0, 2, 1);
        EXPECT_EQ(plat::mutex_wait(m, 0), plat::WaitResult::Acquired);
        plat::mutex_release(m);
    });
    t.join();

    // The node's other handle returns the error at once, without link traffic.
    ctrl().logging = true;
    uint16_t type = 0;
    // The link was healed above, so -9 on a handle that had no failing call of its own comes from
    // the state spread over node 0. The empty log below confirms that the controller was not asked
    // again.
    EXPECT_EQ(cnc_getmactype(h2, &type), -9);
    CncDetailError e{};
    EXPECT_EQ(cnc_getdtailerr(h2, &e), -9);
    EXPECT_TRUE(ctrl().log.empty());
    ctrl().logging = false;
    EXPECT_EQ(cnc_getmactype(other_node, &type), 0);
    // Node 0 counts as not opened although h1 and h2 still occupy their slots. That is what makes
    // the next open set the node up afresh instead of joining a broken one.
    EXPECT_EQ(frame::get_node_opened(0), 0u);
    EXPECT_EQ(frame::get_node_opened(1), 1u);

    // A new handle of the node opens cleanly again.
    const uint16_t h3 = open(0);
    EXPECT_EQ(cnc_getmactype(h3, &type), 0);
    for (uint16_t h : {h1, h2, other_node, h3}) EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(LibraryTest, ALinkFailureThatTheRecheckFindsHealedFailsTheCallWithoutStickingToIt) {
    const uint16_t h = open();
    uint16_t v = 0;
    // The exception is thrown while the simulated link is healthy. The guard still reports -9 for
    // this call, but its recheck finds the link up and stores nothing, so the next call on the
    // handle gives 0. Compare the test above, where the link really is down and the error stays.
    EXPECT_EQ(read_word(h, 0, &v, [](LibHandle*) { throw frame::LinkDownException{}; }), -9);
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(h, &type), 0);
    cnc_freelibhndl(h);
}

// An implementation that runs an export's front inside itself: the inner
// guard hands the busy word and the call context back as it found them. The
// inner call resets the context for itself (bias 0, path index from the path
// number, no cached counts), so each field shows whether it was handed back.
TEST_F(LibraryTest, AGuardedCallInsideAnotherLeavesTheOuterCallAsItWas) {
    const uint16_t handle = open();
    uint16_t path = 0, paths = 0;
    uint32_t busy_after = 0, bias_after = 0;
    int32_t axis_cache_after = 0;
    uint16_t path_index_after = 0;
    ASSERT_EQ(frame::guarded(handle, frame::kGuardPlain,
                             [&](LibHandle* h) -> int16_t {
                                 // The reset has to come first, because it would wipe the three
                                 // values set after it. Those values differ from what the inner
                                 // call sets for itself, so a context that was not restored would
                                 // show.
                                 frame::reset_call_context(h);
                                 h->dwAddrBias = 0x40;
                                 h->iAxisCountCache = 3;
                                 h->wPathIndex = 5;
                                 EXPECT_EQ(cnc_getpath(handle, &path, &paths), 0);
                                 EXPECT_EQ(path, 1);
                                 // The fields are copied out while the outer call is still
                                 // running. Once the outer guard has returned, the busy word is 0
                                 // and would no longer tell whether the inner guard had cleared it
                                 // too early.
                                 busy_after = h->dwBusy;
                                 bias_after = h->dwAddrBias;
                                 axis_cache_after = h->iAxisCountCache;
                                 path_index_after = h->wPathIndex;
                                 return 0;
                             }),
              0);
    EXPECT_EQ(busy_after, 1u);
    EXPECT_EQ(bias_after, 0x40u);
    EXPECT_EQ(axis_cache_after, 3);
    EXPECT_EQ(path_index_after, 5);
    EXPECT_EQ(testsupport::record(handle)->dwBusy, 0u) << "the outer guard still ends the call";
    EXPECT_EQ(cnc_freelibhndl(handle), 0);
}

TEST_F(LibraryTest, CapabilityIsTestedOnlyByExportsThatAskForIt) {
    const uint16_t h = open();
    LibHandle* rec = frame::lookup_lib_handle(h);
    // With the capability word cleared, a call that carries kGuardTestsCapability is turned away
    // with 6 before its body runs. cnc_getmactype does not ask for the test and works on the very
    // same handle.
    rec->dwExtFunc = 0;
    bool ran = false;
    EXPECT_EQ(frame::guarded(h, frame::kGuardTestsCapability, [&](LibHandle*) -> int16_t {
                  ran = true;
                  return 0;
              }),
              6);
    EXPECT_FALSE(ran);
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(h, &type), 0);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, DetailErrorAndMachineTypesRoundTrip) {
    const uint16_t h = open();
    const CncDetailError in{12, 345};
    EXPECT_EQ(cnc_setdtailerr(h, &in), 0);
    CncDetailError out{}, out2{};
    EXPECT_EQ(cnc_getdtailerr(h, &out), 0);
    EXPECT_EQ(cnc_getdtailerr2(h, &out2), 0);
    EXPECT_EQ(out.wNumber, 12);
    EXPECT_EQ(out.wDataNumber, 345);
    EXPECT_EQ(out2.wDataNumber, 345);
    // Starting from 9 makes the 0 below proof that the call wrote the default, rather than left
    // the variable alone.
    uint16_t type = 9;
    EXPECT_EQ(cnc_getmactype(h, &type), 0);
    EXPECT_EQ(type, 0);
    // The two setters get different values, 4 and 7, so that a getter reading the other one's
    // field would be noticed.
    EXPECT_EQ(cnc_setmactype(h, 4), 0);
    EXPECT_EQ(cnc_setpmactype(h, 7), 0);
    EXPECT_EQ(cnc_getmactype(h, &type), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(cnc_getpmactype(h, &type), 0);
    EXPECT_EQ(type, 7);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, PathSelection) {
    const uint16_t h = open();
    uint16_t path = 0, count = 0;
    // Path 0 is accepted and reads back as path 1. The controller has one path here, so 2 is out
    // of range and gives 11, and the selection made before survives the refusal.
    EXPECT_EQ(cnc_setpath(h, 0), 0);
    EXPECT_EQ(cnc_getpath(h, &path, &count), 0);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cnc_setpath(h, 2), 11);
    path = count = 77;
    EXPECT_EQ(cnc_getpath(h, &path, &count), 0);
    EXPECT_EQ(path, 1);
    // An active DNC blocks the change with -1 even though path 1 is valid and already selected.
    frame::lookup_lib_handle(h)->cDncActive = 1;
    EXPECT_EQ(cnc_setpath(h, 1), -1);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, LibraryOptionsFollowTheirTable) {
    const uint16_t h = open();
    auto get = [&](int32_t code, uint32_t* v) {
        // The size is both input and output, so it is set again for each call.
        int32_t size = 4;
        return cnc_getlibopt(h, code, v, &size);
    };
    auto set = [&](int32_t code, uint32_t v) { return cnc_setlibopt(h, code, &v, 4); };

    // Defaults.
    struct Default {
        int32_t code;
        uint32_t value;
    } const defaults[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 0},
                          {16, 0}, {32, 0}, {64, 0}, {128, 0}, {256, 0}, {512, 0}, {1024, 0}, {2048, 0}, {4096, 0}};
    for (const Default& d : defaults) {
        uint32_t v = 99;
        EXPECT_EQ(get(d.code, &v), 0) << d.code;
        EXPECT_EQ(v, d.value) << d.code;
    }

    // Stored and read back as the table says.
    struct RoundTrip {
        int32_t code;
        uint32_t stored;
        // Several options do not return what was stored. Codes 8, 16 and 64 turn a nonzero value
        // into one fixed bit, so 5 in code 8 reads 0x20. Others keep the low part: 0x18001 becomes
        // 0x8001, which code 6 sign-extends to 0xFFFF8001 and code 10 does not. Codes 0 and 4096
        // do the same from one byte, so 0x80 reads 0xFFFFFF80.
        uint32_t read_back;
    } const trips[] = {{8, 5, 0x20},     {16, 1, 0x20},        {64, 3, 0x40},          {64, 0, 0},
                       {5, 1, 1},        {5, 0, 0},            {0, 0x1FF, 0xFFFFFFFF}, {32, 0x7F, 0x7F},
                       {6, 0x18001, 0xFFFF8001}, {10, 0x18001, 0x8001}, {4096, 0x80, 0xFFFFFF80}};
    for (const RoundTrip& t : trips) {
        uint32_t v = 0;
        EXPECT_EQ(set(t.code, t.stored), 0) << t.code;
        EXPECT_EQ(get(t.code, &v), 0) << t.code;
        EXPECT_EQ(v, t.read_back) << t.code;
    }
    // Code 5 is kept inverted.
    set(5, 1);
    EXPECT_EQ(frame::lookup_lib_handle(h)->cLibOpt5, 0);

    // Sizes and unknown codes.
    uint32_t v = 0x5A5A5A5A;
    // A size below 4 is refused with 2 and left as it was, while a larger one is accepted and
    // rewritten to the 4 bytes used.
    int32_t size = 3;
    EXPECT_EQ(cnc_getlibopt(h, 0, &v, &size), 2);
    EXPECT_EQ(size, 3);
    size = 8;
    EXPECT_EQ(cnc_getlibopt(h, 0, &v, &size), 0);
    EXPECT_EQ(size, 4);
    size = -1;  // compared as unsigned: large enough
    EXPECT_EQ(cnc_getlibopt(h, 0, &v, &size), 0);
    for (int32_t bad : {7, 11, 12, 13, 14, 15, -1, 8192}) {
        // A size of 1 would be too small for a known code, yet the answer is 4 and not 2: the code
        // is checked before the size. Value and size stay untouched.
        size = 1;
        v = 0x5A5A5A5A;
        EXPECT_EQ(cnc_getlibopt(h, bad, &v, &size), 4) << bad;
        EXPECT_EQ(size, 1);
        EXPECT_EQ(v, 0x5A5A5A5Au);
        EXPECT_EQ(cnc_setlibopt(h, bad, &v, 4), 4) << bad;
        EXPECT_EQ(cnc_setlibopt(h, bad, &v, 0), 4) << bad;
    }
    EXPECT_EQ(cnc_setlibopt(h, 8, &v, 3), 2);
    // Null pointers give 5, as in every other export.
    size = 4;
    EXPECT_EQ(cnc_getlibopt(h, 0, nullptr, &size), 5);
    EXPECT_EQ(cnc_getlibopt(h, 0, &v, nullptr), 5);
    EXPECT_EQ(cnc_setlibopt(h, 0, nullptr, 4), 5);
    cnc_freelibhndl(h);
}

TEST_F(LibraryTest, EveryHandleLevelExportPassesTheLinkFaultSweep) {
    uint32_t value = 1;
    int32_t size = 4;
    uint16_t a = 0, b = 0;
    CncDetailError e{1, 2};
    // Wrapping the exports as functions of the handle alone lets the sweep call them with a handle
    // of its choice. The argument variables are captured by reference and must outlive the loop
    // below.
    const std::function<int16_t(uint16_t)> exports[] = {
        [&](uint16_t h) { return cnc_getdtailerr(h, &e); },
        [&](uint16_t h) { return cnc_getdtailerr2(h, &e); },
        [&](uint16_t h) { return cnc_setdtailerr(h, &e); },
        [&](uint16_t h) { return cnc_getpath(h, &a, &b); },
        [&](uint16_t h) { return cnc_setpath(h, 1); },
        [&](uint16_t h) { return cnc_getmactype(h, &a); },
        [&](uint16_t h) { return cnc_setmactype(h, 1); },
        [&](uint16_t h) { return cnc_getpmactype(h, &a); },
        [&](uint16_t h) { return cnc_setpmactype(h, 1); },
        [&](uint16_t h) { return cnc_getlibopt(h, 1, &value, &size); },
        [&](uint16_t h) { return cnc_setlibopt(h, 1, &value, 4); },
    };
    for (size_t i = 0; i < std::size(exports); ++i) {
        SCOPED_TRACE(i);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
}

// The open's fault points in interleaved groups, one test each.
class HandleOpenSweepTest : public LibraryTest, public ::testing::WithParamInterface<testsupport::FaultPointGroup> {};

TEST_P(HandleOpenSweepTest, TheHandleOpenItselfPassesTheLinkFaultSweep) {
    testsupport::open_fault_sweep(*lib, {.group = GetParam()});
}

// The two groups split the open's fault points between two test instances, so a new fault point
// belongs to one of them without a change here.
INSTANTIATE_TEST_SUITE_P(FaultPoints, HandleOpenSweepTest, ::testing::ValuesIn(testsupport::fault_point_groups(2)));

}  // namespace

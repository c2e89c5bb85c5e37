// The shared-memory link at the level of driver calls: a server over a
// simulated controller, the link backend as a client, and what each side does
// when the other misbehaves or goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_maintenance.h"
#include "sim/model.h"
#include "sim/shm_server.h"
#include "sim/sim.h"
#include "src/link/link_backend.h"
#include "src/link/shm_link.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"
#include "tests/support/multiproc.h"

namespace {

using Clock = std::chrono::steady_clock;

const linkb::Backend& link() { return linkb::shm_link_backend(); }

// Returns null when there is no live server behind the mapping; several tests below use that null
// as the sign of a refused open.
void* open_device() { return link().open(link().ctx, linkb::kDeviceName); }
// Null is let through, so TearDown can run after a failed open or after a test that has closed its
// device and set it to null.
void close_device(void* d) {
    if (d != nullptr) link().close(link().ctx, d);
}
bool read(void* d, uint32_t address, void* buffer, uint32_t length, uint32_t node = 0) {
    return link().read(link().ctx, d, address, node, buffer, length);
}
bool write(void* d, uint32_t address, const void* buffer, uint32_t length, uint32_t node = 0) {
    return link().write(link().ctx, d, address, node, buffer, length);
}
// The control input here is the 4-byte node number and nothing else. A test that needs another
// input length calls the backend directly.
bool control(void* d, uint32_t code, uint32_t node, void* out, uint32_t out_length, uint32_t* returned) {
    return link().control(link().ctx, d, code, &node, sizeof node, out, out_length, returned);
}

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The link's own mapping, seen as a third party (for the slot words).
struct RawView {
    // Opens the mapping only if it exists already, so a server (or the test itself) must have
    // created it first. A null mapping means there is no slot to look at.
    RawView() { mapping = plat::mapping_open_existing(linkb::kShmLinkName, linkb::kShmLinkBytes, &view, nullptr); }
    ~RawView() { plat::mapping_close(mapping); }
    // The slot words change under the hands of the server thread and of other clients, so they are
    // read and written only through an atomic view, never as plain integers.
    std::atomic_ref<uint64_t> slot(uint32_t i) {
        return std::atomic_ref<uint64_t>(linkb::link_header(view)->slot_state[i]);
    }
    // Looks at the slots one after the other, not at one instant: the answer means something only
    // when no client is starting new calls.
    bool all_slots_free() {
        for (uint32_t i = 0; i < linkb::kSlotCount; ++i)
            if (slot(i).load() != 0) return false;
        return true;
    }
    // Checks the full capacity of the slot and not just the length of the last request, so a
    // remainder behind a short block shows as well. The bytes are read without synchronisation, so
    // the slot should be at rest.
    bool payload_untouched(uint32_t i) {
        const unsigned char* p = linkb::slot_payload(view, i);
        for (uint32_t k = 0; k < linkb::kSlotCapacity; ++k)
            if (p[k] != 0) return false;
        return true;
    }
    bool payloads_untouched() {
        for (uint32_t i = 0; i < linkb::kSlotCount; ++i)
            if (!payload_untouched(i)) return false;
        return true;
    }
    // For slots that the server frees on its own thread after the client has given up: there is no
    // call to wait on, so the words are polled until the limit has passed.
    bool wait_all_slots_free(long long limit_ms = 5000) {
        const Clock::time_point start = Clock::now();
        while (!all_slots_free()) {
            if (ms_since(start) > limit_ms) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Posts a request into slot i as a client of this process would, and
    // waits for the answer (false when none came).
    bool post(uint32_t i, const linkb::SlotHeader& request, linkb::SlotHeader* answer) {
        const uint32_t me = plat::current_process_id();
        // A free slot's word is 0. Claiming it by compare-and-exchange makes post() fail on a slot
        // that somebody else holds instead of overwriting the request in it. The word carries the
        // pid beside the state, which is how a holder that died can be told from a live one.
        uint64_t expected = 0;
        if (!slot(i).compare_exchange_strong(expected, linkb::slot_word(linkb::kSlotClaimed, me))) return false;
        *linkb::slot_header(view, i) = request;
        // This store hands the slot to the server, so the header has to be complete before it.
        // Stored earlier, the server could read half a request.
        slot(i).store(linkb::slot_word(linkb::kSlotPosted, me));
        const Clock::time_point start = Clock::now();
        while (linkb::slot_state_of(slot(i).load()) != linkb::kSlotDone) {
            if (ms_since(start) > 5000) return false;
            std::this_thread::yield();
        }
        *answer = *linkb::slot_header(view, i);
        // The answer is copied out before the word goes back to 0, because from then on another
        // client may claim the slot and overwrite the header.
        slot(i).store(0);
        return true;
    }
    plat::Mapping* mapping = nullptr;
    void* view = nullptr;
};

// The pid of a process that has ended.
uint32_t dead_pid() {
    // The child is waited for before its pid is handed out, so the callers can write it into slot
    // and server words as that of an owner that is gone.
    ncltest::ChildProcess child = ncltest::spawn_self("exit_at_once", {});
    EXPECT_EQ(child.wait(ncltest::kChildLimitMs), 0);
    return child.pid;
}

NCL_CHILD_SCENARIO(exit_at_once) { return 0; }

// Serves a controller until killed (or a minute has passed).
NCL_CHILD_SCENARIO(host_controller) {
    // The link's name depends on the prefix, so it is taken over from the parent before the server
    // creates the mapping; otherwise the parent would look for another object.
    plat::set_object_prefix(args.at(0).c_str());
    sim::Controller ctrl;
    // Written before the server thread exists, so the controller's mutex is not needed yet.
    ctrl.nodes[0].put_u16(1, 0x100, 0x1234);
    sim::ShmServer server = sim::start_shm_server(ctrl);
    if (!server.running()) return 3;
    ncltest::Steps steps("host");
    // Set only once the server runs, so a parent that has seen step 1 can open the device at once.
    // When the server does not start, the step stays unset and the parent's wait fails.
    steps.set(1);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

// One simulated controller, its server and one open device, fresh for each test. Server and client
// live in the same process but still talk through the named mapping.
class ShmLinkTest : public ::testing::Test {
   protected:
    void SetUp() override {
        testsupport::use_run_prefix();
        server = sim::start_shm_server(ctrl);
        ASSERT_TRUE(server.running());
        device = open_device();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        close_device(device);
        server.stop();
        // The answer limit belongs to the process, not to the device, so a test that shortened it
        // would otherwise pass its limit on to the next one.
        linkb::set_shm_answer_limit_ms(0);
    }

    // The server thread works on the controller under its mutex: so does
    // the test while the server runs.
    template <typename F>
    auto with_ctrl(F&& f) {
        // The function must not make a link call: the server would wait for the mutex held here
        // while the call waits for the server. In the same way this blocks as long as a hook holds
        // the server thread, so tests release their hook before they come here.
        std::lock_guard<std::recursive_mutex> lock(ctrl.mu);
        return f(ctrl);
    }
    uint64_t transfers() {
        return with_ctrl([](sim::Controller& c) { return c.transfers; });
    }

    // The order of these members matters: the server is destroyed before the controller it works
    // on.
    sim::Controller ctrl;
    sim::ShmServer server;
    void* device = nullptr;
};

// The first test finds the same bytes in the controller under 5 and 0x10000. It looks for the
// first byte at 0x10000 ^ 1 = 0x10001, since the controller holds the two bytes of a pair the
// other way round.
constexpr uint32_t kBlock = sim::link_address(5, 0x10000);

TEST_F(ShmLinkTest, BlocksUpToOneSlotTravelAsOneDriverCallEach) {
    // The odd lengths 1 and 511 end in the middle of a byte pair, and the last length fills a slot
    // to its end.
    for (uint32_t length : {1u, 2u, 511u, 4096u, linkb::kSlotCapacity}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::vector<uint8_t> data(length);
        // The pattern depends on the length too: length 1 gives 1, length 2 gives 2 and 9, length
        // 511 begins with 255 and 6. Bytes left from one of these rounds would not pass for the
        // next one's.
        for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + length);
        const uint64_t before = transfers();
        ASSERT_TRUE(write(device, kBlock, data.data(), length));
        std::vector<uint8_t> back(length, 0);
        ASSERT_TRUE(read(device, kBlock, back.data(), length));
        EXPECT_EQ(back, data);
        // One transfer for the write and one for the read: even a block of full slot capacity is
        // not split.
        EXPECT_EQ(transfers() - before, 2u);
        // What the controller holds, in its own byte order.
        EXPECT_EQ(with_ctrl([](sim::Controller& c) { return c.nodes[0].peek(5, 0x10000 ^ 1u); }), data[0]);
    }
    // The node travels with the request.
    with_ctrl([](sim::Controller& c) { return c.nodes[3].put_u16(1, 0x200, 0xBEEF); });
    uint16_t word = 0;
    ASSERT_TRUE(read(device, sim::link_address(1, 0x200), &word, 2, 3));
    EXPECT_EQ(word, 0xBEEF);
}

// The bytes of a write (a password's, say) and of a read's answer do not
// stay in the slot, in memory the server's process maps too.
TEST_F(ShmLinkTest, NoBytesStayInASlotAfterTheCall) {
    RawView raw;
    ASSERT_NE(raw.mapping, nullptr);
    // A wiped slot is all zeros, so the pattern must not contain a zero byte that could pass for a
    // wiped one.
    const std::vector<uint8_t> secret(24, 0xA5);
    ASSERT_TRUE(write(device, kBlock, secret.data(), static_cast<uint32_t>(secret.size())));
    // Checked without any waiting, so the wipe has to be done by the time the call returns.
    EXPECT_TRUE(raw.payloads_untouched());
    std::vector<uint8_t> back(secret.size());
    ASSERT_TRUE(read(device, kBlock, back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, secret);
    EXPECT_TRUE(raw.payloads_untouched());
}

// A call that runs out of time wipes its slot too: the client when the
// server never took the request, the server when it frees a slot the client
// gave up while it was serving it.
TEST_F(ShmLinkTest, ACallThatTimesOutLeavesNoBytesInItsSlot) {
    RawView raw;
    ASSERT_NE(raw.mapping, nullptr);
    linkb::set_shm_answer_limit_ms(300);
    // An address of its own, so that the hook holds this write only and lets the ones to kBlock
    // through.
    constexpr uint32_t kStall = sim::link_address(5, 0x20000);
    std::atomic<bool> stuck{true};
    std::atomic<bool> serving{false};
    with_ctrl([&](sim::Controller& c) {
        c.after_write = [&](sim::Controller&, const sim::Transfer& t) {
            if (t.address != kStall) return;
            // Tells the test that the server has taken the request. Without it the second write
            // could be posted first and be served. The wait after it ends after ten seconds at the
            // latest, so a failing test does not hold the server thread for good.
            serving.store(true);
            const Clock::time_point start = Clock::now();
            while (stuck.load() && ms_since(start) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    });
    // Two password fields (eight characters and a zero).
    const uint8_t served[9] = {'s', 'e', 'r', 'v', 'e', 'd', '!', '1', 0};
    const uint8_t posted[9] = {'p', 'o', 's', 't', 'e', 'd', '!', '2', 0};
    std::thread held([&] { EXPECT_FALSE(write(device, kStall, served, sizeof served)); });
    const Clock::time_point start = Clock::now();
    while (!serving.load() && ms_since(start) < 5000) std::this_thread::yield();
    ASSERT_TRUE(serving.load());
    // The server is held in the first call: the second is never taken.
    void* other = open_device();
    // A second device is needed because the first one is dead after its timeout and would refuse a
    // call without posting anything.
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(write(other, kBlock, posted, sizeof posted));
    // Only after the join is it certain that the first client has given up its slot too, so that
    // the slot words can be judged.
    held.join();
    uint32_t in_service = 0;
    for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
        // The second write's slot was never taken by the server: its client took it back, wiped
        // and free. The first write's slot is still in the server's hands, so the client could
        // only mark it abandoned.
        if (raw.slot(i).load() == 0) {
            EXPECT_TRUE(raw.payload_untouched(i)) << "free slot " << i;
        } else {
            ++in_service;
            EXPECT_EQ(linkb::slot_state_of(raw.slot(i).load()), linkb::kSlotAbandoned);
        }
    }
    EXPECT_EQ(in_service, 1u);

    // Lets the server finish the held write. It then wipes and frees the abandoned slot on its own
    // thread, hence the waiting check that follows. The hook is removed afterwards because the
    // server holds the controller's mutex while it is inside the hook, and before the locals it
    // refers to go away.
    stuck.store(false);
    EXPECT_TRUE(raw.wait_all_slots_free());
    EXPECT_TRUE(raw.payloads_untouched());
    with_ctrl([](sim::Controller& c) { c.after_write = nullptr; });
    close_device(other);
}

TEST_F(ShmLinkTest, OversizeRequestsAreRefusedWithoutCopying) {
    const uint32_t too_long = linkb::kSlotCapacity + 1;
    // The 64 bytes beyond the refused length show whether something was written past it, and the
    // fill is not zero, so a copy into a slot would be visible there.
    std::vector<uint8_t> buffer(too_long + 64, 0xAB);
    const uint64_t before = transfers();
    EXPECT_FALSE(read(device, kBlock, buffer.data(), too_long));
    EXPECT_FALSE(write(device, kBlock, buffer.data(), too_long));
    // Starts at a value other than 0, so the check below proves that a refused call sets it.
    uint32_t returned = 7;
    EXPECT_FALSE(link().control(link().ctx, device, linkb::kCtlNodeCheck, buffer.data(), too_long, buffer.data(),
                                4, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(link().control(link().ctx, device, linkb::kCtlNodeCheck, buffer.data(), 4, buffer.data(),
                                too_long, &returned));
    EXPECT_EQ(std::vector<uint8_t>(buffer.size(), 0xAB), buffer);
    EXPECT_EQ(transfers(), before) << "refused before reaching the server";
    EXPECT_TRUE(RawView().payloads_untouched()) << "nothing was copied into a slot";
    // A refusal is not a dead link.
    uint16_t word = 0;
    EXPECT_TRUE(read(device, kBlock, &word, 2));
}

// The server reads requests as outside input: lengths beyond a slot and
// unknown operations are answered as failed calls, never served.
TEST_F(ShmLinkTest, ServerRefusesForgedRequests) {
    const uint32_t cap = linkb::kSlotCapacity;
    struct Case {
        const char* what;
        linkb::SlotHeader request;
        bool ok;
    };
    // In a request the third field is the address or the control code, the fourth the length (for
    // a control call that of its input) and the fifth the output length. 0xFFFFFFFF is the length
    // that a 32-bit addition would wrap: one more byte gives 0, which would look as if it fitted.
    const Case cases[] = {
        {"a fitting read", {linkb::kOpRead, 0, kBlock, cap, cap, 0, 0, {}}, true},
        {"a read past the slot", {linkb::kOpRead, 0, kBlock, cap + 1, cap + 1, 0, 0, {}}, false},
        {"a write past the slot", {linkb::kOpWrite, 0, kBlock, 0xFFFFFFFFu, 0, 0, 0, {}}, false},
        {"control input past the slot", {linkb::kOpControl, 0, linkb::kCtlNodeCheck, cap + 4, 4, 0, 0, {}}, false},
        {"control output past the slot", {linkb::kOpControl, 0, linkb::kCtlNodeCheck, 4, cap + 1, 0, 0, {}}, false},
        {"an unknown operation", {99, 0, kBlock, 2, 2, 0, 0, {}}, false},
    };
    RawView raw;
    ASSERT_NE(raw.mapping, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = transfers();
        linkb::SlotHeader answer{};
        // Posted through the raw view because the client refuses such lengths itself and the
        // server would never see them. An answer has to come in each case: a refused request is
        // completed with ok at 0, not left lying.
        ASSERT_TRUE(raw.post(5, c.request, &answer));
        EXPECT_EQ(answer.ok != 0, c.ok);
        EXPECT_EQ(transfers() - before, c.ok ? 1u : 0u);
    }
}

// A server whose answers claim more bytes than were asked for.
TEST(ShmLinkClient, RefusesAnswersLongerThanAsked) {
    // No simulated server here: the test builds the mapping and its header itself and names its
    // own live process as the server, so that the client accepts the link.
    testsupport::use_run_prefix();
    void* view = nullptr;
    bool created = false;
    plat::Mapping* m = plat::mapping_create_or_open(linkb::kShmLinkName, linkb::kShmLinkBytes, &view, &created);
    ASSERT_NE(m, nullptr);
    linkb::LinkHeader* h = linkb::link_header(view);
    *h = linkb::LinkHeader{linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kShmLinkBytes, linkb::kSlotCount,
                           linkb::kSlotCapacity, 1,
                           linkb::server_word(linkb::kServerServing, plat::current_process_id()), {}, {}};
    std::atomic<bool> done{false};
    std::thread liar([&] {
        while (!done.load()) {
            for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
                std::atomic_ref<uint64_t> word(h->slot_state[i]);
                uint64_t seen = word.load();
                if (linkb::slot_state_of(seen) != linkb::kSlotPosted) continue;
                // Fills the whole slot, so any byte the client copies beyond what it asked for
                // would show as 0x5A in its buffer.
                std::memset(linkb::slot_payload(view, i), 0x5A, linkb::kSlotCapacity);
                linkb::slot_header(view, i)->returned = linkb::kSlotCapacity;
                linkb::slot_header(view, i)->ok = 1;
                // Stored last, since the client reads header and payload as soon as it sees the
                // slot done. The client's pid is kept in the word, as the slot is still its own.
                word.store(linkb::slot_word(linkb::kSlotDone, linkb::slot_pid_of(seen)));
            }
            std::this_thread::yield();
        }
    });
    void* d = open_device();
    ASSERT_NE(d, nullptr);
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    uint32_t returned = 99;
    // Four bytes are asked for and a full slot is claimed. The call fails as a whole instead of
    // being cut to four bytes, and the count is set back to 0.
    EXPECT_FALSE(control(d, linkb::kCtlNodeCheck, 0, out, 4, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(out[0], 0xEE) << "nothing of a lying answer is copied";
    // A read takes exactly the length asked for, whatever the answer says.
    EXPECT_TRUE(read(d, kBlock, out, 4));
    // out[3] is the last byte asked for and out[4] the first one beyond: the one is overwritten,
    // the other keeps its fill.
    EXPECT_EQ(out[3], 0x5A);
    EXPECT_EQ(out[4], 0xEE);
    close_device(d);
    done.store(true);
    // The thread works on the mapping's view, so it has to end before the mapping is closed. The
    // name is removed last, so that a later test does not find this header.
    liar.join();
    plat::mapping_close(m);
    plat::mapping_unlink(linkb::kShmLinkName);
}

TEST_F(ShmLinkTest, ControlAnswersComeBackBoundedByTheCallersBuffer) {
    uint32_t answer = 0;
    uint32_t returned = 0;
    ASSERT_TRUE(control(device, linkb::kCtlNodeCheck, 0, &answer, sizeof answer, &returned));
    EXPECT_EQ(answer, with_ctrl([](sim::Controller& c) { return c.nodes[0].node_check_value; }));
    EXPECT_EQ(returned, 4u);
    // A 4-byte answer into 2 bytes: only 2 arrive.
    uint8_t small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The cut answer counts as a success, and the returned count gives the bytes that arrived, not
    // the size of the controller's answer.
    ASSERT_TRUE(control(device, linkb::kCtlNodeWindow, 0, small, 2, &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(small[2], 0xEE);
    EXPECT_EQ(small[3], 0xEE);
    // The controller's failure is the call's failure.
    EXPECT_FALSE(control(device, 0x12345678u, 0, &answer, sizeof answer, &returned));
    EXPECT_EQ(returned, 0u);
}

TEST_F(ShmLinkTest, ManyThreadsShareTheSlots) {
    // More threads than slots: some wait for a free slot.
    constexpr int kThreads = linkb::kSlotCount + 16;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The blocks lie 0x1000 apart and are 16 bytes long, so threads never touch each
            // other's data: thread 2 uses 0x2000 to 0x200F. A mismatch therefore means that the
            // slots mixed up two calls.
            const uint32_t address = sim::link_address(6, 0x1000u * static_cast<uint32_t>(t));
            for (int r = 0; r < kRounds; ++r) {
                // Thread and round number are part of the data, so another thread's answer or one
                // from an earlier round is recognised.
                uint32_t out[4] = {static_cast<uint32_t>(t), static_cast<uint32_t>(r), 0xA5A5A5A5u, ~0u};
                uint32_t in[4] = {};
                if (!write(device, address, out, sizeof out) || !read(device, address, in, sizeof in) ||
                    std::memcmp(in, out, sizeof out) != 0) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Each thread makes 300 writes and 300 reads, 600 transfers: none is lost and none is sent
    // twice.
    EXPECT_EQ(transfers(), static_cast<uint64_t>(kThreads) * kRounds * 2);
    EXPECT_TRUE(RawView().all_slots_free());
}

TEST_F(ShmLinkTest, StopOfTheServerFailsCallsAtOnceAndRefusesOpens) {
    uint16_t word = 0;
    ASSERT_TRUE(read(device, kBlock, &word, 2));
    server.stop();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(read(device, kBlock, &word, 2));
    EXPECT_FALSE(write(device, kBlock, &word, 2));
    // Both calls together stay under a second, so they fail on the server's stopped state and do
    // not wait for an answer.
    EXPECT_LT(ms_since(start), 1000);
    EXPECT_EQ(open_device(), nullptr);
}

TEST_F(ShmLinkTest, ServerThatStopsAnsweringCostsOneLimitThenTheDeviceIsDead) {
    linkb::set_shm_answer_limit_ms(300);
    std::atomic<bool> stuck{true};
    with_ctrl([&](sim::Controller& c) {
        c.after_read = [&](sim::Controller&, const sim::Transfer&) {
            const Clock::time_point start = Clock::now();
            while (stuck.load() && ms_since(start) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    });
    uint16_t word = 0;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(read(device, kBlock, &word, 2));
    const long long waited = ms_since(start);
    // The measured time is cut to whole milliseconds, and the bound of 290 leaves a little room
    // below the limit of 300.
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 5000);
    start = Clock::now();
    EXPECT_FALSE(write(device, kBlock, &word, 2));
    EXPECT_LT(ms_since(start), 100) << "a dead device fails without waiting again";

    // The hook must be released first: until it returns, the server holds the mutex that with_ctrl
    // needs.
    stuck.store(false);
    with_ctrl([](sim::Controller& c) { c.after_read = nullptr; });
    // A device that has timed out does not recover, even when the server answers again. Only a
    // newly opened one works.
    close_device(device);
    device = open_device();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(read(device, kBlock, &word, 2));
    // The slot the client gave up was freed by the server when it finished.
    EXPECT_TRUE(RawView().all_slots_free());
}

TEST_F(ShmLinkTest, SlotsHeldByClientsThatDiedAreReclaimed) {
    const uint32_t gone = dead_pid();
    RawView raw;
    ASSERT_NE(raw.mapping, nullptr);
    // Fills all slots, the even ones as done and the odd ones as claimed, all in the name of a
    // dead process. With no free slot left, the read below can succeed only by taking one of these
    // back.
    for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
        const uint32_t state = i % 2 ? linkb::kSlotClaimed : linkb::kSlotDone;
        raw.slot(i).store(linkb::slot_word(state, gone));
    }
    uint16_t word = 0;
    EXPECT_TRUE(read(device, kBlock, &word, 2));
}

TEST_F(ShmLinkTest, SecondServerIsRefusedWhileOneServes) {
    sim::Controller other;
    EXPECT_FALSE(sim::start_shm_server(other).running());
    server.stop();
    // The mapping of the stopped server is let go by this client before another server starts. The
    // null keeps TearDown from closing the device a second time.
    close_device(device);
    device = nullptr;
    sim::ShmServer again = sim::start_shm_server(other);
    EXPECT_TRUE(again.running());
}

// A mapping of the right name that is not a live server's.
TEST(ShmLinkOpen, RefusesMappingsWithoutALiveServer) {
    testsupport::use_run_prefix();
    EXPECT_EQ(open_device(), nullptr) << "no mapping at all";

    const uint32_t me = plat::current_process_id();
    const uint32_t gone = dead_pid();
    struct Case {
        const char* what;
        uint32_t magic;
        uint32_t version;
        uint32_t slot_capacity;
        uint64_t server;
        bool opens;
    };
    // The first case is the only one that opens. Each of the others differs from it in a single
    // field, so a refusal can be put down to that field.
    const Case cases[] = {
        {"a live server's", linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerServing, me), true},
        {"another magic", 0x12345678u, linkb::kShmLinkVersion, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerServing, me), false},
        {"another version", linkb::kShmLinkMagic, linkb::kShmLinkVersion + 1, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerServing, me), false},
        {"other slots", linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kSlotCapacity / 2,
         linkb::server_word(linkb::kServerServing, me), false},
        {"a server setting up", linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerNone, me), false},
        {"a stopped server's", linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerStopped, me), false},
        {"a server that died", linkb::kShmLinkMagic, linkb::kShmLinkVersion, linkb::kSlotCapacity,
         linkb::server_word(linkb::kServerServing, gone), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* view = nullptr;
        bool created = false;
        plat::Mapping* m = plat::mapping_create_or_open(linkb::kShmLinkName, linkb::kShmLinkBytes, &view, &created);
        ASSERT_NE(m, nullptr);
        linkb::LinkHeader* h = linkb::link_header(view);
        h->magic = c.magic;
        h->version = c.version;
        h->map_bytes = linkb::kShmLinkBytes;
        h->slot_count = linkb::kSlotCount;
        h->slot_capacity = c.slot_capacity;
        h->server = c.server;
        void* d = open_device();
        EXPECT_EQ(d != nullptr, c.opens);
        close_device(d);
        plat::mapping_close(m);
        // Closed and unlinked after each case, so that the next one starts from a new mapping and
        // the last one leaves nothing for the size check below.
        plat::mapping_unlink(linkb::kShmLinkName);
    }

    // Another size altogether.
    void* view = nullptr;
    bool created = false;
    plat::Mapping* m = plat::mapping_create_or_open(linkb::kShmLinkName, 8192, &view, &created);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(open_device(), nullptr);
    sim::Controller ctrl;
    sim::ShmServer server = sim::start_shm_server(ctrl);
#if defined(_WIN32)
    // The object is in use and keeps its size as long as it is.
    EXPECT_FALSE(server.running());
#else
    // A segment outlives its processes: a server replaces a leftover of
    // another size that no server holds.
    EXPECT_TRUE(server.running());
#endif
    // Kept open until here, so the object of the wrong size still exists while the server tries to
    // start.
    plat::mapping_close(m);
    server.stop();
}

// A protection password whose write the controller does not answer in time:
// the call fails, and once the server has finished with the slot the
// mapping that every process of the link reads holds none of it.
TEST(ShmLinkLibrary, APasswordWriteThatTimesOutLeavesNothingInTheLink) {
    ncltest::ShmLibrary lib;
    ASSERT_TRUE(lib.server.running());
    ASSERT_TRUE(lib.attached);
    uint16_t handle = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &handle), 0);
    RawView raw;
    ASSERT_NE(raw.mapping, nullptr);
    static const char kPassword[] = "Qz7!pW3x";
    std::atomic<bool> stuck{true};
    std::atomic<int> held{0};
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.after_write = [&](sim::Controller&, const sim::Transfer& t) {
            // The first two characters, in either order (the link may swap pairs).
            bool password = false;
            // Written as k + 1 < size so that a transfer without bytes is skipped; size() - 1
            // would wrap around to a huge number there.
            for (size_t k = 0; k + 1 < t.bytes.size(); ++k) {
                const uint8_t a = t.bytes[k], b = t.bytes[k + 1];
                password |= (a == kPassword[0] && b == kPassword[1]) || (a == kPassword[1] && b == kPassword[0]);
            }
            // The other writes of the same call go through unheld, so it is the password's own
            // write that runs out of time.
            if (!password) return;
            held.fetch_add(1);
            const Clock::time_point start = Clock::now();
            while (stuck.load() && ms_since(start) < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    // Shortened only after the handle has been opened, so the opening ran with the ordinary limit.
    linkb::set_shm_answer_limit_ms(1000);
    EXPECT_TRUE(testsupport::is_link_error(cnc_prot_pswinp(handle, kPassword)));
    // The password went out once: the library does not send it again after the timeout.
    EXPECT_EQ(held.load(), 1);
    stuck.store(false);
    EXPECT_TRUE(raw.wait_all_slots_free());
    EXPECT_TRUE(raw.payloads_untouched());
    {
        std::lock_guard<std::recursive_mutex> lock(lib.ctrl.mu);
        lib.ctrl.after_write = nullptr;
    }
    linkb::set_shm_answer_limit_ms(0);
    cnc_freelibhndl(handle);
}

TEST(ShmLinkPeer, ServerProcessThatDiesFailsTheCallsAndIsTakenOver) {
    testsupport::use_run_prefix();
    ncltest::Steps steps("host");
    ASSERT_TRUE(steps.ok());
    ncltest::ChildProcess child = ncltest::spawn_self("host_controller", {plat::object_prefix()});
    ASSERT_TRUE(steps.wait_for(1));
    void* device = open_device();
    ASSERT_NE(device, nullptr);
    uint16_t word = 0;
    ASSERT_TRUE(read(device, sim::link_address(1, 0x100), &word, 2));
    EXPECT_EQ(word, 0x1234);

    // The child gets no chance to stop its server, so the header goes on saying that one serves.
    // Only the pid in it shows that nobody does.
    child.kill();
    EXPECT_NE(child.wait(ncltest::kChildLimitMs), -1);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(read(device, sim::link_address(1, 0x100), &word, 2));
    EXPECT_LT(ms_since(start), 2000) << "a dead server is noticed well before the answer limit";
    EXPECT_EQ(open_device(), nullptr) << "its mapping (a stale segment on Linux) is not a live server";

    // A new server takes the leftover over; the old device stays dead.
    sim::Controller ctrl;
    // Another value than the child's 0x1234, so the word read back tells which controller
    // answered.
    ctrl.nodes[0].put_u16(1, 0x100, 0x5678);
    sim::ShmServer server = sim::start_shm_server(ctrl);
    ASSERT_TRUE(server.running());
    // The old device is not revived by the new server, although the link has the same name: a
    // client has to open again to reach it.
    EXPECT_FALSE(read(device, sim::link_address(1, 0x100), &word, 2));
    void* fresh = open_device();
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(read(fresh, sim::link_address(1, 0x100), &word, 2));
    EXPECT_EQ(word, 0x5678);
    close_device(fresh);
    close_device(device);
}

}  // namespace

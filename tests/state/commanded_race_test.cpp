// Two handles of one node reading commanded values while the path type keeps
// changing: the shared command-address list is rewritten by whichever call
// sees the change, and no call may read through a half-written list.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "tests/state/gcode_fixture.h"

namespace gcodetest {
namespace {

constexpr uint32_t kTypedEntries = 20;  // the path-type list
constexpr uint32_t kPlainEntries = 9;   // the other list
constexpr uint32_t kPathConfig = 40;
// Letters of the two lists (L and M have readings of their own).
constexpr char kTypedLetters[] = "ABCDEFGHIJKNOPQRSTUV";
constexpr char kPlainLetters[] = "abcdefghi";
static_assert(sizeof kTypedLetters == kTypedEntries + 1 && sizeof kPlainLetters == kPlainEntries + 1);

class CommandListRace : public GCodeTest {
   protected:
    void SetUp() override {
        GCodeTest::SetUp();
        std::vector<sim::AddressListEntry> typed, plain;
        for (uint32_t i = 0; i < kTypedEntries; ++i) typed.push_back({static_cast<uint8_t>(kTypedLetters[i]), i});
        for (uint32_t i = 0; i < kPlainEntries; ++i) plain.push_back({static_cast<uint8_t>(kPlainLetters[i]), kTypedEntries + i});
        sim::put_address_list(node(), sim::kAddressListTyped, 0, 99, typed);
        sim::put_address_list(node(), sim::kAddressListPlain, 0, 99, plain);
        for (uint32_t i = 0; i < kTypedEntries + kPlainEntries; ++i)
            sim::put_value_record(node(), sim::kForeground, 0, 1, i, {1000.0 + i, 0, 0, 0});
        reopen();
    }
};

// True when the entries are exactly one of the two lists with its values.
bool one_whole_list(const CommandValueEntry* e, int16_t count) {
    const bool typed = count > 0 && e[0].cAddress == 'A';
    const uint32_t n = typed ? kTypedEntries : kPlainEntries;
    if (static_cast<uint32_t>(count) != n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t letter = static_cast<uint8_t>(typed ? kTypedLetters[i] : kPlainLetters[i]);
        const int32_t value = static_cast<int32_t>(1000 + (typed ? 0 : kTypedEntries) + i);
        if (e[i].cAddress != letter || e[i].iValue != value) return false;
    }
    return true;
}

TEST_F(CommandListRace, TwoHandlesReadWholeListsWhileThePathTypeChanges) {
    // The path reads its list by path type (what parameter 9820 selects).
    frame::node_context_of(0)->Paths[0].cPathTypeFlag = 1;
    // The controller flips the path type every few reads.
    std::atomic<uint64_t> reads{0};
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer&) {
        if (++reads % 5 != 0) return;
        const uint32_t now = sim::table_get_u32(c.nodes[0], kPathConfig, 0);
        sim::table_put_u32(c.nodes[0], kPathConfig, 0, now == 1 ? 0 : 1);
    };
    std::atomic<int> torn{0}, failed{0};
    auto reader = [&] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) {
            ++failed;
            return;
        }
        for (int i = 0; i < 300; ++i) {
            CommandValueEntry e[kTypedEntries] = {};
            int16_t count = kTypedEntries;
            if (cnc_rdcommand(h, -1, 1, &count, e) != 0) ++failed;
            else if (!one_whole_list(e, count)) ++torn;
        }
        cnc_freelibhndl(h);
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    ctrl().after_read = nullptr;
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "calls that read through a half-written list";
}

// The modal value read refreshes the entries of the same shared list: it
// copies them and puts them back under the lock the commanded read rewrites
// it under (the thread sanitizer build sees any access outside it).
TEST_F(CommandListRace, TheModalReadAndTheCommandedReadShareTheListsLock) {
    frame::node_context_of(0)->Paths[0].cPathTypeFlag = 1;
    std::atomic<uint64_t> reads{0};
    ctrl().after_read = [&](sim::Controller& c, const sim::Transfer&) {
        if (++reads % 5 != 0) return;
        const uint32_t now = sim::table_get_u32(c.nodes[0], kPathConfig, 0);
        sim::table_put_u32(c.nodes[0], kPathConfig, 0, now == 1 ? 0 : 1);
    };
    std::atomic<int> torn{0}, failed{0};
    auto commanded = [&] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) {
            ++failed;
            return;
        }
        for (int i = 0; i < 200; ++i) {
            CommandValueEntry e[kTypedEntries] = {};
            int16_t count = kTypedEntries;
            if (cnc_rdcommand(h, -1, 1, &count, e) != 0) ++failed;
            else if (!one_whole_list(e, count)) ++torn;
        }
        cnc_freelibhndl(h);
    };
    auto modal = [&] {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) {
            ++failed;
            return;
        }
        for (int i = 0; i < 200; ++i) {
            ModalRecord m{};
            if (cnc_modal(h, 124, 1, &m) != 0) ++failed;  // V: the last entry of the typed list
        }
        cnc_freelibhndl(h);
    };
    std::thread a(commanded), b(modal);
    a.join();
    b.join();
    ctrl().after_read = nullptr;
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// A path-type word that marks its own read: any value but 0 and 1 is path
// type 2 with the typed list, and its halves are alike in either word order.
constexpr uint32_t kTypeMarker = 0x7E577E57;

bool reads_marker(const sim::Transfer& t) {
    if (t.op != sim::Op::Read || t.bytes.size() != 4) return false;
    const bool a = t.bytes[0] == 0x57 && t.bytes[1] == 0x7E && t.bytes[2] == 0x57 && t.bytes[3] == 0x7E;
    const bool b = t.bytes[0] == 0x7E && t.bytes[1] == 0x57 && t.bytes[2] == 0x7E && t.bytes[3] == 0x57;
    return a || b;
}

// Waits until `done` holds or `ms` milliseconds have passed.
bool wait_until(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The reader stops right after it read the path type, another thread takes
// GlobalLibLock and, holding it, (1) rewrites the list in two steps or (2)
// watches it: the reader copies only a whole list, and writes none while the
// other thread holds the lock.
TEST_F(CommandListRace, ListIsCopiedAndRewrittenOnlyUnderTheLock) {
    PathRecord* path = &frame::node_context_of(0)->Paths[0];
    path->cPathTypeFlag = 1;
    const uint32_t reader = plat::current_thread_id();
    std::atomic<uint32_t> type_read_at{0};
    std::atomic<bool> armed{false};
    std::atomic<int> phase{0};  // 1: the reader read the path type; 2: the other thread holds the lock
    ctrl().after_read = [&](sim::Controller&, const sim::Transfer& t) {
        if (plat::current_thread_id() != reader) return;
        if (type_read_at == 0 && reads_marker(t)) {
            type_read_at = t.address;
        } else if (armed && t.address == type_read_at) {
            armed = false;
            phase = 1;
            wait_until([&] { return phase == 2; }, 5000);
        }
    };
    auto set_type_word = [&](uint32_t v) {
        std::lock_guard<std::recursive_mutex> lock(ctrl().mu);
        sim::table_put_u32(node(), kPathConfig, 0, v);
    };
    auto read_list = [&](CommandValueEntry* e, int16_t* count) {
        *count = kTypedEntries;
        return cnc_rdcommand(handle, -1, 1, count, e);
    };
    CommandValueEntry e[kTypedEntries] = {};
    int16_t count = 0;
    set_type_word(kTypeMarker);
    ASSERT_EQ(read_list(e, &count), 0);
    ASSERT_TRUE(one_whole_list(e, count));
    ASSERT_NE(type_read_at.load(), 0u);

    // (1) The other thread puts the plain list in, in two steps.
    std::atomic<bool> reader_done{false};
    armed = true;
    std::thread writer([&] {
        if (!wait_until([&] { return phase == 1; }, 5000)) return;
        frame::global_lock();
        auto put = [&](uint32_t from, uint32_t to) {
            for (uint32_t i = from; i < to; ++i)
                path->CommandAddresses[i] = CommandAddressSlot{static_cast<uint8_t>(kPlainLetters[i]), 0, {}, 0,
                                                               kTypedEntries + i, 0};
        };
        path->dwCommandAddressCount = kPlainEntries;
        put(0, 4);
        phase = 2;
        // The reader cannot end its call while this holds the lock.
        wait_until([&] { return reader_done.load(); }, 100);
        put(4, kPlainEntries);
        frame::global_unlock();
    });
    EXPECT_EQ(read_list(e, &count), 0);
    reader_done = true;
    writer.join();
    EXPECT_TRUE(one_whole_list(e, count)) << "the list as a whole, not half rewritten";
    EXPECT_EQ(count, static_cast<int16_t>(kPlainEntries));

    // (2) The path type changes: the reader rewrites the list (the typed one
    // again) while the other thread holds the lock and watches it.
    set_type_word(1);
    phase = 0;
    reader_done = false;
    armed = true;
    bool changed = false;
    std::thread watcher([&] {
        if (!wait_until([&] { return phase == 1; }, 5000)) return;
        frame::global_lock();
        const PathRecord before = *path;
        phase = 2;
        wait_until([&] { return reader_done.load(); }, 100);
        changed = std::memcmp(before.CommandAddresses, path->CommandAddresses, sizeof before.CommandAddresses) != 0 ||
                  before.dwCommandAddressCount != path->dwCommandAddressCount;
        frame::global_unlock();
    });
    EXPECT_EQ(read_list(e, &count), 0);
    reader_done = true;
    watcher.join();
    EXPECT_FALSE(changed) << "the list was rewritten while another thread held the lock";
    EXPECT_TRUE(one_whole_list(e, count));
    EXPECT_EQ(count, static_cast<int16_t>(kTypedEntries));
    ctrl().after_read = nullptr;
}

}  // namespace
}  // namespace gcodetest

// Two handles of one node reading commanded values while the path type keeps
// changing: the shared command-address list is rewritten by whichever call
// sees the change, and no call may read through a half-written list.
#include <atomic>
#include <mutex>
#include <thread>

#include "nclink_cnc.h"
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
        for (int i = 0; i < 1000; ++i) {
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

}  // namespace
}  // namespace gcodetest

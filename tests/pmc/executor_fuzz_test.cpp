// Seeded random PMC records: PmcProcessCB never reads past the record's
// payload nor writes past its room (the sanitizer build checks the
// accesses), returns only 0, 1 or 2, and a response never claims more than
// the room.
#include <gtest/gtest.h>

#include <random>

#include "tests/pmc/executor_fixture.h"

namespace {

using namespace pmctest;

class PmcExecutorFuzzTest : public ExecutorTest {};

TEST_F(PmcExecutorFuzzTest, RandomRecordsStayInsideTheirBuffers) {
    std::mt19937 rng(6101);
    const uint16_t paths[] = {0, 1, 9, 5};
    auto arg = [&]() -> uint32_t {
        switch (rng() % 4) {
            case 0: return rng() % 16;
            case 1: return rng() % 300;
            case 2: return adr(rng() % 23, rng() % 260, rng() % 8, rng() % 5);
            default: return static_cast<uint32_t>(rng());
        }
    };
    int written = 0;
    for (int i = 0; i < 6000; ++i) {
        Record r;
        r.command = static_cast<uint16_t>(0x7FFE + rng() % 0x56);
        // Keep the records away from commands that rewrite the node's tables.
        if (r.command == 0x8049 || r.command == 0x8007 || r.command == 0x8046) continue;
        r.path = paths[rng() % 4];
        for (uint32_t& a : r.args) a = arg();
        r.payload.resize(rng() % 40);
        for (uint8_t& b : r.payload) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
        const uint32_t room = rng() % 3 == 0 ? rng() % 16 : 16 + rng() % 1200;
        const Answer a = run(r, room);
        ASSERT_TRUE(a.code == 0 || a.code == 1 || a.code == 2) << a.code;
        ASSERT_FALSE(a.wrote_past_room) << std::hex << r.command;
        if (a.code == 0) {
            ASSERT_LE(a.words[0], room);
            ASSERT_EQ(a.words[0], 16 + a.words[7]);
            ++written;
        }
    }
    EXPECT_GT(written, 1000);
}

}  // namespace

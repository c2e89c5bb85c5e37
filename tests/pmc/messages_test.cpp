// PMC messages: the u32 queries with and without protection, entry data as
// the reply stands, and writes and deletes under a write permission.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kMessages = 4;

TEST_F(SymbolTest, MessageQueriesGoOutWithTheirPathsAndKeepShortReplies) {
    const uint32_t id = request(kMessages, 1);
    // Only one permission has been requested here, so the first semaphore is the one that belongs
    // to `id`.
    const uint32_t sem = sems.semaphores.begin()->first;
    uint32_t v = 0;
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        uint16_t command;
        uint32_t p1, want;
    };
    // An id of 0 sends 0 in the second parameter, a real id its semaphore. The data size is the
    // sum 14 + 7 + 41 = 62, and the remaining memory is 8192 - 62 = 8130.
    const Case cases[] = {
        {"count by version", [&] { return pmc_get_message_entry_count(h, 0, &v); }, 36, 0, 3},
        {"count with an id", [&] { return pmc_get_message_entry_count(h, id, &v); }, 36, sem, 3},
        {"data size", [&] { return pmc_get_message_data_size(h, id, &v); }, 37, sem, 14 + 7 + 41},
        {"remaining memory", [&] { return pmc_get_message_remain_memory(h, 0, &v); }, 38, 0, 8192 - 62},
        {"maximum size", [&] { return pmc_get_message_maximum_size(h, &v); }, 39, 0, 256},
        {"entry address", [&] { return pmc_get_message_entry_address(h, 3, &v); }, 40, 3, 0x10000 + 192},
        {"position search", [&] { return pmc_search_message_entry_position(h, 6, &v); }, 42, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.log.clear();
        // Reset so that the value left by the case before can't pass for this one's.
        v = 0;
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(v, c.want);
        ASSERT_EQ(server.log.size(), 1u);
        EXPECT_EQ(server.log[0].command, c.command);
        EXPECT_EQ(server.log[0].params[0], 0u);
        EXPECT_EQ(server.log[0].params[1], c.p1);
    }
    // An unknown id gives 19 and a null output pointer 5.
    EXPECT_EQ(pmc_get_message_entry_count(h, 0x7777, &v), 19);
    EXPECT_EQ(pmc_get_message_entry_count(h, 0, nullptr), 5);

    // Two reply bytes change the two low-address bytes only.
    server.on(36, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0x11, 0x22}); });
    // In memory this is DD CC BB AA on a little-endian host. The two reply bytes replace the first
    // two, leaving 11 22 BB AA, or 0xAABB2211.
    v = 0xAABBCCDDu;
    EXPECT_EQ(pmc_get_message_entry_count(h, 0, &v), 0);
    const uint8_t want[4] = {0x11, 0x22, 0xBB, 0xAA};
    EXPECT_EQ(std::memcmp(&v, want, 4), 0);

    // A version change during the request gives result 13, yet the size already received is still
    // handed out.
    bump_version_during(37, 3);
    EXPECT_EQ(pmc_get_message_data_size(h, 0, &v), 13);
    EXPECT_EQ(v, 62u);

    // No such current path: nothing asked.
    server.log.clear();
    // Set in the handle area directly, to reach the path check that comes before the request.
    hwa(h)->wCurrentPath = 2;
    EXPECT_EQ(pmc_get_message_maximum_size(h, &v), 1);
    EXPECT_TRUE(server.log.empty());
}

TEST_F(SymbolTest, MessageDataIsCopiedAsItStandsAndAFailedReadClearsTheFirstByte) {
    server.on(41, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(40, 'x')); });
    char data[64];
    // The filler shows where copying stops: 40 bytes arrive and the '#' after them survives, so no
    // terminator is added.
    std::memset(data, '#', sizeof data);
    EXPECT_EQ(pmc_read_message_entry_data(h, 0, 2, data), 0);
    EXPECT_EQ(std::string(data, 41), std::string(40, 'x') + "#");
    EXPECT_EQ(server.log.back().params[2], 2u);

    server.on(41, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({'a'}, 14); });  // result 2
    // The reply carries an 'a' along with its error, but that byte is not copied. Only the first
    // byte becomes 0; the 'x' behind it stays from the read before.
    EXPECT_EQ(pmc_read_message_entry_data(h, 0, 2, data), 2);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 'x');
    EXPECT_EQ(pmc_read_message_entry_data(h, 0, 2, nullptr), 5);
}

TEST_F(SymbolTest, MessageWritesAndDeletesNeedAWritePermission) {
    const uint32_t writer = request(kMessages, 7);
    const uint32_t sem = sems.semaphores.begin()->first;
    server.log.clear();
    // The count query accepts an id of 0, but writes and deletes refuse it with 19 before anything
    // is sent.
    EXPECT_EQ(pmc_write_message_entry(h, 0, 0, "text"), 19);
    EXPECT_EQ(pmc_delete_message_entry(h, 0, 0), 19);
    EXPECT_EQ(pmc_delete_all_message_data(h, 0), 19);
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(pmc_write_message_entry(h, writer, 0, nullptr), -6);
    // 476 characters are one too many. The limit is 475, which with the terminator makes the 476
    // bytes of data sent below.
    EXPECT_EQ(pmc_write_message_entry(h, writer, 0, std::string(476, 'a').c_str()), -6);
    EXPECT_TRUE(server.log.empty());

    const std::string longest(475, 'b');
    EXPECT_EQ(pmc_write_message_entry(h, writer, 1, longest.c_str()), 0);
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0].command, 43);
    EXPECT_EQ(server.log[0].params[1], sem);
    EXPECT_EQ(server.log[0].params[2], 1u);
    EXPECT_EQ(server.log[0].data.size(), 476u);
    // The write replaces entry 1 in place, so the path still has three entries and the delete
    // below leaves two.
    EXPECT_EQ(messages.paths[0][1], longest);

    EXPECT_EQ(pmc_delete_message_entry(h, writer, 1), 0);
    EXPECT_EQ(server.log.back().command, 44);
    EXPECT_EQ(server.log.back().params[2], 1u);
    EXPECT_EQ(messages.paths[0].size(), 2u);
    EXPECT_EQ(pmc_delete_all_message_data(h, writer), 0);
    EXPECT_EQ(server.log.back().command, 45);
    EXPECT_TRUE(messages.paths[0].empty());
}

}  // namespace

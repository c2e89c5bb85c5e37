// Searches under permissions: ladder and string searches with their option
// record, the symbol search's path rules, and the search job's hit list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kProgram = 6;
constexpr uint32_t kSymbolSearch = 8;
constexpr uint32_t kSearchJob = 164;

using SearchTest = SymbolTest;

TEST_F(SearchTest, LadderAndStringSearchesSendTheOptionAndTakeBackAWholeAnswer) {
    const uint32_t program = request(kProgram, 1);
    const uint32_t symbols = request(kSymbolTable, 1);
    const uint32_t messages = request(4, 1);
    SearchOption option;
    std::memset(&option, 0x0A, sizeof option);
    EXPECT_EQ(pmc_search_ladder_address(h, program, 0x1234, -2, &option), 0);
    EXPECT_EQ(option.abData[0], 0xC1);
    sim::PmcRequest r = server.log.back();
    EXPECT_EQ(r.command, 70);
    EXPECT_EQ(r.params[2], 0x1234u);
    EXPECT_EQ(r.params[3], 0xFFFFFFFEu);
    EXPECT_EQ(r.data, std::vector<uint8_t>(32, 0x0A));

    std::memset(&option, 0x0B, sizeof option);
    EXPECT_EQ(pmc_search_scoped_symcmt_string(h, symbols, "AB", 9, &option), 0);
    r = server.log.back();
    EXPECT_EQ(r.command, 152);
    EXPECT_EQ(r.params[2], 9u);
    std::vector<uint8_t> want(32, 0x0B);
    want.insert(want.end(), {'A', 'B', 0});
    EXPECT_EQ(r.data, want);
    EXPECT_EQ(pmc_search_message_string(h, messages, nullptr, &option), 0);
    EXPECT_EQ(server.log.back().data.size(), 32u);
    EXPECT_EQ(pmc_search_ladder_function(h, program, 7, &option), 0);
    EXPECT_EQ(server.log.back().params[2], 7u);

    // Wrong permissions, a short answer, a text past the buffer.
    server.log.clear();
    EXPECT_EQ(pmc_search_symcmt_string(h, program, "x", &option), 19);
    EXPECT_EQ(pmc_search_symcmt_string(h, symbols, std::string(444, 'a').c_str(), &option), -6);
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(pmc_search_symcmt_string(h, symbols, std::string(443, 'a').c_str(), &option), 0);
    server.on(71, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(30, 0xEE)); });
    std::memset(&option, 0x0C, sizeof option);
    EXPECT_EQ(pmc_search_ladder_function(h, program, 7, &option), -6);
    EXPECT_EQ(option.abData[31], 0x0C);
}

SymbolSearchOption range(uint32_t start, uint32_t current, uint32_t end) {
    SymbolSearchOption o{};
    o.stStart.dwPath = start;
    o.stCurrent.dwPath = current;
    o.stEnd.dwPath = end;
    return o;
}

TEST_F(SearchTest, SymbolSearchesKeepToThePathsOfThePermissionAndTheRange) {
    const uint32_t node_wide = request(kSymbolSearch, 1);
    const uint32_t path0 = request(kSymbolTable, 1);
    pmc_select_pmc(h, 1);
    const uint32_t path1 = request(kSymbolTable, 1);
    pmc_select_pmc(h, 0);
    const SymbolSearchSpec conditions{"second", 0x5A, 0xA5};
    const uint8_t data[3] = {7, 8, 9};
    struct Case {
        const char* what;
        uint32_t id;
        int current_path;
        SymbolSearchOption option;
        const char* text;
        int16_t length;
        int16_t result;
    };
    const Case cases[] = {
        {"node-wide on path 0", node_wide, 0, range(0, 1, 1), "S", 3, 0},
        {"the range still applies", node_wide, 0, range(2, 1, 1), "S", 3, 5},
        {"the end past the path count", node_wide, 0, range(0, 0, 2), "S", 3, 5},
        {"path 1 against a position on path 0", path1, 1, range(0, 0, 1), "S", 3, 5},
        {"path 0", path0, 0, range(0, 0, 0), "S", 3, 0},
        {"an empty text", path0, 0, range(0, 0, 0), "", 3, 3},
        {"a null text counts as empty", path0, 0, range(0, 0, 0), nullptr, 3, 3},
        {"a negative data length", path0, 0, range(0, 0, 0), "S", -1, 2},
        {"a foreign id", 0x7777, 0, range(0, 0, 0), "S", 3, 19},
        {"a foreign id, position on path 1", 0x7777, 0, range(0, 1, 1), "S", 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pmc_select_pmc(h, c.current_path);
        server.log.clear();
        SymbolSearchOption o = c.option;
        EXPECT_EQ(pmc_search_symbol_string(h, c.id, c.text, 0x11223344, &conditions, data, c.length, &o), c.result);
        EXPECT_EQ(server.log.size(), c.result == 0 ? 1u : 0u);
        if (c.result != 0) continue;
        EXPECT_EQ(o.stStart.dwWord0, 0xC2C2C2C2u);
        const sim::PmcRequest& r = server.log[0];
        EXPECT_EQ(r.command, 135);
        EXPECT_EQ(r.params[0], 0u);
        EXPECT_EQ(r.params[2], 3u);
        std::vector<uint8_t> want(52, 0);
        std::memcpy(want.data(), &c.option, 44);
        const uint32_t value = 0x11223344;
        std::memcpy(want.data() + 44, &value, 4);
        want[48] = 0x5A;
        want[49] = 0xA5;
        for (const char* t : {"S", "second"}) want.insert(want.end(), t, t + std::strlen(t) + 1);
        want.insert(want.end(), {7, 8, 9, 0});
        EXPECT_EQ(r.data, want);
    }
    pmc_select_pmc(h, 0);
}

TEST_F(SearchTest, ASearchJobStoresNoMoreHitsThanTheListHasRoomFor) {
    const uint32_t job = request(kSearchJob, 12);
    const uint32_t symbols = request(kSymbolTable, 1);
    const SymbolSearchSpec conditions{nullptr, 0, 0};
    SymbolSearchOption o = range(0, 0, 0);
    SymbolSearchStatus status{};
    SearchPosition hit[5] = {};
    SymbolSearchResultList list{3, hit};

    server.log.clear();
    EXPECT_EQ(pmc_start_search_symbol(h, 0, symbols, "S", 0, &conditions, nullptr, 0, &o), 19);
    EXPECT_EQ(pmc_get_search_symbol_status(h, symbols, &status), 19);
    EXPECT_EQ(pmc_get_search_symbol_result(h, 0, &list), 19);
    EXPECT_EQ(pmc_end_search_symbol(h, 0), 19);
    EXPECT_TRUE(server.log.empty());

    EXPECT_EQ(pmc_start_search_symbol(h, job, symbols, "S", 0, &conditions, nullptr, 0, &o), 0);
    EXPECT_EQ(server.log.back().command, 155);
    EXPECT_NE(server.log.back().params[1], server.log.back().params[2]);
    EXPECT_EQ(pmc_get_search_symbol_status(h, job, &status), 0);
    EXPECT_EQ(status.abData[11], 3);

    EXPECT_EQ(pmc_get_search_symbol_result(h, job, &list), 10);
    EXPECT_EQ(server.log.back().params[2], 3u);
    EXPECT_EQ(list.dwCount, 3u);
    EXPECT_EQ(hit[2].dwWord0, 102u);
    EXPECT_EQ(hit[3].dwWord0, 0u);
    list.dwCount = 5;
    EXPECT_EQ(pmc_get_search_symbol_result(h, job, &list), 0);
    EXPECT_EQ(hit[4].dwWord0, 104u);
    EXPECT_EQ(hit[4].wWord1, 4u);
    server.on(157, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 0}); });
    EXPECT_EQ(pmc_get_search_symbol_result(h, job, &list), -6);
    EXPECT_EQ(pmc_end_search_symbol(h, job), 0);
    EXPECT_EQ(server.log.back().command, 158);
}

}  // namespace

// What the Ethernet and PROFIBUS exports share with every board export: null
// records, failed exchanges and the link-fault sweep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/boards/board_fixture.h"
#include "tests/boards/ethernet_profibus_exports.h"

namespace {

using boardtest::BoardTest;
using boardtest::EthPbRecords;
using boardtest::ExportCase;

TEST_F(BoardTest, EthernetAndProfibusNullRecordsAreRefusedBeforeAnyBoardTraffic) {
    for (const ExportCase& c : boardtest::ethernet_profibus_null_records()) {
        SCOPED_TRACE(c.name);
        server.log.clear();
        EXPECT_EQ(c.call(handle), 5);
        EXPECT_TRUE(server.log.empty());
    }
}

// The link-fault sweep, one test per export: each export's sweep is a few
// hundred runs of up to thousands of link calls, so a test of its own keeps
// its time well inside the limit, and CTest spreads the exports over its jobs.
std::vector<std::string> eth_pb_exports(const std::vector<const char*>& prefixes) {
    EthPbRecords probe;
    std::vector<std::string> names;
    for (const ExportCase& c : boardtest::ethernet_profibus_exports(probe)) {
        bool wanted = false;
        for (const char* p : prefixes) wanted = wanted || c.name.rfind(p, 0) == 0;
        if (wanted) names.push_back(c.name);
    }
    return names;
}

class EthPbSweepTest : public BoardTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EthPbSweepTest, LinkFaults) {
    sim::add_ethernet_profibus_handlers(server);
    cnc_freelibhndl(handle);
    handle = 0;
    EthPbRecords r;
    testsupport::SweepOptions options;
    options.reset = [this] {
        EXPECT_EQ(board_lock_holds(), 0u);
        server.free_blocks(ctrl(), 0);
    };
    size_t found = 0;
    for (const ExportCase& c : boardtest::ethernet_profibus_exports(r)) {
        if (c.name != GetParam()) continue;
        ++found;
        r.fill(0xEE);
        testsupport::link_fault_sweep(*lib, c.call, options);
    }
    EXPECT_EQ(found, 1u);
}

// A failed exchange writes nothing into the caller's records but the marks
// of a value that did not come: the word (0xFFFF) of the exports that answer
// with one, the text (empty) of those that answer with one, and the slot
// count (0xFFFF). Each export is checked with both failures, the board's
// result 3 and an answer that never comes (thousands of polls), in one test
// per group of exports.
enum Marks : unsigned { kNoMarks = 0, kWordMark = 1, kTextMark = 2, kSlotsMark = 4 };

unsigned marks_of(const std::string& name) {
    static const std::map<std::string, unsigned> kMarks = {
        {"eth_rdembdev", kWordMark},      {"eth_rdhost", kWordMark},       {"eth_rddsformat", kWordMark},
        {"eth_dsformat", kWordMark},      {"eth_dschkdsk", kWordMark},     {"eth_rdrmdinquiry", kWordMark},
        {"eth_rdunsolicmode", kWordMark}, {"eth_rddsm198dir", kTextMark}, {"eth_rddsm198host", kWordMark | kTextMark},
        {"pbm_rd_slot", kSlotsMark},
    };
    const auto it = kMarks.find(name);
    return it == kMarks.end() ? kNoMarks : it->second;
}

// The groups, by the prefixes of their exports' names (every export is in one).
const std::map<std::string, std::vector<const char*>> kFailureGroups = {
    {"EthernetReads", {"eth_rd", "eth_ping"}},
    {"EthernetWritesAndCommands", {"eth_wr", "eth_emb", "eth_clr", "eth_ds", "eth_apply", "eth_discon", "net_"}},
    {"ProfibusMaster", {"pbm_"}},
    {"ProfibusSlave", {"pbs_"}},
};

std::vector<std::string> failure_groups() {
    std::vector<std::string> names;
    size_t exports = 0;
    for (const auto& [name, prefixes] : kFailureGroups) {
        names.push_back(name);
        exports += eth_pb_exports(prefixes).size();
    }
    EthPbRecords probe;
    if (exports != boardtest::ethernet_profibus_exports(probe).size()) {
        std::fprintf(stderr, "an Ethernet or PROFIBUS export is outside every failure group\n");
        std::abort();
    }
    return names;
}

const ExportCase* find_case(const std::vector<ExportCase>& cases, const std::string& name) {
    for (const ExportCase& c : cases) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

class EthPbFailureTest : public BoardTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EthPbFailureTest, AFailedExchangeWritesOnlyTheNoValueMarks) {
    sim::add_ethernet_profibus_handlers(server);
    const std::vector<std::string> names = eth_pb_exports(kFailureGroups.at(GetParam()));
    ASSERT_FALSE(names.empty());
    for (const bool time_out : {false, true}) {
        SCOPED_TRACE(time_out ? "no answer" : "board result 3");
        if (!time_out) answer_all_with(sim::board_reply(std::vector<uint8_t>(2016, 0x77), 3));
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            if (time_out) {
                // The export's function is found from one answered call. A
                // request whose answer never came keeps its block taken: the
                // board restarts before the next one.
                server.entries.clear();
                server.fallback = [](sim::NodeSim&, const sim::BoardRequestLog&) { return sim::BoardReply{}; };
                EthPbRecords probe;
                const std::vector<ExportCase> probes = boardtest::ethernet_profibus_exports(probe);
                server.free_blocks(ctrl(), 0);
                server.log.clear();
                find_case(probes, name)->call(handle);
                ASSERT_EQ(server.log.size(), 1u);
                server.on(server.log.at(0).function, nullptr, sim::BoardPolicy{1, false, 0, true});
                server.free_blocks(ctrl(), 0);
            }
            EthPbRecords r;
            const std::vector<ExportCase> cases = boardtest::ethernet_profibus_exports(r);
            EXPECT_EQ(find_case(cases, name)->call(handle), time_out ? -6 : -7);
            const unsigned marks = marks_of(name);
            EthPbRecords expected;
            if (marks & kWordMark) expected.word = 0xFFFF;
            if (marks & kSlotsMark) expected.slots = 0xFFFF;
            if (marks & kTextMark) expected.text[0] = 0;
            EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
        }
    }
}

std::string export_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EthernetReadExports, EthPbSweepTest, ::testing::ValuesIn(eth_pb_exports({"eth_rd", "eth_ping"})),
                         export_name);
INSTANTIATE_TEST_SUITE_P(EthernetWriteAndCommandExports, EthPbSweepTest,
                         ::testing::ValuesIn(eth_pb_exports({"eth_wr", "eth_emb", "eth_clr", "eth_ds", "eth_apply",
                                                             "eth_discon", "net_"})),
                         export_name);
INSTANTIATE_TEST_SUITE_P(ProfibusExports, EthPbSweepTest, ::testing::ValuesIn(eth_pb_exports({"pbm_", "pbs_"})),
                         export_name);

INSTANTIATE_TEST_SUITE_P(Groups, EthPbFailureTest, ::testing::ValuesIn(failure_groups()), export_name);

}  // namespace

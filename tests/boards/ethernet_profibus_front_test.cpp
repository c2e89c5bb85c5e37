// What the Ethernet and PROFIBUS exports share with every board export: null
// records, failed exchanges and the link-fault sweep.
#include <gtest/gtest.h>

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

TEST_F(BoardTest, AFailedEthernetOrProfibusExchangeWritesOnlyTheNoValueMarks) {
    sim::add_ethernet_profibus_handlers(server);
    for (const bool time_out : {false, true}) {
        SCOPED_TRACE(time_out ? "no answer" : "board result 3");
        if (time_out) {
            server.entries.clear();
            server.fallback = [](sim::NodeSim&, const sim::BoardRequestLog&) { return sim::BoardReply{}; };
            EthPbRecords probe;
            for (const ExportCase& c : boardtest::ethernet_profibus_exports(probe)) {
                server.log.clear();
                c.call(handle);
                server.on(server.log.at(0).function, nullptr, sim::BoardPolicy{1, false, 0, true});
            }
        } else {
            answer_all_with(sim::board_reply(std::vector<uint8_t>(2016, 0x77), 3));
        }
        EthPbRecords r;
        for (const ExportCase& c : boardtest::ethernet_profibus_exports(r)) {
            SCOPED_TRACE(c.name);
            // A request whose answer never came keeps its block taken: the
            // board restarts before the next one.
            if (time_out) server.free_blocks(ctrl(), 0);
            EXPECT_EQ(c.call(handle), time_out ? -6 : -7);
        }
        EthPbRecords expected;
        expected.word = 0xFFFF;
        expected.slots = 0xFFFF;
        expected.text[0] = 0;
        EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
    }
}

// The link-fault sweep, one test per export: each export's sweep is a few
// hundred runs of up to thousands of link calls, so a test of its own keeps
// its time well inside the limit, and CTest spreads the exports over its jobs.
std::vector<std::string> eth_pb_exports(std::initializer_list<const char*> prefixes) {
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

std::string export_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EthernetReadExports, EthPbSweepTest, ::testing::ValuesIn(eth_pb_exports({"eth_rd", "eth_ping"})),
                         export_name);
INSTANTIATE_TEST_SUITE_P(EthernetWriteAndCommandExports, EthPbSweepTest,
                         ::testing::ValuesIn(eth_pb_exports({"eth_wr", "eth_emb", "eth_clr", "eth_ds", "eth_apply",
                                                             "eth_discon", "net_"})),
                         export_name);
INSTANTIATE_TEST_SUITE_P(ProfibusExports, EthPbSweepTest, ::testing::ValuesIn(eth_pb_exports({"pbm_", "pbs_"})),
                         export_name);

}  // namespace

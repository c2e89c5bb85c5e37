// The tool-management rows against their implementations on a normal handle.
#include <cstring>
#include <memory>

#include "sim/tool_sim.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using gateway::rowkit::res;
using testsupport::record;

// Wide tool records (39 or 59 words) and their wire form.
std::vector<uint32_t> wide_tools(size_t records, size_t words, uint32_t seed) {
    std::vector<uint32_t> w(records * words);
    for (size_t i = 0; i < w.size(); ++i) w[i] = seed + static_cast<uint32_t>(i) * 0x01010101u;
    return w;
}
// Word 17 travels as its two 16-bit halves, low half first.
std::vector<uint8_t> wire_words(const std::vector<uint32_t>& w, size_t words) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < w.size(); ++i) {
        if (i % words == 16) {
            put_be16(b, static_cast<uint16_t>(w[i]));
            put_be16(b, static_cast<uint16_t>(w[i] >> 16));
        } else {
            put_be32(b, w[i]);
        }
    }
    return b;
}

class ToolRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        tsim = sim::install_tool_sim(ctrl().nodes[0]);
        for (uint32_t i = 1; i <= 6; ++i) tsim->tools[i] = sim::tool_wire(i, 100 * i);
        for (uint32_t g = 1; g <= 10; ++g) tsim->geometry[g] = {static_cast<uint8_t>(g), 1, 2, 3, 4};
        tsim->magazines.push_back({0, 1, 0, 10, 0, 20});
        tsim->magazines.push_back({0, 2, 0, 11, 0, 21});
        tsim->ct_names[1] = "ABCDEFGHIJKLMNOP";
        tsim->tl_names[2] = "ABCDEFGHIJKLM";
    }
    std::shared_ptr<sim::ToolSim> tsim;
};

TEST_F(ToolRowsTest, RowsAnswerAsTheirImplementations) {
    const std::vector<uint32_t> two = wide_tools(2, 39, 0x10203040);
    const std::vector<uint32_t> one_f2 = wide_tools(1, 59, 0x0A0B0C0D);
    const std::vector<EquivalenceCase> cases = {
        {"236 interference", rec(236),
         [](uint16_t h, auto& e) { return tools::read_interference(record(h), P{grow(e, 4)}); }, {back_swap(83)}},
        {"237 geometry written", rec(237, 5, 2, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         [](uint16_t h, auto& e) {
             const uint8_t recs[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
             int16_t n = 2;
             const int16_t r = res(tools::write_tool_geom_tlm(record(h), 5, &n, P{const_cast<uint8_t*>(recs)}));
             put_bytes(e, n);
             return r;
         },
         {back_swap(0)}, true},
        {"238 geometry read", rec(238, 2, 3),
         [](uint16_t h, auto& e) {
             int16_t n = 3;
             const int16_t r = res(tools::read_tool_geom_tlm(record(h), 2, &n, P{grow(e, 15)}));
             e.resize(5 * static_cast<size_t>(n));
             return r;
         },
         {}, true},
        {"239 pot search", rec(239, 1, 0x0102, 5, 0, 0, wire16({0x0304})),
         [](uint16_t h, auto& e) {
             uint16_t v = 0x0304;
             const int16_t r = res(tools::search_btlf_pot(record(h), 1, 0x0102, 5, &v));
             put_bytes(e, v);
             return r;
         },
         {back_swap(0)}},
        {"239 selector 2", rec(239, 2, 0, 0, 0, 0, wire16({1})),
         [](uint16_t h, auto&) {
             uint16_t v = 1;
             return res(tools::search_btlf_pot(record(h), 2, 0, 0, &v));
         }},
        {"329 register tools", rec(329, 10, 0, 0, 0, 0, wire_words(two, 39)),
         [two](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = res(tools::register_tools(record(h), 10, &n, two.data()));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}, true},
        {"329 start 0 registers nothing", rec(329, 0, 0, 0, 0, 0, wire_words(two, 39)),
         [two](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = res(tools::register_tools(record(h), 0, &n, two.data()));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}, true},
        {"330 delete tools", rec(330, 100, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = res(tools::delete_tools(record(h), 100, &n));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}, true},
        {"331 read tools", rec(331, 1, 10),
         [](uint16_t h, auto& e) {
             uint32_t n = 10;
             uint8_t* p = grow(e, 4 + 156 * 10);
             const int16_t r = res(tools::read_tools(record(h), 1, &n, P{p + 4}));
             std::memcpy(p, &n, 4);
             e.resize(4 + 156 * size_t{n});
             return r;
         },
         {back_swap(1, 0, 1), back_swap(70, 4)}, true},
        {"331 past the last tool", rec(331, 50, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             uint8_t* p = grow(e, 4 + 156 * 2);
             const int16_t r = res(tools::read_tools(record(h), 50, &n, P{p + 4}));
             std::memcpy(p, &n, 4);
             e.resize(4 + 156 * size_t{n});
             return r;
         },
         {back_swap(1, 0, 1), back_swap(70, 4)}, true},
        {"332 write tool", rec(332, 7, 0, 0, 0, 0, wire_words(wide_tools(1, 39, 5), 39)),
         [](uint16_t h, auto&) { return res(tools::write_tool(record(h), 7, wide_tools(1, 39, 5).data())); }},
        {"333 write item", rec(333, 7, 0, 0, 0, 0, wire32({80, 200})),
         [](uint16_t h, auto&) {
             const uint32_t item[2] = {80, 200};
             return res(tools::write_tool_item(record(h), 7, item));
         }},
        {"334 register magazines", rec(334, 0, 0, 0, 0, 0, wire32({7, 8, 9, 4, 5, 6})),
         [](uint16_t h, auto& e) {
             const uint32_t recs[6] = {7, 8, 9, 4, 5, 6};
             uint32_t n = 2;
             const int16_t r = res(tools::register_magazines(record(h), &n, recs));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}, true},
        {"335 delete magazines", rec(335, 0, 0, 0, 0, 0, wire32({4, 5})),
         [](uint16_t h, auto& e) {
             const uint32_t keys[2] = {4, 5};
             uint32_t n = 1;
             const int16_t r = res(tools::delete_magazines(record(h), &n, keys));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}, true},
        {"336 read magazines in place", rec(336, 0, 0, 0, 0, 0, wire32({1, 0, 0, 2, 0, 0, 99, 0, 0})),
         [](uint16_t h, auto& e) {
             uint32_t recs[9] = {1, 0, 0, 2, 0, 0, 99, 0, 0};
             uint32_t n = 3;
             const int16_t r = res(tools::read_magazines(record(h), &n, recs));
             put_bytes(e, n);
             for (uint32_t i = 0; i < 3 * n; ++i) put_bytes(e, recs[i]);
             return r;
         },
         {back_swap(1)}, true},
        {"337 write magazine", rec(337, 1, 0xFFFFFFFF, 2),
         [](uint16_t h, auto&) { return res(tools::write_magazine(record(h), 1, 0xFFFFFFFF, 2)); }},
        {"389 register tools in the long form", rec(389, 20, 0, 0, 0, 0, wire_words(one_f2, 59)),
         [one_f2](uint16_t h, auto& e) {
             uint32_t n = 1;
             const int16_t r = res(tools::register_tools_f2(record(h), 20, &n, one_f2.data()));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}},
        {"390 read tools in the long form", rec(390, 2, 3),
         [](uint16_t h, auto& e) {
             uint32_t n = 3;
             uint8_t* p = grow(e, 4 + 236 * 3);
             const int16_t r = res(tools::read_tools_f2(record(h), 2, &n, P{p + 4}));
             std::memcpy(p, &n, 4);
             e.resize(4 + 236 * size_t{n});
             return r;
         },
         {back_swap(1, 0, 1), back_swap(71, 4)}},
        {"390 a failing read answers its result alone", rec(390, 50, 3),
         [](uint16_t h, auto&) {
             uint32_t n = 3;
             std::vector<uint8_t> scratch(236 * 3);
             return res(tools::read_tools_f2(record(h), 50, &n, P{scratch.data()}));
         }},
        {"391 write tool in the long form", rec(391, 8, 0, 0, 0, 0, wire_words(one_f2, 59)),
         [one_f2](uint16_t h, auto&) { return res(tools::write_tool_f2(record(h), 8, one_f2.data())); }},
        {"414 a 16-character name answers 17 bytes", rec(414, 1),
         [](uint16_t h, auto& e) {
             char name[17] = {};
             const int16_t r = res(tools::read_ct_name(record(h), 1, name));
             e.assign(name, name + 17);
             return r;
         }},
        {"415 tool name", rec(415, 2),
         [](uint16_t h, auto& e) {
             char name[14] = {};
             const int16_t r = res(tools::read_tl_name(record(h), 2, name));
             e.assign(name, name + 14);
             return r;
         }},
        {"415 short name", rec(415, 3),
         [](uint16_t h, auto& e) {
             char name[14] = {};
             const int16_t r = res(tools::read_tl_name(record(h), 3, name));
             e.assign(name, name + strnlen(name, 13) + 1);
             return r;
         }},
    };
    run_cases(cases);
    EXPECT_GE(succeeded, 15);
}

TEST_F(ToolRowsTest, FailedBatchesReportTheRecordsDone) {
    {
        SCOPED_TRACE("237 with a partial count answers its refusal with the count");
        tsim->faults[0x2107] = {12, 1, 0, false, 0};
        run_case({"237 partial", rec(237, 5, 2, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  [](uint16_t h, auto& e) {
                      const uint8_t recs[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
                      int16_t n = 2;
                      const int16_t r =
                          res(tools::write_tool_geom_tlm(record(h), 5, &n, P{const_cast<uint8_t*>(recs)}));
                      EXPECT_EQ(r, 3);
                      EXPECT_EQ(n, 1);
                      put_bytes(e, n);
                      return r;
                  },
                  {back_swap(0)}, true});
        tsim->faults[0x2107] = {12, -1, 0, false, 0};
        run_case({"237 refused with nothing taken answers the result alone", rec(237, 5, 1, 0, 0, 0, {1, 2, 3, 4, 5}),
                  [](uint16_t h, auto&) {
                      const uint8_t recs[5] = {1, 2, 3, 4, 5};
                      int16_t n = 1;
                      return res(tools::write_tool_geom_tlm(record(h), 5, &n, P{const_cast<uint8_t*>(recs)}));
                  },
                  {}, false});
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("238 refused answers the result alone: the read counts nothing after a refusal");
        tsim->faults[0x10A7] = {12, -1, 0, false, 0};
        run_case({"238 refused", rec(238, 2, 3),
                  [](uint16_t h, auto&) {
                      int16_t n = 3;
                      ToolGeomRecord g[3];
                      return res(tools::read_tool_geom_tlm(record(h), 2, &n, g));
                  }});
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("331 failing after some records answers them with their count");
        tsim->faults[0x1082] = {9, -1, 0, false, 1};
        tsim->requests.clear();
        run_case({"331 after a failure", rec(331, 1, 6),
                  [this](uint16_t h, auto& e) {
                      tsim->requests.clear();
                      uint32_t n = 6;
                      uint8_t* p = grow(e, 4 + 156 * 6);
                      const int16_t r = res(tools::read_tools(record(h), 1, &n, P{p + 4}));
                      EXPECT_EQ(r, 5);
                      EXPECT_EQ(n, 4u);
                      std::memcpy(p, &n, 4);
                      e.resize(4 + 156 * size_t{n});
                      return r;
                  },
                  {back_swap(1, 0, 1), back_swap(70, 4)}, true});
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("a read asking for more than the room is refused before anything is sent");
        engine().clear_request_log();
        Response out;
        EXPECT_EQ(run_one(rec(331, 1, 1000), 2048, &out), 1);
        EXPECT_TRUE(engine().request_log().empty());
        EXPECT_EQ(run_one(rec(331, 1, 0xFFFFFFFF), 2048, &out), 0);  // a negative count: the operation's 2
        EXPECT_EQ(out.result, 2);
        EXPECT_TRUE(engine().request_log().empty());
        EXPECT_EQ(run_one(rec(237, 1, 3, 0, 0, 0, {1, 2, 3, 4, 5}), 2048, &out), 2);
        EXPECT_TRUE(engine().request_log().empty()) << "a short request payload";
    }
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

// A remote record hands its count straight in: the simulated controller
// deletes what it stores of the range, so a count of two thousand million
// answers at once and takes only the tools there are.
TEST_F(ToolRowsTest, ADeleteOfAHugeRangeTakesTheStoredToolsOnly) {
    Response out{};
    ASSERT_EQ(run_one(rec(330, 3, 0x7FFFFFFF), 2908, &out), 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(tsim->tools.size(), 2u);
    EXPECT_EQ(tsim->tools.count(1), 1u);
    EXPECT_EQ(tsim->tools.count(2), 1u);
}

}  // namespace
}  // namespace gatewaytest

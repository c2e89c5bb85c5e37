// Tool life writes: the request of each export, what reaches the simulated
// tables, the limits, and the controller's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "src/toollife/toollife.h"
#include "tests/support/requests.h"
#include "tests/tools/toollife_fixture.h"

namespace {

using testsupport::ExpectedRequest;
using testsupport::RequestCase;
using toollifetest::empty_group;
using toollifetest::numbered_groups;
using toollifetest::Params;
using toollifetest::ToolLifeTest;

std::vector<uint8_t> be32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

ExpectedRequest one(uint16_t command, uint32_t group, uint32_t key, uint32_t value) {
    return {1, command, {group, 0, key}, 1, 1, be32({value})};
}

// A range record: header, then `words` u32 per element.
std::vector<uint8_t> range_record(int16_t first, int16_t last, const std::vector<uint32_t>& values) {
    std::vector<uint8_t> out(8 + 4 * values.size(), 0);
    const ToolLifeRangeHeader hd{first, 0, last, 0};
    std::memcpy(out.data(), &hd, sizeof hd);
    std::memcpy(out.data() + 8, values.data(), 4 * values.size());
    return out;
}

// Groups (5 entries each at most): group g holds g % 4 + 1 tools 100 g + 1 ...,
// life 1000 + g, count g; group 8 is empty.
sim::ToolLifeModel write_model() {
    sim::ToolLifeModel m = numbered_groups(10, 5);
    m.groups[7] = empty_group();
    m.groups[4].tools[0].state = 1;
    return m;
}

TEST_F(ToolLifeTest, EachWriteSendsItsRequest) {
    start(write_model());
    static std::vector<uint8_t> counts, info_same_life, info_keep_life, words, values;
    counts = range_record(2, 3, {0, 0, 5, 0, 0, 6});
    info_same_life = range_record(2, 2, {3, 1002, 9, 0});
    info_keep_life = range_record(3, 3, {4, 0xFFFFFFFF, 11, 0xFFFFFFFF});
    words = range_record(1, 2, {41, 42});
    values = range_record(1, 2, {51, 52});
    const auto len = [](const std::vector<uint8_t>& r) { return static_cast<int16_t>(r.size()); };
    const std::vector<RequestCase> cases = {
        {"wrcountr", [&](uint16_t hd) { return cnc_wrcountr(hd, len(counts), reinterpret_cast<const ToolLifeCountsRange*>(counts.data())); },
         {one(0x2033, 2, 0, 5), one(0x2033, 3, 0, 6)}, 0},
        {"wrgrpinfo with the present life", [&](uint16_t hd) { return cnc_wrgrpinfo(hd, len(info_same_life), reinterpret_cast<const ToolLifeGroupInfoRange*>(info_same_life.data())); },
         {one(0x2033, 2, 0, 9)}, 0},
        {"wrgrpinfo keeping life and type", [&](uint16_t hd) { return cnc_wrgrpinfo(hd, len(info_keep_life), reinterpret_cast<const ToolLifeGroupInfoRange*>(info_keep_life.data())); },
         {one(0x2033, 3, 0, 11)}, 0},
        {"wrgrpinfo2", [&](uint16_t hd) { return cnc_wrgrpinfo2(hd, len(words), reinterpret_cast<const ToolLifeWordRange*>(words.data())); },
         {{1, 0x2121, {1, 0, 2}, 1, 2, be32({41, 42})}}, 0},
        {"wrgrpinfo3", [&](uint16_t hd) { return cnc_wrgrpinfo3(hd, len(values), reinterpret_cast<const ToolLifeWordRange*>(values.data())); },
         {{1, 0x2122, {1, 0, 2}, 1, 2, be32({51, 52})}}, 0},
        {"wrlife", [](uint16_t hd) { const ToolLifeGroupValueRecord r{4, 5000}; return cnc_wrlife(hd, &r); },
         {one(0x2032, 4, 0, 5000)}, 0},
        {"wrlife with the present life", [](uint16_t hd) { const ToolLifeGroupValueRecord r{5, 1005}; return cnc_wrlife(hd, &r); }, {}, 0},
        {"wrcount", [](uint16_t hd) { const ToolLifeGroupValueRecord r{4, 77}; return cnc_wrcount(hd, &r); },
         {one(0x2033, 4, 0, 77)}, 0},
        {"wrcnttype", [](uint16_t hd) { const ToolLifeGroupValueRecord r{4, 1}; return cnc_wrcnttype(hd, &r); },
         {one(0x2034, 4, 0, 1)}, 0},
        {"clrcntinfo", [](uint16_t hd) { return cnc_clrcntinfo(hd, 1, 2); },
         {{0, 0x10B0, {1, 0, 0}, 1, 0}, {0, 0x10B0, {2, 0, 0}, 1, 0}}, 0},
        {"wr2tlifedata changing the radius", [](uint16_t hd) { const ToolLifeToolRecord r{5, 2, 502, 20, 99, 2}; return cnc_wr2tlifedata(hd, &r); },
         {one(0x2036, 5, 2, 99)}, 0},
        {"wr2tlifedata with information word 1", [](uint16_t hd) { const ToolLifeToolRecord r{5, 1, 501, 10, 20, 1}; return cnc_wr2tlifedata(hd, &r); },
         {one(0x2037, 5, 1, 1)}, 0},
        {"wr2tlifedata past the tool count", [](uint16_t hd) { const ToolLifeToolRecord r{5, 3, 1, 1, 1, 1}; return cnc_wr2tlifedata(hd, &r); }, {}, 4},
        {"wr1tlifedat2 by tool number", [](uint16_t hd) { const ToolLifeToolRecord2 r{6, 0, 602, 612, 20, -1, 2}; return cnc_wr1tlifedat2(hd, &r); },
         {one(0x2038, 6, 602, 612)}, 0},
        {"wr1tlifedat2 for the current tool", [](uint16_t hd) { const ToolLifeToolRecord2 r{6, 0, 0, 0, 5, -1, 0}; return cnc_wr1tlifedat2(hd, &r); },
         {one(0x2035, 6, 0, 5)}, 0},
        {"wr1tlifedata", [](uint16_t hd) { const ToolLifeToolRecord r{6, 601, -1, -1, 33, -1}; return cnc_wr1tlifedata(hd, &r); },
         {one(0x2036, 6, 601, 33)}, 0},
        {"instlifedt", [](uint16_t hd) { const ToolLifeInsertRecord r{7, 2, 999}; return cnc_instlifedt(hd, &r); },
         {one(0x203A, 7, 2, 999)}, 0},
        {"deltlifedt", [](uint16_t hd) { return cnc_deltlifedt(hd, 7, 701); }, {{1, 0x203B, {7, 0, 701}, 1, 0}}, 0},
        {"wrtoolgrp on an empty group", [](uint16_t hd) { const ToolLifeNewGroupRecord r{8, 2, 3}; return cnc_wrtoolgrp(hd, 555, &r); },
         {{1, 0x203C, {0, 0, 0}, 6, 1, be32({8, 555, 2, 3})}}, 0},
        {"wrtoolgrp after the last entry", [](uint16_t hd) { const ToolLifeNewGroupRecord r{1, 0, 0}; return cnc_wrtoolgrp(hd, 556, &r); },
         {one(0x203A, 1, 2, 556)}, 0},
        {"wr1length", [](uint16_t hd) { const ToolLifeToolItemRecord r{9, 901, 77}; return cnc_wr1length(hd, &r); },
         {one(0x2035, 9, 901, 77)}, 0},
        {"wr1length with the present value", [](uint16_t hd) { const ToolLifeToolItemRecord r{9, 902, 20}; return cnc_wr1length(hd, &r); }, {}, 0},
        {"wr1length for the current tool", [](uint16_t hd) { const ToolLifeToolItemRecord r{9, 0, 77}; return cnc_wr1length(hd, &r); },
         {one(0x2035, 9, 0, 77)}, 0},
        {"wr1radius", [](uint16_t hd) { const ToolLifeToolItemRecord r{9, 901, 78}; return cnc_wr1radius(hd, &r); },
         {one(0x2036, 9, 901, 78)}, 0},
        {"wrt1info", [](uint16_t hd) { const ToolLifeToolItemRecord r{9, 901, 3}; return cnc_wrt1info(hd, &r); },
         {one(0x2037, 9, 901, 3)}, 0},
        {"wr2length", [](uint16_t hd) { const ToolLifeItemRecord r{10, 2, 81}; return cnc_wr2length(hd, &r); },
         {one(0x2035, 10, 2, 81)}, 0},
        {"wr2radius", [](uint16_t hd) { const ToolLifeItemRecord r{10, 3, 82}; return cnc_wr2radius(hd, &r); },
         {one(0x2036, 10, 3, 82)}, 0},
        {"wrt2info", [](uint16_t hd) { const ToolLifeItemRecord r{10, 1, 3}; return cnc_wrt2info(hd, &r); },
         {one(0x2037, 10, 1, 3)}, 0},
        {"wrtoolnum replacing entry 2", [](uint16_t hd) { const ToolLifeItemRecord r{2, 2, 222}; return cnc_wrtoolnum(hd, &r); },
         {one(0x2038, 2, 2, 222)}, 0},
        {"wrtoolnum past the next entry", [](uint16_t hd) { const ToolLifeItemRecord r{2, 5, 225}; return cnc_wrtoolnum(hd, &r); }, {}, 4},
        {"wrtoolnum adding entry 4", [](uint16_t hd) { const ToolLifeItemRecord r{2, 4, 224}; return cnc_wrtoolnum(hd, &r); },
         {one(0x203A, 2, 3, 224)}, 0},
        {"deltlifegrp", [](uint16_t hd) { return cnc_deltlifegrp(hd, 10); }, {{1, 0x2039, {10, 0, 0}, 1, 0}}, 0},
        {"wrgrpinfo2 from group 0", [](uint16_t hd) {
             const auto r = range_record(0, 2, {1, 2, 3});
             return cnc_wrgrpinfo2(hd, static_cast<int16_t>(r.size()), reinterpret_cast<const ToolLifeWordRange*>(r.data()));
         }, {}, 3},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
}

TEST_F(ToolLifeTest, WritesReachTheTablesWithTheirFlags) {
    start(write_model());
    for (int32_t option16 : {0, 1}) {
        SCOPED_TRACE(option16);
        ASSERT_EQ(cnc_setlibopt(handle, 16, &option16, 4), 0);
        clear_log();
        const ToolLifeToolRecord rec{3, 2, 302, 20, 41 + option16, 2};
        ASSERT_EQ(cnc_wr2tlifedata(handle, &rec), 0);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].command, 0x2036);
        EXPECT_EQ(log()[0].flags & 0xA0, option16 ? 0xA0 : 0x80);
        ToolLifeItemRecord read{};
        ASSERT_EQ(cnc_rd2radius(handle, 3, 2, &read), 0);
        EXPECT_EQ(read.iValue, 41 + option16);

        clear_log();
        const ToolLifeToolItemRecord by_tool{3, 303, 55 + option16};
        ASSERT_EQ(cnc_wr1length(handle, &by_tool), 0);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].flags & 0xA0, option16 ? 0x20 : 0x00);
    }
    // A new entry, a deleted group, a new group: later reads show each.
    const ToolLifeItemRecord add{4, 2, 444};
    ASSERT_EQ(cnc_wrtoolnum(handle, &add), 0);
    ToolLifeGroupValueRecord n{};
    ASSERT_EQ(cnc_rdntool(handle, 4, &n), 0);
    EXPECT_EQ(n.iValue, 2);
    ASSERT_EQ(cnc_deltlifegrp(handle, 4), 0);
    ASSERT_EQ(cnc_rdntool(handle, 4, &n), 0);
    EXPECT_EQ(n.iValue, 0);
    const ToolLifeNewGroupRecord fresh{4, 0, 0};
    ASSERT_EQ(cnc_wrtoolgrp(handle, 4040, &fresh), 0);
    ToolLifeGroupOfToolRecord of{};
    ASSERT_EQ(cnc_rdgrpid2(handle, 4040, &of), 0);
    EXPECT_EQ(of.iGroup, 4);
}

TEST_F(ToolLifeTest, GroupWriteLimits) {
    struct Case {
        const char* what;
        uint8_t p6805;
        uint16_t flags;      // of group 1: bit 3 count type 1
        uint32_t life, type, count;
        int16_t result;
        uint16_t detail;
    };
    const Case cases[] = {
        {"small limits, type 0", 0x00, 0x1, 65536, 0xFFFFFFFF, 0xFFFFFFFF, 5, 1},
        {"small limits, type 0, at the limit", 0x00, 0x1, 65535, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"60000 x 10 for type 1", 0x11, 0x9, 600000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"one more", 0x11, 0x9, 600001, 0xFFFFFFFF, 0xFFFFFFFF, 5, 1},
        {"life kept, count above the limit", 0x00, 0x1, 0xFFFFFFFF, 0xFFFFFFFF, 70000, 5, 2},
        // The type this write gives the group sets the limit.
        {"type 1 written with a type-0 life", 0x10, 0x1, 200000, 1, 0xFFFFFFFF, 5, 1},
        {"type 0 written with a type-1-sized life", 0x10, 0x9, 200000, 0, 0xFFFFFFFF, 0, 0},
        {"life below the group value", 0x10, 0x1, 49, 0xFFFFFFFF, 0xFFFFFFFF, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ToolLifeModel m = write_model();
        m.groups[0].flags = c.flags;
        start(m, Params{c.p6805, 0x28});
        const auto rec = range_record(1, 1, {0, c.life, c.count, c.type});
        clear_log();
        EXPECT_EQ(cnc_wrgrpinfo(handle, static_cast<int16_t>(rec.size()),
                                reinterpret_cast<const ToolLifeGroupInfoRange*>(rec.data())),
                  c.result);
        if (c.result == 5) {
            CncDetailError d{};
            ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
            EXPECT_EQ(d.wNumber, c.detail);
            for (const auto& call : log()) EXPECT_NE(call.command, 0x2032) << "no life sent";
        }
    }
    // The single life write checks the group value, not the limits.
    start(write_model());
    const ToolLifeGroupValueRecord low{1, 10};
    EXPECT_EQ(cnc_wrlife(handle, &low), 5);
    const ToolLifeGroupValueRecord wide{1, 100000000};
    EXPECT_EQ(cnc_wrlife(handle, &wide), 0);
}

TEST_F(ToolLifeTest, ClearingCounts) {
    start(write_model());
    tl->clear_status[3] = 22;
    clear_log();
    EXPECT_EQ(cnc_clrcntinfo(handle, 1, 5), 0);
    EXPECT_EQ(log().size(), 5u);
    ToolLifeGroupValueRecord c{};
    ASSERT_EQ(cnc_rdcount(handle, 4, &c), 0);
    EXPECT_EQ(c.iValue, 0);

    tl->clear_status[2] = 9;
    tl->refusal_word = 7;
    clear_log();
    EXPECT_EQ(cnc_clrcntinfo(handle, 1, 5), 5);
    EXPECT_EQ(log().size(), 2u) << "a refusal ends the range";
    CncDetailError d{};
    ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
    EXPECT_EQ(d.wNumber, 7);
    EXPECT_EQ(d.wDataNumber, 2);

    tl->clear_status[2] = 24;
    EXPECT_NE(cnc_clrcntinfo(handle, 2, 2), 0);
    ASSERT_EQ(cnc_getdtailerr(handle, &d), 0);
    EXPECT_EQ(d.wNumber, 2);
    EXPECT_EQ(d.wDataNumber, 0);
    struct Bad {
        int16_t first, last;
    };
    for (const Bad& b : {Bad{0, 3}, Bad{3, 2}, Bad{1, 11}, Bad{11, 11}}) EXPECT_EQ(cnc_clrcntinfo(handle, b.first, b.last), 3);
}

TEST_F(ToolLifeTest, EntryWritesEndOnTheControllersNothingToDo) {
    start(write_model());
    // Statuses 22 and 6 end the entry writes with 0, as the controller
    // means "nothing more to change"; what follows is not sent.
    for (uint16_t status : {uint16_t{22}, uint16_t{6}}) {
        tl->status[0x2035] = status;
        clear_log();
        const ToolLifeToolRecord rec{3, 1, 301, 11, 21, 2};
        EXPECT_EQ(cnc_wr2tlifedata(handle, &rec), 0);
        EXPECT_EQ(log().size(), 1u);
    }
    tl->status[0x2035] = 3;
    const ToolLifeToolRecord rec{3, 1, 301, 12, 21, 2};
    EXPECT_NE(cnc_wr2tlifedata(handle, &rec), 0) << "any other refusal is the result";
}

TEST_F(ToolLifeTest, FullGroups) {
    sim::ToolLifeModel m = write_model();
    m.tools_per_group = 3;
    start(m);
    const ToolLifeItemRecord add{2, 4, 1};
    EXPECT_EQ(cnc_wrtoolnum(handle, &add), 8);
    const ToolLifeInsertRecord ins{2, 1, 5};
    EXPECT_EQ(cnc_instlifedt(handle, &ins), 8);
    const ToolLifeNewGroupRecord reg{2, 0, 0};
    EXPECT_EQ(cnc_wrtoolgrp(handle, 9, &reg), 8);
    EXPECT_EQ(cnc_wrtoolgrp(handle, 100000000, &reg), 4) << "tool numbers end at 99999999";
}

// Implementations the remote executor reaches check what the fronts would
// have refused, before anything is sent.
TEST_F(ToolLifeTest, ImplementationsCheckTheirOwnRanges) {
    start(write_model());
    const uint32_t values[4] = {1, 2, 3, 4};
    uint32_t count = 4;
    uint32_t groups[4 * toollife::kGroupWriteWords] = {};
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
    };
    const Case cases[] = {
        {"words from 0", [&] { return toollife::write_tlife_group_words(h(), 0, 2, values); }, 3},
        {"words past the maximum", [&] { return toollife::write_tlife_group_words(h(), 9, 11, values); }, 3},
        {"values reversed", [&] { return toollife::write_tlife_group_values(h(), 3, 2, values); }, 3},
        {"counts past the maximum", [&] { return toollife::write_tlife_counts(h(), 9, 12, &count, values); }, 3},
        {"counts without room", [&] { count = 2; return toollife::write_tlife_counts(h(), 1, 3, &count, values); }, 2},
        {"groups from 0", [&] { count = 4; return toollife::write_tlife_groups(h(), 0, 3, &count, groups); }, 3},
        {"entries from 0", [&] { count = 1; return toollife::write_tlife_tools(h(), 1, 0, 0, &count, values); }, 4},
        {"entry past the entries per group", [&] { count = 1; return toollife::write_tlife_tools(h(), 1, 6, 6, &count, values); }, 4},
        {"entries without room", [&] { count = 1; return toollife::write_tlife_tools(h(), 3, 1, 3, &count, values); }, 2},
        {"group past the maximum", [&] { return toollife::write_tlife_length_by_entry(h(), 11, 1, 5); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_TRUE(log().empty());
    }
    uint32_t read_count = 2, first = 1, last = 3, out[3 * toollife::kGroupDataWords];
    EXPECT_EQ(toollife::read_tlife_groups(h(), &first, &last, &read_count, out), 2) << "no room for three groups";
    int16_t f = 1, l = 3;
    EXPECT_EQ(toollife::read_tlife_group_words(h(), &f, &l, out, 2), 3) << "no room for three words";
    int16_t pairs = 3;
    EXPECT_EQ(toollife::read_tlife_exchange_groups(h(), &pairs, out), 0);
}

// The group maximum is a 32-bit word from the controller: one past what a
// 16-bit group number names is refused before anything is sent, and a range
// up to the largest maximum sends exactly its groups.
TEST_F(ToolLifeTest, RangeWritesBoundTheGroupMaximum) {
    start(write_model());
    const auto counts = range_record(-1, -1, {0, 0, 5});
    const auto infos = range_record(-1, -1, {0, 1000, 5, 0});
    const auto counts2 = range_record(-2, -1, {0, 0, 5, 0, 0, 6});
    struct Case {
        const char* what;
        std::function<int16_t()> call;
    };
    const Case cases[] = {
        {"wrcountr -1..-1", [&] { return cnc_wrcountr(handle, static_cast<int16_t>(counts.size()), reinterpret_cast<const ToolLifeCountsRange*>(counts.data())); }},
        {"wrcountr -2..-1", [&] { return cnc_wrcountr(handle, static_cast<int16_t>(counts2.size()), reinterpret_cast<const ToolLifeCountsRange*>(counts2.data())); }},
        {"wrgrpinfo -1..-1", [&] { return cnc_wrgrpinfo(handle, static_cast<int16_t>(infos.size()), reinterpret_cast<const ToolLifeGroupInfoRange*>(infos.data())); }},
        {"clrcntinfo -1..-1", [&] { return cnc_clrcntinfo(handle, -1, -1); }},
        {"clrcntinfo -2..-1", [&] { return cnc_clrcntinfo(handle, -2, -1); }},
    };
    for (uint32_t max : {0xFFFFFFFFu, 0x8000u}) {
        sim::table_put_u32(node(), 138, 0, max);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", maximum " << max);
            clear_log();
            EXPECT_EQ(c.call(), -7);
            EXPECT_TRUE(log().empty());
        }
        uint32_t n = 1;
        const uint32_t one_count[1] = {5};
        EXPECT_EQ(toollife::write_tlife_counts(h(), 0xFFFFFFFF, 0xFFFFFFFF, &n, one_count), -7);
        EXPECT_EQ(toollife::clear_tlife_counts(h(), 0xFFFFFFFE, 0xFFFFFFFF), -7);
        EXPECT_TRUE(log().empty());
    }
    // At the largest maximum the last two groups are two requests.
    sim::table_put_u32(node(), 138, 0, 0x7FFF);
    tl->clear_status[0x7FFE] = 22;
    tl->clear_status[0x7FFF] = 22;
    clear_log();
    EXPECT_EQ(cnc_clrcntinfo(handle, 0x7FFE, 0x7FFF), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].args[0], 0x7FFEu);
    EXPECT_EQ(log()[1].args[0], 0x7FFFu);
    // A small maximum: -1 is above it.
    sim::table_put_u32(node(), 138, 0, 10);
    clear_log();
    for (const Case& c : cases) EXPECT_EQ(c.call(), 3) << c.what;
    EXPECT_TRUE(log().empty());
}

// The limits are read once per call: writing ten groups of a path with 200
// costs about ten times one group, not ten counts of all 200 groups.
TEST_F(ToolLifeTest, GroupWritesReadTheLimitsOncePerCall) {
    start(numbered_groups(200, 5));
    auto transfers_for = [&](int16_t groups) {
        std::vector<uint32_t> values;
        for (int16_t g = 0; g < groups; ++g) values.insert(values.end(), {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
        const auto rec = range_record(1, groups, values);
        const uint64_t before = ctrl().transfers;
        EXPECT_EQ(cnc_wrgrpinfo(handle, static_cast<int16_t>(rec.size()),
                                reinterpret_cast<const ToolLifeGroupInfoRange*>(rec.data())),
                  0);
        return ctrl().transfers - before;
    };
    const uint64_t one_group = transfers_for(1);
    const uint64_t ten_groups = transfers_for(10);
    EXPECT_LT(ten_groups, one_group + 9 * 40) << one_group << " transfers for one group";
}


}  // namespace

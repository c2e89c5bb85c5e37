// List exports: how a long list is cut into calls and requests, how it
// ends, what the count says afterwards, the refusals that send nothing, and
// answers that carry more than was asked.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/tools/tool_fixture.h"

namespace {

using tooltest::ToolTest;
using A = std::array<uint32_t, 3>;

class ToolLists : public ToolTest {
   protected:
    void SetUp() override {
        ToolTest::SetUp();
        start();
        clear_log();
    }
};

TEST_F(ToolLists, LongListsAreCutIntoCallsAndRequests) {
    {
        SCOPED_TRACE("cnc_regtool 20");
        std::vector<ToolRecord> recs(20);
        int16_t count = 20;
        EXPECT_EQ(cnc_regtool(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 20);
        EXPECT_EQ(args(), (std::vector<A>{{1, 4, 0}, {5, 4, 0}, {9, 4, 0}, {13, 4, 0}, {17, 3, 0}, {20, 1, 0}}));
    }
    {
        SCOPED_TRACE("cnc_regtool_f2 14");
        clear_log();
        std::vector<ToolRecordF2> recs(14);
        int16_t count = 14;
        EXPECT_EQ(cnc_regtool_f2(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(args(), (std::vector<A>{{1, 4, 0}, {5, 4, 0}, {9, 4, 0}, {13, 1, 0}, {14, 1, 0}}));
    }
    {
        SCOPED_TRACE("cnc_regmagazine 300");
        clear_log();
        std::vector<MagazineRecord> recs(300);
        int16_t count = 300;
        EXPECT_EQ(cnc_regmagazine(handle, &count, recs.data()), 0);
        EXPECT_EQ(count, 300);
        EXPECT_EQ(args(), (std::vector<A>{{160, 0, 0}, {96, 0, 0}, {44, 0, 0}}));
    }
    {
        SCOPED_TRACE("cnc_delmagazine 500");
        clear_log();
        std::vector<MagazineKey> keys(500);
        int16_t count = 500;
        EXPECT_EQ(cnc_delmagazine(handle, &count, keys.data()), 0);
        EXPECT_EQ(count, 500);
        EXPECT_EQ(args(), (std::vector<A>{{240, 0, 0}, {144, 0, 0}, {116, 0, 0}}));
    }
    {
        SCOPED_TRACE("cnc_rdtoollife_data 100");
        clear_log();
        std::vector<ToolLifeDataRecord> recs(100);
        int16_t count = 100;
        EXPECT_EQ(cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{5, 6, 0}, recs.data()), 0);
        EXPECT_EQ(count, 100);
        EXPECT_EQ(args(), (std::vector<A>{{1, 40, 0}, {41, 40, 0}, {81, 20, 0}}));
        ASSERT_EQ(log().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(log()[i].payload[0], 5);
            EXPECT_EQ(log()[i].payload[4], 6);
            EXPECT_EQ(log()[i].payload[8], i == 0 ? 1 : 0) << "request " << i;
        }
        EXPECT_EQ(recs[99].dwValues[0], 100u);
        EXPECT_EQ(recs[99].cByte1, 7);
    }
    {
        SCOPED_TRACE("cnc_rdtoollife_data 130");
        clear_log();
        std::vector<ToolLifeDataRecord> recs(130);
        int16_t count = 130;
        EXPECT_EQ(cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{0, 0, 1}, recs.data()), 0);
        EXPECT_EQ(count, 130);
        ASSERT_EQ(log().size(), 5u);  // 40, 40, 40, 8, then a call of 2
        EXPECT_EQ(log()[4].args[0], 129u);
        EXPECT_EQ(log()[4].payload[8], 0);  // third selector 1: never the flag
    }
    {
        SCOPED_TRACE("tool history 30");
        tsim->in_history.resize(40, tsim->in_history[0]);
        clear_log();
        std::vector<ToolHistoryRecord> recs(30);
        int16_t count = 30;
        EXPECT_EQ(cnc_rdtool_inhis(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 30);
        EXPECT_EQ(args(), (std::vector<A>{{1, 4, 0}, {5, 4, 0}, {9, 4, 0}, {13, 1, 0}, {14, 4, 0}, {18, 4, 0},
                                          {22, 4, 0}, {26, 1, 0}, {27, 4, 0}}));
        for (const auto& c : log()) EXPECT_EQ(c.count, 944);
    }
    {
        SCOPED_TRACE("cnc_srttl_getdata 30");
        clear_log();
        std::vector<SortedToolRecord> recs(30);
        int16_t count = 30;
        EXPECT_EQ(cnc_srttl_getdata(handle, 1, &count, 2, 3, 4, recs.data()), 0);
        EXPECT_EQ(count, 30);
        EXPECT_EQ(args(), (std::vector<A>{{1, 4, 2}, {5, 4, 2}, {9, 4, 2}, {13, 4, 2}, {17, 4, 2}, {21, 4, 2},
                                          {25, 4, 2}, {29, 2, 2}}));
        EXPECT_EQ(recs[29].wWord1, 30);
    }
    {
        SCOPED_TRACE("cnc_rdpot_property 45");
        clear_log();
        std::vector<PotPropertyRecord> recs(45);
        int16_t count = 45;
        EXPECT_EQ(cnc_rdpot_property(handle, 1, 3, &count, recs.data()), 0);
        EXPECT_EQ(count, 45);
        EXPECT_EQ(args(), (std::vector<A>{{1, 20, 3}, {1, 20, 23}, {1, 5, 43}}));
        EXPECT_EQ(recs[44].wWord1, 47);
        EXPECT_EQ(recs[44].dwValues3to12[0], 2u);
    }
}

TEST_F(ToolLists, ShortAnswersAndRequestBoundariesEndTheList) {
    {
        SCOPED_TRACE("tools 1-6, ten asked: the short second answer ends it");
        std::vector<ToolRecord> recs(10);
        int16_t count = 10;
        EXPECT_EQ(cnc_rdtool(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 6);
        EXPECT_EQ(args(), (std::vector<A>{{1, 4, 0}, {5, 4, 0}}));
        EXPECT_EQ(recs[5].dwFields1to4[0], 6u);
    }
    {
        SCOPED_TRACE("exactly four history records: the list ends at a request boundary");
        tsim->in_history.resize(4);
        std::vector<ToolHistoryRecord> recs(10);
        int16_t count = 10;
        EXPECT_EQ(cnc_rdtool_inhis(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(recs[3].wHeader[0], 4);
        EXPECT_EQ(recs[3].wHeader[1], 0x55);
        EXPECT_EQ(recs[3].Tool.dwFields1to4[0], 4u);
    }
    {
        SCOPED_TRACE("exactly eight tools: the same in one call of the implementation");
        for (uint32_t i = 7; i <= 8; ++i) tsim->tools[i] = sim::tool_wire(i);
        std::vector<ToolRecordF2> recs(12);
        int16_t count = 12;
        EXPECT_EQ(cnc_rdtool_f2(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 8);
    }
    {
        SCOPED_TRACE("exactly 19 tools, 30 asked: the second call is refused with 3");
        for (uint32_t i = 9; i <= 19; ++i) tsim->tools[i] = sim::tool_wire(i);
        std::vector<ToolRecord> recs(30);
        int16_t count = 30;
        EXPECT_EQ(cnc_rdtool(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 19);
    }
    {
        SCOPED_TRACE("a first request refused with 3");
        std::vector<ToolRecord> recs(4);
        int16_t count = 4;
        EXPECT_EQ(cnc_rdtool(handle, 50, &count, recs.data()), 3);
        EXPECT_EQ(count, 4);
        int16_t hcount = 3;
        std::vector<ToolHistoryRecord> hist(3);
        EXPECT_EQ(cnc_rdtool_outhis(handle, 50, &hcount, hist.data()), 3);
        EXPECT_EQ(hcount, 3);
    }
    {
        SCOPED_TRACE("a magazine read of 5 when 3 exist");
        std::vector<MagazineRecord> recs(5);
        for (int i = 0; i < 5; ++i) recs[i] = {{static_cast<int16_t>(i + 1), -7, -7}};
        int16_t count = 5;
        EXPECT_EQ(cnc_rdmagazine(handle, &count, recs.data()), 0);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(recs[2].wWords[1], 30);
        EXPECT_EQ(recs[3].wWords[1], -7);
        EXPECT_EQ(recs[4].wWords[1], -7);
    }
    {
        SCOPED_TRACE("a magazine word of -1 goes as FF FF and comes back as -1");
        MagazineRecord r = {{9, -1, 4}};
        int16_t count = 1;
        ASSERT_EQ(cnc_regmagazine(handle, &count, &r), 0);
        r = {{9, 0, 0}};
        ASSERT_EQ(cnc_rdmagazine(handle, &count, &r), 0);
        EXPECT_EQ(r.wWords[1], -1);
    }
    {
        SCOPED_TRACE("every magazine's properties: the answer says how many");
        MagPropertyRecord all[8] = {};
        int16_t count = -1;
        clear_log();
        EXPECT_EQ(cnc_rdmag_property(handle, &count, all), 0);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(all[2].wMagazine, 3);
        EXPECT_EQ(all[2].dwValues4to7[0], 9u);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].args[1], 0xFFFFFFFFu);
        EXPECT_EQ(log()[0].payload, std::vector<uint8_t>(224, 0));
    }
    for (size_t n : {size_t{40}, size_t{80}, size_t{0}}) {
        SCOPED_TRACE(testing::Message() << "tool-life lists of " << n << " records end with an empty answer");
        tsim->life_records.resize(n);
        tsim->life_d_records.resize(n);
        std::vector<ToolLifeDataRecord> recs(100);
        std::vector<ToolLifeDDataRecord> drecs(100);
        int16_t count = 100;
        EXPECT_EQ(cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{}, recs.data()), 0);
        EXPECT_EQ(count, static_cast<int16_t>(n));
        count = 100;
        EXPECT_EQ(cnc_rdtoollifed_data(handle, 1, 1, &count, drecs.data()), 0);
        EXPECT_EQ(count, static_cast<int16_t>(n));
    }
    {
        SCOPED_TRACE("a tool-life answer of 10 records ends the list");
        tsim->life_records.resize(10);
        std::vector<ToolLifeDataRecord> recs(50);
        int16_t count = 50;
        EXPECT_EQ(cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{}, recs.data()), 0);
        EXPECT_EQ(count, 10);
    }
}

TEST_F(ToolLists, CountsAfterAFailureSayWhatWasDone) {
    {
        SCOPED_TRACE("register with start 0: nothing registered");
        std::vector<ToolRecord> recs(5);
        int16_t count = 5;
        EXPECT_EQ(cnc_regtool(handle, 0, &count, recs.data()), 3);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(log().empty());
    }
    {
        SCOPED_TRACE("register refused in its second call: the records of the first");
        tsim->faults[0x20B4] = {9, -1, 0, false, 5};
        std::vector<ToolRecord> recs(25);
        int16_t count = 25;
        EXPECT_EQ(cnc_regtool(handle, 1, &count, recs.data()), 5);
        EXPECT_EQ(count, 19);
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("a pot read failing after one call: the records copied");
        tsim->requests.clear();
        tsim->faults[0x10CA] = {9, -1, 0, false, 1};
        std::vector<PotPropertyRecord> recs(45);
        int16_t count = 45;
        EXPECT_EQ(cnc_rdpot_property(handle, 1, 1, &count, recs.data()), 5);
        EXPECT_EQ(count, 20);
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("a pot write refused in its second request");
        tsim->requests.clear();
        tsim->faults[0x2165] = {9, -1, 0, false, 1};
        std::vector<PotPropertyRecord> recs(30);
        int16_t count = 30;
        EXPECT_EQ(cnc_wrpot_property(handle, 1, 1, &count, recs.data()), 5);
        EXPECT_EQ(count, 20);
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("a magazine read failing in its second call keeps the caller's records of that call");
        tsim->requests.clear();
        tsim->faults[0x1083] = {9, -1, 0, false, 2};
        std::vector<MagazineRecord> recs(300);
        for (int i = 0; i < 300; ++i) recs[static_cast<size_t>(i)] = {{static_cast<int16_t>(i % 3 + 1), -9, -9}};
        int16_t count = 300;
        EXPECT_EQ(cnc_rdmagazine(handle, &count, recs.data()), 5);
        EXPECT_EQ(count, 256);
        EXPECT_EQ(recs[256].wWords[1], -9);
        tsim->faults.clear();
    }
    {
        SCOPED_TRACE("deletes report the records deleted");
        int16_t count = -1;
        EXPECT_EQ(cnc_delmag_property(handle, &count, nullptr), 0);
        EXPECT_EQ(count, 3);
        count = 3;
        EXPECT_EQ(cnc_delpot_property(handle, 0, 98, &count), 0);
        EXPECT_EQ(count, 3);
        int16_t del = 4;
        EXPECT_EQ(cnc_deltool(handle, 1, &del), 0);
        EXPECT_EQ(del, 4);  // never written
    }
}

TEST_F(ToolLists, RefusalsSendNothing) {
    std::vector<ToolRecord> recs(4);
    std::vector<ToolHistoryRecord> hist(4);
    std::vector<PotPropertyRecord> pots(4);
    std::vector<MagPropertyRecord> mags(9);
    std::vector<ToolGeomRecord> geom(21);
    std::vector<ToolLifeDataRecord> life(4);
    std::vector<SortedToolRecord> sorted(4);
    std::vector<TlmgrNameEntry> names(4);
    uint8_t figures[40];
    int16_t count = 0;
    uint16_t value = 9;
    const int16_t words[2] = {1, 2};
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        int16_t result;
        int16_t count_after;  // -999: not checked
    };
    const std::vector<Case> cases = {
        {"rdtool 0", [&] { count = 0; return cnc_rdtool(handle, 1, &count, recs.data()); }, 2, 0},
        {"rdtool -3", [&] { count = -3; return cnc_rdtool(handle, 1, &count, recs.data()); }, 2, -3},
        {"regtool 0", [&] { count = 0; return cnc_regtool(handle, 1, &count, recs.data()); }, 2, 0},
        {"inhis 0", [&] { count = 0; return cnc_rdtool_inhis(handle, 1, &count, hist.data()); }, 2, 0},
        {"regmagazine -1", [&] {
             count = -1;
             MagazineRecord m{};
             return cnc_regmagazine(handle, &count, &m);
         }, 2, -1},
        {"rdtoollife_data 0",
         [&] { count = 0; return cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{}, life.data()); }, 2, 0},
        {"rdtoollifed_data start 0",
         [&] {
             count = 2;
             return cnc_rdtoollifed_data(handle, 1, 0, &count, reinterpret_cast<ToolLifeDDataRecord*>(life.data()));
         }, 3, 2},
        {"srttl_getdata 0", [&] { count = 0; return cnc_srttl_getdata(handle, 1, &count, 0, 0, 0, sorted.data()); }, 2, 0},
        {"rdtlmgr_name 0", [&] { count = 0; return cnc_rdtlmgr_name(handle, 0, 0, &count, names.data()); }, 2, 0},
        {"rdcstm_decfig -1", [&] { count = -1; return cnc_rdcstm_decfig(handle, 0, 0, &count, figures); }, 2, 0},
        {"rdpot 0", [&] { count = 0; return cnc_rdpot_property(handle, 0, 1, &count, pots.data()); }, 2, 0},
        {"wrpot 0", [&] { count = 0; return cnc_wrpot_property(handle, 0, 1, &count, pots.data()); }, 2, 0},
        {"delpot -2", [&] { count = -2; return cnc_delpot_property(handle, 0, 1, &count); }, 2, 0},
        {"rdtoolgeom 0", [&] { count = 0; return cnc_rdtoolgeom_tlm(handle, 1, &count, geom.data()); }, 2, 0},
        {"wrtoolgeom 21", [&] { count = 21; return cnc_wrtoolgeom_tlm(handle, 1, &count, geom.data()); }, 2, 0},
        {"pot search selector 2", [&] { value = 9; return cnc_btlfpotsrh(handle, 2, 1, 2, &value); }, 3, -999},
        {"tool out cause 0", [&] { return cnc_tool_out(handle, 0, words); }, 5, -999},
        {"tool out cause 6", [&] { return cnc_tool_out(handle, 6, words); }, 5, -999},
        {"toolsrch mode 2",
         [&] {
             ToolSearchSpec s{};
             int16_t r = 0;
             return cnc_toolsrch(handle, 0, 2, &s, &r);
         }, 4, -999},
        {"rdmag_property 0", [&] { count = 0; return cnc_rdmag_property(handle, &count, mags.data()); }, 2, 0},
        {"rdmag_property 9", [&] { count = 9; return cnc_rdmag_property(handle, &count, mags.data()); }, 2, 0},
        {"wrmag_property -2", [&] { count = -2; return cnc_wrmag_property(handle, &count, mags.data()); }, 2, 0},
        {"delmag_property 9", [&] {
             count = 9;
             const uint32_t numbers[9] = {};
             return cnc_delmag_property(handle, &count, numbers);
         }, 2, 0},
        {"null records", [&] { count = 2; return cnc_rdtool(handle, 1, &count, nullptr); }, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        h()->DetailError = LibDetailError{};
        EXPECT_EQ(c.call(), c.result);
        if (c.count_after != -999) {
            EXPECT_EQ(count, c.count_after);
        }
        EXPECT_TRUE(log().empty());
    }
    value = 9;
    EXPECT_EQ(cnc_btlfpotsrh(handle, 2, 1, 2, &value), 3);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(cnc_tool_out(handle, 6, words), 5);
    EXPECT_EQ(h()->DetailError.wNumber, 24);
}

TEST_F(ToolLists, FreeMinimumNumbersNeedToolManagement) {
    ToolFreeMinNumRecord r{};
    EXPECT_EQ(cnc_tool_srh_free_min_num(handle, &r), 0);
    EXPECT_EQ(r.wWords[0], 190);  // no free table flag: data table 190
    start(2, true, true);
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    EXPECT_EQ(cnc_tool_srh_free_min_num(handle, &r), 0);
    EXPECT_EQ(r.wWords[0], 210);
    EXPECT_EQ(r.wWords[1], 1);  // entry of path index 1
    start(1, false);
    r = ToolFreeMinNumRecord{};
    clear_log();
    EXPECT_EQ(cnc_tool_srh_free_min_num(handle, &r), 6);
    EXPECT_EQ(r.wWords[0], 0);
}

TEST_F(ToolLists, AnswersLargerThanAskedStayInsideTheBuffers) {
    {
        SCOPED_TRACE("tools: more records than asked are refused whole");
        tsim->faults[0x1082] = {0, -1, 3, false, 0};
        std::vector<ToolRecord> recs(3);
        int16_t count = 2;
        recs[2].dwFields1to4[0] = 0xA5A5A5A5;
        EXPECT_EQ(cnc_rdtool(handle, 1, &count, recs.data()), -7);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(recs[2].dwFields1to4[0], 0xA5A5A5A5u);
    }
    {
        SCOPED_TRACE("history: extra records inside the 944-byte room are dropped");
        tsim->faults[0x10B1] = {0, -1, 2, false, 0};
        std::vector<ToolHistoryRecord> recs(2);
        recs[1].wHeader[0] = 0xBEEF;
        int16_t count = 1;
        EXPECT_EQ(cnc_rdtool_inhis(handle, 1, &count, recs.data()), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(recs[1].wHeader[0], 0xBEEF);
        count = 4;
        std::vector<ToolHistoryRecord> four(4);
        EXPECT_EQ(cnc_rdtool_inhis(handle, 1, &count, four.data()), -7);
    }
    {
        SCOPED_TRACE("tool-life list: the list buffer holds more, the caller gets what it asked");
        tsim->faults[0x2118] = {0, -1, 5, false, 0};
        std::vector<ToolLifeDataRecord> recs(3);
        recs[2].dwValues[0] = 0x5A5A;
        int16_t count = 2;
        EXPECT_EQ(cnc_rdtoollife_data(handle, 1, &count, ToolLifeSelect{}, recs.data()), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(recs[2].dwValues[0], 0x5A5Au);
    }
    {
        SCOPED_TRACE("decimal figures: 40 answered, 5 asked");
        tsim->faults[0x10CC] = {0, -1, 35, false, 0};
        uint8_t figures[40];
        std::memset(figures, 0xCC, sizeof figures);
        int16_t count = 5;
        EXPECT_EQ(cnc_rdcstm_decfig(handle, 1, 2, &count, figures), 0);
        EXPECT_EQ(count, 5);
        EXPECT_EQ(figures[4], 3);
        EXPECT_EQ(figures[5], 0xCC);
    }
    {
        SCOPED_TRACE("names: more than the asked names' room");
        tsim->faults[0x10CB] = {0, -1, 2, false, 0};
        TlmgrNameEntry names[3];
        int16_t count = 2;
        EXPECT_EQ(cnc_rdtlmgr_name(handle, 0, 0, &count, names), -7);
        EXPECT_EQ(count, 0);
    }
    {
        SCOPED_TRACE("magazine properties: five answered, two asked");
        tsim->faults[0x10C9] = {0, -1, 3, false, 0};
        MagPropertyRecord recs[3] = {};
        recs[0].wMagazine = 1;
        recs[1].wMagazine = 2;
        recs[2].wMagazine = 0x7777;
        int16_t count = 2;
        EXPECT_EQ(cnc_rdmag_property(handle, &count, recs), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(recs[1].cValue1, 12);
        EXPECT_EQ(recs[2].wMagazine, 0x7777);
        count = -1;
        MagPropertyRecord all[8];
        tsim->faults[0x10C9] = {0, -1, 6, false, 0};  // nine records: more than the 224 bytes
        EXPECT_EQ(cnc_rdmag_property(handle, &count, all), -7);
        EXPECT_EQ(count, 0);
    }
    {
        SCOPED_TRACE("customisation words: more than 200 are refused, a short answer writes only its words");
        tsim->dsp_cstms.assign(250, 1);
        std::vector<uint16_t> words(300, 0xEEEE);
        EXPECT_EQ(cnc_rdtldspcstms(handle, words.data()), -7);
        EXPECT_EQ(words[0], 0xEEEE);
        tsim->dsp_cstms = {0x0102, 0x0304, 0x0506};
        EXPECT_EQ(cnc_rdtldspcstms(handle, words.data()), 0);
        EXPECT_EQ(words[2], 0x0506);
        EXPECT_EQ(words[3], 0xEEEE);
    }
    {
        SCOPED_TRACE("deletes: the number deleted lies within 0 and the count asked");
        struct Case {
            int16_t answered, asked, deleted;
        };
        for (const Case& c : {Case{-32768, 3, 3}, Case{-9, 3, 3}, Case{4, 3, 0}, Case{-2, 3, 2}, Case{-32768, -1, 8}}) {
            SCOPED_TRACE(testing::Message() << c.answered << " answered, " << c.asked << " asked");
            for (uint16_t command : {uint16_t{0x2166}, uint16_t{0x2167}}) {
                node().mailboxes.on(1, command, [answered = c.answered](const sim::MailboxCall&) {
                    sim::MailboxAnswer a;
                    a.count = answered;
                    return a;
                });
            }
            int16_t count = c.asked;
            const uint32_t numbers[8] = {1, 2, 3};
            EXPECT_EQ(cnc_delmag_property(handle, &count, numbers), 0);
            EXPECT_EQ(count, c.deleted);
            if (c.asked < 1) continue;
            count = c.asked;
            EXPECT_EQ(cnc_delpot_property(handle, 0, 1, &count), 0);
            EXPECT_EQ(count, c.deleted);
        }
    }
    {
        SCOPED_TRACE("geometry reads ask for at most 20");
        clear_log();
        std::vector<ToolGeomRecord> geom(30);
        int16_t count = 30;
        EXPECT_EQ(cnc_rdtoolgeom_tlm(handle, 1, &count, geom.data()), 0);
        EXPECT_EQ(count, 20);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].args[1], 20u);
    }
    {
        SCOPED_TRACE("an answer count of 0 ends a list with nothing");
        tsim->faults[0x10CA] = {0, -1, 0, true, 0};
        std::vector<PotPropertyRecord> pots(5);
        int16_t count = 5;
        EXPECT_EQ(cnc_rdpot_property(handle, 0, 1, &count, pots.data()), 0);
        EXPECT_EQ(count, 0);
    }
}

}  // namespace

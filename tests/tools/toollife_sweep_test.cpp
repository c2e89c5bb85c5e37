// Every tool-life export under link faults, which of them need the
// extended-function flag, and null records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/capability.h"
#include "tests/tools/toollife_fixture.h"

namespace {

using toollifetest::empty_group;
using toollifetest::numbered_groups;
using toollifetest::ToolLifeTest;

sim::ToolLifeModel sweep_model() {
    sim::ToolLifeModel m = numbered_groups(8, 5);
    m.groups[7] = empty_group();
    return m;
}

struct Export {
    const char* name;
    std::function<int16_t(uint16_t)> call;  // sane arguments: gives 0 on the model
    std::function<int16_t(uint16_t)> null_call;  // a null record: 5 (nullptr: no record to pass)
};

std::vector<Export> exports() {
    alignas(8) static uint8_t range[8 + 16 * 4];
    static ToolLifeCountRecord count_rec;
    static ToolLifeMaxRecord max_rec;
    static ToolLifeLimitsRecord limits;
    static ToolLifeGroupValueRecord value;
    static ToolLifeUsedGroupsRecord used;
    static uint16_t word;
    static ToolLifeGroupInfoRecord infos[3];
    static ToolLifeGroupStateRecord states[3];
    static ToolLifeExchangePair pairs[3];
    static uint32_t values[8];
    static ToolLifeUsedGroupWordsRecord used_words;
    static ToolLifeGroupOfToolRecord of;
    static ToolLifeGroupOfToolRecord16 of16;
    static ToolLifeItemRecord item;
    static ToolLifeToolRecord tool;
    static ToolLifeToolRecord2 tool2;
    alignas(8) static uint8_t group_tools[20 + 20 * 5];
    static ToolLifeToolData data[3];
    static int16_t n, found;
    auto* counts = reinterpret_cast<ToolLifeCountsRange*>(range);
    auto* infos_range = reinterpret_cast<ToolLifeGroupInfoRange*>(range);
    auto* words = reinterpret_cast<ToolLifeWordRange*>(range);
    auto set = [](int16_t first, int16_t last, std::initializer_list<uint32_t> v) {
        const ToolLifeRangeHeader hd{first, 0, last, 0};
        std::memcpy(range, &hd, sizeof hd);
        std::copy(v.begin(), v.end(), reinterpret_cast<uint32_t*>(range + 8));
    };
    return {
        {"cnc_rdngrp", [](uint16_t h) { return cnc_rdngrp(h, &count_rec); }, [](uint16_t h) { return cnc_rdngrp(h, nullptr); }},
        {"cnc_rdmaxgrp", [](uint16_t h) { return cnc_rdmaxgrp(h, &max_rec); }, [](uint16_t h) { return cnc_rdmaxgrp(h, nullptr); }},
        {"cnc_rdmaxtool", [](uint16_t h) { return cnc_rdmaxtool(h, &max_rec); }, [](uint16_t h) { return cnc_rdmaxtool(h, nullptr); }},
        {"cnc_rdtlinfo", [](uint16_t h) { return cnc_rdtlinfo(h, &limits); }, [](uint16_t h) { return cnc_rdtlinfo(h, nullptr); }},
        {"cnc_rdntool", [](uint16_t h) { return cnc_rdntool(h, 2, &value); }, [](uint16_t h) { return cnc_rdntool(h, 2, nullptr); }},
        {"cnc_rdlife", [](uint16_t h) { return cnc_rdlife(h, 2, &value); }, [](uint16_t h) { return cnc_rdlife(h, 2, nullptr); }},
        {"cnc_rdcount", [](uint16_t h) { return cnc_rdcount(h, 2, &value); }, [](uint16_t h) { return cnc_rdcount(h, 2, nullptr); }},
        {"cnc_rdcnttype", [](uint16_t h) { return cnc_rdcnttype(h, 2, &value); }, [](uint16_t h) { return cnc_rdcnttype(h, 2, nullptr); }},
        {"cnc_rdtoolrng", [=](uint16_t h) { return cnc_rdtoolrng(h, 1, 2, sizeof range, counts); }, [](uint16_t h) { return cnc_rdtoolrng(h, 1, 2, 100, nullptr); }},
        {"cnc_rdgrpinfo", [=](uint16_t h) { return cnc_rdgrpinfo(h, 1, 2, sizeof range, infos_range); }, [](uint16_t h) { return cnc_rdgrpinfo(h, 1, 2, 100, nullptr); }},
        {"cnc_rdusetlno", [=](uint16_t h) { return cnc_rdusetlno(h, 1, 3, sizeof range, words); }, [](uint16_t h) { return cnc_rdusetlno(h, 1, 3, 100, nullptr); }},
        {"cnc_rdusegrpid", [](uint16_t h) { return cnc_rdusegrpid(h, &used); }, [](uint16_t h) { return cnc_rdusegrpid(h, nullptr); }},
        {"cnc_rdcntover", [](uint16_t h) { return cnc_rdcntover(h, &word); }, [](uint16_t h) { return cnc_rdcntover(h, nullptr); }},
        {"cnc_rdgrpinfo2", [=](uint16_t h) { return cnc_rdgrpinfo2(h, 1, 3, sizeof range, words); }, [](uint16_t h) { return cnc_rdgrpinfo2(h, 1, 3, 100, nullptr); }},
        {"cnc_rdgrpinfo3", [=](uint16_t h) { return cnc_rdgrpinfo3(h, 1, 3, sizeof range, words); }, [](uint16_t h) { return cnc_rdgrpinfo3(h, 1, 3, 100, nullptr); }},
        {"cnc_rdgrpinfo4", [](uint16_t h) { return cnc_rdgrpinfo4(h, 1, 0, 2, &found, infos); }, [](uint16_t h) { return cnc_rdgrpinfo4(h, 1, 0, 2, &found, nullptr); }},
        {"cnc_rdtlgrp", [](uint16_t h) { n = 2; return cnc_rdtlgrp(h, 1, &n, states); }, [](uint16_t h) { n = 2; return cnc_rdtlgrp(h, 1, &n, nullptr); }},
        {"cnc_rdexchgtgrp", [](uint16_t h) { n = 3; return cnc_rdexchgtgrp(h, &n, pairs); }, [](uint16_t h) { n = 3; return cnc_rdexchgtgrp(h, &n, nullptr); }},
        {"cnc_rdtoolchggrp", [](uint16_t h) { return cnc_rdtoolchggrp(h, 1, 8, values); }, [](uint16_t h) { return cnc_rdtoolchggrp(h, 1, 8, nullptr); }},
        {"cnc_rdtlusegrp", [](uint16_t h) { return cnc_rdtlusegrp(h, &used_words); }, [](uint16_t h) { return cnc_rdtlusegrp(h, nullptr); }},
        {"cnc_rdgrpid2", [](uint16_t h) { return cnc_rdgrpid2(h, 201, &of); }, [](uint16_t h) { return cnc_rdgrpid2(h, 201, nullptr); }},
        {"cnc_rdgrpid", [](uint16_t h) { return cnc_rdgrpid(h, 201, &of16); }, [](uint16_t h) { return cnc_rdgrpid(h, 201, nullptr); }},
        {"cnc_rd1length", [](uint16_t h) { return cnc_rd1length(h, 2, 202, &item); }, [](uint16_t h) { return cnc_rd1length(h, 2, 202, nullptr); }},
        {"cnc_rd1radius", [](uint16_t h) { return cnc_rd1radius(h, 2, 202, &item); }, [](uint16_t h) { return cnc_rd1radius(h, 2, 202, nullptr); }},
        {"cnc_t1info", [](uint16_t h) { return cnc_t1info(h, 2, 0, &item); }, [](uint16_t h) { return cnc_t1info(h, 2, 0, nullptr); }},
        {"cnc_rd1tlifedat2", [](uint16_t h) { return cnc_rd1tlifedat2(h, 2, 203, &tool2); }, [](uint16_t h) { return cnc_rd1tlifedat2(h, 2, 203, nullptr); }},
        {"cnc_rd1tlifedata", [](uint16_t h) { return cnc_rd1tlifedata(h, 0, 0, &tool); }, [](uint16_t h) { return cnc_rd1tlifedata(h, 0, 0, nullptr); }},
        {"cnc_rd2length", [](uint16_t h) { return cnc_rd2length(h, 2, 2, &item); }, [](uint16_t h) { return cnc_rd2length(h, 2, 2, nullptr); }},
        {"cnc_rd2radius", [](uint16_t h) { return cnc_rd2radius(h, 2, 2, &item); }, [](uint16_t h) { return cnc_rd2radius(h, 2, 2, nullptr); }},
        {"cnc_t2info", [](uint16_t h) { return cnc_t2info(h, 2, 0, &item); }, [](uint16_t h) { return cnc_t2info(h, 2, 0, nullptr); }},
        {"cnc_toolnum", [](uint16_t h) { return cnc_toolnum(h, 2, 3, &item); }, [](uint16_t h) { return cnc_toolnum(h, 2, 3, nullptr); }},
        {"cnc_rd2tlifedata", [](uint16_t h) { return cnc_rd2tlifedata(h, 2, 1, &tool); }, [](uint16_t h) { return cnc_rd2tlifedata(h, 2, 1, nullptr); }},
        {"cnc_rdtoolgrp", [](uint16_t h) { return cnc_rdtoolgrp(h, 2, sizeof group_tools, reinterpret_cast<ToolLifeGroupToolsRecord*>(group_tools)); }, [](uint16_t h) { return cnc_rdtoolgrp(h, 2, 100, nullptr); }},
        {"cnc_rdtltool", [](uint16_t h) { n = 3; return cnc_rdtltool(h, 2, 1, &n, data); }, [](uint16_t h) { n = 3; return cnc_rdtltool(h, 2, 1, &n, nullptr); }},
        {"cnc_wrcountr", [=](uint16_t h) { set(1, 2, {3, 0, 7, 2, 0, 8}); return cnc_wrcountr(h, sizeof range, counts); }, [](uint16_t h) { return cnc_wrcountr(h, 100, nullptr); }},
        {"cnc_wrgrpinfo", [=](uint16_t h) { set(1, 1, {3, 1500, 7, 0}); return cnc_wrgrpinfo(h, sizeof range, infos_range); }, [](uint16_t h) { return cnc_wrgrpinfo(h, 100, nullptr); }},
        {"cnc_wrgrpinfo2", [=](uint16_t h) { set(1, 2, {5, 6}); return cnc_wrgrpinfo2(h, sizeof range, words); }, [](uint16_t h) { return cnc_wrgrpinfo2(h, 100, nullptr); }},
        {"cnc_wrgrpinfo3", [=](uint16_t h) { set(1, 2, {5, 6}); return cnc_wrgrpinfo3(h, sizeof range, words); }, [](uint16_t h) { return cnc_wrgrpinfo3(h, 100, nullptr); }},
        {"cnc_wrlife", [](uint16_t h) { const ToolLifeGroupValueRecord r{3, 4000}; return cnc_wrlife(h, &r); }, [](uint16_t h) { return cnc_wrlife(h, nullptr); }},
        {"cnc_wrcount", [](uint16_t h) { const ToolLifeGroupValueRecord r{3, 40}; return cnc_wrcount(h, &r); }, [](uint16_t h) { return cnc_wrcount(h, nullptr); }},
        {"cnc_wrcnttype", [](uint16_t h) { const ToolLifeGroupValueRecord r{3, 1}; return cnc_wrcnttype(h, &r); }, [](uint16_t h) { return cnc_wrcnttype(h, nullptr); }},
        {"cnc_deltlifegrp", [](uint16_t h) { return cnc_deltlifegrp(h, 7); }, nullptr},
        {"cnc_clrcntinfo", [](uint16_t h) { return cnc_clrcntinfo(h, 1, 2); }, nullptr},
        {"cnc_wr2tlifedata", [](uint16_t h) { const ToolLifeToolRecord r{2, 1, 201, 11, 22, 2}; return cnc_wr2tlifedata(h, &r); }, [](uint16_t h) { return cnc_wr2tlifedata(h, nullptr); }},
        {"cnc_wr1tlifedat2", [](uint16_t h) { const ToolLifeToolRecord2 r{2, 0, 202, 202, 12, -1, 2}; return cnc_wr1tlifedat2(h, &r); }, [](uint16_t h) { return cnc_wr1tlifedat2(h, nullptr); }},
        {"cnc_wr1tlifedata", [](uint16_t h) { const ToolLifeToolRecord r{2, 203, 203, 13, -1, 2}; return cnc_wr1tlifedata(h, &r); }, [](uint16_t h) { return cnc_wr1tlifedata(h, nullptr); }},
        {"cnc_instlifedt", [](uint16_t h) { const ToolLifeInsertRecord r{1, 1, 150}; return cnc_instlifedt(h, &r); }, [](uint16_t h) { return cnc_instlifedt(h, nullptr); }},
        {"cnc_deltlifedt", [](uint16_t h) { return cnc_deltlifedt(h, 3, 301); }, nullptr},
        {"cnc_wrtoolgrp", [](uint16_t h) { const ToolLifeNewGroupRecord r{8, 0, 0}; return cnc_wrtoolgrp(h, 800, &r); }, [](uint16_t h) { return cnc_wrtoolgrp(h, 800, nullptr); }},
        {"cnc_wr1length", [](uint16_t h) { const ToolLifeToolItemRecord r{2, 201, 31}; return cnc_wr1length(h, &r); }, [](uint16_t h) { return cnc_wr1length(h, nullptr); }},
        {"cnc_wr1radius", [](uint16_t h) { const ToolLifeToolItemRecord r{2, 201, 32}; return cnc_wr1radius(h, &r); }, [](uint16_t h) { return cnc_wr1radius(h, nullptr); }},
        {"cnc_wrt1info", [](uint16_t h) { const ToolLifeToolItemRecord r{2, 201, 3}; return cnc_wrt1info(h, &r); }, [](uint16_t h) { return cnc_wrt1info(h, nullptr); }},
        {"cnc_wr2length", [](uint16_t h) { const ToolLifeItemRecord r{2, 2, 33}; return cnc_wr2length(h, &r); }, [](uint16_t h) { return cnc_wr2length(h, nullptr); }},
        {"cnc_wr2radius", [](uint16_t h) { const ToolLifeItemRecord r{2, 2, 34}; return cnc_wr2radius(h, &r); }, [](uint16_t h) { return cnc_wr2radius(h, nullptr); }},
        {"cnc_wrt2info", [](uint16_t h) { const ToolLifeItemRecord r{2, 2, 3}; return cnc_wrt2info(h, &r); }, [](uint16_t h) { return cnc_wrt2info(h, nullptr); }},
        {"cnc_wrtoolnum", [](uint16_t h) { const ToolLifeItemRecord r{2, 3, 299}; return cnc_wrtoolnum(h, &r); }, [](uint16_t h) { return cnc_wrtoolnum(h, nullptr); }},
    };
}

constexpr size_t kExports = 56;

class ToolLifeSweep : public ToolLifeTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ToolLifeSweep, ExportPassesTheLinkFaultSweep) {
    const sim::ToolLifeModel base = sweep_model();
    start(base);
    cnc_freelibhndl(handle);
    handle = 0;
    const auto all = exports();
    ASSERT_EQ(all.size(), kExports);
    const Export& e = all[GetParam()];
    SCOPED_TRACE(e.name);
    // Writes change the tables: every run starts from the same groups (laid
    // out by the simulator, no link transfer).
    const auto run = [&](uint16_t hd) {
        tl->models[0] = base;
        relay_out();
        return e.call(hd);
    };
    const uint16_t hd = open();
    EXPECT_EQ(run(hd), 0) << "the export works before the sweep";
    cnc_freelibhndl(hd);
    testsupport::link_fault_sweep(*lib, run);
}

INSTANTIATE_TEST_SUITE_P(Exports, ToolLifeSweep, ::testing::Range<size_t>(0, kExports));

TEST_F(ToolLifeTest, CapabilityRowsAndNullRecords) {
    start(sweep_model());
    std::vector<testsupport::CapabilityCase> cases;
    for (const Export& e : exports()) cases.push_back({e.name, e.call});
    testsupport::expect_capability_rows(ctrl(), handle, "toollife", cases);
    for (const Export& e : exports()) {
        if (!e.null_call) continue;
        SCOPED_TRACE(e.name);
        clear_log();
        EXPECT_EQ(e.null_call(handle), 5);
        EXPECT_TRUE(log().empty());
    }
}

}  // namespace

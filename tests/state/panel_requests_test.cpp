// The requests of the restart, panel, clock and maintenance exports, and the
// link-fault sweep of every one of them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/state/panel_fixture.h"
#include "tests/support/named_runs.h"
#include "tests/support/requests.h"

namespace {

using paneltest::PanelTest;
using testsupport::NamedRun;
using testsupport::RequestCase;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMinus1 = 0xFFFFFFFFu;

TEST_F(PanelTest, ExportsSendTheirRequests) {
    RestartInfoRecord info{};
    BlockCountRecord blocks{};
    BlockRestartRecord brestart{};
    OverstoreRecord over{};
    uint32_t mode[4] = {};
    PanelSignalRecord panel{}, panel_read{};
    panel.wMask = 1;
    GeneralSignalRecord gen{0, 1, 1, 0};
    GeneralSignalRecord2 gen2{0, 4, 0};
    SignalNameRecord names{};
    names.wMask = 2;
    std::memcpy(names.cNames[1], "ABCDEFGH", 8);
    SignalNameRecord2 names2{};
    names2.wMask = 0x8000;
    GeneralSignalRecord gen_read{};
    GeneralSignalRecord2 gen2_read{};
    SignalNameRecord names_read{};
    SignalNameRecord2 names2_read{};
    uint16_t switches = 0;
    ClockRecord date{0, 0, {2024, 5, 7}};
    TimerRecord timer{{1, 2}};
    PmMachineItemName pm_names[3] = {{"A"}, {"B"}, {"C"}};
    PmItemRecord items[2] = {}, read_items[2] = {};
    PmMachineItemName read_names[3] = {};
    std::strcpy(items[0].cName, "X");
    std::strcpy(items[1].cName, "Y");
    int16_t count = 0;
    const std::vector<RequestCase> cases = {
        {"restart information", [&](uint16_t hd) { return cnc_rdprstrinfo(hd, &info); },
         {{0, 0x1015, {0, 34, 0}, 0, 0}, {0, 0x1016, {0, 1, 0}, 0, 0}, {0, 0x1017, {0, 0, 0}, 0, 0},
          {0, 0x1018, {0, 0, 0}, 0, 0}}, 0},
        {"restart information alias", [&](uint16_t hd) { return cnc_rdprstrinfom(hd, &info); },
         {{0, 0x1015, {0, 34, 0}, 0, 0}, {0, 0x1016, {0, 1, 0}, 0, 0}, {0, 0x1017, {0, 0, 0}, 0, 0},
          {0, 0x1018, {0, 0, 0}, 0, 0}}, 0},
        {"block count from the tables", [&](uint16_t hd) { return cnc_rdblockcount(hd, &blocks); }, {}, 0},
        {"block restart from the tables", [&](uint16_t hd) { return cnc_rdbrstrinfo(hd, &brestart); }, {}, 0},
        {"restart search", [](uint16_t hd) { return cnc_rstrseqsrch(hd, 12, 5, 1, 1); },
         {{1, 0x2020, {3, 0, 5}, 1, 1, Bytes{0, 0, 0, 12}}}, 0},
        {"restart search with option", [](uint16_t hd) { return cnc_rstrseqsrch2(hd, 12, 5, 0, 1, 7); },
         {{1, 0x2020, {1, 7, 5}, 1, 1}}, 0},
        {"first selector before the second", [](uint16_t hd) { return cnc_rstrseqsrch2(hd, 1, 1, 2, 5, 0); }, {}, 3},
        {"second selector", [](uint16_t hd) { return cnc_rstrseqsrch2(hd, 1, 1, 0, 2, 0); }, {}, 4},
        {"restart axis 1", [](uint16_t hd) { return cnc_setrstraxis(hd, 1); }, {{1, 0x2198, {0, 0, 0}, 0, 0}}, 0},
        {"restart axis 0 unchecked", [](uint16_t hd) { return cnc_setrstraxis(hd, 0); },
         {{1, 0x2198, {0, kMinus1, 0}, 0, 0}}, 0},
        {"clear restart axis", [](uint16_t hd) { return cnc_clrrstraxis(hd); }, {{1, 0x2198, {1, 0, 0}, 0, 0}}, 0},
        {"read overstore", [&](uint16_t hd) { return cnc_rdoverstore(hd, &over); }, {{0, 0x1091, {0, 0, 0}, 8, 20}}, 0},
        {"write overstore", [&](uint16_t hd) { return cnc_wroverstore(hd, &over); }, {{1, 0x20E4, {0, 0, 0}, 8, 20}}, 0},
        {"clear overstore", [](uint16_t hd) { return cnc_clroverstore(hd); }, {{1, 0x20E5, {0, 0, 0}, 0, 0}}, 0},
        {"change overstore", [](uint16_t hd) { return cnc_chgoverstore(hd); }, {{1, 0x20E6, {0, 0, 0}, 0, 0}}, 0},
        {"overstore mode", [&](uint16_t hd) { return cnc_rdoverstoremode(hd, mode); }, {{0, 0x1092, {0, 0, 0}, 1, 4}}, 0},
        {"null record", [](uint16_t hd) { return cnc_rdoverstore(hd, nullptr); }, {}, 5},
        // Operator panel.
        {"panel words", [&](uint16_t hd) { return cnc_rdopnlsgnl(hd, 0x1FFF, &panel_read); }, {{0, 0x101A, {0, 0, 0}, 0, 0}}, 0},
        {"panel word 0", [&](uint16_t hd) { return cnc_wropnlsgnl(hd, &panel); },
         {{1, 0x2018, {0, 0, 0}, 1, 1, Bytes{0, 0, 0, 3}}}, 0},
        {"general signals", [&](uint16_t hd) { return cnc_rdopnlgnrl(hd, 1, &gen_read); }, {{0, 0x101B, {0, 15, 0}, 0, 0}}, 0},
        {"general signals 16", [&](uint16_t hd) { return cnc_rdopnlgnrl2(hd, 1, &gen2_read); },
         {{0, 0x101B, {0, 15, 0}, 0, 0}}, 0},
        {"general signal 0", [&](uint16_t hd) { return cnc_wropnlgnrl(hd, &gen); },
         {{1, 0x2019, {0, 0, 0}, 1, 1, Bytes{0, 0, 0, 1}}}, 0},
        {"general signal 2", [&](uint16_t hd) { return cnc_wropnlgnrl2(hd, &gen2); },
         {{1, 0x2019, {2, 2, 0}, 1, 1, Bytes{0, 0, 0, 0}}}, 0},
        {"signal name 1", [&](uint16_t hd) { return cnc_rdopnlgsname(hd, 2, &names_read); }, {{0, 0x1022, {1, 0, 0}, 0, 0}}, 0},
        {"signal name 15", [&](uint16_t hd) { return cnc_rdopnlgsname2(hd, 0x8000, &names2_read); },
         {{0, 0x1022, {15, 0, 0}, 0, 0}}, 0},
        {"write signal name 1", [&](uint16_t hd) { return cnc_wropnlgsname(hd, &names); },
         {{1, 0x2028, {1, 0, 0}, 4, 8, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}}}, 0},
        {"write signal name 15", [&](uint16_t hd) { return cnc_wropnlgsname2(hd, &names2); },
         {{1, 0x2028, {15, 0, 0}, 4, 8}}, 0},
        {"menu switches", [&](uint16_t hd) { return cnc_rdmenuswitch(hd, &switches); }, {{0, 0x1021, {0, 15, 0}, 0, 0}}, 0},
        {"menu switches 1 and 2", [](uint16_t hd) { return cnc_wrmenuswitch(hd, 6, 2); },
         {{1, 0x2027, {1, 2, 0}, 1, 2, Bytes{0, 0, 0, 1, 0, 0, 0, 0}}}, 0},
        // Clock and timers.
        {"clock from the tables", [&](uint16_t hd) { return cnc_gettimer(hd, &date); }, {}, 0},
        {"set the date", [&](uint16_t hd) { date = {0, 0, {2024, 5, 7}}; return cnc_settimer(hd, &date); },
         {{1, 0x2009, {0, 0, 0}, 1, 3, Bytes{0, 0, 7, 0xE8, 0, 0, 0, 5, 0, 0, 0, 7}}}, 0},
        {"read timer", [&](uint16_t hd) { return cnc_rdtimer(hd, 2, &timer); }, {{0, 0x0056, {2, 0, 0}, 0, 0}}, 0},
        {"write timer", [&](uint16_t hd) { return cnc_wrtimer(hd, 2, &timer); }, {{1, 0x205A, {2, 0, 0}, 1, 2}}, 0},
        // Maintenance.
        {"machine item names", [&](uint16_t hd) { count = 3; return cnc_rdpm_mcnitem(hd, 2, &count, read_names); },
         {{0, 0x105F, {2, 3, 0}, 0, 0}}, 0},
        {"write machine item names", [&](uint16_t hd) { return cnc_wrpm_mcnitem(hd, 2, 2, pm_names); },
         {{1, 0x2084, {2, 2, 0}, 8, 124}}, 0},
        {"items", [&](uint16_t hd) { count = 2; return cnc_rdpm_item(hd, 1, &count, read_items); },
         {{0, 0x1061, {1, 2, 0}, 0, 0}}, 0},
        {"items past the last", [&](uint16_t hd) { count = 2; return cnc_rdpm_item(hd, 9, &count, read_items); },
         {{0, 0x1061, {9, 2, 0}, 0, 0}}, 0},
        {"write items", [&](uint16_t hd) { return cnc_wrpm_item(hd, 1, 1, 2, items); },
         {{1, 0x2085, {1, 1, 2}, 8, 160}}, 0},
        {"save", [](uint16_t hd) { return cnc_save_maint(hd); }, {{1, 0x2134, {0, 0, 0}, 1, 0}}, 0},
        {"clear", [](uint16_t hd) { return cnc_clear_maint(hd); }, {{1, 0x2135, {0, 0, 0}, 1, 0}}, 0},
        {"no items", [&](uint16_t hd) { return cnc_wrpm_item(hd, 1, 1, 0, items); }, {}, 2},
    };
    testsupport::expect_requests(ctrl(), handle, cases);

    // Without an option the search is flagged; with one it is not.
    clear_log();
    ASSERT_EQ(cnc_rstrseqsrch(handle, 1, 1, 0, 0), 0);
    ASSERT_EQ(cnc_rstrseqsrch2(handle, 1, 1, 0, 0, 7), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].flags & 0x80, 0x80);
    EXPECT_EQ(log()[1].flags & 0x80, 0);
}

struct SweepRecords {
    SweepRecords() {
        panel.wMask = 0x0011;
        names.wMask = 3;
        names2.wMask = 3;
        std::strcpy(items[0].cName, "X");
        std::strcpy(items[1].cName, "Y");
    }
    RestartInfoRecord info{};
    BlockCountRecord blocks{};
    BlockRestartRecord brestart{};
    OverstoreRecord over{};
    uint32_t mode[4] = {};
    PanelSignalRecord panel{}, panel_read{};
    GeneralSignalRecord gen{0, 3, 1, 0};
    GeneralSignalRecord2 gen2{0, 3, 1};
    SignalNameRecord names{};
    SignalNameRecord2 names2{};
    GeneralSignalRecord gen_read{};
    GeneralSignalRecord2 gen2_read{};
    SignalNameRecord names_read{};
    SignalNameRecord2 names2_read{};
    uint16_t switches = 0;
    ClockRecord clock{1, 0, {1, 2, 3}};
    TimerRecord timer{};
    PmMachineItemName pm_names[2] = {{"A"}, {"B"}};
    PmItemRecord items[2] = {}, read_items[2] = {};
    PmMachineItemName read_names[2] = {};
    int16_t count = 0;
};

// Every export with its records in `r`, named by export (and by the item
// kind where one export is swept more than once).
std::vector<NamedRun> sweep_exports(SweepRecords& r) {
    return {
        {"cnc_rdprstrinfo", [&r](uint16_t h) { return cnc_rdprstrinfo(h, &r.info); }},
        {"cnc_rdprstrinfom", [&r](uint16_t h) { return cnc_rdprstrinfom(h, &r.info); }},
        {"cnc_rdblockcount", [&r](uint16_t h) { return cnc_rdblockcount(h, &r.blocks); }},
        {"cnc_rdbrstrinfo", [&r](uint16_t h) { return cnc_rdbrstrinfo(h, &r.brestart); }},
        {"cnc_rstrseqsrch", [](uint16_t h) { return cnc_rstrseqsrch(h, 1, 1, 0, 0); }},
        {"cnc_rstrseqsrch2", [](uint16_t h) { return cnc_rstrseqsrch2(h, 1, 1, 0, 0, 1); }},
        {"cnc_setrstraxis", [](uint16_t h) { return cnc_setrstraxis(h, 1); }},
        {"cnc_clrrstraxis", [](uint16_t h) { return cnc_clrrstraxis(h); }},
        {"cnc_rdoverstore", [&r](uint16_t h) { return cnc_rdoverstore(h, &r.over); }},
        {"cnc_wroverstore", [&r](uint16_t h) { return cnc_wroverstore(h, &r.over); }},
        {"cnc_clroverstore", [](uint16_t h) { return cnc_clroverstore(h); }},
        {"cnc_chgoverstore", [](uint16_t h) { return cnc_chgoverstore(h); }},
        {"cnc_rdoverstoremode", [&r](uint16_t h) { return cnc_rdoverstoremode(h, r.mode); }},
        {"cnc_rdopnlsgnl", [&r](uint16_t h) { return cnc_rdopnlsgnl(h, 0x1FFF, &r.panel_read); }},
        {"cnc_wropnlsgnl", [&r](uint16_t h) { return cnc_wropnlsgnl(h, &r.panel); }},
        {"cnc_rdopnlgnrl", [&r](uint16_t h) { return cnc_rdopnlgnrl(h, 0xFF, &r.gen_read); }},
        {"cnc_wropnlgnrl", [&r](uint16_t h) { return cnc_wropnlgnrl(h, &r.gen); }},
        {"cnc_rdopnlgnrl2", [&r](uint16_t h) { return cnc_rdopnlgnrl2(h, 0xFFFF, &r.gen2_read); }},
        {"cnc_wropnlgnrl2", [&r](uint16_t h) { return cnc_wropnlgnrl2(h, &r.gen2); }},
        {"cnc_rdopnlgsname", [&r](uint16_t h) { return cnc_rdopnlgsname(h, 3, &r.names_read); }},
        {"cnc_wropnlgsname", [&r](uint16_t h) { return cnc_wropnlgsname(h, &r.names); }},
        {"cnc_rdopnlgsname2", [&r](uint16_t h) { return cnc_rdopnlgsname2(h, 3, &r.names2_read); }},
        {"cnc_wropnlgsname2", [&r](uint16_t h) { return cnc_wropnlgsname2(h, &r.names2); }},
        {"cnc_rdmenuswitch", [&r](uint16_t h) { return cnc_rdmenuswitch(h, &r.switches); }},
        {"cnc_wrmenuswitch", [](uint16_t h) { return cnc_wrmenuswitch(h, 0x0F0F, 0x0505); }},
        {"cnc_gettimer", [&r](uint16_t h) { return cnc_gettimer(h, &r.clock); }},
        {"cnc_settimer", [&r](uint16_t h) { return cnc_settimer(h, &r.clock); }},
        {"cnc_rdtimer", [&r](uint16_t h) { return cnc_rdtimer(h, 1, &r.timer); }},
        {"cnc_wrtimer", [&r](uint16_t h) { return cnc_wrtimer(h, 1, &r.timer); }},
        {"cnc_rdpm_mcnitem", [&r](uint16_t h) { r.count = 2; return cnc_rdpm_mcnitem(h, 1, &r.count, r.read_names); }},
        {"cnc_wrpm_mcnitem", [&r](uint16_t h) { return cnc_wrpm_mcnitem(h, 1, 2, r.pm_names); }},
        {"cnc_rdpm_item", [&r](uint16_t h) { r.count = 2; return cnc_rdpm_item(h, 1, &r.count, r.read_items); }},
        {"cnc_wrpm_item_kind_minus1", [&r](uint16_t h) { return cnc_wrpm_item(h, 1, -1, 2, r.items); }},
        {"cnc_wrpm_item_kind0", [&r](uint16_t h) { return cnc_wrpm_item(h, 1, 0, 2, r.items); }},
        {"cnc_save_maint", [](uint16_t h) { return cnc_save_maint(h); }},
        {"cnc_clear_maint", [](uint16_t h) { return cnc_clear_maint(h); }},
    };
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kSweepGroups = {
    {"Restart", "cnc_rdprstrinfo"},
    {"Overstore", "cnc_rdoverstore"},
    {"PanelSignals", "cnc_rdopnlsgnl"},
    {"MenuAndClock", "cnc_rdmenuswitch"},
    {"Maintenance", "cnc_rdpm_mcnitem"},
};

std::vector<std::string> sweep_group_names() {
    SweepRecords probe;
    return testsupport::group_names(sweep_exports(probe), kSweepGroups);
}

class PanelSweepTest : public PanelTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PanelSweepTest, ExportsPassTheLinkFaultSweep) {
    close();
    SweepRecords r;
    const std::vector<NamedRun> rows = sweep_exports(r);
    for (const NamedRun* row : testsupport::group_rows(rows, kSweepGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        testsupport::link_fault_sweep(*lib, row->run);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, PanelSweepTest, ::testing::ValuesIn(sweep_group_names()), testsupport::row_name);

}  // namespace

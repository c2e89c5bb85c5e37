// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/diagnosis/servo_fixture.h"

namespace {

using servotest::ServoSetup;
using servotest::ServoTest;
using Run = std::function<int16_t(uint16_t)>;

// Runs the calls in order and gives the first result that is not `ok`.
int16_t in_turn(std::initializer_list<std::function<int16_t()>> calls) {
    // The functions belong to the caller's braced list, which lives until in_turn returns, so they
    // are run by reference and not kept. Calls after a failing one are not made.
    for (const auto& c : calls)
        if (const int16_t r = c(); r != 0) return r;
    return 0;
}

// Gives one entry for each export, or for each whole stream, with arguments meant to succeed on a
// node with two paths and selector 1. The position in the list is the test parameter, so inserting
// an entry renumbers the tests after it.
std::vector<Run> export_calls() {
    // The returned functions run after this function has ended, so everything they point to must
    // be static. The runs share these objects; inputs that a call may change, such as count and
    // length, are set inside the run because the sweep can repeat it.
    static int16_t count;
    static VrexAmpRecord amps[30];
    static VrexPulseModuleRecord mods[20];
    static VrexAxisRecord axes[6];
    static VrexMainteRecord maint[6];
    static VrexInfoRecord info;
    static const uint16_t numbers[40] = {};
    static ServoIdRecord sid;
    static SpindleIdRecord pid;
    static FtrqInfo finfo;
    static uint32_t u32v, values[10];
    static uint16_t u16v, statuses[72], words[10], words2[10], data[3], status;
    static int16_t length;
    static LrnInfoRecord linfo;
    static LrnInfoListRecord list[4];
    static LrnProfileComment comments[60];
    // The stream reads may fill all 400 bytes of buffer, while the stream writes send its first
    // 100, whatever they hold.
    static char buffer[400], t1[242], t2[130];
    // The values for the two paths are 1 and 0, both allowed.
    static const int16_t flags[10] = {1, 0};
    static PtAxisTableStatus ax;
    static PtSpindleTableStatus sp;
    static PtAuxFuncTableStatus af;
    return {
        [](uint16_t h) { count = 30; return cnc_rdvrex_amp(h, 2, 1, &count, amps); },
        [](uint16_t h) { return cnc_wrvrex_axis_num(h, 2, 1, 40, numbers); },
        [](uint16_t h) { count = 20; return cnc_rdvrex_plsmod(h, 2, 1, &count, mods); },
        [](uint16_t h) { count = 6; return cnc_rdvrex_axis(h, 1, &count, axes); },
        [](uint16_t h) { return cnc_wrvrex_axis(h, 1, 0, 6, axes); },
        [](uint16_t h) { count = 6; return cnc_rdvrex_mainte(h, 1, &count, maint); },
        [](uint16_t h) { return cnc_rdvrex_info(h, &info); },
        [](uint16_t h) { return cnc_vrex_autoset(h, 1); },
        [](uint16_t h) { return cnc_vrex_reset(h, 1); },
        [](uint16_t h) { return cnc_rdservoid(h, 1, 1, &sid); },
        [](uint16_t h) { return cnc_rdspindleid(h, 1, 1, &pid); },
        [](uint16_t h) { return cnc_rdfromservoid(h, 1, &sid); },
        [](uint16_t h) { return cnc_rdfromspindleid(h, 1, &pid); },
        [](uint16_t h) { return cnc_wrfromservoid(h, 1, &sid); },
        [](uint16_t h) { return cnc_wrfromspindleid(h, 1, &pid); },
        [](uint16_t h) { return cnc_clrfromsvspid(h); },
        [](uint16_t h) { return cnc_ftrq_from_save(h); },
        [](uint16_t h) { return cnc_ftrq_from_load(h); },
        [](uint16_t h) { return cnc_ftrq_data_copy(h); },
        [](uint16_t h) { return cnc_rdftrq_storecount(h, 0, &u32v); },
        [](uint16_t h) { return cnc_rdftrq_info(h, 1, &finfo); },
        [](uint16_t h) { return cnc_rdftrq_data(h, 0, 2, &u16v, &u32v); },
        [](uint16_t h) { return cnc_reqsvgtung(h, 1); },
        [](uint16_t h) { return cnc_stopsvgtung(h); },
        [](uint16_t h) { length = 144; return cnc_rdsvgtungstat(h, &length, statuses); },
        [](uint16_t h) { return cnc_rdlrntrnsdata(h, 2, data); },
        [](uint16_t h) { return cnc_rdlrninfo(h, 1, &linfo); },
        [](uint16_t h) { return cnc_wrlrninfo(h, 1, 2, "TEXT"); },
        [](uint16_t h) { return cnc_clrlrncrnt(h); },
        [](uint16_t h) { return cnc_backuplrn(h); },
        [](uint16_t h) { return cnc_restorlrn(h); },
        [](uint16_t h) { return cnc_punchlrncrnt(h, "P"); },
        [](uint16_t h) { return cnc_readlrncrnt(h, "R"); },
        [](uint16_t h) { return cnc_stoplrntrns(h); },
        [](uint16_t h) { return cnc_statlrntrns(h); },
        [](uint16_t h) { count = 4; return cnc_rdlrninfol(h, 1, 1, &count, list); },
        [](uint16_t h) { count = 60; return cnc_rdlrnprfcmnt(h, 1, 0, &count, comments); },
        [](uint16_t h) { return cnc_wrlrnprf(h, 1, 2, "PRF"); },
        [](uint16_t h) {
            // The steps capture h by value and reach the buffers directly, since those are static.
            return in_turn({[h] { return cnc_svdtstartrd(h, 1); },
                            [h] {
                                // A fresh variable for each run restores the full room of 400
                                // bytes, even if an earlier run shortened it.
                                uint32_t n = sizeof buffer;
                                return cnc_svdtrddata(h, &status, &n, buffer);
                            },
                            [h] { return cnc_svdtendrd(h); }});
        },
        [](uint16_t h) {
            return in_turn({[h] { return cnc_svdtstartwr(h, 1); },
                            [h] {
                                uint32_t n = 100;
                                return cnc_svdtwrdata(h, &status, &n, buffer);
                            },
                            [h] {
                                // A -1 here means that the first phase went well, but in_turn
                                // would stop at it. It is turned into 0 so that the second end
                                // call follows; every other code passes through unchanged and,
                                // unless it is 0, ends the run.
                                const int16_t r = cnc_svdtendwr(h);  // the first phase answers -1
                                return r == -1 ? int16_t{0} : r;
                            },
                            [h] { return cnc_svdtendwr(h); }});
        },
        [](uint16_t h) { return cnc_svdtstopexec(h); },
        [](uint16_t h) { return cnc_startptcnv(h, flags); },
        [](uint16_t h) { return cnc_rdptcnvinfo(h, words, values, words2); },
        [](uint16_t h) { return cnc_rdptcnvalm(h, &u32v, t1, t2); },
        [](uint16_t h) { return cnc_rdptexedistalm(h, &u32v); },
        [](uint16_t h) { return cnc_rdptaxitablestatus(h, 0, 2, &ax); },
        [](uint16_t h) { return cnc_rdptsptablestatus(h, 0, 1, &sp); },
        [](uint16_t h) { return cnc_rdptaxfunctablestatus(h, 0, &af); },
        [](uint16_t h) { return cnc_clrptdata(h); },
        [](uint16_t h) {
            // A fault in any of the three steps becomes the result of the whole run, and the steps
            // after it are skipped.
            return in_turn({[h] { return cnc_ptdwnstart(h); },
                            [h] {
                                uint32_t n = 100;
                                return cnc_ptdownload(h, &n, buffer);
                            },
                            [h] { return cnc_ptdwnend(h); }});
        },
        [](uint16_t h) { return cnc_ptlink(h, 1); },
    };
}

// 57 exports; the stream ones run as start, data and end.
constexpr size_t kRuns = 51;

// Adds an index parameter to the common fixture, so each run gets a test and a freshly started
// node of its own.
class ServoSweep : public ServoTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ServoSweep, ExportPassesTheLinkFaultSweep) {
    ServoSetup s;
    s.paths = 2;
    // Selector 1 is needed for the download run, whose start is refused with 4 in the default
    // setup.
    s.selector = 1;
    start(s);
    // The handle that start opened is given back first, as the sweep is handed the library and not
    // this handle. Zero keeps the freed number from being used again.
    cnc_freelibhndl(handle);
    handle = 0;
    // The list needs a name: run below is a reference into it and would dangle if the vector were
    // a temporary.
    const auto runs = export_calls();
    // 48 exports run alone and nine are grouped into three streams, which gives 51 entries for 57
    // exports. A shorter list would put the index below out of range, and a longer one would leave
    // entries that no test runs.
    ASSERT_EQ(runs.size(), kRuns);
    const auto& run = runs[GetParam()];
    testsupport::SweepOptions options;
    // The hook reaches the node through this, so it may be called only while the fixture lives;
    // the sweep finishes within the test body.
    options.reset = [this] { node().mailboxes.answer_all(node()); };
    testsupport::link_fault_sweep(*lib, run, options);
}

// The end of the range is excluded, so the indexes are 0 to 50. A failure names its index: 38, for
// example, is the servo data read stream.
INSTANTIATE_TEST_SUITE_P(Exports, ServoSweep, ::testing::Range<size_t>(0, kRuns));

}  // namespace

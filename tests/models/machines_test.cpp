// Every machine the simulator program serves, as a client sees it: the
// program is started once per machine, and each family's main read answers
// 0 with the machine's values, each write reads back, and what a machine
// does not have answers as the table of missing options says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nclink_boards.h"
#include "nclink_cnc.h"
#include "nclink_macros.h"
#include "nclink_offsets.h"
#include "nclink_pmc.h"
#include "nclink_pmc_trace.h"
#include "nclink_programs.h"
#include "nclink_settings.h"
#include "nclink_state.h"
#include "nclink_toollife.h"
#include "nclink_tools.h"
#include "nclink_work_offsets.h"
#include "sim/model.h"
#include "sim/standard_node.h"
#include "src/platform/platform.h"
#include "tests/support/fixture.h"
#include "tests/support/multiproc.h"
#include "tests/support/spawn.h"

namespace {

#if NCL_HAVE_CTRLSIM

using ncltest::kChildLimitMs;

// What a case found that was not as expected, beside the export's result.
constexpr int16_t kWrongValue = 999;

struct Machine {
    const sim::MachineModel* model;
    int axes0;       // axes of path 1
    int spindles;    // on the node
};

struct Case {
    const char* family;
    const char* what;
    std::function<int16_t(uint16_t h, const Machine& m)> run;
};

// Reads a parameter's first value of `size` bytes (axis 0: common, n: axis n).
int16_t read_param(uint16_t h, int16_t number, int16_t axis, int size, ParamDataRecord* r) {
    std::memset(r, 0, sizeof *r);
    return cnc_rdparam(h, number, axis, static_cast<int16_t>(4 + size), r);
}

// A value and its decimal places as a number (the controller gives back as
// many decimal places as it keeps).
double scaled(int32_t value, int decimals) { return value / std::pow(10.0, decimals); }
bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The first lathe path (from 1), or 0 when the machine has none.
int16_t first_lathe_path(const Machine& m) {
    for (size_t i = 0; i < m.model->paths.size(); ++i) {
        if (m.model->paths[i].lathe) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

// Writes a macro variable and reads it back: vacant at start, 12.345 after.
int16_t macro_round_trip(uint16_t h, int16_t number) {
    MacroValueRecord v{};
    if (int16_t r = cnc_rdmacro(h, number, 10, &v)) return r;
    if (v.wDecimals != -1) return kWrongValue;
    if (int16_t r = cnc_wrmacro(h, number, 10, 12345, 3)) return r;
    if (int16_t r = cnc_rdmacro(h, number, 10, &v)) return r;
    return near(scaled(v.iValue, v.wDecimals), 12.345) ? 0 : kWrongValue;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"state", "system information names the machine's axes", [](uint16_t h, const Machine& m) -> int16_t {
             SystemInfoRecord s{};
             if (int16_t r = cnc_sysinfo(h, &s)) return r;
             const int axes = (s.cAxes[0] - '0') * 10 + (s.cAxes[1] - '0');
             return axes == m.axes0 ? 0 : kWrongValue;
         }},
        {"state", "axis names of path 1", [](uint16_t h, const Machine& m) -> int16_t {
             AxisNameEntry names[NCL_MAX_AXES] = {};
             int16_t count = static_cast<int16_t>(m.axes0);
             if (int16_t r = cnc_rdaxisname(h, &count, names)) return r;
             const char second = m.model->paths[0].lathe ? 'Z' : 'Y';
             return count == m.axes0 && names[0].cName == 'X' && names[1].cName == second ? 0 : kWrongValue;
         }},
        {"state", "the run status of path 1: stopped, with its alarm", [](uint16_t h, const Machine&) -> int16_t {
             StatusInfoRecord s{};
             if (int16_t r = cnc_statinfo(h, &s)) return r;
             return s.wStatus[1] == 1 && s.wStatus[2] == 0 && s.wStatus[5] == 1 ? 0 : kWrongValue;
         }},
        {"state", "feed and spindle speed of every path, alone and in the dynamic data",
         [](uint16_t h, const Machine& m) -> int16_t {
             int16_t result = 0;
             for (size_t p = 0; p < m.model->paths.size() && result == 0; ++p) {
                 if ((result = cnc_setpath(h, static_cast<int16_t>(p + 1))) != 0) break;
                 const int32_t rpm = m.model->paths[p].spindle_rpm;
                 ActualValueRecord feed{}, speed{};
                 DynamicRecord2 d{};
                 if ((result = cnc_actf(h, &feed)) != 0 || (result = cnc_acts(h, &speed)) != 0 ||
                     (result = cnc_rddynamic2(h, 1, static_cast<int16_t>(offsetof(DynamicRecord2, iPositions) + 16), &d)) != 0)
                     break;
                 // Stopped: nothing moves, the spindles turn at the path's speed.
                 if (rpm <= 0 || feed.iData != 0 || speed.iData != rpm || d.iFeed != 0 || d.iSpindleSpeed != rpm)
                     result = kWrongValue;
             }
             const int16_t back = cnc_setpath(h, 1);
             return result != 0 ? result : back;
         }},
        {"state", "absolute positions of every axis", [](uint16_t h, const Machine& m) -> int16_t {
             AxisPositionRecord p{};
             if (int16_t r = cnc_absolute2(h, -1, static_cast<int16_t>(4 + 4 * m.axes0), &p)) return r;
             return p.iData[0] == 10000 && p.iData[m.axes0 - 1] == 10000 + 25500 * (m.axes0 - 1) ? 0 : kWrongValue;
         }},
        {"state", "the controller's date", [](uint16_t h, const Machine&) -> int16_t {
             ClockRecord c{};
             c.wType = 0;
             if (int16_t r = cnc_gettimer(h, &c)) return r;
             return c.wValues[0] == 2026 ? 0 : kWrongValue;
         }},
        {"state", "an alarm is pending", [](uint16_t h, const Machine&) -> int16_t {
             uint32_t word = 0;
             if (int16_t r = cnc_alarm2(h, &word)) return r;
             return word != 0 ? 0 : kWrongValue;
         }},
        {"state", "an operator message", [](uint16_t h, const Machine&) -> int16_t {
             OperatorMessageEntry e{};
             if (int16_t r = cnc_rdopmsg(h, 0, sizeof e, &e)) return r;
             return std::strstr(e.cText, "COOLANT") != nullptr ? 0 : kWrongValue;
         }},
        {"settings", "the catalogue lists parameters", [](uint16_t h, const Machine&) -> int16_t {
             unsigned char bytes[sizeof(ParamInfoBlock) + 9 * sizeof(ParamInfoItem)] = {};
             auto* block = reinterpret_cast<ParamInfoBlock*>(bytes);
             if (int16_t r = cnc_rdparainfo(h, 0, 10, block)) return r;
             return block->wCount == 10 ? 0 : kWrongValue;
         }},
        {"settings", "a word parameter written reads back", [](uint16_t h, const Machine&) -> int16_t {
             ParamDataRecord w{};
             w.wNumber = sim::machine_data::kWordParam;
             w.u.wValues[0] = 1234;
             if (int16_t r = cnc_wrparam(h, 6, &w)) return r;
             ParamDataRecord r{};
             if (int16_t rc = read_param(h, sim::machine_data::kWordParam, 0, 2, &r)) return rc;
             return r.u.wValues[0] == 1234 ? 0 : kWrongValue;
         }},
        {"settings", "a real per axis", [](uint16_t h, const Machine&) -> int16_t {
             ParamDataRecord r{};
             if (int16_t rc = read_param(h, sim::machine_data::kAxisRealParam, 1, 8, &r)) return rc;
             return near(scaled(r.u.Reals[0].iValue, r.u.Reals[0].iDecimals), 500.0) ? 0 : kWrongValue;
         }},
        {"settings", "a two-word per spindle", [](uint16_t h, const Machine&) -> int16_t {
             ParamDataRecord r{};
             if (int16_t rc = read_param(h, sim::machine_data::kSpindleDWordParam, 1, 4, &r)) return rc;
             return r.u.iValues[0] == 6000 ? 0 : kWrongValue;
         }},
        {"settings", "a protected parameter is withheld", [](uint16_t h, const Machine&) -> int16_t {
             ParamDataRecord r{};
             const int16_t rc = read_param(h, sim::machine_data::kProtectedParam, 0, 2, &r);
             return rc == 7 ? 0 : (rc == 0 ? kWrongValue : rc);
         }},
        {"macros", "common variable #100, vacant at start, then written", [](uint16_t h, const Machine&) {
             return macro_round_trip(h, 100);
         }},
        {"macros", "common variable #500", [](uint16_t h, const Machine&) { return macro_round_trip(h, 500); }},
        {"macros", "P-code variable", [](uint16_t h, const Machine&) -> int16_t {
             if (int16_t r = cnc_wrpmacro(h, 10000, 777, 0)) return r;
             PMacroValueRecord v{};
             if (int16_t r = cnc_rdpmacro(h, 10000, &v)) return r;
             return near(scaled(v.iValue, v.wDecimals), 777.0) ? 0 : kWrongValue;
         }},
        {"macros", "real-time macro variables", [](uint16_t h, const Machine&) -> int16_t {
             double values[2] = {1.5, 2.5};
             uint32_t count = 2;
             if (int16_t r = cnc_wrrtmrvar(h, 0, &count, values)) return r;
             double back[2] = {};
             count = 2;
             if (int16_t r = cnc_rdrtmrvar(h, 0, &count, back)) return r;
             return back[0] == 1.5 && back[1] == 2.5 ? 0 : kWrongValue;
         }},
        {"offsets", "tool offset written reads back", [](uint16_t h, const Machine&) -> int16_t {
             if (int16_t r = cnc_wrtofs(h, 1, 0, 8, 1250)) return r;
             TofsRecord t{};
             if (int16_t r = cnc_rdtofs(h, 1, 0, 8, &t)) return r;
             return t.iValue == 1250 ? 0 : kWrongValue;
         }},
        {"offsets", "tool offsets of the last path read back on both sides of a split",
         [](uint16_t h, const Machine& m) -> int16_t {
             const auto last = static_cast<int16_t>(m.model->paths.size());
             if (int16_t r = cnc_setpath(h, last)) return r;
             int16_t result = 0;
             for (int16_t number : {2, 40}) {
                 TofsRecord t{};
                 if ((result = cnc_wrtofs(h, number, 0, 8, 700 + number)) != 0) break;
                 if ((result = cnc_rdtofs(h, number, 0, 8, &t)) != 0) break;
                 if (t.iValue != 700 + number) result = kWrongValue;
             }
             const int16_t back = cnc_setpath(h, 1);
             return result != 0 ? result : back;
         }},
        {"offsets", "type 0 of a lathe path is its byte column: the low byte of a value comes back",
         [](uint16_t h, const Machine& m) -> int16_t {
             const int16_t path = first_lathe_path(m);
             if (path == 0) return 0;  // no lathe path: nothing of kind T to read
             if (int16_t r = cnc_setpath(h, path)) return r;
             // A type of 16-bit values: the header, then one word per number.
             TofsRangeRecord w{}, back{};
             const int16_t length = 8 + 2 * 2;
             w.wFirst = 3;
             w.wType = 0;
             w.wLast = 4;
             w.u.wValues[0] = 0x1234;
             w.u.wValues[1] = 0x00AB;
             int16_t result = cnc_wrtofsr(h, length, &w);
             if (result == 0) result = cnc_rdtofsr(h, 3, 0, 4, length, &back);
             if (result == 0 && (back.u.wValues[0] != 0x34 || back.u.wValues[1] != 0xAB)) result = kWrongValue;
             const int16_t home = cnc_setpath(h, 1);
             return result != 0 ? result : home;
         }},
        {"offsets", "pitch error data", [](uint16_t h, const Machine&) -> int16_t {
             PitchRecord p{};
             if (int16_t r = cnc_rdpitchr(h, 1, 5, 6 + 5, &p)) return r;
             p.cValues[2] = 3;
             if (int16_t r = cnc_wrpitchr(h, 6 + 5, &p)) return r;
             PitchRecord back{};
             if (int16_t r = cnc_rdpitchr(h, 1, 5, 6 + 5, &back)) return r;
             return back.cValues[2] == 3 ? 0 : kWrongValue;
         }},
        {"work offsets", "work offset G54 written reads back", [](uint16_t h, const Machine& m) -> int16_t {
             const auto length = static_cast<int16_t>(4 + 4 * m.axes0);
             ZofsRecord z{};
             if (int16_t r = cnc_rdzofs(h, 1, -1, length, &z)) return r;
             z.iValues[0] = -250000;
             if (int16_t r = cnc_wrzofs(h, length, &z)) return r;
             ZofsRecord back{};
             if (int16_t r = cnc_rdzofs(h, 1, -1, length, &back)) return r;
             return back.iValues[0] == -250000 ? 0 : kWrongValue;
         }},
        {"work offsets", "the work shift of the first lathe path written reads back",
         [](uint16_t h, const Machine& m) -> int16_t {
             const int16_t path = std::max<int16_t>(first_lathe_path(m), 1);
             if (int16_t r = cnc_setpath(h, path)) return r;
             WksftRecord w{};
             w.wAxis = 1;
             w.iValues[0] = -4321;
             int16_t result = cnc_wrwkcdshft(h, 8, &w);
             WksftRecord back{};
             if (result == 0) result = cnc_rdwkcdshft(h, 1, 8, &back);
             if (result == 0 && back.iValues[0] != -4321) result = kWrongValue;
             const int16_t home = cnc_setpath(h, 1);
             return result != 0 ? result : home;
         }},
        {"programs", "a program created, listed and deleted", [](uint16_t h, const Machine&) -> int16_t {
             const char* path = "//CNC_MEM/USER/PATH1/MODELTEST";
             if (int16_t r = cnc_pdf_add(h, path)) return r;
             CncFolderDirRequest req{};
             std::strcpy(req.szPath, "//CNC_MEM/USER/PATH1/");
             CncFolderEntry entries[16] = {};
             int16_t count = 16;
             if (int16_t r = cnc_rdpdf_alldir(h, &count, &req, entries)) return r;
             bool listed = false, sample = false;
             for (int i = 0; i < count; ++i) {
                 listed |= std::strcmp(entries[i].szName, "MODELTEST") == 0;
                 sample |= std::strcmp(entries[i].szName, "O1") == 0;
             }
             if (int16_t r = cnc_pdf_del(h, path)) return r;
             return listed && sample ? 0 : kWrongValue;
         }},
        {"pmc", "areas listed with their sizes", [](uint16_t h, const Machine&) -> int16_t {
             PmcRangeInfoRecord info{};
             if (int16_t r = pmc_rdpmcinfo(h, 0xFFFF, &info)) return r;
             return info.sCount == 15 && info.Entry[5].cLetter == 'R' && info.Entry[5].wLastByte == 99 ? 0
                                                                                                      : kWrongValue;
         }},
        {"pmc", "an R range written reads back", [](uint16_t h, const Machine&) -> int16_t {
             PmcRangeRecord w{};
             w.wAreaCode = 5;
             w.wDataType = 0;
             w.wFirstByte = 20;
             w.wLastByte = 23;
             for (int i = 0; i < 4; ++i) w.u.cData[i] = static_cast<uint8_t>(0xA0 + i);
             if (int16_t r = pmc_wrpmcrng(h, 8 + 4, &w)) return r;
             PmcRangeRecord back{};
             if (int16_t r = pmc_rdpmcrng(h, 5, 0, 20, 23, 8 + 4, &back)) return r;
             return std::memcmp(back.u.cData, w.u.cData, 4) == 0 ? 0 : kWrongValue;
         }},
        {"pmc", "title", [](uint16_t h, const Machine&) -> int16_t {
             TitleRecord t{};
             return pmc_rdpmctitle(h, &t);
         }},
        {"pmc", "alarm messages", [](uint16_t h, const Machine&) -> int16_t {
             int16_t count = 1, status = 0;
             char text[256] = {};
             return pmc_rdalmmsg(h, 1, &count, &status, text);
         }},
        {"pmc", "permission on the symbols, their count and messages", [](uint16_t h, const Machine&) -> int16_t {
             uint32_t id = 0;
             if (int16_t r = pmc_request_permission(h, 5, 1, &id)) return r;
             uint32_t symbols = 0, messages = 0, version = 0;
             int16_t r = pmc_get_symcmt_entry_count(h, id, &symbols);
             if (r == 0) r = pmc_get_object_version(h, id, &version);
             if (r == 0) r = pmc_get_message_entry_count(h, 0, &messages);
             const int16_t back = pmc_return_permission(h, id);
             if (r != 0) return r;
             if (back != 0) return back;
             return symbols == 3 && messages == 2 ? 0 : kWrongValue;
         }},
        {"pmc", "trace status", [](uint16_t h, const Machine&) -> int16_t {
             uint32_t id = 0;
             if (int16_t r = pmc_request_permission(h, 6, 1, &id)) return r;
             TraceStatus s{};
             const int16_t r = pmc_get_trace_status(h, id, &s);
             const int16_t back = pmc_return_permission(h, id);
             return r != 0 ? r : back;
         }},
        {"boards", "embedded Ethernet parameters", [](uint16_t h, const Machine&) -> int16_t {
             EthParamRecord p{};
             return eth_rdparam(h, 44, &p);
         }},
        {"boards", "PROFIBUS master parameters", [](uint16_t h, const Machine&) -> int16_t {
             const uint8_t selector[2] = {0x81, 0x92};
             PbmParamRecord p{};
             return pbm_rd_param(h, 41, selector, &p);
         }},
        {"tools", "a tool of the store", [](uint16_t h, const Machine&) -> int16_t {
             ToolRecord t[2] = {};
             int16_t count = 2;
             if (int16_t r = cnc_rdtool(h, 1, &count, t)) return r;
             return count == 2 ? 0 : kWrongValue;
         }},
        {"tools", "the tool-life view list", [](uint16_t h, const Machine&) -> int16_t {
             ToolLifeDataRecord recs[10] = {};
             int16_t count = 10;
             if (int16_t r = cnc_rdtoollife_data(h, 1, &count, ToolLifeSelect{}, recs)) return r;
             return count == 3 ? 0 : kWrongValue;
         }},
        {"tools", "the tool-life view list by value", [](uint16_t h, const Machine&) -> int16_t {
             ToolLifeDDataRecord recs[10] = {};
             int16_t count = 10;
             if (int16_t r = cnc_rdtoollifed_data(h, 1, 1, &count, recs)) return r;
             return count == 3 ? 0 : kWrongValue;
         }},
        {"tools", "the smallest free tool number", [](uint16_t h, const Machine&) -> int16_t {
             ToolFreeMinNumRecord r{};
             return cnc_tool_srh_free_min_num(h, &r);
         }},
        {"tools", "a tool-life group", [](uint16_t h, const Machine&) -> int16_t {
             ToolLifeGroupValueRecord n{};
             if (int16_t r = cnc_rdntool(h, 1, &n)) return r;
             return n.iValue > 0 ? 0 : kWrongValue;
         }},
    };
    return kCases;
}

// What a machine does not have, and how the export says so.
struct Missing {
    const char* machine;
    const char* what;
    int16_t result;
    const char* why;
};
const Missing kMissing[] = {
    {"standard", "PROFIBUS master parameters", -6, "no fieldbus master: the board answers that it has no such function"},
    {"2path-lathe", "embedded Ethernet parameters", -6, "no option board: the controller has no board area"},
    {"2path-lathe", "PROFIBUS master parameters", -6, "no option board: the controller has no board area"},
    {"standard", "the smallest free tool number", 6, "no tool management"},
    {"standard", "the work shift of the first lathe path written reads back", 1,
     "no lathe path: the work shift is not available on a milling path"},
    {"2path-lathe", "the smallest free tool number", 6, "no tool management"},
};

int16_t expected_result(const char* machine, const char* what) {
    for (const Missing& m : kMissing) {
        if (std::strcmp(m.machine, machine) == 0 && std::strcmp(m.what, what) == 0) return m.result;
    }
    return 0;
}

// Another process on the same program reads what the test's cases wrote.
NCL_CHILD_SCENARIO(reads_what_was_written) {
    CHILD_CHECK(ncltest::attach_over_shm_link(args.at(0)), 10);
    const int axes = std::stoi(args.at(1));
    uint16_t h = 0;
    CHILD_CHECK(cnc_allclibhndl2(0, &h) == 0, 11);
    ParamDataRecord p{};
    CHILD_CHECK(read_param(h, sim::machine_data::kWordParam, 0, 2, &p) == 0 && p.u.wValues[0] == 1234, 12);
    MacroValueRecord v{};
    CHILD_CHECK(cnc_rdmacro(h, 100, 10, &v) == 0 && near(scaled(v.iValue, v.wDecimals), 12.345), 13);
    PmcRangeRecord r{};
    CHILD_CHECK(pmc_rdpmcrng(h, 5, 0, 20, 23, 8 + 4, &r) == 0 && r.u.cData[0] == 0xA0 && r.u.cData[3] == 0xA3, 14);
    TofsRecord t{};
    CHILD_CHECK(cnc_rdtofs(h, 1, 0, 8, &t) == 0 && t.iValue == 1250, 15);
    ZofsRecord z{};
    CHILD_CHECK(cnc_rdzofs(h, 1, -1, static_cast<int16_t>(4 + 4 * axes), &z) == 0 && z.iValues[0] == -250000, 16);
    CHILD_CHECK(cnc_freelibhndl(h) == 0, 17);
    ncltest::detach_library();
    return 0;
}

class MachineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MachineTest, EveryFamilyAnswersWithTheMachinesData) {
    const sim::MachineModel* model = sim::find_machine(GetParam());
    ASSERT_NE(model, nullptr);
    Machine m{model, model->paths[0].axes, 0};
    for (const sim::MachinePath& p : model->paths) m.spindles += p.spindles;

    testsupport::use_run_prefix();
    ncltest::Program sim =
        ncltest::spawn_program(NCL_CTRLSIM_PATH, {"--prefix", plat::object_prefix(), "--model", model->name});
    ASSERT_NE(sim.process.pid, 0u) << NCL_CTRLSIM_PATH;
    ASSERT_TRUE(sim.wait_for_line("ctrlsim: serving", kChildLimitMs));
    {
        // One program serves the link: a second one refuses and ends.
        ncltest::Program second =
            ncltest::spawn_program(NCL_CTRLSIM_PATH, {"--prefix", plat::object_prefix(), "--model", model->name});
        EXPECT_FALSE(second.wait_for_line("ctrlsim: serving", kChildLimitMs));
        EXPECT_EQ(second.process.wait(kChildLimitMs), 1);
    }
    {
        ncltest::ShmLibrary lib(false);
        ASSERT_TRUE(lib.attached);
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        uint16_t path = 0, paths = 0;
        EXPECT_EQ(cnc_getpath(h, &path, &paths), 0);
        EXPECT_EQ(paths, model->paths.size());
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.family) + ": " + c.what);
            EXPECT_EQ(c.run(h, m), expected_result(model->name, c.what));
        }
        // What this process wrote is what another one reads: the program's
        // property, shown on the machine whose open is cheapest (a node open
        // reads the whole parameter catalogue).
        if (std::strcmp(model->name, "standard") == 0) {
            ncltest::ChildProcess reader =
                ncltest::spawn_self("reads_what_was_written", {plat::object_prefix(), std::to_string(m.axes0)});
            EXPECT_EQ(reader.wait(ncltest::kStepLimitMs), 0);
        }
        EXPECT_EQ(cnc_freelibhndl(h), 0);
    }
    ASSERT_TRUE(sim.request_stop());
    EXPECT_EQ(sim.process.wait(kChildLimitMs), 0);
}

INSTANTIATE_TEST_SUITE_P(Ctrlsim, MachineTest, ::testing::Values("standard", "2path-lathe", "full"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '\0'; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

TEST(MachineTable, HelpListsEveryMachineAndWhatItPresents) {
    ncltest::Program help = ncltest::spawn_program(NCL_CTRLSIM_PATH, {"--help"});
    ASSERT_NE(help.process.pid, 0u) << NCL_CTRLSIM_PATH;
    ASSERT_TRUE(help.wait_for_line("models:", kChildLimitMs));
    for (const sim::MachineModel& m : sim::machine_models()) {
        char line[256];
        std::snprintf(line, sizeof line, "  %-12s %s", m.name, m.summary);
        EXPECT_TRUE(help.wait_for_line(line, kChildLimitMs)) << line;
    }
    EXPECT_EQ(help.process.wait(kChildLimitMs), 0);
}

TEST(MachineTable, EveryMachineIsTestedAndNamedOnce) {
    std::map<std::string, int> seen;
    for (const sim::MachineModel& m : sim::machine_models()) ++seen[m.name];
    EXPECT_EQ(seen, (std::map<std::string, int>{{"standard", 1}, {"2path-lathe", 1}, {"full", 1}}));
    EXPECT_EQ(sim::find_machine("no-such-machine"), nullptr);
    for (const Missing& miss : kMissing) {
        bool known = false;
        for (const Case& c : cases()) known |= std::strcmp(c.what, miss.what) == 0;
        EXPECT_TRUE(known) << miss.what;
        EXPECT_NE(sim::find_machine(miss.machine), nullptr) << miss.machine;
    }
}

#endif

}  // namespace

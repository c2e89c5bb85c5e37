// The rows of commands 233 to 629 against their implementations on a
// normal handle: same requests, same result and detail pair, and payloads
// equal once converted back.
#include <cstring>

#include "sim/alarm_sim.h"
#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/macro_sim.h"
#include "sim/memory_sim.h"
#include "sim/modal_tables.h"
#include "sim/panel_sim.h"
#include "sim/pcode_sim.h"
#include "sim/state_sim.h"
#include "src/gateway/row_kit_ext.h"
#include "tests/gateway/equivalence.h"
#include "tests/settings/settings_fixture.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

class ExtRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::build_state_tables(n, sim::NodeModel{});
        sim::build_panel_tables(n, sim::NodeModel{});
        sim::build_alarm_tables(n);
        sim::build_clock(n, sim::ClockModel{});
        sim::build_execution_tables(n, 1);
        sim::install_settings_sim(n, sim::NodeModel{}, settingstest::standard_params(),
                                  settingstest::standard_diags(), true);
        sim::add_memory_tables(n);
    }
};

// A text field of `bytes` holding `s`.
std::vector<uint8_t> field(const char* s, size_t bytes) {
    std::vector<uint8_t> v(bytes, 0);
    std::memcpy(v.data(), s, std::min(bytes - 1, std::strlen(s)));
    return v;
}
std::vector<uint8_t> text(const char* s) { return field(s, std::strlen(s) + 1); }
const char* chars(const std::vector<uint8_t>& v) { return reinterpret_cast<const char*>(v.data()); }

// The expected side of a read into a fixed record.
template <typename F>
auto fixed_read(size_t bytes, F f) {
    return [bytes, f](uint16_t h, std::vector<uint8_t>& e) { return static_cast<int16_t>(f(record(h), grow(e, bytes))); };
}
auto no_payload = [](auto f) {
    return [f](uint16_t h, std::vector<uint8_t>&) { return static_cast<int16_t>(f(record(h))); };
};

TEST_F(ExtRowsTest, StateRowsAnswerAsTheirImplementations) {
    const uint32_t ax = axes();
    const std::vector<uint8_t> folder = field("//CNC_MEM/USER/PATH1/", 256);
    const std::vector<EquivalenceCase> cases = {
        {"233 SRAM status", rec(233, 0, 2),
         [](uint16_t h, auto& e) {
             int16_t n = 2;
             uint8_t* p = grow(e, 64);
             const int16_t r = settings::read_sram_status(record(h), P{p}, 0, &n);
             e.resize(32 * static_cast<size_t>(n < 0 ? 0 : n));
             return r;
         },
         {back_swap(81)}},
        {"240 folder lines", rec(240, 1, 3, 0, 0, 0, folder),
         [&](uint16_t h, auto& e) {
             uint32_t lines = 3, n = gateway::kResponseBudget - 16;
             std::vector<char> buf(n);
             const int16_t r = programs::read_folder_program_lines(record(h), chars(folder), 1, buf.data(), &lines, &n);
             e.assign(buf.begin(), buf.begin() + (n & 0xFFFF));
             return r;
         }},
        {"241 folder write", rec(241, 1, 0, 0, 0, 0, folder + text("G01X1;")),
         [&](uint16_t h, auto&) { return programs::write_folder_program_lines(record(h), chars(folder), 1, "G01X1;", 7); }},
        {"242 folder delete lines", rec(242, 1, 2, 0, 0, 0, folder),
         [&](uint16_t h, auto&) { return programs::delete_folder_program_lines(record(h), chars(folder), 1, 2); }},
        {"243 folder delete all", rec(243, 0, 1, 0, 0, 0, folder),
         [&](uint16_t h, auto&) { return programs::delete_all_in_folder(record(h), 0, 1, chars(folder)); }},
        {"244 language", rec(244, 2), no_payload([](LibHandle* h) { return state::change_language(h, 2); })},
        {"247 node ready word", rec(247), fixed_read(4, [](LibHandle* h, uint8_t* p) { return state::read_node_ready_word(h, P{p}); }),
         {back_swap(1)}},
        {"252 long program name", rec(252),
         fixed_read(256, [](LibHandle* h, uint8_t* p) { return programs::read_exec_program_long_name(h, P{p}); })},
        {"253 load torque", rec(253, 0, 0),
         [](uint16_t h, auto& e) {
             uint32_t n = (gateway::kResponseBudget - 16) / 4;
             uint8_t* p = grow(e, 4 * n);
             const int16_t r = state::read_load_torque(record(h), 0, 0, &n, P{p});
             e.resize(4 * n);
             return r;
         },
         {back_swap(1)}},
        {"272 3-D axis numbers", rec(272, 1),
         [](uint16_t h, auto& e) {
             uint32_t n = (gateway::kResponseBudget - 16) / 2;
             uint8_t* p = grow(e, 2 * n);
             const int16_t r = state::read_3d_axis_numbers(record(h), 1, &n, P{p});
             e.resize(2 * n);
             return r;
         },
         {back_swap(0)}},
        {"273 3-D tool tip", rec(273, 1),
         [](uint16_t h, auto& e) {
             uint32_t n = (gateway::kResponseBudget - 16) / 8;
             uint8_t* p = grow(e, 8 * n);
             const int16_t r = state::read_3d_tool_tip(record(h), 1, &n, P{p});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"274 3-D machine overlap", rec(274, 1),
         [](uint16_t h, auto& e) {
             uint32_t n = (gateway::kResponseBudget - 16) / 8;
             uint8_t* p = grow(e, 8 * n);
             const int16_t r = state::read_3d_machine_overlap(record(h), 1, &n, P{p});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"275 3-D pulse", rec(275, 1),
         [](uint16_t h, auto& e) {
             uint32_t n = (gateway::kResponseBudget - 16) / 8;
             uint8_t* p = grow(e, 8 * n);
             const int16_t r = state::read_3d_pulse(record(h), 1, &n, P{p});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"276 clear 3-D pulse move", rec(276, 1, 2), no_payload([](LibHandle* h) { return state::clear_3d_pulse_move(h, 1, 2); })},
        {"277 menu switches", rec(277), fixed_read(4, [](LibHandle* h, uint8_t* p) { return state::read_menu_switches(h, P{p}); }),
         {back_swap(1)}},
        {"278 menu switch write", rec(278, 0xF0, 0, 0, 0, 0, wire32({0x30})),
         no_payload([](LibHandle* h) { return state::write_menu_switches(h, 0xF0, 0x30); })},
        {"287 modal readout", rec(287),
         fixed_read(44, [](LibHandle* h, uint8_t*) {
             uint32_t words[state::kCompWords] = {};
             return state::read_modal_readout_stub(h, words);
         })},
        {"288 timer", rec(288, 1), fixed_read(8, [](LibHandle* h, uint8_t* p) { return state::read_timer(h, 1, P{p}); })},
        {"289 timer write, little-endian", rec(289, 1, 0, 0, 0, 0, {0x10, 0, 0, 0, 0x20, 0, 0, 0}),
         no_payload([](LibHandle* h) {
             const uint32_t v[2] = {0x10, 0x20};
             return state::write_timer(h, 1, v);
         })},
        {"291 hpcc set", rec(291), no_payload([](LibHandle* h) { return contour::send_hpccatset(h); })},
        {"292 hpcc tune", rec(292, 3), fixed_read(2, [](LibHandle* h, uint8_t* p) { return contour::send_hpccattune(h, 3, P{p}); }),
         {back_swap(0)}},
        {"293 hpcc fine", rec(293), fixed_read(2, [](LibHandle* h, uint8_t* p) { return contour::read_hpccactfine(h, P{p}); }),
         {back_swap(0)}},
        {"294 hpcc select fine", rec(294, 1), no_payload([](LibHandle* h) { return contour::send_hpccselfine(h, 1); })},
        {"297 active fixture offset, all axes", rec(297, 0xFFFF),
         [ax](uint16_t h, auto& e) {
             uint32_t n = ax;
             uint8_t* p = grow(e, 4 + 8 * ax);
             const int16_t r = workofs::read_actfixofs(record(h), -1, &n, p, P{p + 4});
             e.resize(4 + 8 * n);
             return r;
         },
         {back_reals(4)}},
        {"298 fixture offsets 2..3", rec(298, 2, 3, 1),
         [](uint16_t h, auto& e) {
             uint32_t last = 3, n = 2;
             uint8_t* p = grow(e, 16);
             const int16_t r = workofs::read_fixofs(record(h), 2, 1, &last, &n, P{p});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"299 fixture offset write", rec(299, 2, 2, 1, 0, 0, wire_reals({{150, 3}})),
         no_payload([](LibHandle* h) {
             const ScaledValue v[1] = {{150, 3}};
             return workofs::write_fixofs(h, 2, 1, 2, 1, v);
         })},
        {"305 flash file remove", rec(305, 1, 0, 0, 0, 0, field("ABC.BIN", 16)),
         no_payload([](LibHandle* h) {
             const uint8_t name[16] = {'A', 'B', 'C', '.', 'B', 'I', 'N'};
             return files::remove_flash_file(h, 1, name);
         })},
        {"306 SRAM backup information", rec(306),
         [](uint16_t h, auto& e) {
             memory::SramBackupEntry entry{};
             uint32_t n = 0;
             const int16_t r = memory::read_sram_backup_info(record(h), &n, &entry);
             put_bytes(e, entry);
             return r;
         },
         {back_swap(82)}},
        {"315 flash directory", rec(315, 1, 0, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             uint8_t* p = grow(e, 16 + 56);
             const int16_t r = files::read_flash_directory(record(h), 1, 0, &n, P{p});
             e.resize(16 + 28 * n);
             return r;
         },
         {back_swap(72, 16)}},
        {"316 C-executor SRAM read", rec(316, 0, 16),
         [](uint16_t h, auto& e) {
             uint32_t len = 16;
             uint8_t* p = grow(e, 16);
             const int16_t r = memory::transfer_cexec_sram(record(h), 0, p, &len, 0);
             e.resize(len & 0xFFFF);
             return r;
         }},
        {"317 C-executor SRAM write", rec(317, 0, 0, 0, 0, 0, {1, 2, 3, 4, 5}),
         [](uint16_t h, auto& e) {
             uint8_t data[5] = {1, 2, 3, 4, 5};
             uint32_t len = 5;
             const int16_t r = memory::transfer_cexec_sram(record(h), 0, data, &len, 1);
             put_bytes(e, len);
             return r;
         },
         {back_swap(1)}},
        {"318 C-executor SRAM size", rec(318),
         fixed_read(4, [](LibHandle* h, uint8_t* p) {
             uint32_t address = 0;
             return memory::read_cexec_sram_size(h, &address, P{p});
         }),
         {back_swap(1)}},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

TEST_F(ExtRowsTest, ValuesAtTheirLimits) {
    std::vector<Response> out;
    // 347: the value -1 goes out sign-extended.
    sim::put_coord_number(ctrl().nodes[0], 0, 0xFFFF);
    ASSERT_GT(batch({rec(347)}, &out), 0);
    EXPECT_EQ(out[0].result, 0);
    EXPECT_EQ(out[0].payload, wire32({0xFFFFFFFF}));
    // 317: a payload longer than the rest of the area (120 bytes) writes up
    // to its end and answers the shorter length.
    ASSERT_GT(batch({rec(317, 100, 0, 0, 0, 0, std::vector<uint8_t>(50, 0x5A))}, &out), 0);
    EXPECT_EQ(out[0].result, 0);
    EXPECT_EQ(out[0].payload, wire32({20}));
    uint8_t back[20] = {};
    uint32_t len = 20;
    ASSERT_EQ(memory::transfer_cexec_sram(normal(), 100, back, &len, 0), 0);
    EXPECT_EQ(len, 20u);
    EXPECT_EQ(back[19], 0x5A);
}

TEST_F(ExtRowsTest, SettingsRowsAnswerAsTheirImplementations) {
    const std::vector<EquivalenceCase> cases = {
        {"344 spindle css", rec(344), fixed_read(12, [](LibHandle* h, uint8_t* p) { return state::read_spcss(h, P{p}); }),
         {back_swap(1)}},
        {"347 coordinate number", rec(347),
         [](uint16_t h, auto& e) {
             uint16_t v = 0;
             const int16_t r = state::read_coord_num(record(h), &v);
             put_bytes(e, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))));
             return r;
         },
         {back_swap(1)}},
        {"354 active pointer", rec(354),
         fixed_read(8, [](LibHandle* h, uint8_t* p) { return programs::read_active_pointer_by_number(h, P{p}, P{p + 4}); }),
         {back_swap(1)}},
        {"355 pointer write, arg3 0", rec(355, 1, 2, 0),
         [](uint16_t h, auto& e) {
             uint32_t pointer = 0;
             const int16_t r = programs::write_active_pointer_by_number(record(h), 1, 2, &pointer);
             put_bytes(e, pointer);
             return r;
         },
         {back_swap(1)}},
        {"355 pointer write, arg3 5", rec(355, 1, 2, 5),
         [](uint16_t h, auto&) {
             uint32_t pointer = 5;
             return programs::write_active_pointer_by_number(record(h), 1, 2, &pointer);
         }},
        {"394 axis names of the node", rec(394),
         [](uint16_t h, auto& e) {
             uint32_t n = 0;
             std::vector<uint8_t> buf(gateway::kRowScratchBytes);
             const int16_t r = state::read_axis_names_ex(record(h), &n, 1, buf.data(), gateway::kRowScratchBytes / 4);
             e.assign(buf.begin(), buf.begin() + 4 * n);
             return r;
         }},
        {"395 spindle names of the node", rec(395),
         [](uint16_t h, auto& e) {
             uint32_t n = 0;
             std::vector<uint8_t> buf(gateway::kRowScratchBytes);
             const int16_t r = state::read_spindle_names_ex(record(h), &n, 1, buf.data(), gateway::kRowScratchBytes / 4);
             e.assign(buf.begin(), buf.begin() + 4 * n);
             return r;
         }},
        {"397 dravel", rec(397), fixed_read(52, [](LibHandle* h, uint8_t* p) { return settings::read_dravel(h, P{p}); }),
         {back_swap(1, 4)}},
        {"398 enable information", rec(398), fixed_read(1, [](LibHandle* h, uint8_t* p) { return settings::read_enblinfo(h, p); })},
        {"399 c enable information", rec(399), fixed_read(1, [](LibHandle* h, uint8_t* p) { return settings::read_cenblinfo(h, p); })},
        {"400 zero offset measurement", rec(400, 1, 2, 3),
         fixed_read(8, [](LibHandle* h, uint8_t* p) { return settings::read_zofsmes(h, 1, 2, 3, P{p}, P{p + 4}); }),
         {back_swap(1)}},
        {"401 tool length data", rec(401), fixed_read(8, [](LibHandle* h, uint8_t* p) { return settings::read_tldata(h, P{p}); }),
         {back_swap(1)}},
        {"402 tool length data write", rec(402, 1, 2, 3), no_payload([](LibHandle* h) { return settings::write_tldata(h, 1, 2, 3); })},
        {"403 center", rec(403), fixed_read(24, [](LibHandle* h, uint8_t* p) { return settings::read_center(h, P{p}); }),
         {back_swap(1)}},
        {"404 tool measurement information", rec(404),
         fixed_read(20, [](LibHandle* h, uint8_t* p) { return offsets::read_tlms_info(h, P{p}); }), {back_swap(54)}},
        {"405 offset enable", rec(405), fixed_read(1, [](LibHandle* h, uint8_t* p) { return offsets::read_tofs_enable(h, p); })},
        {"406 offset measurement write", rec(406, 1, 2), no_payload([](LibHandle* h) { return offsets::write_tofs_ms(h, 1, 2); })},
        {"407 jog-MDI record", rec(407),
         [](uint16_t h, auto& e) {
             JogMdiRecord m{};
             const int16_t r = jogmdi::read_jogmdi(record(h), &m);
             // The wire form: flags, big-endian words, the slots as they are.
             auto be = [&](int32_t v) { put_be32(e, static_cast<uint32_t>(v)); };
             for (const JogMdiItem& it : m.Items) {
                 e.insert(e.end(), {it.cFlag, 0, 0, 0});
                 be(it.iValue);
             }
             e.insert(e.end(), m.cReserved, m.cReserved + 32);
             for (const JogMdiEntry& en : m.Entries) {
                 e.insert(e.end(), en.cHead, en.cHead + 4);
                 be(en.iWord1);
                 be(en.iWord2);
             }
             be(m.iEntryCount);
             return r;
         }},
        {"408 jog-MDI write", rec(408, 0, 0, 0, 0, 0, text("G91X1.")),
         no_payload([](LibHandle* h) { return jogmdi::write_jogmdi(h, "G91X1."); })},
        {"409 jog-MDI clear", rec(409), no_payload([](LibHandle* h) { return jogmdi::clear_jogmdi(h); })},
        {"412 program from a file", rec(412, 1234, 0, 0, 0, 0, text("PRG.TXT")),
         [](uint16_t h, auto& e) {
             const int16_t r = programs::read_program_from_file(record(h), 1234, "PRG.TXT", nullptr);
             const std::vector<uint8_t> name = text("PRG.TXT");
             e.insert(e.end(), name.begin(), name.end());
             return r;
         }},
        {"413 program to a file", rec(413, 1234, 0, 0, 0, 0, text("OUT.TXT")),
         [](uint16_t h, auto& e) {
             const int16_t r = programs::punch_program_to_file(record(h), 1234, "OUT.TXT", 0);
             const std::vector<uint8_t> name = text("OUT.TXT");
             e.insert(e.end(), name.begin(), name.end());
             return r;
         }},
        {"416 hdnxt", rec(416),
         [](uint16_t h, auto& e) {
             uint32_t a = 0, b = 0;
             const int16_t r = state::read_hdnxt(record(h), &a, &b);
             put_bytes(e, a);
             put_bytes(e, b);
             return r;
         },
         {back_swap(1)}},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

TEST_F(ExtRowsTest, ProgramRowsAnswerAsTheirImplementations) {
    const std::vector<uint8_t> folder = field("//CNC_MEM/USER/PATH1/", 256);
    const std::vector<EquivalenceCase> cases = {
        {"426 power-off alarm", rec(426), no_payload([](LibHandle* h) { return state::send_pwoff_alarm_request(h); })},
        {"427 file SRAM information", rec(427, 1),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 8);
             return memory::read_file_sram_info(record(h), 1, P{p + 4});
         },
         {back_swap(1)}},
        {"428 file SRAM read", rec(428, 1, 0, 16),
         fixed_read(16, [](LibHandle* h, uint8_t* p) { return memory::read_file_sram(h, 1, 0, 16, p); })},
        {"429 file SRAM write", rec(429, 1, 0, 4, 0, 0, {9, 8, 7, 6}),
         [](uint16_t h, auto& e) {
             const uint8_t d[4] = {9, 8, 7, 6};
             const int16_t r = memory::write_file_sram(record(h), 1, 0, 4, d);
             e.assign(d, d + 4);
             return r;
         }},
        {"430 data from a file", rec(430, 1, 0, 0, 0, 0, text("DATA.TXT")),
         no_payload([](LibHandle* h) { return programs::read_data_from_file(h, 1, "DATA.TXT"); })},
        {"431 data to a file", rec(431, 1, 0, 0, 0, 0, text("DATA.TXT")),
         no_payload([](LibHandle* h) { return programs::punch_data_to_file(h, 1, "DATA.TXT"); })},
        {"439 clear tool offsets", rec(439, 1), no_payload([](LibHandle* h) { return offsets::clear_tool_offsets(h, 1); })},
        {"440 system software", rec(440, 0, 3),
         [](uint16_t h, auto& e) {
             int16_t n = 3;
             uint16_t word = 0;
             uint8_t* p = grow(e, 4 + 36);
             const int16_t r = state::read_syssoft3(record(h), 0, &n, &word, P{p + 4});
             const uint16_t head[2] = {static_cast<uint16_t>(n), word};
             std::memcpy(p, head, 4);
             e.resize(4 + 12 * static_cast<size_t>(n < 0 ? 0 : n));
             return r;
         },
         {back_swap(0, 0, 2), back_swap(64, 4)}},
        {"441 system hardware", rec(441, 0, 3),
         [](uint16_t h, auto& e) {
             int16_t n = 3;
             uint8_t* p = grow(e, 4 + 60);
             const int16_t r = state::read_syshard(record(h), 0, &n, P{p + 4});
             const uint16_t head[2] = {static_cast<uint16_t>(n), static_cast<uint16_t>((n & 0x80) ? 0xFFFF : 0)};
             std::memcpy(p, head, 4);
             e.resize(4 + 20 * static_cast<size_t>(n < 0 ? 0 : n));
             return r;
         },
         {back_swap(0, 0, 1), back_swap(65, 4)}},
        {"442 folder pointer", rec(442),
         [](uint16_t h, auto& e) {
             char path[248] = {};
             uint8_t* p = grow(e, 248);
             const int16_t r = programs::read_folder_active_pointer(record(h), path, P{p});
             std::memcpy(p + 4, path, 244);
             return r;
         },
         {back_swap(1, 0, 1)}},
        {"443 folder pointer write", rec(443, 1, 7, 0, 0, 0, folder),
         [&](uint16_t h, auto& e) {
             uint32_t pointer = 7;
             const int16_t r = programs::write_folder_active_pointer(record(h), chars(folder), 1, &pointer);
             put_bytes(e, pointer);
             return r;
         },
         {back_swap(1)}},
        {"444 folder protection", rec(444, 0, 0, 0, 0, 0, folder),
         [&](uint16_t h, auto& e) { return programs::read_folder_protection(record(h), chars(folder), 0, P{grow(e, 8)}); },
         {back_swap(0)}},
        {"454 copy program", rec(454, 1, 2), no_payload([](LibHandle* h) { return programs::copy_program_by_number(h, 1, 2); })},
        {"455 rename program", rec(455, 1, 2), no_payload([](LibHandle* h) { return programs::rename_program_by_number(h, 1, 2); })},
        {"456 condense program", rec(456, 0, 1), no_payload([](LibHandle* h) { return programs::condense_program_by_number(h, 0, 1); })},
        {"461 word search by number", rec(461, 0, 0, 0, 0, 0, wire32({1, 2}) + wire16({1, 0}) + wire32({5, 3}) + text("G01")),
         no_payload([](LibHandle* h) { return programs::search_program_word_by_number(h, 1, 2, 1, 0, 5, "G01", 3); })},
        {"462 search result", rec(462), fixed_read(4, [](LibHandle* h, uint8_t* p) { return programs::read_search_result(h, p); }),
         {back_swap(1)}},
        {"463 folder word search", rec(463, 0, 0, 0, 0, 0, wire32({2}) + wire16({1, 0}) + wire32({5, 3}) + field("//CNC_MEM/USER/PATH1/O1", 244) + text("G01")),
         no_payload([](LibHandle* h) {
             return programs::search_folder_program_word(h, "//CNC_MEM/USER/PATH1/O1", 2, 1, 0, 5, "G01", 3);
         })},
        {"464 folder search result", rec(464),
         fixed_read(4, [](LibHandle* h, uint8_t* p) { return programs::read_folder_search_result(h, p); }), {back_swap(1)}},
        {"475 real-time macro count", rec(475),
         fixed_read(4, [](LibHandle* h, uint8_t* p) { return macros::get_rtmrvars_count(h, P{p}); }), {back_swap(1)}},
        {"476 real-time macro read", rec(476, 1, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             uint8_t* p = grow(e, 16);
             const int16_t r = static_cast<int16_t>(macros::read_rtmrvars(record(h), 1, &n, P{p}));
             e.resize(8 * n);
             return r;
         },
         {back_swap(2)}},
        {"477 real-time macro write", rec(477, 1, 0, 0, 0, 0, std::vector<uint8_t>(16, 0)),
         [](uint16_t h, auto& e) {
             double v[2] = {0, 0};
             uint32_t n = 2;
             const int16_t r = static_cast<int16_t>(macros::write_rtmrvars(record(h), 1, &n, v));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}},
        {"478 real-time macro count 2", rec(478),
         fixed_read(4, [](LibHandle* h, uint8_t* p) { return macros::get_rtmrvar_count(h, P{p}); }), {back_swap(1)}},
        {"479 real-time macro read 2", rec(479, 1, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             uint8_t* p = grow(e, 16);
             const int16_t r = static_cast<int16_t>(macros::read_rtmrvar(record(h), 1, &n, P{p}));
             e.resize(8 * n);
             return r;
         },
         {back_swap(2)}},
        {"480 real-time macro write 2", rec(480, 1, 0, 0, 0, 0, std::vector<uint8_t>(8, 0)),
         [](uint16_t h, auto& e) {
             double v[1] = {0};
             uint32_t n = 1;
             const int16_t r = static_cast<int16_t>(macros::write_rtmrvar(record(h), 1, &n, v));
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

TEST_F(ExtRowsTest, BoardAndMacroRowsAnswerAsTheirImplementations) {
    const std::vector<EquivalenceCase> cases = {
        {"491 tool geometry sizes", rec(491, 0, 1, 2),
         [](uint16_t h, auto& e) {
             int16_t n = 2;
             uint8_t* p = grow(e, 56);
             const int16_t r = offsets::read_tlgeomsize_ext(record(h), 0, 1, &n, P{p});
             e.resize(28 * static_cast<size_t>(n < 0 ? 0 : n));
             return r;
         },
         {back_swap(87)}},
        {"490 tool geometry size write", rec(490, 0, 0, 1, 1, 0, std::vector<uint8_t>(28, 0)),
         [](uint16_t h, auto& e) {
             TlGeomSizeExtRecord rr[1] = {};
             int16_t n = 1;
             const int16_t r = offsets::write_tlgeomsize_ext(record(h), 0, 0, 1, &n, rr);
             e.resize(static_cast<size_t>(n < 0 ? 0 : n));
             return r;
         }},
        {"622 PROFIBUS parameter write, kind 20", rec(622, 20, 0, 0, 0, 0, std::vector<uint8_t>(28, 0) + std::vector<uint8_t>{1, 2, 3, 4}),
         no_payload([](LibHandle* h) {
             PbmParamSelect sel{};
             PbmParamRecord rr{};
             rr.cBytes[0] = 1;
             rr.cBytes[1] = 2;
             rr.cBytes[2] = 3;
             rr.cBytes[3] = 4;
             return boards::write_pbm_param(h, 20, &sel, &rr);
         })},
        {"498 FL-net parameters", rec(498), fixed_read(148, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_param(h, P{p}); }),
         {back_swap(89)}},
        {"500 FL-net entry", rec(500), fixed_read(36, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_entry(h, P{p}); }),
         {back_swap(91)}},
        {"501 FL-net node", rec(501, 3), fixed_read(52, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_node_info(h, 3, P{p}); }),
         {back_swap(92)}},
        {"502 FL-net network", rec(502), fixed_read(10, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_network(h, P{p}); }),
         {back_swap(93)}},
        {"503 FL-net function", rec(503), no_payload([](LibHandle* h) { return boards::send_flnt_function_306(h); })},
        {"504 FL-net log", rec(504), fixed_read(68, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_log(h, P{p}); }),
         {back_swap(1)}},
        {"505 FL-net log clear", rec(505), no_payload([](LibHandle* h) { return boards::clear_flnt_log(h); })},
        {"506 FL-net message", rec(506, 0, 0, 0),
         fixed_read(616, [](LibHandle* h, uint8_t* p) { return boards::read_flnt_message(h, 0, 0, 0, P{p}); })},
        {"507 FL-net message clear", rec(507), no_payload([](LibHandle* h) { return boards::clear_flnt_message(h); })},
        {"621 PROFIBUS parameters, kind 1", rec(621, 1),
         fixed_read(6, [](LibHandle* h, uint8_t* p) {
             PbmParamRecord rr{};
             const int16_t r = boards::read_pbm_param(h, 1, nullptr, &rr);
             std::memcpy(p, &rr, 6);
             return r;
         }),
         {back_swap(101)}},
        {"623 PROFIBUS mode", rec(623, 1),
         fixed_read(4, [](LibHandle* h, uint8_t* p) { return boards::change_pbm_mode(h, 1, P{p}); }), {back_swap(106)}},
        {"629 macro variables with attributes", rec(629, 500, 3),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 120);
             for (int i = 0; i < 3; ++i) p[24 + 32 * i] = 0;
             uint32_t n = 3;
             const int16_t r = static_cast<int16_t>(macros::read_macro_vars_attr(record(h), 500, &n, p + 24, P{p}));
             e.resize(24 + 32 * n);
             return r;
         },
         {back_swap(2, 0, 3)}},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

// The readouts' word arrays, as many bytes as the response carries.
template <int16_t (*Read)(LibHandle*, uint32_t*)>
auto readout(size_t bytes) {
    return [bytes](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t words[state::kCompWords] = {};
        const int16_t r = Read(record(h), words);
        const auto* b = reinterpret_cast<const uint8_t*>(words);
        e.insert(e.end(), b, b + bytes);
        return r;
    };
}

TEST_F(ExtRowsTest, ReadoutAndFolderCopyRowsAnswerAsTheirImplementations) {
    const uint32_t ax = axes();
    const std::vector<uint8_t> two = field("//CNC_MEM/USER/PATH1/O1", 256) + field("//CNC_MEM/USER/PATH1/O2", 256);
    const std::vector<EquivalenceCase> cases = {
        {"279 radius offset", rec(279), readout<state::read_radofs>(28), {back_swap(1, 0, 3), back_reals(12, 2)}},
        {"280 length offset", rec(280), readout<state::read_lenofs>(4 + 8 * ax), {back_swap(1, 0, 1), back_reals(4, ax)}},
        {"281 fixed cycle", rec(281), readout<state::read_fixcycle>(72), {back_swap(1, 0, 6), back_reals(24, 6)}},
        {"282 coordinate rotation", rec(282), readout<state::read_cdrotate>(36), {back_swap(1, 0, 3), back_reals(12, 3)}},
        {"283 3-D conversion", rec(283), readout<state::read_3dcdcnv>(132), {back_swap(1, 0, 5), back_reals(20, 14)}},
        {"284 mirror image", rec(284), readout<state::read_mirimage>(8 + 8 * ax), {back_swap(1, 0, 2), back_reals(8, ax)}},
        {"285 scaling", rec(285), readout<state::read_scaling>(4 + 16 * ax), {back_swap(1, 0, 1), back_reals(4, 2 * ax)}},
        {"286 3-D tool offset", rec(286), readout<state::read_3dtofs>(40), {back_swap(1, 0, 4), back_reals(16, 3)}},
        {"392 folder copy", rec(392, 0, 0, 0, 0, 0, two),
         no_payload([](LibHandle* h) { return programs::copy_folder_entry(h, "//CNC_MEM/USER/PATH1/O1", "//CNC_MEM/USER/PATH1/O2"); })},
        {"393 folder move", rec(393, 0, 0, 0, 0, 0, two),
         no_payload([](LibHandle* h) { return programs::move_folder_entry(h, "//CNC_MEM/USER/PATH1/O1", "//CNC_MEM/USER/PATH1/O2"); })},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));

    // The second path of 392 and 393 needs its NUL inside its field too.
    std::vector<uint8_t> open_second = field("//CNC_MEM/USER/PATH1/O1", 256) + std::vector<uint8_t>(256, 'P');
    for (uint16_t command : {392, 393}) {
        EXPECT_EQ(run_one(rec(command, 0, 0, 0, 0, 0, open_second), 200), 2);
        EXPECT_EQ(run_one(rec(command, 0, 0, 0, 0, 0, field("//CNC_MEM/USER/PATH1/O1", 256) + field("A", 255)), 200), 2);
    }
}

// The extended P-code area: 16-bit words under three numberings.
class PcodeExtRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::PcodeModel m;
        m.ext = true;
        m.ext_numbering = true;
        m.ext_count = 100;
        pcode = sim::install_pcode_sim(ctrl().nodes[0], m);
        for (uint32_t i = 0; i < 100; ++i) sim::put_pcode_word(ctrl().nodes[0], *pcode, i, static_cast<uint16_t>(0xFF00u + i));
    }
    std::shared_ptr<sim::PcodeSim> pcode;
};

auto ext_read(uint32_t first, uint32_t last) {
    return [first, last](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t l = last, n = last - first + 1;
        std::vector<uint16_t> words(first <= last ? n : 1);
        const int32_t r = macros::read_pmacro_ext_vars(record(h), first, &l, &n, words.data());
        if (r == 0) e.assign(reinterpret_cast<uint8_t*>(words.data()), reinterpret_cast<uint8_t*>(words.data()) + 2 * n);
        return static_cast<int16_t>(r);
    };
}

TEST_F(PcodeExtRowsTest, WordRowsAnswerAsTheirImplementations) {
    const std::vector<EquivalenceCase> cases = {
        {"300 four words", rec(300, 20000, 20003), ext_read(20000, 20003), {back_swap(0)}},
        {"300 under the second numbering", rec(300, 200010, 200011), ext_read(200010, 200011), {back_swap(0)}},
        {"300 cut at the top of the area", rec(300, 20098, 20101), ext_read(20098, 20101), {back_swap(0)}},
        {"300 past the area", rec(300, 20100, 20100), ext_read(20100, 20100), {back_swap(0)}},
        {"300 first above last", rec(300, 20003, 20001), ext_read(20003, 20001), {back_swap(0)}},
        {"301 two words", rec(301, 200001, 200002, 0, 0, 0, wire16({0x2345, 0xFFFF})),
         [](uint16_t h, auto&) {
             uint32_t last = 200002;
             uint16_t w[2] = {0x2345, 0xFFFF};
             return static_cast<int16_t>(macros::write_pmacro_ext_vars(record(h), 200001, &last, 2, w));
         }},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
    EXPECT_EQ(sim::get_pcode_word(ctrl().nodes[0], *pcode, 1), 0x2345);
    EXPECT_EQ(sim::get_pcode_word(ctrl().nodes[0], *pcode, 2), 0xFFFF);

    // Two bytes of room per variable asked, before anything is read.
    EXPECT_EQ(run_one(rec(300, 20000, 20003), gateway::kResponseHeaderBytes + 7), 1);
    EXPECT_EQ(run_one(rec(300, 20000, 20003), gateway::kResponseHeaderBytes + 8), 0);
}

// Macro variables with their names: the area of #500 ends at #999.
class MacroAttrRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        macro = sim::install_macro_sim(ctrl().nodes[0]);
        sim::put_macro(ctrl().nodes[0], *macro, 500, 1.5);
        sim::put_macro_name(ctrl().nodes[0], *macro, 500, "FIRST");
        sim::put_macro(ctrl().nodes[0], *macro, 999, -2.25);
    }
    std::shared_ptr<sim::MacroSim> macro;
};

auto attr_read(uint32_t first, uint32_t slots) {
    return [first, slots](uint16_t h, std::vector<uint8_t>& e) {
        uint8_t* p = grow(e, 40 * slots);
        uint32_t n = slots;
        const int16_t r = static_cast<int16_t>(macros::read_macro_vars_attr(record(h), first, &n, p + 8 * slots, P{p}));
        e.resize(8 * slots + 32 * n);
        return r;
    };
}

TEST_F(MacroAttrRowsTest, ValuesAndNamesAnswerAsTheirImplementation) {
    const std::vector<EquivalenceCase> cases = {
        {"629 named variables", rec(629, 500, 3), attr_read(500, 3), {back_swap(2, 0, 3)}},
        {"629 cut at the end of the area", rec(629, 998, 3), attr_read(998, 3), {back_swap(2, 0, 2)}},
    };
    run_cases(cases);
    EXPECT_EQ(succeeded, 2);
    // Three value slots, then the attributes of the two values read.
    std::vector<Response> out;
    ASSERT_GT(batch({rec(629, 998, 3)}, &out), 0);
    EXPECT_EQ(out[0].payload.size(), 24u + 64u);
    ASSERT_GT(batch({rec(629, 500, 1)}, &out), 0);
    ASSERT_EQ(out[0].payload.size(), 40u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out[0].payload.data() + 8), "FIRST");
}

}  // namespace
}  // namespace gatewaytest

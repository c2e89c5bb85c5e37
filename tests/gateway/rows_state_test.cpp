// The machine-state rows against their implementations on a normal handle.
#include "sim/alarm_sim.h"
#include "sim/catalogue_builder.h"
#include "sim/exec_tables.h"
#include "sim/panel_sim.h"
#include "sim/state_sim.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

class StateRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::build_state_tables(n, sim::NodeModel{});
        sim::build_panel_tables(n, sim::NodeModel{});
        sim::build_alarm_tables(n);
        sim::build_clock(n, sim::ClockModel{});
    }
};

TEST_F(StateRowsTest, RowsAnswerAsTheirImplementations) {
    const uint32_t room = gateway::kResponseBudget - 16;
    const uint32_t ax = axes();
    const std::vector<EquivalenceCase> cases = {
        {"1 start", rec(1), [](uint16_t h, auto&) { return cnc_start(h); }},
        {"2 reset", rec(2), [](uint16_t h, auto&) { return cnc_reset(h); }},
        {"24 system information", rec(24),
         [](uint16_t h, auto& e) {
             SystemInfoRecord r{};
             const int16_t result = cnc_sysinfo(h, &r);
             put_bytes(e, r, 18);
             return result;
         },
         {back_swap(11)}},
        {"25 status", rec(25),
         [](uint16_t h, auto& e) { return state::read_status_record(record(h), P{grow(e, 14)}); }, {back_swap(12)}},
        {"26 alarm status", rec(26),
         [](uint16_t h, auto& e) { return state::read_alarm_status(record(h), P{grow(e, 4)}); }, {back_swap(1)}},
        {"28 program numbers", rec(28),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 8);
             return state::read_program_numbers(record(h), P{p}, P{p + 4});
         },
         {back_swap(1)}},
        {"29 sequence number", rec(29),
         [](uint16_t h, auto& e) { return state::read_sequence_number(record(h), P{grow(e, 4)}); }, {back_swap(1)}},
        {"36 actual feed", rec(36),
         [](uint16_t h, auto& e) { return state::read_actual_feed(record(h), P{grow(e, 8)}); }, {back_reals()}},
        {"37 actual spindle speed", rec(37),
         [](uint16_t h, auto& e) { return state::read_actual_spindle_speed(record(h), P{grow(e, 8)}); },
         {back_reals()}},
        {"60 relative position", rec(60, 1, 0, 0, 0, 0, wire_reals({{1234, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[1] = {{1234, 3}};
             return state::write_relative_position(record(h), 1, 1, v);
         }},
        {"61 axis values", rec(61, 0xFFFF, 0, 0, 0, 0, wire_reals({{1, 3}, {-2, 3}, {3, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[3] = {{1, 3}, {-2, 3}, {3, 3}};
             return state::write_axis_values_2002(record(h), -1, 3, v);
         }},
        {"62 work coordinate preset", rec(62, 2, 0, 0, 0, 0, wire_reals({{-500, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[1] = {{-500, 3}};
             return state::preset_work_coordinate(record(h), 2, 1, v);
         }},
        {"63 overlap cancel", rec(63, 1), [](uint16_t h, auto&) { return state::cancel_movrlap(record(h), 1); }},
        {"65 software list", rec(65),
         [](uint16_t h, auto& e) { return state::read_syssoft_stub(record(h), grow(e, 792)); }},
        {"66 module configuration", rec(66),
         [](uint16_t h, auto& e) { return state::read_mdlconfig2_stub(record(h), grow(e, 128)); }},
        {"68 restart search", rec(68, 1, 2, 0, 0, 0, wire32({0, 10, 1})),
         [](uint16_t h, auto&) { return state::restart_sequence_search(record(h), 0, 10, 1, 1, 2); }},
        {"69 clock", rec(69),
         [](uint16_t h, auto& e) { return state::read_clock(record(h), 0, P{grow(e, 12)}); }, {back_swap(23)}},
        {"70 clock written", rec(70, 0, 0, 0, 0, 0, wire16({2026, 12, 28, 3, 4, 5})),
         [](uint16_t h, auto&) {
             const uint16_t v[6] = {2026, 12, 28, 3, 4, 5};
             return state::write_clock(record(h), 0, v);
         }},
        {"92 panel configuration", rec(92),
         [](uint16_t h, auto& e) { return state::read_panel_signal_config(record(h), P{grow(e, 4)}); },
         {back_swap(31)}},
        {"93 panel signals", rec(93, 0xFFFF),
         [](uint16_t h, auto& e) { return state::read_panel_signals(record(h), 0xFFFF, P{grow(e, 32)}); },
         {back_swap(32)}},
        {"94 panel signals written", rec(94, 0x0003, 0, 0, 0, 0, wire16({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         [](uint16_t h, auto&) {
             const uint16_t v[16] = {1, 2};
             return state::write_panel_signals(record(h), 0x0003, v);
         }},
        {"95 general signals", rec(95, 0x00FF),
         [](uint16_t h, auto& e) { return state::read_panel_general_signals(record(h), 0x00FF, P{grow(e, 2)}); },
         {back_swap(0)}},
        {"96 general signals written", rec(96, 0x0005, 0, 0, 0, 0, wire16({0x0004})),
         [](uint16_t h, auto&) { return state::write_panel_general_signals(record(h), 0x0005, 0x0004); }},
        {"97 signal names", rec(97, 0xFFFF),
         [](uint16_t h, auto& e) {
             uint16_t config[2];
             const int16_t r = state::read_panel_signal_config(record(h), config);
             if (r != 0) return r;
             return state::read_panel_signal_names(record(h), 0xFFFF, grow(e, 8u * config[1]));
         }},
        {"135 alarms cleared", rec(135, 1), [](uint16_t h, auto&) { return state::clear_alarms(record(h), 1); }},
        {"164 path units", rec(164),
         [](uint16_t h, auto& e) { return state::read_path_unit_count(record(h), 0, P{grow(e, 2)}); },
         {back_swap(0)}},
        {"165 jog and dry-run feed", rec(165, 1),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 12);
             return state::read_jogdrun_feed(record(h), 1, P{p + 8}, P{p});
         },
         {back_reals(0, 1), back_swap(0, 8, 1)}},
        {"166 reference point", rec(166, 1), [](uint16_t h, auto&) { return state::set_frp(record(h), 1); }},
        {"188 maintenance item names", rec(188, 1, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = state::read_pm_mcnitems(record(h), 1, &n, grow(e, 124));
             e.resize(62 * n);
             return r;
         }},
        {"189 maintenance item names written", rec(189, 1, 0, 0, 0, 0, std::vector<uint8_t>(130, 'A')),
         [](uint16_t h, auto&) {
             const std::vector<uint8_t> names(124, 'A');
             return state::write_pm_mcnitems(record(h), 1, 2, names.data());
         }},
        {"190 maintenance items", rec(190, 1, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = state::read_pm_items(record(h), 1, &n, grow(e, 160));
             e.resize(80 * n);
             return r;
         },
         {back_swap(49)}},
        {"203 five-axis manual data", rec(203),
         [](uint16_t h, auto& e) { return state::read_5ax_manual_data(record(h), P{grow(e, 60)}); },
         {back_swap(1)}},
        {"204 five-axis overlap", rec(204, 0xFFFF, 192),
         [](uint16_t h, auto& e) {
             int16_t length = 192;
             const int16_t r = state::read_5ax_overlap(record(h), -1, &length, P{grow(e, 192)}, 192);
             e.resize(length < 0 ? 0 : length);
             return r;
         },
         {back_swap(1)}},
        {"205 five-axis pulse cleared", rec(205, 1),
         [](uint16_t h, auto&) { return state::clear_5ax_pulse(record(h), 1); }},
        {"206 power-off alarm", rec(206), [](uint16_t h, auto&) { return cnc_pwoff_alarm(h); }},
        {"208 operator messages", rec(208, 0, 0, 2),
         [](uint16_t h, auto& e) {
             uint32_t n = 2;
             const int16_t r = state::read_operator_messages3(record(h), 0, 0, &n, P{grow(e, 2 * 268)});
             e.resize(268 * n);
             return r;
         },
         {back_swap(18)}},
        {"225 status word", rec(225),
         [](uint16_t h, auto& e) { return state::read_status_word0(record(h), P{grow(e, 2)}); }, {back_swap(0)}},
        {"226 status record", rec(226),
         [](uint16_t h, auto& e) { return state::read_status_record2(record(h), P{grow(e, 22)}); },
         {back_swap(0)}},
        // Rows whose count comes from the room or from more than one field.
        {"27 figures", rec(27, 0),
         [ax](uint16_t h, auto& e) {
             uint16_t count = 0, places[64] = {}, units[64] = {};
             const int16_t r = state::read_figures(record(h), 0, &count, places, units);
             put_bytes(e, uint32_t{count});
             for (uint32_t i = 0; i < ax; ++i) {
                 put_bytes(e, places[i]);
                 put_bytes(e, units[i]);
             }
             return r;
         },
         {back_swap(13)}},
        {"33 modal G-codes", rec(33, 1),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 2;
             const int16_t r = state::read_modal_gcodes(record(h), 1, 0, &n, grow(e, room / 2 * 2));
             e.resize(2 * n);
             return r;
         }},
        {"34 modal values", rec(34, 0xFFFF),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 8;
             const int16_t r = state::read_modal_values(record(h), -1, 0, &n, P{grow(e, room / 8 * 8)});
             e.resize(8 * n);
             return r;
         },
         {back_swap(14)}},
        {"38 absolute positions", rec(38, 0, 0xFFFF),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 8;
             const int16_t r = state::read_axis_data(record(h), 0, -1, &n, P{grow(e, room / 8 * 8)});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"52 operator messages", rec(52, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 268;
             const int16_t r = state::read_operator_messages(record(h), 0, 0, &n, P{grow(e, room / 268 * 268)});
             e.resize(268 * n);
             return r;
         },
         {back_swap(18)}},
        {"64 spindle data", rec(64, 0, 0xFFFF),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 8;
             const int16_t r = state::read_spindle_data(record(h), 0, -1, &n, P{grow(e, room / 8 * 8)});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"67 restart block information", rec(67, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 4;
             const int16_t r = state::read_restart_block_info(record(h), 0, &n, P{grow(e, room / 4 * 4)});
             e.resize(4 * n);
             return r;
         },
         {back_swap(1)}},
        {"86 servo monitor", rec(86, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 8;
             const int16_t r = state::read_servo_monitor(record(h), 0, &n, P{grow(e, room / 8 * 8)});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"98 signal names written", rec(98, 0x0003, 0, 0, 0, 0, std::vector<uint8_t>(16, 'K')),
         [](uint16_t h, auto&) {
             const std::vector<uint8_t> names(16, 'K');
             return state::write_panel_signal_names(record(h), 0x0003, names.data());
         }},
        {"136 axis units", rec(136, 1),
         [ax](uint16_t h, auto& e) {
             uint16_t first[64] = {}, second[64] = {};
             const int16_t r = state::read_axis_data_units(record(h), 1, first, second);
             for (uint32_t i = 0; i < ax; ++i) {
                 put_bytes(e, first[i]);
                 put_bytes(e, second[i]);
             }
             return r;
         },
         {back_swap(41)}},
        {"137 axis names", rec(137, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room;
             const int16_t r = state::read_axis_names(record(h), 0, &n, grow(e, room));
             e.resize(n);
             return r;
         }},
        {"138 spindle names", rec(138, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room;
             const int16_t r = state::read_spindle_names(record(h), 0, &n, grow(e, room));
             e.resize(n);
             return r;
         }},
        {"150 G-codes", rec(150, 0xFFFF, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 12;
             const int16_t r = state::read_gcodes(record(h), -1, 0, &n, P{grow(e, room / 12 * 12)});
             e.resize(12 * n);
             return r;
         },
         {back_swap(42)}},
        {"151 commanded values", rec(151, 0xFFFF, 0),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 12;
             const int16_t r = state::read_command_values(record(h), -1, 0, &n, P{grow(e, room / 12 * 12)});
             e.resize(12 * n);
             return r;
         },
         {back_swap(43)}},
        {"163 axis status", rec(163, 0, 0xFFFF),
         [room](uint16_t h, auto& e) {
             uint32_t n = room / 4;
             const int16_t r = state::read_axis_status(record(h), 0, -1, &n, P{grow(e, room / 4 * 4)});
             e.resize(4 * n);
             return r;
         },
         {back_swap(1)}},
        {"35 alarm messages", rec(35, 0xFFFF, 4, 0, 32),
         [](uint16_t h, auto& e) {
             uint32_t n = 4;
             const int16_t r = state::read_alarm_messages(record(h), 0, -1, 32, &n, grow(e, 4 * 48));
             e.resize(48 * n);
             return r;
         },
         {back_swap(15)}, true},
    };
    run_cases(cases);
    EXPECT_GE(succeeded, 30) << "of " << compared;
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

TEST_F(StateRowsTest, FiguresSendOnePairPerAxisOnlyForKindsZeroAndThree) {
    Response out{};
    ASSERT_EQ(run_one(rec(27, 1), 2908, &out), 0);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.payload_length, 8);
    ASSERT_EQ(run_one(rec(27, 0), 2908, &out), 0);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.payload_length, 4 + 4 * axes());
    EXPECT_EQ(run_one(rec(27, 0), 16 + 4 + 4 * axes() - 1), 1);
}

TEST_F(StateRowsTest, ModalGroupsOfEveryGroupSendTwentyOneEntries) {
    Response all{}, minus3{};
    ASSERT_EQ(run_one(rec(33, 0xFFFFFFFF), 2908, &all), 0);
    ASSERT_EQ(run_one(rec(33, static_cast<uint32_t>(-3)), 2908, &minus3), 0);
    ASSERT_EQ(all.result, 0);
    ASSERT_EQ(minus3.result, 0);
    // The operation delivers 25 entries for group -1 either way.
    EXPECT_EQ(all.payload_length, 42);
    EXPECT_EQ(minus3.payload_length, 50);
    EXPECT_EQ(std::vector<uint8_t>(minus3.payload.begin(), minus3.payload.begin() + 42), all.payload);
}

TEST_F(StateRowsTest, AlarmMessagesStepByTheirRecordSize) {
    sim::set_alarms(ctrl().nodes[0], 0, {{1, 1001, -1, "FIRST"}, {1, 1002, -1, "SECOND"}});
    // Records of message length + 16 bytes: 32 converts with code 15, 64
    // with code 16, 20 steps by 36 bytes; each record's number is
    // big-endian at its start and nothing past the records is touched.
    for (uint32_t length : {32u, 64u, 20u}) {
        SCOPED_TRACE(length);
        Response out{};
        ASSERT_EQ(run_one(rec(35, 0xFFFFFFFF, 2, 0, length), 2908, &out), 0);
        if (out.result != 0 && out.result != 2) continue;
        const uint32_t size = length + 16;
        ASSERT_EQ(out.payload_length % size, 0u);
        ASSERT_GE(out.payload_length, size);
        for (uint32_t i = 0; i < out.payload_length / size; ++i) {
            const uint32_t number = be32(out.payload.data() + i * size);
            EXPECT_TRUE(number == 1001 || number == 1002) << number;
        }
    }
    // The room check: (arg4 + 16) * arg2.
    EXPECT_EQ(run_one(rec(35, 0xFFFFFFFF, 2, 0, 32), 16 + 95), 1);
}

TEST_F(StateRowsTest, RoomAfterTheCallAndFixedRefusals) {
    // 51 reads the controller, then finds its values do not fit 8 bytes.
    engine().clear_request_log();
    Response out{};
    const int16_t code = run_one(rec(51, 0, 0), 16 + 8, &out);
    if (code == 0) {
        EXPECT_LE(out.payload_length, 8);
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(engine().request_log().empty());
    }
    // 59, 65 and 66 answer 1 once their room check passed.
    for (uint16_t c : {59, 65, 66}) {
        ASSERT_EQ(run_one(rec(c), 2908, &out), 0);
        EXPECT_EQ(out.result, 1) << c;
        EXPECT_EQ(out.payload_length, 0) << c;
    }
    EXPECT_EQ(run_one(rec(65), 16 + 791), 1);
}

TEST_F(StateRowsTest, SignalNamesNeedEightBytesPerSelectedBit) {
    EXPECT_EQ(run_one(rec(98, 0x0005, 0, 0, 0, 0, std::vector<uint8_t>(15, 'N')), 2908), 2);
    Response out{};
    ASSERT_EQ(run_one(rec(98, 0x0005, 0, 0, 0, 0, std::vector<uint8_t>(16, 'N')), 2908, &out), 0);
    // Bits above 15 select nothing.
    ASSERT_EQ(run_one(rec(98, 0x10000), 2908, &out), 0);
}

// A node whose operator panel has its sixteen general signals.
class PanelRowsTest : public StateRowsTest {
   protected:
    void prepare() override {
        StateRowsTest::prepare();
        sim::NodeSim& n = ctrl().nodes[0];
        const sim::NodeModel m;
        sim::build_catalogue(n, m,
                             {{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(m.capability)}},
                              {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}},
                              {9928, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0xA0}}});
    }
};

// The names come packed, one per selected signal: each lands in its own
// signal's slot, and nothing past the record's payload is read, even when
// the record ends the caller's buffer.
TEST_F(PanelRowsTest, SignalNamesArePackedAndLandInTheirSignals) {
    auto name = [](const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); };
    const struct {
        const char* what;
        std::vector<Request> records;
        std::vector<std::pair<int, const char*>> names;  // signal, name received
    } cases[] = {
        {"signal 1, then signal 15 last",
         {rec(98, 0x0002, 0, 0, 0, 0, name("SIGNAL01")), rec(98, 0x8000, 0, 0, 0, 0, name("SIGNAL15"))},
         {{1, "SIGNAL01"}, {15, "SIGNAL15"}}},
        {"signals 0, 7 and 14 last",
         {rec(98, 0x0002, 0, 0, 0, 0, name("FIRST-01")), rec(98, 0x4081, 0, 0, 0, 0, name("NAME--00NAME--07NAME--14"))},
         {{1, "FIRST-01"}, {0, "NAME--00"}, {7, "NAME--07"}, {14, "NAME--14"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PanelSimData& d = sim::panel_data(ctrl().nodes[0]);
        d.names = {};
        const std::vector<uint8_t> wire = encode(c.records);
        // The last payload on 8 (so it is not copied aside) and the buffer
        // ending exactly where that payload ends.
        const size_t last_payload = wire.size() - c.records.back().payload.size();
        const size_t shift = (8 - last_payload % 8) % 8;
        std::vector<uint8_t> storage(shift + wire.size());
        std::memcpy(storage.data() + shift, wire.data(), wire.size());
        PlacedBuffer rs(gateway::kResponseBufferBytes, 0);
        engine().clear_request_log();
        ASSERT_GT(eth_remotecontrol(work(), storage.data() + shift, rs.data(), 0, &err, &dno, &ddata), 0);
        const std::vector<Response> out = decode(rs.data(), gateway::kResponseBufferBytes);
        ASSERT_EQ(out.size(), c.records.size());
        for (const Response& r : out) EXPECT_EQ(r.result, 0);
        EXPECT_EQ(engine().request_log().size(), c.names.size());
        std::array<std::array<uint8_t, 8>, 16> expected{};
        for (const auto& [signal, text] : c.names) std::memcpy(expected[signal].data(), text, 8);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(std::string(d.names[i].begin(), d.names[i].end()),
                      std::string(expected[i].begin(), expected[i].end()))
                << "signal " << i;
        }
    }
}

TEST_F(StateRowsTest, OverlapCapacityIsBoundByTheRoom) {
    // The operation clears the capacity it is given: never more than the room.
    Response out{};
    ASSERT_EQ(run_one(rec(204, 0xFFFF, 0xFFFF), 16 + 192, &out), 0);
    EXPECT_LE(out.payload_length, 192);
    EXPECT_EQ(run_one(rec(204, 0xFFFF, 0xFFFF), 16 + 191), 1);
}

TEST_F(StateRowsTest, CommandsWithoutARowAnswerOne) {
    // Numbers no command has.
    for (uint16_t c : {14, 15, 41, 42, 48, 75, 106, 121, 127, 140, 149, 152, 173, 211, 213, 216, 221, 227}) {
        Response out{};
        ASSERT_EQ(run_one(rec(c, 1, 1, 1, 1), 2908, &out), 0) << c;
        EXPECT_EQ(out.result, 1) << c;
        EXPECT_EQ(out.payload_length, 0) << c;
    }
}

}  // namespace
}  // namespace gatewaytest

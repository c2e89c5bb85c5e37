// The remote rows of the 3-D interference check and the robot's writes
// against their implementations on a normal handle, and under link faults.
#include <cstring>

#include "sim/robot_sim.h"
#include "src/robot/robot.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using testsupport::record;

class RobotRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        rsim = sim::install_robot_sim(n);
        tsim = sim::install_tdi_sim(n);
    }
    std::shared_ptr<sim::RobotSim> rsim;
    std::shared_ptr<sim::TdiSim> tsim;
};

// The wire form of host records: the row's conversion turned the other way.
template <typename T>
std::vector<uint8_t> wire_of(const T* records, size_t n, uint16_t code) {
    std::vector<uint8_t> v(sizeof(T) * n);
    std::memcpy(v.data(), records, v.size());
    gateway::swap_remote_payload(code, v.data(), static_cast<uint32_t>(n));
    return v;
}

// A read into a list of records: the count asked for, the records read.
template <typename T, typename F>
auto list_read(uint16_t asked, F f) {
    return [asked, f](uint16_t h, std::vector<uint8_t>& e) {
        uint16_t n = asked;
        std::vector<T> out(asked == 0 ? 1 : asked);
        const auto r = static_cast<int16_t>(f(record(h), &n, out.data()));
        if (r == 0) put_bytes(e, *out.data(), sizeof(T) * n);
        return r;
    };
}
template <typename T, typename F>
auto one_read(F f) {
    return [f](uint16_t h, std::vector<uint8_t>& e) {
        T out{};
        const auto r = static_cast<int16_t>(f(record(h), &out));
        if (r == 0) put_bytes(e, out);
        return r;
    };
}
template <typename F>
auto write_only(F f) {
    return [f](uint16_t h, std::vector<uint8_t>&) { return static_cast<int16_t>(f(record(h))); };
}
// The operations' own limit on the remote road: refused, nothing sent.
auto refused = [](uint16_t, std::vector<uint8_t>&) { return int16_t{2}; };

TEST_F(RobotRowsTest, InterferenceCheckRowsAnswerAsTheirImplementations) {
    TdiFigureRecord figures[2] = {};
    figures[0].iKind = 3;
    for (int i = 0; i < 12; ++i) figures[0].iValues[i] = 100 + i;
    figures[0].wValue = 7;
    figures[0].cBytes[0] = 1;
    figures[1].iKind = 1;
    figures[1].iValues[11] = -5;
    TdiShapeRecord shapes[2] = {};
    for (int i = 0; i < 9; ++i) shapes[1].wValues[i] = static_cast<uint16_t>(0x100 + i);
    shapes[1].iTriples[2][2] = 0x01020304;
    shapes[1].cByte = 9;
    TdiMoveAxisRecord move{};
    move.wValues[1] = 3;
    move.stGroups[0].iValue = -2;
    move.wPairs2[5][1] = 0xABCD;
    TdiNameSettingRecord names[2] = {{{1, 2, 3, 4}, "FIRST"}, {{5, 6, 7, 8}, "SECOND"}};
    TdiDispSettingRecord disp[2] = {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}};
    const std::vector<uint8_t> eleven_figures(11 * 56, 0), fifteen_names(15 * 20, 0), eleven_disp(11 * 6, 0);

    const std::vector<EquivalenceCase> cases = {
        {"481 current shape information", rec(481, 0xFFFF, 2, 3, 4),
         list_read<TdiShapeInfoRecord>(4, [](LibHandle* h, uint16_t* n, TdiShapeInfoRecord* o) {
             return tdi::read_tdi_current_shape_info(h, -1, 2, 3, n, o);
         }),
         {back_swap(80)}},
        {"482 figures", rec(482, 2, 2, 0, 0, 0, wire_of(figures, 2, 84)),
         write_only([&](LibHandle* h) { return tdi::write_tdi_figure_data(h, 2, 2, figures); })},
        {"482 eleven figures", rec(482, 2, 11, 0, 0, 0, eleven_figures), refused},
        // A negative count asks no payload, but its low half names records.
        {"482 a negative count", rec(482, 2, 0xFFFF0002), refused},
        {"483 figures", rec(483, 2, 3),
         list_read<TdiFigureRecord>(3, [](LibHandle* h, uint16_t* n, TdiFigureRecord* o) {
             return tdi::read_tdi_figure_data(h, 2, n, o);
         }),
         {back_swap(84)}},
        {"484 shape elements", rec(484, 1, 2, 3, 2, 0, wire_of(shapes, 2, 85)),
         write_only([&](LibHandle* h) { return tdi::write_tdi_shape_data(h, 1, 2, 3, 2, shapes); })},
        {"484 a negative count", rec(484, 1, 2, 3, 0xFFFF0005), refused},
        {"485 shape elements along the cursor", rec(485, 1, 1, 9, 12),
         list_read<TdiShapeRecord>(12, [](LibHandle* h, uint16_t* n, TdiShapeRecord* o) {
             return tdi::read_tdi_shape_data(h, 1, 1, 9, n, o);
         }),
         {back_swap(85)}},
        {"486 effect shape write", rec(486, 0xFFFF, 2, 0x1234),
         write_only([](LibHandle* h) { return tdi::write_tdi_effect_shape(h, -1, 2, 0x1234); })},
        {"487 effect shape", rec(487, 1, 2),
         one_read<uint16_t>([](LibHandle* h, uint16_t* v) { return tdi::read_tdi_effect_shape(h, 1, 2, v); }),
         {back_swap(0)}},
        {"488 move axes write", rec(488, 1, 2, 0, 0, 0, wire_of(&move, 1, 86)),
         write_only([&](LibHandle* h) { return tdi::write_tdi_move_axis(h, 1, 2, &move); })},
        {"489 move axes", rec(489, 0xFFFE, 2),
         one_read<TdiMoveAxisRecord>([](LibHandle* h, TdiMoveAxisRecord* r) { return tdi::read_tdi_move_axis(h, -2, 2, r); }),
         {back_swap(86)}},
        {"492 current shape", rec(492, 0xFFFF, 2),
         one_read<uint16_t>([](LibHandle* h, uint16_t* v) { return tdi::read_tdi_current_shape(h, -1, 2, v); }),
         {back_swap(0)}},
        {"493 selected tool", rec(493, 0x10002),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v[2] = {};
             const auto r = static_cast<int16_t>(tdi::read_tdi_sel_tool(record(h), 0x10002, &v[0], &v[1]));
             if (r == 0) put_bytes(e, v);
             return r;
         },
         {back_swap(1)}},
        {"494 object shape", rec(494, 0xFFFF, 7),
         write_only([](LibHandle* h) { return tdi::set_tdi_object_shape(h, 0xFFFF, 7); })},
        {"495 tool shape 0", rec(495, 0, 1), write_only([](LibHandle* h) { return tdi::set_tdi_tool_shape(h, 0, 1); })},
        {"495 tool shape", rec(495, 2, 1), write_only([](LibHandle* h) { return tdi::set_tdi_tool_shape(h, 2, 1); })},
        {"496 name settings", rec(496, 0xFFFF, 1, 2, 0, 0, wire_of(names, 2, 88)),
         write_only([&](LibHandle* h) { return tdi::write_tdi_name_settings(h, -1, 1, 2, names); })},
        {"496 fifteen name settings", rec(496, 0, 1, 15, 0, 0, fifteen_names), refused},
        {"496 a negative count", rec(496, 0, 1, 0x80000002), refused},
        {"497 name settings", rec(497, 1, 2, 3),
         list_read<TdiNameSettingRecord>(3, [](LibHandle* h, uint16_t* n, TdiNameSettingRecord* o) {
             return tdi::read_tdi_name_settings(h, 1, 2, n, o);
         }),
         {back_swap(88)}},
        {"497 fifteen name settings", rec(497, 1, 2, 15), refused},
        {"508 information", rec(508),
         one_read<TdiInfoRecord>([](LibHandle* h, TdiInfoRecord* r) { return tdi::read_tdi_info(h, r); }),
         {back_swap(0)}},
        {"509 figure number", rec(509),
         one_read<uint16_t>([](LibHandle* h, uint16_t* v) { return tdi::read_tdi_fig_num(h, v); }), {back_swap(0)}},
        {"510 figure number write", rec(510, 0x4321),
         write_only([](LibHandle* h) { return tdi::write_tdi_fig_num(h, 0x4321); })},
        {"511 display settings", rec(511, 0xFFFF, 2, 3),
         list_read<TdiDispSettingRecord>(3, [](LibHandle* h, uint16_t* n, TdiDispSettingRecord* o) {
             return tdi::read_tdi_disp_settings(h, -1, 2, n, o);
         }),
         {back_swap(95)}},
        {"511 eleven display settings", rec(511, 1, 2, 11), refused},
        {"512 display settings write", rec(512, 1, 2, 2, 0, 0, wire_of(disp, 2, 95)),
         write_only([&](LibHandle* h) { return tdi::write_tdi_disp_settings(h, 1, 2, 2, disp); })},
        {"512 eleven display settings", rec(512, 1, 2, 11, 0, 0, eleven_disp), refused},
        {"512 a negative count", rec(512, 1, 2, 0xFFFF0002), refused},
        {"513 cube information open", rec(513),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint16_t v[2] = {};
             const auto r = static_cast<int16_t>(tdi::open_tdi_cube_info(record(h), &v[0], &v[1]));
             if (r == 0) put_bytes(e, v);
             return r;
         },
         {back_swap(0)}},
        {"514 cube information", rec(514, 1, 2, 5),
         list_read<TdiCubeInfoRecord>(5, [](LibHandle* h, uint16_t* n, TdiCubeInfoRecord* o) {
             return tdi::seqread_tdi_cube_info(h, 1, 2, n, o);
         }),
         {back_swap(96)}},
        {"514 fifty-one cube information", rec(514, 1, 2, 51), refused},
        {"515 initial view", rec(515),
         one_read<uint16_t>([](LibHandle* h, uint16_t* v) { return tdi::read_tdi_init_view(h, v); }), {back_swap(0)}},
        {"516 initial view write", rec(516, 3), write_only([](LibHandle* h) { return tdi::write_tdi_init_view(h, 3); })},
    };
    run_cases(cases);
}

TEST_F(RobotRowsTest, RobotWritesAnswerAsTheirImplementations) {
    std::vector<uint8_t> names(152, 0);
    std::memcpy(names.data(), "FIRST", 5);
    std::memcpy(names.data() + 76, "SECOND", 6);
    std::vector<uint8_t> message(152, 0);
    std::memcpy(message.data(), "GRIPPER", 7);
    RobotComSetting good{};
    good.stGroup1 = {1, 2, 0x0102};
    good.stGroup3 = {3, 12, 0x0304};
    good.wValue1 = 999;
    RobotComSetting bad = good;
    bad.stGroup1.cCode = 3;
    auto counted = [](uint16_t count, auto f) {
        return [count, f](uint16_t h, std::vector<uint8_t>& e) {
            uint16_t n = count;
            const auto r = static_cast<int16_t>(f(record(h), &n));
            put_bytes(e, n);
            return r;
        };
    };
    const std::vector<EquivalenceCase> cases = {
        {"560 two signal names in 152 bytes", rec(560, 1, 0, 2, 0, 0, names),
         counted(2, [&](LibHandle* h, uint16_t* n) { return robot::write_robot_signal_names(h, 1, 0, n, names.data()); }),
         {back_swap(0)}},
        {"560 kind 7", rec(560, 7, 0, 1, 0, 0, names),
         counted(1, [&](LibHandle* h, uint16_t* n) { return robot::write_robot_signal_names(h, 7, 0, n, names.data()); }),
         {back_swap(0)}},
        {"560 more names than the kind takes at once", rec(560, 1, 0, 25, 0, 0, std::vector<uint8_t>(25 * 76, 0)),
         counted(25, [&](LibHandle* h, uint16_t* n) {
             std::vector<uint8_t> many(25 * 76, 0);
             return robot::write_robot_signal_names(h, 1, 0, n, many.data());
         }),
         {back_swap(0)}},
        {"561 alarm message", rec(561, 3, 1, 0, 0, 0, message),
         counted(1, [&](LibHandle* h, uint16_t* n) { return robot::write_robot_alarm_messages(h, 3, n, message.data()); }),
         {back_swap(0)}},
        {"562 setting", rec(562, 0x1F, 0, 0, 0, 0, wire_of(&good, 1, 99)),
         write_only([&](LibHandle* h) { return robot::write_robot_com_setting(h, 0x1F, &good); })},
        {"562 setting refused with its detail", rec(562, 1, 0, 0, 0, 0, wire_of(&bad, 1, 99)),
         write_only([&](LibHandle* h) { return robot::write_robot_com_setting(h, 1, &bad); })},
    };
    run_cases(cases);
    EXPECT_EQ(succeeded, 3);
}

TEST_F(RobotRowsTest, AReadWithMoreRecordsThanTheRoomIsRefusedBeforeTheCall) {
    Response out;
    engine().clear_request_log();
    EXPECT_EQ(run_one(rec(483, 2, 3), 16 + 2 * 56, &out), 1);
    EXPECT_TRUE(engine().request_log().empty());
}

class RobotRowsSweepTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        rsim = sim::install_robot_sim(ctrl().nodes[0]);
        tsim = sim::install_tdi_sim(ctrl().nodes[0]);
    }
    std::shared_ptr<sim::RobotSim> rsim;
    std::shared_ptr<sim::TdiSim> tsim;
};

TEST_F(RobotRowsSweepTest, TheRowsPassTheLinkFaultSweep) {
    TdiShapeRecord shapes[2] = {};
    const std::vector<Request> records = {
        rec(485, 1, 1, 9, 12), rec(484, 1, 2, 3, 2, 0, wire_of(shapes, 2, 85)), rec(497, 1, 2, 3), rec(508),
        rec(493, 1), rec(560, 1, 0, 2, 0, 0, std::vector<uint8_t>(152, 0)),
        rec(561, 0, 1, 0, 0, 0, std::vector<uint8_t>(152, 0)), rec(562, 0, 0, 0, 0, 0, std::vector<uint8_t>(24, 0)),
    };
    sweep_batch(*lib, records);
}

}  // namespace
}  // namespace gatewaytest

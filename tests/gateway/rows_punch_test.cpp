// The punch-press rows against their implementations on a normal handle,
// their own refusals, and the rows under link faults.
#include <cstring>

#include "sim/punch_sim.h"
#include "sim/settings_sim.h"
#include "src/gateway/rows_punch.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using gateway::punchrows::kWire;
using testsupport::record;

class PunchRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::install_settings_sim(n, sim::NodeModel{}, sim::punch_catalogue(sim::NodeModel{}, model), {}, true, true);
        psim = sim::install_punch_sim(n, model);
    }
    Response one(const Request& r) {
        std::vector<Response> out;
        EXPECT_GT(batch({r}, &out), 0);
        return out.empty() ? Response{} : out[0];
    }
    sim::PunchModel model;
    std::shared_ptr<sim::PunchSim> psim;
};

// Local records as the rows put them on the wire.
std::vector<uint8_t> wire_of(uint16_t code, const void* records, uint32_t size, uint32_t n) {
    std::vector<uint8_t> out(size_t{kWire} * n, 0);
    std::memcpy(out.data(), records, size_t{size} * n);
    gateway::punchrows::records_to_wire(code, out.data(), size, n);
    return out;
}
std::vector<uint8_t> be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

TEST_F(PunchRowsTest, RowsAnswerAsTheirImplementations) {
    PunchToolRecord tools[2] = {};
    tools[0].wMask = 0x0003;
    tools[0].dwItem1 = 91;
    tools[0].iItem2 = 4321;
    tools[0].Decimals[0] = 3;
    tools[1] = tools[0];
    tools[1].dwItem1 = 92;
    const std::vector<uint8_t> tools_in = wire_of(7, tools, sizeof tools[0], 2);
    SafetyZoneRecord zones[2] = {{7, 0, {1, 2, 3}}, {1, 0, {40, 0, 0}}};
    const std::vector<uint8_t> zones_in = wire_of(3, zones, sizeof zones[0], 2);
    ToolZoneRecord tzones[1] = {{3, 0, {10, 20}}};
    const std::vector<uint8_t> tzones_in = wire_of(5, tzones, sizeof tzones[0], 1);
    PunchControlRecord control{};
    control.wMask = 0x05;
    control.wItem1 = 44;
    control.iItem3 = 55;
    std::vector<uint8_t> control_in(36, 0);
    gateway::convert_tool_zone_layout(1, &control, control_in.data(), 0, 1);

    const std::vector<EquivalenceCase> cases = {
        {"153 tool information", rec(153),
         [](uint16_t h, auto& e) {
             PunchToolInfoRecord info{};
             const auto r = static_cast<int16_t>(punch::read_punch_tool_info(record(h), &info));
             gateway::convert_tool_zone_layout(0, &info, grow(e, 108), 0, 1);
             return r;
         }},
        {"154 control data", rec(154),
         [](uint16_t h, auto& e) {
             PunchControlRecord c{};
             const auto r = static_cast<int16_t>(punch::read_tool_control_data(record(h), &c));
             uint8_t* p = grow(e, 36);
             gateway::convert_tool_zone_layout(1, &c, p, 0, 1);
             p[28] = 0;
             p[29] = 10;
             p[30] = static_cast<uint8_t>(c.cItem4Decimals);
             p[31] = 0;
             return r;
         }},
        {"155 control data write", rec(155, 0, 0, 0, 0, 0, control_in),
         [control](uint16_t h, auto&) { return static_cast<int16_t>(punch::write_tool_control_data(record(h), &control)); }},
        {"156 tools 2 to 13", rec(156, 0, 2, 12),
         [](uint16_t h, auto& e) {
             PunchToolRecord recs[12];
             int16_t n = 12;
             const auto r = static_cast<int16_t>(punch::run_punch_list(record(h), punch::PunchList::Tools, false, 2, &n, recs));
             const auto w = wire_of(7, recs, sizeof recs[0], 12);
             e.insert(e.end(), w.begin(), w.end());
             return r;
         }},
        {"156 multi-tools 1 to 3", rec(156, 1, 1, 3),
         [](uint16_t h, auto& e) {
             MultiToolRecord recs[3];
             int16_t n = 3;
             const auto r = static_cast<int16_t>(punch::run_punch_list(record(h), punch::PunchList::MultiTools, false, 1, &n, recs));
             const auto w = wire_of(8, recs, sizeof recs[0], 3);
             e.insert(e.end(), w.begin(), w.end());
             return r;
         }},
        {"157 tools 3 and 4", rec(157, 0, 3, 0, 0, 0, tools_in),
         [tools](uint16_t h, auto& e) {
             PunchToolRecord copy[2] = {tools[0], tools[1]};
             int16_t n = 2;
             const auto r = static_cast<int16_t>(punch::run_punch_list(record(h), punch::PunchList::Tools, true, 3, &n, copy));
             const auto c = be16(static_cast<uint16_t>(n));
             e.insert(e.end(), c.begin(), c.end());
             return r;
         }},
        {"157 kind 0 from tool 0", rec(157, 0, 0, 0, 0, 0, tools_in),
         [](uint16_t, auto& e) {
             e.insert(e.end(), {0, 0});
             return int16_t{3};
         },
         {}, true},
        {"158 safety zones 2 and 3", rec(158, 2, 2),
         [](uint16_t h, auto& e) {
             SafetyZoneRecord z[2];
             int16_t n = 2;
             const auto r = static_cast<int16_t>(punch::read_safety_zones(record(h), 2, &n, z));
             const auto w = wire_of(3, z, sizeof z[0], 2);
             e.insert(e.end(), w.begin(), w.end());
             return r;
         }},
        {"159 safety zones 4 and 5", rec(159, 4, 0, 0, 0, 0, zones_in),
         [zones](uint16_t h, auto& e) {
             int16_t n = 2;
             const auto r = static_cast<int16_t>(punch::write_safety_zones(record(h), 4, &n, zones));
             const auto c = be16(static_cast<uint16_t>(n));
             e.insert(e.end(), c.begin(), c.end());
             return r;
         }},
        {"159 past the zones", rec(159, 8, 0, 0, 0, 0, zones_in),
         [zones](uint16_t h, auto&) {
             int16_t n = 2;
             return static_cast<int16_t>(punch::write_safety_zones(record(h), 8, &n, zones));
         }},
        {"256 tool zones 15 and 16", rec(256, 15, 2),
         [](uint16_t h, auto& e) {
             ToolZoneRecord z[2];
             int16_t n = 2;
             const auto r = static_cast<int16_t>(punch::read_tool_zones(record(h), 15, &n, z));
             const auto w = wire_of(5, z, sizeof z[0], 2);
             e.insert(e.end(), w.begin(), w.end());
             return r;
         }},
        {"256 the active tool zone", rec(256, 0, 0),
         [](uint16_t h, auto& e) {
             ActiveToolZoneRecord z{};
             const auto r = static_cast<int16_t>(punch::read_active_tool_zone(record(h), &z));
             const auto w = wire_of(5, &z, sizeof z, 1);
             e.insert(e.end(), w.begin(), w.end());
             return r;
         }},
        {"257 tool zone 7", rec(257, 7, 0, 0, 0, 0, tzones_in),
         [tzones](uint16_t h, auto& e) {
             int16_t n = 1;
             const auto r = static_cast<int16_t>(punch::write_tool_zones(record(h), 7, &n, tzones));
             const auto c = be16(static_cast<uint16_t>(n));
             e.insert(e.end(), c.begin(), c.end());
             return r;
         }},
        {"604 set zone", rec(604),
         [](uint16_t h, auto& e) {
             int16_t z = 0;
             const auto r = static_cast<int16_t>(punch::read_set_zone(record(h), &z));
             const auto c = be16(static_cast<uint16_t>(z));
             e.insert(e.end(), c.begin(), c.end());
             return r;
         }},
        {"605 set zone write", rec(605, 3),
         [](uint16_t h, auto&) { return static_cast<int16_t>(punch::write_set_zone(record(h), 3)); }},
        {"605 set zone out of range", rec(605, 9),
         [](uint16_t h, auto&) { return static_cast<int16_t>(punch::write_set_zone(record(h), 9)); }},
    };
    run_cases(cases);
}

TEST_F(PunchRowsTest, RowRefusalsAndTheirPayloads) {
    struct Case {
        const char* what;
        Request record;
        int16_t result;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        {"156 with no records asked", rec(156, 0, 1, 0), 2, {}},
        {"156 of kind 2", rec(156, 2, 1, 1), -7, {}},
        {"156 past the tools", rec(156, 0, 40, 2), 2, {}},
        {"157 of kind 2", rec(157, 2, 1, 0, 0, 0, std::vector<uint8_t>(204, 0)), -7, {}},
        {"157 with no records", rec(157, 0, 1), 2, {0, 0}},
        {"157 from tool 41", rec(157, 0, 41, 0, 0, 0, std::vector<uint8_t>(204, 0)), 3, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Response r = one(c.record);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.payload, c.payload);
    }
    // Command 154 sends the base 10 in bytes 28 and 29, high byte first.
    const Response control = one(rec(154));
    ASSERT_EQ(control.payload.size(), 36u);
    EXPECT_EQ(control.payload[28], 0);
    EXPECT_EQ(control.payload[29], 10);
    EXPECT_EQ(control.payload[30], 3);  // item 4's three places, in the PC's order
    // 256 with no first zone reads the active zone: one wire record.
    const Response active = one(rec(256, 0, 0));
    EXPECT_EQ(active.result, 0);
    ASSERT_EQ(active.payload.size(), 204u);
    EXPECT_EQ(active.payload[3], 2);  // zone 2 in the key
}

TEST_F(PunchRowsTest, RoomChecks) {
    // 156 with a negative count fails its room check: the batch ends with 1.
    EXPECT_EQ(run_one(rec(156, 0, 1, 0xFFFF), 2908), 1);
    EXPECT_EQ(run_one(rec(156, 0, 1, 2), 16 + 407), 1);
    Response out{};
    EXPECT_EQ(run_one(rec(156, 0, 1, 2), 16 + 408, &out), 0);
    EXPECT_EQ(out.result, 0);
    // The active zone needs the room of its record.
    EXPECT_EQ(run_one(rec(256, 0, 0), 16 + 203), 1);
    EXPECT_EQ(run_one(rec(604), 16 + 1), 1);
}

class PunchRowsNoToolData : public PunchRowsTest {
   protected:
    void prepare() override {
        model.tool_data = false;
        model.multi = false;
        PunchRowsTest::prepare();
    }
};

TEST_F(PunchRowsNoToolData, WithoutTheFunctionsTheRowsAnswerSix) {
    Response out{};
    ASSERT_EQ(run_one(rec(153), 16, &out), 0);  // no room at all
    EXPECT_EQ(out.result, 6);
    EXPECT_EQ(out.payload_length, 0);
    EXPECT_EQ(one(rec(156, 1, 1, 1)).result, 6);
    const Response w = one(rec(157, 1, 1, 0, 0, 0, std::vector<uint8_t>(204, 0)));
    EXPECT_EQ(w.result, 6);
    EXPECT_EQ(w.payload, (std::vector<uint8_t>{0, 0}));
}

TEST_F(PunchRowsTest, RowsPassTheGatewayLinkFaultSweep) {
    const std::vector<uint8_t> tools_in(2 * 204, 0);
    const std::vector<uint8_t> zones_in(204, 0);
    const std::vector<Request> records = {
        rec(153),           rec(154),         rec(156, 0, 1, 3),
        rec(156, 1, 1, 2),  rec(157, 0, 1, 0, 0, 0, tools_in), rec(158, 1, 2),
        rec(159, 1, 0, 0, 0, 0, zones_in),      rec(256, 1, 2), rec(256, 0, 0),
        rec(257, 1, 0, 0, 0, 0, zones_in),      rec(604),       rec(605, 1),
    };
    const std::vector<uint8_t> wire = encode(records);
    std::vector<Response> healthy;
    const int32_t expected = batch(records, &healthy);
    ASSERT_GT(expected, 0);
    for (const Response& r : healthy) EXPECT_EQ(r.result, 0);
    testsupport::GatewaySweepOptions o;
    o.expected = expected;
    o.stride = 211;
    testsupport::gateway_link_fault_sweep(*lib, [&](GatewayWorkArea* w, testsupport::GatewayErrors& e) {
        std::vector<uint8_t> rq = wire;
        std::vector<uint8_t> rs(gateway::kResponseBufferBytes);
        return eth_remotecontrol(w, rq.data(), rs.data(), 0, &e.err, &e.detail_no, &e.detail_data);
    }, o);
}

}  // namespace
}  // namespace gatewaytest

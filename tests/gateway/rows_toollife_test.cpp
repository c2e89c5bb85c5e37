// The tool-life and spindle-monitor rows against their implementations on a
// normal handle, their own cases, and the link-fault sweep over a batch of them.
#include <cstring>

#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/settings_sim.h"
#include "sim/state_sim.h"
#include "sim/toollife_sim.h"
#include "src/toollife/monitor.h"
#include "src/frame/memio.h"
#include "src/toollife/toollife.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using testsupport::record;

// Groups 1-8, group g holding g % 4 + 1 tools 100 g + 1 ...; group 8 empty;
// groups 3 and 5 listed for a tool exchange.
sim::ToolLifeModel rows_model() {
    sim::ToolLifeModel m;
    m.tools_per_group = 5;
    for (uint32_t g = 1; g <= 8; ++g) {
        sim::ToolGroupModel gm;
        gm.life = 1000 + g;
        gm.count = g;
        gm.value = 50;
        gm.word = 7000 + g;
        if (g != 8)
            for (uint32_t t = 1; t <= g % 4 + 1; ++t)
                gm.tools.push_back({100 * g + t, 2, static_cast<uint16_t>(10 * t), static_cast<uint16_t>(20 * t)});
        else
            gm.flags = 0;
        m.groups.push_back(gm);
    }
    m.current_group = 2;
    return m;
}

void lay_out_tool_life(sim::NodeSim& n, std::shared_ptr<sim::ToolLifeSim>* tl) {
    sim::build_state_tables(n, sim::NodeModel{});
    const std::vector<sim::ParamDef> defs = {
        {6802, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0x28}},
        {6805, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0x10}},
    };
    sim::install_settings_sim(n, sim::NodeModel{}, defs, {}, true, false);
    *tl = sim::install_toollife_sim(n, {rows_model()});
    (*tl)->exchange = {3, 5};
}

class ToolLifeRowsTest : public EquivalenceTest {
   protected:
    void prepare() override { lay_out_tool_life(ctrl().nodes[0], &tl); }
    // A write's undo: the normal handle meets the groups the record met.
    std::function<void(uint16_t)> restore() {
        return [this](uint16_t) {
            tl->models[0] = rows_model();
            tl->lay_out(ctrl().nodes[0]);
        };
    }
    std::shared_ptr<sim::ToolLifeSim> tl;
};

template <typename F>
auto words_read(size_t words, F f) {
    return [words, f](uint16_t h, std::vector<uint8_t>& e) {
        return static_cast<int16_t>(f(record(h), reinterpret_cast<uint32_t*>(grow(e, 4 * words))));
    };
}
auto no_payload = [](auto f) {
    return [f](uint16_t h, std::vector<uint8_t>&) { return static_cast<int16_t>(f(record(h))); };
};

TEST_F(ToolLifeRowsTest, RowsAnswerAsTheirImplementations) {
    const std::vector<EquivalenceCase> cases = {
        {"71 group of a tool", rec(71, 302),
         words_read(1, [](LibHandle* h, uint32_t* w) { return toollife::read_tlife_group_of_tool(h, 302, w); }),
         {back_swap(1)}},
        {"72 used groups", rec(72),
         words_read(3, [](LibHandle* h, uint32_t* w) { return toollife::read_tlife_used_group_ids(h, w); }),
         {back_swap(24)}},
        {"73 current entries", rec(73, 3, 5),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t* w = reinterpret_cast<uint32_t*>(grow(e, 16));
             w[0] = 3;
             uint32_t last = 5, n = 3;
             return static_cast<int16_t>(toollife::read_tlife_used_tool_nos(record(h), &w[0], &last, &n, w + 1));
         },
         {back_swap(26)}},
        {"74 limits", rec(74, 0, 0, 0, 0, 2),
         words_read(5, [](LibHandle* h, uint32_t* w) { return toollife::read_tlife_info(h, w); }), {back_swap(25)}},
        {"74 limits kept with the path", rec(74, 0, 0, 0, 0, 1),
         words_read(5, [](LibHandle* h, uint32_t* w) { return toollife::read_tlife_info_path(h, w); }),
         {back_swap(25)}},
        {"76 group records", rec(76, 2, 3, 0, 0, 0, wire32({1500, 0, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 9, 0, 0})),
         no_payload([](LibHandle* h) {
             const uint32_t r[10] = {1500, 0, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 9, 0, 0};
             uint32_t n = 2;
             return toollife::write_tlife_groups(h, 2, 3, &n, r);
         }),
         {}, false, 0, restore()},
        {"77 entries by index", rec(77, 3, 2, 4),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t* w = reinterpret_cast<uint32_t*>(grow(e, 8 + 48));
             w[0] = 3, w[1] = 2;
             uint32_t last = 4, n = 3;
             return static_cast<int16_t>(toollife::read_tlife_tools(record(h), &w[0], &w[1], &last, &n, w + 2));
         },
         {back_swap(29)}},
        {"78 entry writes", rec(78, 3, 1, 1, 0, 0, wire32({301, 11, 0xFFFFFFFF, 1})),
         no_payload([](LibHandle* h) {
             const uint32_t r[4] = {301, 11, 0xFFFFFFFF, 1};
             uint32_t n = 1;
             return toollife::write_tlife_tools(h, 3, 1, 1, &n, r);
         }),
         {}, false, 0, restore()},
        {"79 entry by tool number, current group", rec(79, 0, 0),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t* w = reinterpret_cast<uint32_t*>(grow(e, 24));
             return static_cast<int16_t>(toollife::read_tlife_tool(record(h), &w[0], &w[1], w + 2));
         },
         {back_swap(29)}},
        {"80 entry write by tool number", rec(80, 3, 302, 0, 0, 0, wire32({312, 0xFFFFFFFF, 44, 2})),
         no_payload([](LibHandle* h) {
             const uint32_t r[4] = {312, 0xFFFFFFFF, 44, 2};
             return toollife::write_tlife_tool(h, 3, 302, r);
         }),
         {}, false, 0, restore()},
        {"81 counts", rec(81, 1, 2, 0, 0, 0, wire32({7, 8})), no_payload([](LibHandle* h) {
             const uint32_t r[2] = {7, 8};
             uint32_t n = 2;
             return toollife::write_tlife_counts(h, 1, 2, &n, r);
         }),
         {}, false, 0, restore()},
        {"82 clear counts", rec(82, 1, 3), no_payload([](LibHandle* h) { return toollife::clear_tlife_counts(h, 1, 3); }),
         {}, false, 0, restore()},
        {"83 delete a group", rec(83, 4), no_payload([](LibHandle* h) { return toollife::delete_tlife_group(h, 4); }),
         {}, false, 0, restore()},
        {"84 insert", rec(84, 1, 1, 150), no_payload([](LibHandle* h) {
             const uint32_t r[3] = {1, 1, 150};
             return toollife::insert_tlife_tool(h, r);
         }),
         {}, false, 0, restore()},
        {"85 delete an entry", rec(85, 3, 301),
         no_payload([](LibHandle* h) { return toollife::delete_tlife_tool(h, 3, 301); }), {}, false, 0, restore()},
        {"87 operation modes", rec(87),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint16_t v[32] = {};
             uint32_t cap = 32;
             const int16_t r = monitors::read_spindle_opmode(record(h), &cap, v);
             std::memcpy(grow(e, 2 * cap), v, 2 * cap);
             return r;
         },
         {back_swap(0)}},
        {"88 position errors", rec(88, 0),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v[245] = {};
             uint32_t cap = 245;
             const int16_t r = monitors::read_position_errors(record(h), 0, &cap, v);
             for (uint32_t i = 0; i < cap; ++i) put_bytes(e, ScaledValue{static_cast<int32_t>(v[i]), 0});
             return r;
         },
         {back_reals()}},
        {"89 synchronization error of the pair", rec(89, 0),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v = 0;
             const int16_t r = monitors::read_sync_errors(record(h), 0, &v);
             put_bytes(e, ScaledValue{static_cast<int32_t>(v), 0});
             return r;
         },
         {back_reals()}},
        {"90 alarms", rec(90),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint16_t v[32] = {};
             uint32_t cap = 32;
             const int16_t r = monitors::read_spindle_alarms(record(h), &cap, v);
             std::memcpy(grow(e, 2 * cap), v, 2 * cap);
             return r;
         },
         {back_swap(0)}},
        {"91 control outputs", rec(91, 1),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v[32] = {};
             uint32_t cap = 32;
             const int16_t r = monitors::read_spindle_ctrl_signals(record(h), 1, &cap, v);
             std::memcpy(grow(e, 4 * cap), v, 4 * cap);
             return r;
         },
         {back_swap(1)}},
        {"139 group records", rec(139, 1, 3),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t* w = reinterpret_cast<uint32_t*>(grow(e, 4 + 96));
             w[0] = 1;
             uint32_t last = 3, n = 3;
             return static_cast<int16_t>(toollife::read_tlife_groups(record(h), &w[0], &last, &n, w + 1));
         },
         {back_swap(27)}},
        {"212 exchange groups", rec(212, 2),
         [](uint16_t h, std::vector<uint8_t>& e) {
             int16_t n = 2;
             uint32_t* w = reinterpret_cast<uint32_t*>(grow(e, 16));
             return static_cast<int16_t>(toollife::read_tlife_exchange_groups(record(h), &n, w));
         },
         {back_swap(66)}},
        {"447 group words", rec(447, 2, 4),
         [](uint16_t h, std::vector<uint8_t>& e) {
             int16_t f = 2, l = 4;
             uint8_t* p = grow(e, 16);
             const uint16_t range[2] = {frame::swap_word(2), frame::swap_word(4)};
             std::memcpy(p, range, 4);
             return static_cast<int16_t>(
                 toollife::read_tlife_group_words(record(h), &f, &l, reinterpret_cast<uint32_t*>(p + 4), 3));
         },
         {back_swap(1, 4)}},
        {"448 group values", rec(448, 1, 2),
         [](uint16_t h, std::vector<uint8_t>& e) {
             int16_t f = 1, l = 2;
             uint8_t* p = grow(e, 12);
             const uint16_t range[2] = {frame::swap_word(1), frame::swap_word(2)};
             std::memcpy(p, range, 4);
             return static_cast<int16_t>(
                 toollife::read_tlife_group_values(record(h), &f, &l, reinterpret_cast<uint32_t*>(p + 4), 2));
         },
         {back_swap(1, 4)}},
        {"449 group information downwards", rec(449, 8, 1, 3),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v[21] = {};
             uint16_t found = 0;
             const int16_t r = static_cast<int16_t>(toollife::read_tlife_group_infos(record(h), 8, 1, 3, &found, v));
             std::memcpy(grow(e, 28u * found), v, 28u * found);
             return r;
         },
         {back_swap(67)}},
        {"450 group words written", rec(450, 1, 2, 0, 0, 0, wire32({61, 62})),
         no_payload([](LibHandle* h) {
             const uint32_t v[2] = {61, 62};
             return toollife::write_tlife_group_words(h, 1, 2, v);
         }),
         {}, false, 0, restore()},
        {"451 group values written", rec(451, 2, 2, 0, 0, 0, wire32({63})), no_payload([](LibHandle* h) {
             const uint32_t v[1] = {63};
             return toollife::write_tlife_group_values(h, 2, 2, v);
         }),
         {}, false, 0, restore()},
        {"452 limits", rec(452), words_read(5, [](LibHandle* h, uint32_t* w) { return toollife::read_tlife_info(h, w); }),
         {back_swap(25)}},
        {"453 group states", rec(453, 1, 3),
         [](uint16_t h, std::vector<uint8_t>& e) {
             uint32_t v[27] = {};
             int16_t n = 3;
             const int16_t r = static_cast<int16_t>(toollife::read_tlife_group_states(record(h), 1, &n, v));
             std::memcpy(grow(e, 36u * static_cast<uint32_t>(n)), v, 36u * static_cast<uint32_t>(n));
             return r;
         },
         {back_swap(68)}},
        {"453 with the last group below the first", rec(453, 3, 1),
         [](uint16_t h, std::vector<uint8_t>&) {
             uint32_t v[9] = {};
             int16_t n = -1;
             return static_cast<int16_t>(toollife::read_tlife_group_states(record(h), 3, &n, v));
         }},
    };
    run_cases(cases);
    EXPECT_EQ(compared, static_cast<int>(cases.size()));
    EXPECT_GE(succeeded, static_cast<int>(cases.size()) - 1);
}

TEST_F(ToolLifeRowsTest, SizesTheRowsCheckThemselves) {
    Response out;
    // 80 needs a whole 16-byte entry; nothing is sent with 12.
    engine().clear_request_log();
    EXPECT_EQ(run_one(rec(80, 3, 302, 0, 0, 0, wire32({1, 2, 3})), 200, &out), 2);
    EXPECT_TRUE(engine().request_log().empty());
    // 450 and 451 take exactly the values of their range.
    EXPECT_EQ(run_one(rec(450, 1, 3, 0, 0, 0, wire32({1, 2})), 200), 2);
    EXPECT_EQ(run_one(rec(451, 1, 1, 0, 0, 0, wire32({1})), 200), 0);
    // 73 and 139 need room for the whole range.
    EXPECT_EQ(run_one(rec(73, 1, 8), 16 + 4 + 4 * 8 - 1), 1);
    EXPECT_EQ(run_one(rec(139, 1, 2), 16 + 4 + 64 - 1), 1);
    // 453 sizes its room by the signed range of the low words.
    EXPECT_EQ(run_one(rec(453, 0xFFFF0001, 0x00010003), 16 + 36 * 3 - 1), 1);
    // 87 answers 1 when the spindles of the node do not fit the room.
    EXPECT_EQ(run_one(rec(87), 16 + 2 * 8 - 1), 1);
    // 74 by arg5: the used-group count stays 0 in the per-path form.
    ASSERT_EQ(run_one(rec(74, 0, 0, 0, 0, 1), 200, &out), 0);
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.payload.size(), 20u);
    EXPECT_EQ(out.payload[3], 0);
    ASSERT_EQ(run_one(rec(74, 0, 0, 0, 0, 2), 200, &out), 0);
    EXPECT_EQ(out.payload[3], 7) << "seven groups hold tools";
}

// The range write rows pass a remote record's groups whole: a group maximum
// past 16-bit group numbers is refused before anything is sent, so no loop
// runs past the record's payload.
TEST_F(ToolLifeRowsTest, RangeWriteRowsBoundTheGroupMaximum) {
    sim::table_put_u32(ctrl().nodes[0], 138, 0, 0xFFFFFFFF);
    const Request records[] = {
        rec(76, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, wire32({1500, 0, 4, 0xFFFFFFFF, 0xFFFFFFFF})),
        rec(76, 0xFFFFFFFE, 0xFFFFFFFF, 0, 0, 0, wire32({1500, 0, 4, 0xFFFFFFFF, 0xFFFFFFFF})),
        rec(81, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, wire32({7})),
        rec(81, 0xFFFFFFFE, 0xFFFFFFFF, 0, 0, 0, wire32({7, 8})),
        rec(82, 0xFFFFFFFF, 0xFFFFFFFF),
        rec(82, 0xFFFFFFFE, 0xFFFFFFFF),
    };
    for (const Request& r : records) {
        SCOPED_TRACE(testing::Message() << r.command << " from " << r.args[0]);
        engine().clear_request_log();
        Response out;
        ASSERT_EQ(run_one(r, 200, &out), 0);
        EXPECT_EQ(out.result, -7);
        EXPECT_TRUE(engine().request_log().empty());
    }
}

// The rows answer for the most spindles a path of the node can have (8)
// while the path has one: the elements past it are 0 whatever the response
// area held.
TEST_F(ToolLifeRowsTest, SpindleRowsZeroTheRoomPastThePathsSpindles) {
    struct Case {
        Request record;
        uint32_t width;
    };
    for (const Case& c : {Case{rec(87), 2}, Case{rec(90), 2}, Case{rec(91, 0), 4}, Case{rec(91, 1), 4}}) {
        SCOPED_TRACE(c.record.command);
        Response out;
        ASSERT_EQ(run_one(c.record, 200, &out), 0);
        ASSERT_EQ(out.result, 0);
        ASSERT_EQ(out.payload.size(), 8u * c.width);
        for (size_t i = c.width; i < out.payload.size(); ++i) EXPECT_EQ(out.payload[i], 0) << "byte " << i;
    }
}

class ToolLifeRowsSweep : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        lay_out_tool_life(ctrl().nodes[0], &tl);
    }
    std::shared_ptr<sim::ToolLifeSim> tl;
};

TEST_F(ToolLifeRowsSweep, ABatchOfTheRowsUnderLinkFaults) {
    const std::vector<Request> records = {
        rec(71, 302), rec(73, 1, 3), rec(74, 0, 0, 0, 0, 1), rec(77, 3, 1, 2), rec(79, 3, 302),
        rec(80, 3, 302, 0, 0, 0, wire32({302, 20, 40, 2})), rec(87), rec(88, 0), rec(89, 0), rec(91, 0),
        rec(139, 1, 2), rec(212, 2), rec(447, 1, 2), rec(449, 1, 0, 2), rec(450, 1, 1, 0, 0, 0, wire32({7001})),
        rec(453, 1, 2),
    };
    sweep_batch(*lib, records);
}

}  // namespace
}  // namespace gatewaytest

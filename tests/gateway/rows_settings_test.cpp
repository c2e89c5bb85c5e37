// The settings rows (parameters, macros, offsets, pitch, M-code groups,
// volumetric data) against their implementations on a normal handle.
#include <algorithm>

#include "sim/macro_sim.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/equivalence.h"
#include "tests/offsets/tool_fixture.h"
#include "tests/offsets/work_fixture.h"
#include "tests/settings/settings_fixture.h"

namespace gatewaytest {
namespace {

using gateway::rowkit::P;
using testsupport::record;

// Doubles as the wire carries them (each 8 bytes reversed).
std::vector<uint8_t> wire_doubles(std::initializer_list<double> v) {
    std::vector<uint8_t> b;
    for (double d : v) {
        uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        // On a little-endian host the reversal puts the sign and exponent first: 1.5 goes out as
        // 3F F8 followed by six zero bytes.
        std::reverse(raw, raw + 8);
        b.insert(b.end(), raw, raw + 8);
    }
    return b;
}

// A parameter range record read on a normal handle, as the wire carries it.
std::vector<uint8_t> wire_records(std::vector<uint8_t> host, uint32_t axes) {
    // A record is 8 bytes plus 8 per axis, so with 3 axes 96 bytes hold 3 records. The vector is
    // taken by value because the conversion works in place: the caller's copy stays in host order,
    // and the direct write in the same case needs it that way.
    gateway::convert_real_records_to_wire(host.data(), static_cast<uint32_t>(host.size() / (8 + 8 * axes)), axes);
    return host;
}

class ParamRowsTest : public EquivalenceTest {
   protected:
    // One model goes both to the rebuild and to the settings sim, so the two describe the same
    // node. The sims are installed after the rebuild, on the node it leaves behind.
    void prepare() override {
        const sim::NodeModel m = settingstest::standard_model();
        rebuild_with(sim::make_pmc(2), m);
        sim::install_settings_sim(ctrl().nodes[0], m, settingstest::standard_params(), settingstest::standard_diags(),
                                  true);
        sim::install_macro_sim(ctrl().nodes[0], {});
    }
};

TEST_F(ParamRowsTest, RowsAnswerAsTheirImplementations) {
    auto info = [](auto reader, uint32_t first = 1000) {
        // The reader and the first number are captured by value because the closure outlives the
        // call that makes it; references to those parameters would dangle by the time the case
        // runs.
        return [reader, first](uint16_t h, std::vector<uint8_t>& e) {
            uint32_t n = 3;
            uint8_t* p = grow(e, 8 + 8 * 3);
            // The records are written from p + 8 although they come first among the pointers; the
            // two words passed last form the 8-byte head of the answer.
            const int16_t r = reader(record(h), first, &n, P{p + 8}, P{p}, P{p + 4});
            // n comes back as the number of records delivered, and the expected bytes shrink with
            // it: 2 records leave 8 + 16 = 24 bytes.
            e.resize(8 + 8 * n);
            return r;
        };
    };
    auto info2 = [](auto reader, uint32_t first = 1000) {
        return [reader, first](uint16_t h, std::vector<uint8_t>& e) {
            uint32_t n = 3;
            // Same head as above, but each record takes 20 bytes, so three of them make 68 bytes
            // in all.
            uint8_t* p = grow(e, 8 + 20 * 3);
            const int16_t r = reader(record(h), first, &n, P{p + 8}, P{p}, P{p + 4});
            e.resize(8 + 20 * n);
            return r;
        };
    };
    auto range = [](auto reader, uint32_t axes) {
        // Binding happens in two steps: the reader and axis count first, then the range and axis
        // of one case. The inner closure copies both sets, so a case can hold it after this
        // scope's temporaries are gone.
        return [reader, axes](uint32_t first, uint32_t last, int16_t axis) {
            return [=](uint16_t h, std::vector<uint8_t>& e) {
                // Both ends are inclusive: 1000 to 1002 gives n = 3. The reader takes pointers to
                // first, last and count, so each run works on fresh copies and the captured values
                // stay as they were.
                uint32_t f = first, l = last, n = last - first + 1;
                const int16_t r = reader(record(h), &f, axis, &l, &n, P{grow(e, (8 + 8 * axes) * n)});
                // Only the records counted by the reader are kept, since the buffer was grown for
                // the whole range.
                e.resize((8 + 8 * axes) * n);
                return r;
            };
        };
    };
    const uint32_t ax = axes();
    const auto prm = range(settings::read_prm_records, ax);
    const auto set = range(settings::read_set_records, ax);
    const auto diag = range(settings::read_diag_records, ax);

    std::vector<uint8_t> p1001;
    // The record is read by a direct call and later serves as the data of the 142 case, which
    // writes back a value that the node already holds. A failure stops the test here, because the
    // case would otherwise be built on an unusable record.
    ASSERT_EQ(prm(1001, 1001, 0)(local, p1001), 0);
    std::vector<uint8_t> s3000;
    // Setting 3000 supplies the data for the 145 case in the same way.
    ASSERT_EQ(set(3000, 3000, 0)(local, s3000), 0);

    // Rows 143 and 160 are held to one and the same reader, and so are 146 with 161 and 148 with
    // 162; a change to such a reader shows in both. An axis of 0xFFFF in a request stands against
    // -1 in the direct call.
    const std::vector<EquivalenceCase> cases = {
        {"16 parameter information", rec(16, 1000, 3), info(settings::read_prm_info), {back_swap(8)}},
        {"43 setting information", rec(43, 1000, 3), info(settings::read_set_info), {back_swap(8)}},
        {"49 diagnosis information", rec(49, 100, 3), info(settings::read_diag_info, 100), {back_swap(8)}},
        {"17 parameter numbers", rec(17),
         [](uint16_t h, auto& e) { return settings::get_prm_num_range(record(h), P{grow(e, 12)}); }, {back_swap(9)}},
        {"44 setting numbers", rec(44),
         [](uint16_t h, auto& e) { return settings::get_set_num_range(record(h), P{grow(e, 12)}); }, {back_swap(9)}},
        {"50 diagnosis numbers", rec(50),
         [](uint16_t h, auto& e) { return settings::get_diag_num_range(record(h), P{grow(e, 12)}); }, {back_swap(9)}},
        {"141 parameters", rec(141, 1000, 1002), prm(1000, 1002, 0), {back_records()}, true},
        {"141 parameters of every axis", rec(141, 1020, 1022, 0xFFFF), prm(1020, 1022, -1), {back_records()}, true},
        {"144 settings", rec(144, 3000, 3001), set(3000, 3001, 0), {back_records()}, true},
        {"147 diagnosis data", rec(147, 100, 101, 0xFFFF), diag(100, 101, -1), {back_records()}, true},
        {"142 parameter written", rec(142, 0, 0, 0, 0, 0, wire_records(p1001, ax)),
         [p1001](uint16_t h, auto&) {
             // The capture is const inside this lambda, so a local copy supplies the writable
             // pointer. It is in host order, while the request carries the same record converted
             // for the wire.
             std::vector<uint8_t> r = p1001;
             // The five arguments of the request are 0, so the count of 1 passed here has its
             // counterpart only in the payload length.
             return settings::write_prm_records(record(h), 1, P{r.data()});
         }},
        {"145 setting written", rec(145, 0, 0, 0, 0, 0, wire_records(s3000, ax)),
         [s3000](uint16_t h, auto&) {
             // As with 142, a writable copy in host order is passed, not the converted record.
             std::vector<uint8_t> r = s3000;
             return settings::write_set_records(record(h), 1, P{r.data()});
         }},
        {"143 parameter information 2", rec(143, 1000, 3), info2(settings::read_prm_info2), {back_swap(7)}},
        {"146 setting information 2", rec(146, 1000, 3), info2(settings::read_set_info2), {back_swap(7)}},
        {"148 diagnosis information 2", rec(148, 100, 3), info2(settings::read_diag_info2, 100), {back_swap(7)}},
        {"160 parameter information 2", rec(160, 1000, 3), info2(settings::read_prm_info2), {back_swap(7)}},
        {"161 setting information 2", rec(161, 1000, 3), info2(settings::read_set_info2), {back_swap(7)}},
        {"162 diagnosis information 2", rec(162, 100, 3), info2(settings::read_diag_info2, 100), {back_swap(7)}},
        {"232 controller identity", rec(232),
         [](uint16_t h, auto& e) { return settings::read_cnc_id(record(h), P{grow(e, 16)}); }, {back_swap(1)}},
        {"21 macro variables", rec(21, 1, 3),
         [](uint16_t h, auto& e) {
             // Row 21 names a first and a last number, so 1 to 3 means three values of 8 bytes
             // each, and the buffer is cut to the count that comes back.
             uint32_t last = 3, n = 3;
             const int16_t r = static_cast<int16_t>(macros::read_macro_vars(record(h), 1, &last, &n, P{grow(e, 24)}));
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"22 macro variables written", rec(22, 1, 2, 0, 0, 0, wire_reals({{15, 1}, {-25, 1}})),
         [](uint16_t h, auto&) {
             uint32_t last = 2;
             // These pairs must stay equal to those given to wire_reals in the request, or the two
             // sides would write different values.
             ScaledValue v[2] = {{15, 1}, {-25, 1}};
             return static_cast<int16_t>(macros::write_macro_vars(record(h), 1, &last, 2, v));
         }},
        {"23 macro information", rec(23),
         [](uint16_t h, auto& e) { return static_cast<int16_t>(macros::read_macro_info(record(h), P{grow(e, 8)})); },
         {back_swap(10)}},
        {"45 P-code variables", rec(45, 10000, 10002),
         [](uint16_t h, auto& e) {
             // 10000 to 10002 is inclusive, which gives the three values that the 24 bytes have
             // room for.
             uint32_t last = 10002, n = 3;
             const int16_t r =
                 static_cast<int16_t>(macros::read_pmacro_vars(record(h), 10000, &last, &n, P{grow(e, 24)}));
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"46 P-code variables written", rec(46, 10000, 10000, 0, 0, 0, wire_reals({{7, 0}})),
         [](uint16_t h, auto&) {
             uint32_t last = 10000;
             ScaledValue v[1] = {{7, 0}};
             return static_cast<int16_t>(macros::write_pmacro_vars(record(h), 10000, &last, 1, v));
         }},
        {"47 P-code information", rec(47),
         [](uint16_t h, auto& e) {
             return static_cast<int16_t>(macros::read_pmacro_info(record(h), 0, P{grow(e, 24)}));
         },
         {back_swap(17)}},
        {"231 P-code information 2", rec(231),
         [](uint16_t h, auto& e) {
             return static_cast<int16_t>(macros::read_pmacro_info2(record(h), 0, P{grow(e, 32)}));
         },
         {back_swap(79)}},
        {"167 macro doubles", rec(167, 1, 3),
         [](uint16_t h, auto& e) {
             // Unlike row 21, the second argument of this row is a count and not a last number.
             // The two readings happen to agree here, because the range starts at 1.
             uint32_t n = 3;
             const int16_t r = static_cast<int16_t>(macros::read_macro_vars_dbl(record(h), 1, &n, P{grow(e, 24)}));
             e.resize(8 * n);
             return r;
         },
         {back_swap(2)}},
        {"168 macro doubles written", rec(168, 1, 0, 0, 0, 0, wire_doubles({1.5, -2.0, 3.25})),
         [](uint16_t h, auto& e) {
             // The request leaves its count argument 0 and carries 24 bytes of doubles; at 8 bytes
             // each that makes the 3 passed here.
             uint32_t n = 3;
             double v[3] = {1.5, -2.0, 3.25};
             const int16_t r = static_cast<int16_t>(macros::write_macro_vars_dbl(record(h), 1, &n, v));
             // The answer to this write is the count, taken after the call because the function
             // gets a pointer to n and may change it.
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}},
        {"169 P-code doubles", rec(169, 10000, 2, 0),
         [](uint16_t h, auto& e) {
             // The request puts the count of 2 before the 0, while the function takes the 0 first
             // and the count by pointer.
             uint32_t n = 2;
             const int16_t r =
                 static_cast<int16_t>(macros::read_pmacro_vars_dbl(record(h), 10000, 0, &n, P{grow(e, 16)}));
             e.resize(8 * n);
             return r;
         },
         {back_swap(2)}},
        {"170 P-code doubles written", rec(170, 10000, 0, 0, 0, 0, wire_doubles({4.0})),
         [](uint16_t h, auto& e) {
             uint32_t n = 1;
             double v[1] = {4.0};
             const int16_t r = static_cast<int16_t>(macros::write_pmacro_vars_dbl(record(h), 10000, 0, &n, v));
             // As in row 168, the count held after the call is the whole expected payload.
             put_bytes(e, n);
             return r;
         },
         {back_swap(1)}},
    };
    run_cases(cases);
    // Cases in which both sides fail alike still count as equal, so 18 of the 30 must have
    // succeeded. The message adds how many were compared.
    EXPECT_GE(succeeded, 18) << "of " << compared;
}

class OffsetRowsTest : public EquivalenceTest {
   protected:
    // One node model feeds the rebuild, the parameter catalogue and the work offset sim, so they
    // agree on the node they describe. Parameter 9968 is filled from that model's capability for
    // the same reason. Options and flags are set on the tool and work models before each is passed
    // to its install call.
    void prepare() override {
        const sim::NodeModel m = offsetstest::mill_node();
        rebuild_with(sim::make_pmc(2), m);
        sim::NodeSim& n = ctrl().nodes[0];
        sim::ToolOffsetModel tm = offsettest::milling(1, 20);
        tm.option_a = tm.option_d = true;
        sim::install_tool_offset_sim(n, tm);
        offsettest::lay_out_tables(n);
        sim::build_catalogue(n, m,
                             {{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(m.capability)}},
                              {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}},
                              {offsetstest::kFineParameter, sim::ParamType::DWord, sim::ParamKind::Common, 0, {0x10005}}});
        sim::WorkOffsetModel wm;
        // The flag is set on the model before the install, and the volumetric cases further down
        // rely on it.
        wm.volccomp = true;
        sim::install_work_offset_sim(n, m, wm);
    }
};

TEST_F(OffsetRowsTest, RowsAnswerAsTheirImplementations) {
    const uint32_t ax = axes();
    // k is the number of values per offset number and multiplies the range. Numbers 1 to 2 with k
    // = 4 give n = 8, hence 64 bytes. The caller must choose k to suit the type.
    auto tool_offsets = [](uint32_t first, uint32_t last, uint16_t type, uint32_t k) {
        return [=](uint16_t h, std::vector<uint8_t>& e) {
            uint32_t l = last, n = (last - first + 1) * k;
            const int16_t r = offsets::read_tool_offsets(record(h), first, type, &l, &n, P{grow(e, 8 * n)});
            e.resize(8 * n);
            return r;
        };
    };
    // k is 1 for a single axis and the axis count when the axis is -1. On a node with 3 axes,
    // offsets 1 to 2 of every axis give 6 values, or 48 bytes.
    auto work_offsets = [](uint32_t first, uint32_t last, int16_t axis, uint32_t k) {
        return [=](uint16_t h, std::vector<uint8_t>& e) {
            uint32_t l = last, n = (last - first + 1) * k;
            const int16_t r = workofs::read_work_offsets(record(h), first, axis, &l, &n, P{grow(e, 8 * n)});
            e.resize(8 * n);
            return r;
        };
    };
    const std::vector<EquivalenceCase> cases = {
        {"8 tool offsets", rec(8, 1, 3, 0), tool_offsets(1, 3, 0, 1), {back_reals()}},
        {"8 tool offsets of every kind", rec(8, 1, 2, static_cast<uint32_t>(-3)),
         tool_offsets(1, 2, static_cast<uint16_t>(-3), 4), {back_reals()}},
        {"9 tool offsets written", rec(9, 2, 3, 0, 0, 0, wire_reals({{100, 3}, {200, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[2] = {{100, 3}, {200, 3}};
             // The request orders its arguments first, last, type; the function wants the type
             // before the last number and then the count of values, here 2.
             return offsets::write_tool_offsets(record(h), 2, 0, 3, 2, v);
         }},
        {"10 tool offset information", rec(10),
         [](uint16_t h, auto& e) { return offsets::read_tofs_info(record(h), grow(e, 8)); }, {back_swap(6)}},
        {"200 tool offset input range", rec(200, 1, 0, 0),
         [](uint16_t h, auto& e) {
             // Two 8-byte values come first and a 4-byte one follows at offset 16, which makes 20
             // bytes. Rows 201 and 202 answer with the same layout.
             uint8_t* p = grow(e, 20);
             return offsets::read_tofs_input_range(record(h), 1, 0, P{p}, P{p + 8}, P{p + 16});
         },
         {back_reals(0, 2), back_swap(1, 16, 1)}},
        {"18 pitch data", rec(18, 1, 5),
         [](uint16_t h, auto& e) {
             // Pitch values take two bytes each, so five of them fill 10 bytes and the cut uses 2
             // * n.
             uint32_t last = 5, n = 5;
             const int16_t r = offsets::read_pitch_data(record(h), 1, &last, &n, P{grow(e, 10)});
             e.resize(2 * n);
             return r;
         },
         {back_swap(0)}},
        {"19 pitch data written", rec(19, 1, 2, 0, 0, 0, wire16({3, 0xFFFE})),
         [](uint16_t h, auto&) {
             // -2 is 0xFFFE in 16-bit two's complement, which is how the request spells it.
             const int16_t v[2] = {3, -2};
             return offsets::write_pitch_data(record(h), 1, 2, 2, v);
         }},
        {"20 pitch information", rec(20),
         [](uint16_t h, auto& e) { return offsets::read_pitch_info(record(h), P{grow(e, 4)}); }, {back_swap(1)}},
        {"11 work offsets", rec(11, 0, 2, 1), work_offsets(0, 2, 1, 1), {back_reals()}},
        {"11 work offsets of every axis", rec(11, 1, 2, 0xFFFFFFFF), work_offsets(1, 2, -1, ax), {back_reals()}},
        {"12 work offsets written", rec(12, 1, 1, 2, 0, 0, wire_reals({{-1000, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[1] = {{-1000, 3}};
             // The request gives first 1, last 1, axis 2; here the axis stands between the two
             // numbers, and a swap of axis and last would write to another place.
             return workofs::write_work_offsets(record(h), 1, 2, 1, 1, v);
         }},
        {"13 work offset information", rec(13),
         [](uint16_t h, auto& e) { return workofs::read_zofs_info(record(h), P{grow(e, 4)}); }, {back_swap(1)}},
        {"201 work offset input range", rec(201, 1, 0, 1),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 20);
             // Both values of 1 come from the first and third arguments of the request; the 0
             // between them has no counterpart in this call.
             return workofs::read_zofs_input_range(record(h), 1, 1, P{p}, P{p + 8}, P{p + 16});
         },
         {back_reals(0, 2), back_swap(1, 16, 1)}},
        {"119 M-code groups", rec(119, 1, 2),
         [](uint16_t h, auto& e) {
             // A group takes 32 bytes, so two groups fill the 64 and fewer would shorten the
             // answer.
             uint32_t n = 2;
             const int16_t r = mgroups::read_mgrp_data(record(h), 1, &n, P{grow(e, 64)});
             e.resize(32 * n);
             return r;
         },
         {back_swap(38)}},
        {"120 M-code groups written", rec(120, 1, 0, 0, 0, 0, wire32({12, 13})),
         [](uint16_t h, auto&) {
             const int32_t v[2] = {12, 13};
             return mgroups::write_mgrp_data(record(h), 1, 2, v);
         }},
        {"222 volumetric data", rec(222, 1, 0, 2, 2),
         [](uint16_t h, auto& e) {
             // Axes count from 0 in the request and from 1 in this call: 1, 0, 2, 2 becomes 1, 1,
             // 2, 3. Two points of three axes make the 6 values and 24 bytes.
             const uint32_t range[4] = {1, 1, 2, 3};
             uint32_t got = 0;
             return volumetric::read_volc_run(record(h), P{grow(e, 24)}, range, 6, &got);
         },
         {back_swap(1)}},
        {"223 volumetric data written", rec(223, 1, 0, 1, 2, 0, wire32({5, 6, 7})),
         [](uint16_t h, auto&) {
             // The same shift by one applies to the write: axes 0 to 2 of point 1 become 1 to 3,
             // which matches the three values.
             const uint32_t range[4] = {1, 1, 1, 3};
             const int32_t v[3] = {5, 6, 7};
             return volumetric::write_volc_data(record(h), v, range);
         }},
        {"99 work shift", rec(99, 0xFFFF),
         [](uint16_t h, auto& e) {
             // The request names no count, so the direct call offers what an answer of full size
             // can hold: the budget less 16 bytes, in values of 8 bytes. The count that comes back
             // then trims the buffer.
             uint32_t n = (gateway::kResponseBudget - 16) / 8;
             const int16_t r = workofs::read_wkcdshft(record(h), 0, 0xFFFF, &n, P{grow(e, 8 * n)});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"101 work shift of the measured values", rec(101, 1),
         [](uint16_t h, auto& e) {
             // The limit is worked out as for row 99, so a long list would be cut at the same
             // value on both sides.
             uint32_t n = (gateway::kResponseBudget - 16) / 8;
             const int16_t r = workofs::read_wkcdsfms(record(h), 0, 1, &n, P{grow(e, 8 * n)});
             e.resize(8 * n);
             return r;
         },
         {back_reals()}},
        {"100 work shift written", rec(100, 1, 0, 0, 0, 0, wire_reals({{250, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[1] = {{250, 3}};
             return workofs::write_wkcdshft(record(h), 0, 1, 1, v);
         }},
        {"102 measured work shift written", rec(102, 1, 0, 0, 0, 0, wire_reals({{-250, 3}})),
         [](uint16_t h, auto&) {
             const ScaledValue v[1] = {{-250, 3}};
             return workofs::write_wkcdsfms(record(h), 0, 1, 1, v);
         }},
        {"202 work shift input range", rec(202, 1),
         [](uint16_t h, auto& e) {
             uint8_t* p = grow(e, 20);
             return workofs::read_wksft_input_range(record(h), 1, P{p}, P{p + 8}, P{p + 16});
         },
         {back_reals(0, 2), back_swap(1, 16, 1)}},
        {"224 volumetric compensation", rec(224),
         [](uint16_t h, auto& e) { return volumetric::read_volccomp(record(h), P{grow(e, 12)}); }, {back_swap(1)}},
    };
    run_cases(cases);
    // 12 of the 23 cases must have succeeded, for equal failures alone would pass the comparison.
    EXPECT_GE(succeeded, 12) << "of " << compared;
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

// The rows whose sizes depend on the node or on more than one field.
TEST_F(OffsetRowsTest, ToolOffsetValuesFollowTheKindTable) {
    Response out{};
    // arg3 = -1 asks 5 values per number on a lathe path (type code 0x2054):
    // numbers 1..10 need 400 bytes of room.
    auto& kind = handle()->pNodeContext->PathInfo[0][1];
    // kind is a reference into the handle's node context, so the old value is kept to be put back
    // before the checks for another kind of path.
    const auto was = kind;
    kind = 2;
    uint16_t code = 0;
    ASSERT_EQ(programs::read_path_type_code(handle(), &code), 0);
    // The type code proves that the changed kind has taken effect; without it the sizes below
    // could be tested against the wrong number of values.
    ASSERT_EQ(code, 0x2054);
    // 10 numbers of 5 values of 8 bytes need 400, so 398 is refused by the room check.
    EXPECT_EQ(run_one(rec(8, 1, 10, 0xFFFFFFFF), 16 + 398), 1);
    engine().clear_request_log();
    ASSERT_EQ(run_one(rec(8, 1, 10, 0xFFFFFFFF), 16 + 400, &out), 0);
    // A return of 0 from run_one says only that the row ran. The implementation may still refuse
    // in out.result, and the length is checked only when it has not.
    if (out.result == 0) {
        EXPECT_EQ(out.payload_length, 400);
    }
    kind = was;
    // Any other path: one value per number.
    EXPECT_EQ(run_one(rec(8, 1, 10, 0xFFFFFFFF), 16 + 79), 1);
    // Ten numbers at one value each need 80 bytes, a fifth of the room asked for on the lathe
    // path.
    ASSERT_EQ(run_one(rec(8, 1, 10, 0xFFFFFFFF), 16 + 80, &out), 0);
    if (out.result == 0) {
        EXPECT_EQ(out.payload_length, 80);
    }
    // Work offsets of every axis: the range times the axes.
    const uint32_t all = 8 * 2 * axes();
    // With 3 axes the two offsets need 48 bytes; one byte less must be refused, and the exact room
    // must do.
    EXPECT_EQ(run_one(rec(11, 1, 2, 0xFFFFFFFF), 16 + all - 1), 1);
    EXPECT_EQ(run_one(rec(11, 1, 2, 0xFFFFFFFF), 16 + all), 0);
    // A range that runs backwards asks for nothing; one too large for 32
    // bits fails the room check.
    EXPECT_EQ(run_one(rec(11, 0, 0xFFFFFFFF, 0xFFFFFFFF), 2908), 1);
}

// The size follows from numbering the values 3 * point + axis. Point 1, axis 0 is 3 and point 2,
// axis 2 is 8, so the run holds 8 - 3 + 1 = 6 values. A change of that rule must keep the read's
// room check and the write's payload check in step.
TEST_F(OffsetRowsTest, VolumetricRangesSizeTheirPayload) {
    Response out{};
    // Points 1..2, axes 0..2: 4 * (3 * 1 + 2 - 0 + 1) = 24 bytes.
    EXPECT_EQ(run_one(rec(222, 1, 0, 2, 2), 16 + 23), 1);
    ASSERT_EQ(run_one(rec(222, 1, 0, 2, 2), 16 + 24, &out), 0);
    if (out.result == 0) {
        EXPECT_EQ(out.payload_length, 24);
    }
    // A range that runs backwards is a size no room holds.
    EXPECT_EQ(run_one(rec(222, 2, 0, 1, 0), 2908), 1);
    // The write needs its 12 bytes of values.
    EXPECT_EQ(run_one(rec(223, 1, 0, 1, 2, 0, wire32({5, 6})), 2908), 2);
}

// The rows hand their numbers to the implementations unchecked: a range
// outside the compensation points or axes is refused there, before a request
// goes out (three values per request, points 1 to 15625).
TEST_F(OffsetRowsTest, VolumetricRangesOutsideThePointsAreRefused) {
    // The payloads match the length of their ranges, so the refusal can't come from the payload
    // check: axes 0 to 4 carry five values, axes 3 to 4 two. Where the last axis is one before the
    // first, the length is 1 - 2 + 1 = 0 and no values are sent.
    const struct {
        const char* what;
        Request record;
    } cases[] = {
        {"write, last axis 4 of a point", rec(223, 1, 0, 1, 4, 0, wire32({1, 2, 3, 4, 5}))},
        {"write, first axis 3", rec(223, 1, 3, 1, 4, 0, wire32({1, 2}))},
        {"write, point 0", rec(223, 0, 1, 0, 1, 0, wire32({1}))},
        {"write, a point past the last", rec(223, 15626, 1, 15626, 1, 0, wire32({1}))},
        {"write, the last axis before the first", rec(223, 7, 2, 7, 1)},
        {"read, point 0", rec(222, 0, 0, 0, 2)},
        {"read, a point past the last", rec(222, 15626, 0, 15626, 2)},
        {"read, first axis 3", rec(222, 1, 3, 1, 3)},
        {"read, the last axis before the first", rec(222, 7, 2, 7, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, so that the check below speaks for this request alone.
        engine().clear_request_log();
        Response out{};
        ASSERT_EQ(run_one(c.record, 2908, &out), 0);
        // The row passes its own checks and returns 0; code 5 is the implementation's answer.
        EXPECT_EQ(out.result, 5);
        EXPECT_TRUE(engine().request_log().empty());
    }
    // The last axis may come before the first on a later point.
    Response out{};
    // From point 1, axis 2 to point 2, axis 0 is 3 + 0 - 2 + 1 = 2 values, which is what the
    // payload holds.
    ASSERT_EQ(run_one(rec(223, 1, 2, 2, 0, 0, wire32({1, 2})), 2908, &out), 0);
    EXPECT_EQ(out.result, 0);
}

// Runs that start and end inside points: written with 223 over points whose
// values are known, read back with 222 as written, and the values beside the
// run left as they were.
TEST_F(OffsetRowsTest, VolumetricRunsWrittenAreReadBackAsWritten) {
    // The runs cover a start and end inside points, one single value, one whole point and a long
    // stretch of 60 values. Their points do not overlap, so no run disturbs the values of another.
    const struct {
        uint32_t first, first_axis, last, last_axis;
    } runs[] = {{5, 1, 6, 0}, {10, 2, 12, 0}, {3, 1, 3, 1}, {7, 0, 7, 2}, {20, 2, 40, 1}, {50, 1, 51, 2}};
    auto values_of = [](const std::vector<uint8_t>& payload) {
        std::vector<int32_t> v;
        // Comparing i + 4 with the size avoids an unsigned subtraction that would wrap on an empty
        // payload.
        for (size_t i = 0; i + 4 <= payload.size(); i += 4) v.push_back(static_cast<int32_t>(be32(payload.data() + i)));
        return v;
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(testing::Message() << "(" << r.first << ", " << r.first_axis << ") to (" << r.last << ", "
                                        << r.last_axis << ")");
        // The whole points first, then the run over them.
        const uint32_t points = r.last - r.first + 1;
        // whole holds three values for each point touched, including those outside the run. For
        // the run (5, 1) to (6, 0) that is 2 points and 6 values, 5000 to 5005.
        std::vector<int32_t> whole(3 * points), run;
        std::vector<uint8_t> whole_wire, run_wire;
        for (uint32_t i = 0; i < whole.size(); ++i) {
            whole[i] = static_cast<int32_t>(1000 * r.first + i);
            put_be32(whole_wire, static_cast<uint32_t>(whole[i]));
        }
        // Both are indices into whole, inclusive at each end. For (5, 1) to (6, 0), from is 1 and
        // to is 3 * 1 + 0 = 3.
        const uint32_t from = r.first_axis, to = 3 * (points - 1) + r.last_axis;
        for (uint32_t i = from; i <= to; ++i) {
            // Run values are negative and whole values positive, so a value written outside the
            // run or missed inside it stands out. Indices 1 to 3 give -8, -15 and -22.
            run.push_back(-static_cast<int32_t>(7 * i + 1));
            put_be32(run_wire, static_cast<uint32_t>(run.back()));
        }
        Response out{};
        // The whole points are written before the run, which gives the neighbours known values to
        // be checked against afterwards.
        ASSERT_EQ(run_one(rec(223, r.first, 0, r.last, 2, 0, whole_wire), 2908, &out), 0);
        ASSERT_EQ(out.result, 0);
        ASSERT_EQ(run_one(rec(223, r.first, r.first_axis, r.last, r.last_axis, 0, run_wire), 2908, &out), 0);
        ASSERT_EQ(out.result, 0);

        // Exactly the run's room.
        EXPECT_EQ(run_one(rec(222, r.first, r.first_axis, r.last, r.last_axis), 16 + 4 * run.size() - 1), 1);
        // Three values need 16 + 12 = 28 bytes of room. The line above tries 27 and must be
        // refused.
        ASSERT_EQ(run_one(rec(222, r.first, r.first_axis, r.last, r.last_axis), 16 + 4 * run.size(), &out), 0);
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(values_of(out.payload), run);
        // The run is laid over the expected whole: 5000 to 5005 becomes 5000, -8, -15, -22, 5004,
        // 5005.
        for (uint32_t i = from; i <= to; ++i) whole[i] = run[i - from];
        // This reads axis 0 to axis 2 across the same points, so it also covers the values before
        // and after the run.
        ASSERT_EQ(run_one(rec(222, r.first, 0, r.last, 2), 2908, &out), 0);
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(values_of(out.payload), whole);
    }
}

TEST_F(ParamRowsTest, ParameterRecordsAreCountedByTheRoom) {
    // The name hides the record(h) helper within this test. With 3 axes a record is 32 bytes.
    const uint32_t record = 8 + 8 * axes();
    Response out{};
    engine().clear_request_log();
    // The room holds three records and all but one byte of a fourth. The part record must not be
    // counted, although ten parameters are asked for.
    ASSERT_EQ(run_one(rec(141, 1000, 1009), 16 + 3 * record + record - 1, &out), 0);
    // Result 2 is accepted beside 0, and in both cases the payload has to be whole records, three
    // at most.
    if (out.result == 0 || out.result == 2) {
        EXPECT_LE(out.payload_length, 3 * record);
        EXPECT_EQ(out.payload_length % record, 0u);
    }
    // A room without one record gives the operation a count of 0.
    ASSERT_EQ(run_one(rec(141, 1000, 1009), 16 + record - 1, &out), 0);
    // Unlike the rows that refuse a short room with 1, this one runs and answers with an empty
    // payload.
    EXPECT_EQ(out.payload_length, 0);

    // Library option 2 follows bit 0 of arg5 for the record and is 0 after it.
    handle()->cLibOpt2 = 1;
    // The option is set to 1 beforehand, so finding 0 afterwards shows that the row cleared it and
    // that it was not simply 0 from the start.
    ASSERT_EQ(run_one(rec(141, 1000, 1000, 0, 0, 1), 2908, &out), 0);
    EXPECT_EQ(handle()->cLibOpt2, 0);
    handle()->cLibOpt2 = 1;
    // An arg5 of 2 has bit 0 clear, so this is the other branch; the option must end as 0 here
    // too.
    ASSERT_EQ(run_one(rec(141, 1000, 1000, 0, 0, 2), 2908, &out), 0);
    EXPECT_EQ(handle()->cLibOpt2, 0);
}

}  // namespace
}  // namespace gatewaytest

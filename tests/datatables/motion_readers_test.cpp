// Position, attribute, feed, spindle, servo and per-axis status readers:
// which entry each one reads, the checks, the scaling rules and the
// consistency rules of single items.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/datatables/motion_fixture.h"

namespace {

using motiontest::MotionTest;

// Says what an item's index counts. unit_count() turns it into the valid range on a path and
// node_index() into the table entry. kPath and kNode items take no index, so the main test skips
// their range checks.
enum class Unit { kAxis, kServoAxis, kSpindle, kPath, kNode };

// One delivered output: the i-th Field of a case is what the reader must leave in out[i], so the
// order of the fields matters as well as their offsets.
struct Field {
    uint32_t offset;  // within the entry
    uint8_t width;    // bytes: 1, 2 or 4, delivered zero-extended
};

// A reader of one entry, read into out[0 .. fields - 1].
using ItemRead = std::function<int32_t(LibHandle*, int32_t index, int32_t path, uint32_t* out)>;

// One row of the table-driven tests. The stride is the distance between entries and may exceed
// what the fields cover: spindle_attr checks 4 bytes of an 8-byte entry, and servo_current and
// servo_current2 each check one half of the same 16-byte entry. A wrong stride still passes at
// index 0 of path 0, which is why a mapped entry is read too.
struct ItemCase {
    const char* name;
    int table;
    Unit unit;
    uint32_t stride;
    std::vector<Field> fields;
    ItemRead read;
    bool negative_means_more = false;  // -1 is the current spindle, or a negative axis asks for all
};

// Lets readers with signed outputs fill the common unsigned buffer. Signed and unsigned versions
// of one integer type may alias, so the access is well defined and the bits stay as they were, to
// be compared with raw table words.
int32_t* i32(uint32_t* p) { return reinterpret_cast<int32_t*>(p); }

// Adapters from the readers' shapes to ItemRead.
using AxisValueFn = int32_t (*)(int32_t, int32_t*, int32_t*, LibHandle*, int32_t);
// The function pointer is captured by value, so the returned ItemRead stays valid after this call
// ends. The signed pair lands in out[0] and out[1], matching the order of kScaledValue.
ItemRead value_pair(AxisValueFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) { return f(i, i32(&o[0]), i32(&o[1]), h, p); };
}
using WordFn = int32_t (*)(int32_t, uint32_t*, LibHandle*, int32_t);
// Passes on the address of the first word without limiting how much is written, so it also serves
// the spindle control readers, which fill four words from it.
ItemRead word(WordFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) { return f(i, &o[0], h, p); };
}
using HalfFn = int32_t (*)(int32_t, uint16_t*, LibHandle*, int32_t);
// For readers with a 16-bit output. Going through a local zero-extends the value into the 32-bit
// slot; writing the half directly would leave half of the caller's 0xEEEEEEEE fill in place. The
// copy happens only on success, so a failed read leaves out[0] untouched.
ItemRead half(HalfFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
        uint16_t v = 0xEEEE;
        const int32_t r = f(i, &v, h, p);
        if (r == 0) o[0] = v;
        return r;
    };
}
using PathValueFn = int32_t (*)(int32_t*, int32_t*, LibHandle*, int32_t);
// These readers take no index, so the lambda drops it and the path alone picks the entry.
ItemRead path_pair(PathValueFn f) {
    return [f](LibHandle* h, int32_t, int32_t p, uint32_t* o) { return f(i32(&o[0]), i32(&o[1]), h, p); };
}
using BgScaledFn = int32_t (*)(int32_t, int32_t*, int32_t*, LibHandle*, int32_t, uint8_t);
// The closing 1 asks for halving. It has no effect in the raw-entry test, because the words put by
// put_inert_axis_words() leave bits 6 and 14 of table 178 clear; the background scaling test
// varies the flag.
ItemRead bg_scaled(BgScaledFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) { return f(i, i32(&o[0]), i32(&o[1]), h, p, 1); };
}
using AllFn = int32_t (*)(int32_t, uint32_t*, int32_t*, int32_t*, uint32_t, LibHandle*, int32_t);
// Asks an all-axes reader for a single axis, with a capacity of 1 because out has just one slot
// for each output. A successful call that reports a count other than 1 is turned into 99, so the
// caller's comparison with kDone fails instead of the wrong count passing unnoticed.
ItemRead one_of_all(AllFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
        uint32_t n = 0;
        const int32_t r = f(i, &n, i32(&o[0]), i32(&o[1]), 1, h, p);
        return (r == 0 && n != 1) ? 99 : r;
    };
}
using TwoWordsFn = int32_t (*)(int32_t, int32_t, uint32_t*, uint32_t*, LibHandle*);
// These readers take the path first and the index second, the reverse of the other adapters'
// functions. Both are int32_t, so the compiler would not catch a swap here.
ItemRead safety(TwoWordsFn f) {
    return [f](LibHandle* h, int32_t i, int32_t p, uint32_t* o) { return f(p, i, &o[0], &o[1], h); };
}

// Three outputs and no index, a shape none of the adapters above has.
int32_t spcss_words(LibHandle* h, int32_t, int32_t p, uint32_t* o) {
    return dt::read_dt_spcss(&o[0], &o[1], &o[2], h, p);
}
int32_t jogdrun_words(LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
    return dt::read_dt_jogdrun_feed(i, &o[0], i32(&o[1]), i32(&o[2]), h, p);
}

// The common 8-byte entry: the value at +0 and its decimal places at +4. The scaling tests rely on
// the second word coming through unchanged.
const std::vector<Field> kScaledValue = {{0, 4}, {4, 4}};
const std::vector<Field> kOneWord = {{0, 4}};

// Lists the readers with their table, stride and outputs; a new reader of a single entry gets the
// index, path, missing-table and nothing-written checks by adding a row. The list is built anew on
// each call, and a range-for keeps that temporary alive for the whole loop, so references to its
// rows stay valid inside it.
std::vector<ItemCase> item_cases() {
    using namespace dt;
    const std::vector<Field> two_words = {{0, 4}, {4, 4}};
    return {
        // Positions and attributes.
        {"abs_pos", 5, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_abs_pos)},
        {"abs_pos_scaled", 5, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_abs_pos_scaled)},
        {"rel_pos", 4, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_rel_pos)},
        {"rel_pos_scaled", 4, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_rel_pos_scaled)},
        {"mach_pos", 6, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_mach_pos)},
        {"mach_pos_scaled", 6, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_mach_pos_scaled)},
        {"dist_to_go", 7, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_dist_to_go)},
        {"dist_to_go_scaled", 7, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_dist_to_go_scaled)},
        {"pos_t10", 10, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t10)},
        {"pos_t11", 11, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t11)},
        {"prstr_pos_a", 12, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_prstr_pos_a)},
        {"prstr_pos_b", 13, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_prstr_pos_b)},
        {"brstr_pos_a", 15, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_brstr_pos_a)},
        {"brstr_pos_b", 16, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_brstr_pos_b)},
        {"hndintrpt", 18, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_hndintrpt)},
        {"pos_t22", 22, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t22)},
        {"pos_t51", 51, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t51)},
        {"pos_t74", 74, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t74)},
        {"pos_t74_scaled", 74, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t74_scaled)},
        {"pos_t75", 75, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t75)},
        {"pos_t75_scaled", 75, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t75_scaled)},
        {"pos_t156", 156, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_pos_t156)},
        {"abs_pos_kzl", 125, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_abs_pos_kzl)},
        {"abs_pos_kzl_scaled", 125, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_abs_pos_kzl_scaled)},
        {"abs_pos_bg", 105, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_abs_pos_bg)},
        {"rel_pos_bg", 106, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_rel_pos_bg)},
        {"mach_pos_bg", 176, Unit::kAxis, 8, kScaledValue, value_pair(read_dt_mach_pos_bg)},
        {"abs_pos_bg_scaled", 105, Unit::kAxis, 8, kScaledValue, bg_scaled(read_dt_abs_pos_bg_scaled)},
        {"rel_pos_bg_scaled", 106, Unit::kAxis, 8, kScaledValue, bg_scaled(read_dt_rel_pos_bg_scaled)},
        {"mach_pos_bg_scaled", 176, Unit::kAxis, 8, kScaledValue, bg_scaled(read_dt_mach_pos_bg_scaled)},
        {"mach_pos_alt", 173, Unit::kAxis, 8, kScaledValue,
         [](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
             // The last argument selects scaling: 0 here, 1 in the next row. Both rows expect the
             // same raw entry because the inert words leave bits 30 and 31 clear.
             return read_dt_mach_pos_alt(i, i32(&o[0]), i32(&o[1]), h, p, 0);
         }},
        {"mach_pos_alt scaled", 173, Unit::kAxis, 8, kScaledValue,
         [](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
             return read_dt_mach_pos_alt(i, i32(&o[0]), i32(&o[1]), h, p, 1);
         }},
        {"abs_pos_all one axis", 5, Unit::kAxis, 8, kScaledValue, one_of_all(read_dt_abs_pos_all), true},
        {"dist_to_go_all_scaled one axis", 7, Unit::kAxis, 8, kScaledValue, one_of_all(read_dt_dist_to_go_all_scaled),
         true},
        {"mach3_pos_a one axis", 39, Unit::kAxis, 8, kScaledValue, one_of_all(read_dt_mach3_pos_a), true},
        {"mach3_pos_b one axis", 151, Unit::kAxis, 8, kScaledValue, one_of_all(read_dt_mach3_pos_b), true},
        {"axis_attr", 2, Unit::kAxis, 4, kOneWord, word(read_dt_axis_attr)},
        {"axis_attr2", 65, Unit::kAxis, 4, kOneWord, word(read_dt_axis_attr2)},
        // Feed and speeds per path.
        {"act_feed", 8, Unit::kPath, 8, kScaledValue, path_pair(read_dt_act_feed)},
        {"speed_t89", 89, Unit::kPath, 8, kScaledValue, path_pair(read_dt_speed_t89)},
        {"speed_t155", 155, Unit::kPath, 8, kScaledValue, path_pair(read_dt_speed_t155)},
        {"spcss", 72, Unit::kPath, 12, {{0, 4}, {4, 4}, {8, 4}}, spcss_words},
        // Spindles.
        {"spindle_attr", 3, Unit::kSpindle, 8, kOneWord, word(read_dt_spindle_attr)},
        {"act_spindle_speed", 9, Unit::kSpindle, 8, kScaledValue, value_pair(read_dt_act_spindle_speed), true},
        {"adcnv_spindle", 24, Unit::kSpindle, 4, {{0, 2}}, half(read_dt_adcnv_spindle)},
        {"spindle_opmode", 30, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_opmode)},
        {"spindle_poserr", 31, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_poserr)},
        {"spindle_poserrz", 32, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_poserrz), true},
        {"spindle_synerr", 33, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_synerr), true},
        {"spindle_alarm", 34, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_alarm)},
        {"spindle_ctrl_di", 35, Unit::kSpindle, 8, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, word(read_dt_spindle_ctrl_di)},
        {"spindle_ctrl_do", 35, Unit::kSpindle, 8, {{4, 1}, {5, 1}, {6, 1}, {7, 1}}, word(read_dt_spindle_ctrl_do)},
        {"spmeter_t48", 48, Unit::kSpindle, 4, kOneWord, word(read_dt_spmeter_t48)},
        {"spindle_t49", 49, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_t49)},
        {"spindle_pair_t50", 50, Unit::kSpindle, 8, two_words,
         [](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
             // Written out as a lambda because both outputs are unsigned, which does not fit the
             // signed pair that value_pair() takes.
             return read_dt_spindle_pair_t50(i, &o[0], &o[1], h, p);
         }},
        {"spindle_load_torque", 38, Unit::kSpindle, 4, kOneWord, word(read_dt_spindle_load_torque)},
        {"safety_spindle", 142, Unit::kSpindle, 8, two_words, safety(read_dt_safety_spindle)},
        // Servo axes.
        {"adcnv_axis", 25, Unit::kServoAxis, 4, {{0, 2}}, half(read_dt_adcnv_axis)},
        {"servo_loop_gain", 27, Unit::kServoAxis, 4, kOneWord, word(read_dt_servo_loop_gain)},
        {"servo_current", 28, Unit::kServoAxis, 16, kScaledValue, value_pair(read_dt_servo_current)},
        {"servo_current2", 28, Unit::kServoAxis, 16, {{8, 4}, {12, 4}}, value_pair(read_dt_servo_current2)},
        {"servo_speed", 29, Unit::kServoAxis, 4, kOneWord, word(read_dt_servo_speed)},
        {"axis_load_torque", 37, Unit::kServoAxis, 4, kOneWord, word(read_dt_axis_load_torque)},
        // Other per-axis tables.
        {"jogdrun_feed", 43, Unit::kAxis, 12, {{0, 4}, {4, 4}, {8, 4}}, jogdrun_words},
        {"axis_status_bg", 178, Unit::kAxis, 4, kOneWord, word(read_dt_axis_status_bg)},
        {"spdl_feed", 108, Unit::kAxis, 8, two_words,
         [](LibHandle* h, int32_t i, int32_t p, uint32_t* o) {
             return read_dt_spdl_feed(i, i32(&o[0]), i32(&o[1]), h, p);
         }},
        {"safety_axis_a", 141, Unit::kAxis, 8, two_words, safety(read_dt_safety_axis_a)},
        {"safety_axis_b", 143, Unit::kAxis, 8, two_words, safety(read_dt_safety_axis_b)},
        {"safety_axis_c", 144, Unit::kAxis, 8, two_words, safety(read_dt_safety_axis_c)},
    };
}

class ItemReaders : public MotionTest {
   protected:
    // The number of valid indexes on a path, so the last valid one is this minus 1. A negative
    // servo_axes means that the path has as many servo axes as axes. On path 1 the two differ: 4
    // axes but 3 servo axes, so 3 is a valid axis number and an invalid servo axis number. Units
    // without an index count as 1, which makes their last index 0.
    int32_t unit_count(Unit u, int path) const {
        const sim::PathModel& p = model.paths[static_cast<size_t>(path)];
        switch (u) {
            case Unit::kAxis: return p.axes;
            case Unit::kServoAxis: return p.servo_axes < 0 ? p.axes : p.servo_axes;
            case Unit::kSpindle: return p.spindles;
            default: return 1;
        }
    }
    // Turns a path's own number into the node-wide entry. Servo axes share the axis numbering:
    // servo axis 2 of path 1 is entry 5, just as axis 2 is. Spindle 1 of path 1 is entry 3.
    int node_index(Unit u, int path, int index) const {
        switch (u) {
            case Unit::kAxis:
            case Unit::kServoAxis: return sim::node_axis_index(model, path, index);
            case Unit::kSpindle: return sim::node_spindle_index(model, path, index);
            case Unit::kPath: return path;
            default: return 0;
        }
    }
    // Works out the outputs from the simulated node's memory without going through the library, so
    // an addressing mistake in a reader cannot repeat itself here. For servo_current2 on path 1,
    // index 2, the value is at 16 * 5 + 8 = 88 bytes into table 28 and its decimals are at 92.
    std::vector<uint32_t> expected(const ItemCase& c, int path, int index) {
        const uint32_t entry =
            sim::table_address(node(), c.table) + c.stride * static_cast<uint32_t>(node_index(c.unit, path, index));
        std::vector<uint32_t> v;
        for (const Field& f : c.fields) {
            const uint32_t a = entry + f.offset;
            // Narrow fields are widened without sign, so a byte of 0x80 is expected as 128.
            switch (f.width) {
                case 1: v.push_back(node().peek(sim::space_of(a), sim::offset_of(a))); break;
                case 2: v.push_back(u16_at(a)); break;
                default: v.push_back(u32_at(a)); break;
            }
        }
        return v;
    }
    // Distinct axis words that none of the scaling rules act on.
    void put_inert_axis_words() {
        // Tables 2, 65 and 178 get the same word for an axis. Those of 65 and 178 steer the scaled
        // readers, so they must be inert before scaled and unscaled rows can both be compared with
        // the raw entry.
        for (int p = 0; p < 2; ++p) {
            for (int j = 0; j < model.paths[static_cast<size_t>(p)].axes; ++j) {
                // Node-wide axis 6 gets 0x0007000F. Only bits 0 to 3 and 16 to 18 can be set for
                // the seven axes of this model, which keeps clear of bits 6, 14 and 28 to 31. The
                // upper half differs from axis to axis, so reading a neighbour's entry shows up as
                // a wrong value.
                const uint32_t w = 0x00010000u * static_cast<uint32_t>(sim::node_axis_index(model, p, j) + 1) + 0x0F;
                sim::put_axis_u32(node(), model, 2, 4, 0, p, j, w);
                sim::put_axis_u32(node(), model, 65, 4, 0, p, j, w);
                sim::put_axis_u32(node(), model, 178, 4, 0, p, j, w);
            }
        }
    }
};

TEST_F(ItemReaders, EachReadsItsEntryAtTheNodeWideIndexAndChecksTheNumber) {
    put_inert_axis_words();
    for (const ItemCase& c : item_cases()) {
        // The first unit of path 0 and the last of path 1 (mapped past path 0's).
        for (int path : {0, 1}) {
            // For an axis reader this gives index 0 on path 0 and index 3 on path 1, node-wide
            // entry 6. A reader that ignored the map would take entry 3 in the second case and
            // fail the comparison.
            const int32_t index = path == 0 ? 0 : unit_count(c.unit, path) - 1;
            SCOPED_TRACE(std::string(c.name) + " path " + std::to_string(path) + " index " + std::to_string(index));
            // One word more than the reader has outputs. It must still hold the fill afterwards,
            // which catches a reader that writes past its last output.
            std::vector<uint32_t> out(c.fields.size() + 1, 0xEEEEEEEE);
            ASSERT_EQ(c.read(h(), index, path, out.data()), dt::kDone);
            EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), expected(c, path, index));
            EXPECT_EQ(out.back(), 0xEEEEEEEEu);
        }
        // Without an index there is no number to refuse.
        if (c.unit == Unit::kPath || c.unit == Unit::kNode) continue;
        // One past the last unit of path 1: 4 for axes, 3 for servo axes and 2 for spindles. The
        // servo case is the sharp one, because axis 3 exists there and a check against the axis
        // count would let it through.
        std::vector<int32_t> bad_numbers = {unit_count(c.unit, 1)};
        // Readers that give a negative number a meaning are left out here. INT32_MIN covers a
        // check that would overflow on negating or offsetting the number.
        if (!c.negative_means_more) bad_numbers.insert(bad_numbers.end(), {-1, -2, INT32_MIN});
        for (int32_t bad : bad_numbers) {
            SCOPED_TRACE(std::string(c.name) + " index " + std::to_string(bad));
            std::vector<uint32_t> out(c.fields.size(), 0xEEEEEEEE);
            EXPECT_EQ(c.read(h(), bad, 1, out.data()), dt::kOutOfRange);
            // A refused index must leave the outputs alone, so callers may keep earlier values in
            // them.
            for (uint32_t v : out) EXPECT_EQ(v, 0xEEEEEEEEu);
        }
    }
}

TEST_F(ItemReaders, WithoutTheirTableTheyFailAndWriteNothing) {
    std::vector<int> tables;
    // Tables shared by several rows end up in the list more than once, so remove_table() is called
    // repeatedly with the same number.
    for (const ItemCase& c : item_cases()) tables.push_back(c.table);
    tables.push_back(6);  // the stand-in of 151
    start(tables);
    for (const ItemCase& c : item_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out(c.fields.size(), 0xEEEEEEEE);
        // Index 0 on path 0 is valid for each unit, so the result can come only from the missing
        // table and not from the range check.
        EXPECT_EQ(c.read(h(), 0, 0, out.data()), dt::kAbsent);
        for (uint32_t v : out) EXPECT_EQ(v, 0xEEEEEEEEu);
    }
}

TEST_F(ItemReaders, WithoutAMapThePathsOwnNumberIndexesTheTable) {
    // Table 41 maps axes. Without it axis 2 of path 1 reads entry 2, at 16 bytes into table 5,
    // where the map would have led to entry 5 at 40 bytes.
    start({41});
    int32_t v = 0, d = 0;
    ASSERT_EQ(dt::read_dt_abs_pos(2, &v, &d, h(), 1), dt::kDone);
    EXPECT_EQ(static_cast<uint32_t>(v), sim::table_get_u32(node(), 5, 8 * 2));
    // Table 42 maps spindles. start() builds a fresh controller, so table 41 is back and just this
    // map is gone. Spindle 1 of path 1 then reads entry 1 instead of entry 3.
    start({42});
    uint32_t spindle_alarm = 0;
    ASSERT_EQ(dt::read_dt_spindle_alarm(1, &spindle_alarm, h(), 1), dt::kDone);
    EXPECT_EQ(spindle_alarm, sim::table_get_u32(node(), 34, 4 * 1));
}

// ---- Scaling by the axis words of data table 65 ----

using ScaledFn = std::function<int32_t(LibHandle*, int32_t axis, int32_t path, int32_t* v, int32_t* d)>;
// A reader that applies the axis words, with the pair of bits it obeys. The decimals are an output
// of their own so that the tests can show that scaling changes the value and not its decimal
// places.
struct ScaledCase {
    const char* name;
    int table;
    bool machine;  // bits 30/31 instead of 28/29
    ScaledFn read;
};

// Only reorders the arguments, so that single-axis and all-axes readers can run through the same
// loops.
ScaledFn plain(AxisValueFn f) {
    return [f](LibHandle* h, int32_t a, int32_t p, int32_t* v, int32_t* d) { return f(a, v, d, h, p); };
}
// The lambda ignores the axis it is called with; `wanted` is fixed when the row is built.
ScaledFn all_axes(AllFn f, int32_t wanted) {
    // Reads every axis of the path and hands out axis `wanted`.
    return [f, wanted](LibHandle* h, int32_t, int32_t p, int32_t* v, int32_t* d) {
        int32_t vs[dt::kMaxPathAxes], ds[dt::kMaxPathAxes];
        uint32_t n = 0;
        // An axis of -1 asks for all axes of the path; the capacity passed is the length of both
        // arrays.
        const int32_t r = f(-1, &n, vs, ds, dt::kMaxPathAxes, h, p);
        // kAbsent is let through as well, because a reader that finds no table 65 has already
        // stored the unscaled values and the test below looks at them. After other results the
        // arrays may be unwritten, so nothing is copied out of them.
        if (r == dt::kDone || r == dt::kAbsent) {
            *v = vs[wanted];
            *d = ds[wanted];
        }
        return r;
    };
}

// The all-axes rows are fixed to axis 1, so the tests that use this list must set up and read axis
// 1. Moving them to another axis means changing `wanted` here too.
std::vector<ScaledCase> scaled_cases() {
    using namespace dt;
    return {
        {"abs_pos_scaled", 5, false, plain(read_dt_abs_pos_scaled)},
        {"rel_pos_scaled", 4, false, plain(read_dt_rel_pos_scaled)},
        {"dist_to_go_scaled", 7, false, plain(read_dt_dist_to_go_scaled)},
        {"pos_t74_scaled", 74, false, plain(read_dt_pos_t74_scaled)},
        {"pos_t75_scaled", 75, false, plain(read_dt_pos_t75_scaled)},
        {"abs_pos_kzl_scaled", 125, false, plain(read_dt_abs_pos_kzl_scaled)},
        {"abs_pos_all_scaled", 5, false, all_axes(read_dt_abs_pos_all_scaled, 1)},
        {"dist_to_go_all_scaled", 7, false, all_axes(read_dt_dist_to_go_all_scaled, 1)},
        {"mach_pos_scaled", 6, true, plain(read_dt_mach_pos_scaled)},
        {"mach_pos_alt scaled", 173, true,
         [](LibHandle* h, int32_t a, int32_t p, int32_t* v, int32_t* d) {
             return read_dt_mach_pos_alt(a, v, d, h, p, 1);
         }},
    };
}

TEST_F(ItemReaders, ScaledReadersHalveTowardMinusInfinityOrDoubleByTheirBits) {
    // Bit 28 halves and bit 29 doubles the position readers' values; bits 30 and 31 do the same
    // for the machine readers.
    constexpr uint32_t b28 = 1u << 28, b29 = 1u << 29, b30 = 1u << 30, b31 = 1u << 31;
    // Halving rounds down, not toward zero: -5 becomes -3 and 5 becomes 2. With both bits of a
    // pair set, halving wins, so 7 becomes 3. The pairs are independent: bits 28 and 31 together
    // turn 9 into 4 for one family and 18 for the other. Doubling wraps at 32 bits, so INT32_MIN
    // becomes 0.
    const struct {
        uint32_t word;
        int32_t in;
        int32_t position;  // bits 28/29
        int32_t machine;   // bits 30/31
    } words[] = {
        {b28, -5, -3, -5},     {b28, 5, 2, 5},    {b28, -4, -2, -4},
        {b28, -3, -2, -3},     {b28, 3, 1, 3},    {b28, 0, 0, 0},
        {b28 | b29, 7, 3, 7},  {b29, -3, -6, -3}, {b29, 3, 6, 3},
        {b30, -5, -5, -3},     {b31, -3, -3, -6}, {b30 | b31, 7, 7, 3},
        {b28 | b31, 9, 4, 18}, {0, -9, -9, -9},   {b29, INT32_MIN, 0, INT32_MIN},
    };
    for (const ScaledCase& c : scaled_cases()) {
        for (const auto& w : words) {
            SCOPED_TRACE(std::string(c.name) + " word " + std::to_string(w.word) + " value " + std::to_string(w.in));
            // Value and scaling word are rewritten in the live node for each case while the handle
            // stays open, so a reader that kept either from an earlier call would fail on a later
            // row.
            sim::put_axis_scaled(node(), model, c.table, 1, 1, w.in, 3);
            sim::put_scaling_word(node(), model, 1, 1, w.word);
            int32_t v = 0, d = 0;
            ASSERT_EQ(c.read(h(), 1, 1, &v, &d), dt::kDone);
            EXPECT_EQ(v, c.machine ? w.machine : w.position);
            EXPECT_EQ(d, 3);
        }
    }
}

TEST_F(ItemReaders, ScaledReadersWithoutTable65FailWithTheUnscaledValueInPlace) {
    // The positions' own tables are still there. The value is read first and the scaling fails
    // after it, so the outputs are already filled when kAbsent comes back. This differs from a
    // missing position table, where nothing is written, and callers cannot tell the two apart by
    // the result alone.
    start({65});
    for (const ScaledCase& c : scaled_cases()) {
        SCOPED_TRACE(c.name);
        sim::put_axis_scaled(node(), model, c.table, 1, 1, -5, 2);
        int32_t v = 0, d = 0;
        EXPECT_EQ(c.read(h(), 1, 1, &v, &d), dt::kAbsent);
        EXPECT_EQ(v, -5);
        EXPECT_EQ(d, 2);
    }
}

// ---- Background scaling by data table 178 and the caller's flag ----

TEST_F(ItemReaders, BackgroundReadersHalveOrDoubleAsTheCallersFlagSays) {
    // The bit of table 178 that switches scaling on for each reader: 6 for the absolute and
    // relative positions, 14 for the machine position.
    const struct {
        const char* name;
        int table;
        uint32_t bit;
        BgScaledFn read;
    } readers[] = {
        {"abs_pos_bg_scaled", 105, 6, dt::read_dt_abs_pos_bg_scaled},
        {"rel_pos_bg_scaled", 106, 6, dt::read_dt_rel_pos_bg_scaled},
        {"mach_pos_bg_scaled", 176, 14, dt::read_dt_mach_pos_bg_scaled},
    };
    // The status bit decides whether to scale and the caller's flag decides how: nonzero halves,
    // rounding down (-7 becomes -4), and 0 doubles (7 becomes 14). With the reader's own bit clear
    // the value stays 7 whatever the flag says.
    const struct {
        bool own_bit;  // else only the other reader family's bit is set
        uint8_t halve;
        int32_t in;
        int32_t out;
    } cases[] = {
        {true, 1, 7, 3}, {true, 1, -7, -4}, {true, 0, 7, 14}, {true, 0, -7, -14}, {false, 1, 7, 7}, {false, 0, 7, 7},
    };
    for (const auto& r : readers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.name) + (c.own_bit ? " own bit" : " other bit") + " halve " +
                         std::to_string(c.halve) + " value " + std::to_string(c.in));
            sim::put_axis_scaled(node(), model, r.table, 1, 2, c.in, 4);
            // Setting the other family's bit, instead of clearing the word, shows that a reader
            // tests its own bit and not merely a nonzero word.
            const uint32_t other = r.bit == 6 ? 14 : 6;
            sim::put_bg_status_word(node(), model, 1, 2, 1u << (c.own_bit ? r.bit : other));
            int32_t v = 0, d = 0;
            ASSERT_EQ(r.read(2, &v, &d, h(), 1, c.halve), dt::kDone);
            EXPECT_EQ(v, c.out);
            EXPECT_EQ(d, 4);
        }
    }
    // The bit number counts modulo 32.
    sim::put_bg_status_word(node(), model, 0, 0, 1u << 6);
    // Bit number 38 stands for 38 - 32 = 6, the bit set above, so 9 is halved and rounded down to
    // 4.
    int32_t v = 9;
    EXPECT_EQ(dt::scale_bg_position(0, &v, h(), 0, 1, 38), dt::kDone);
    EXPECT_EQ(v, 4);
}

TEST_F(ItemReaders, BackgroundReadersWithoutTable178FailWithTheUnscaledValueInPlace) {
    // As with table 65, the position is stored before the missing status table is noticed, so the
    // call fails with 7 and 3 already in the outputs.
    start({178});
    sim::put_axis_scaled(node(), model, 105, 0, 1, 7, 3);
    int32_t v = 0, d = 0;
    EXPECT_EQ(dt::read_dt_abs_pos_bg_scaled(1, &v, &d, h(), 0, 1), dt::kAbsent);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(d, 3);
}

// ---- Default decimal places ----

TEST_F(ItemReaders, AxisDecimalsComeFromTheAttributeWordAndTheUnitFlag) {
    // The cases fit bits 4 to 7 of the attribute plus 2: 0x35 gives 3 + 2 = 5 and 0xF0 gives 15 +
    // 2 = 17. A set unit flag adds one more for 0x30, making 6, but not for 0x35 or 0xFFFFFFF1,
    // whose low digit is not zero. The last case also shows that the bits above the low byte are
    // ignored.
    const struct {
        uint32_t attribute;
        uint32_t unit_flag;
        int32_t decimals;
    } cases[] = {
        {0x35, 0, 5}, {0x35, 1, 5}, {0x30, 0, 5}, {0x30, 1, 6}, {0x00, 0, 2}, {0xF0, 0, 17}, {0xFFFFFFF1, 7, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.attribute) + " unit " + std::to_string(c.unit_flag));
        sim::put_axis_u32(node(), model, 2, 4, 0, 0, 1, c.attribute);
        sim::table_put_u32(node(), 40, 20, c.unit_flag);  // path 0, the handle's current path
        EXPECT_EQ(dt::read_dt_axis_decimals(h(), 1), c.decimals);
    }
    // An axis outside the path, or no attribute table: three places, four
    // on a path whose unit flag is set.
    sim::table_put_u32(node(), 40, 20, 0);
    // Path 0 has axes 0 to 2, so 3 is one past its end. The function returns the number of places
    // itself and has no error result, hence a default.
    EXPECT_EQ(dt::read_dt_axis_decimals(h(), 3), 3);
    start({2});
    EXPECT_EQ(dt::read_dt_axis_decimals(h(), 0), 3);
    // The flag is put after start(), because start() builds a new controller and earlier changes
    // to its tables are lost.
    sim::table_put_u32(node(), 40, 20, 1);
    EXPECT_EQ(dt::read_dt_axis_decimals(h(), 0), 4);
}

// ---- Spindles ----

TEST_F(ItemReaders, SpindleMinusOneIsThePathsCurrentSpindleOnlyWhereAllowed) {
    // Path 0's current spindle is spindle 1 of path 1 (node-wide 3).
    sim::table_put_u32(node(), 40, 28, 1);
    // In path 0's entry, +28 is the spindle's number within its path and +32 is that path. With
    // both at 1 the spindle is node-wide entry 3: offset 24 in table 9 and offset 12 in tables 32
    // and 33.
    sim::table_put_u32(node(), 40, 32, 1);
    const int node3 = sim::node_spindle_index(model, 1, 1);
    int32_t v = 0, d = 0;
    ASSERT_EQ(dt::read_dt_act_spindle_speed(-1, &v, &d, h(), 0), dt::kDone);
    EXPECT_EQ(static_cast<uint32_t>(v), sim::table_get_u32(node(), 9, 8u * node3));
    EXPECT_EQ(static_cast<uint32_t>(d), sim::table_get_u32(node(), 9, 8u * node3 + 4));
    uint32_t w = 0;
    ASSERT_EQ(dt::read_dt_spindle_poserrz(-1, &w, h(), 0), dt::kDone);
    EXPECT_EQ(w, sim::table_get_u32(node(), 32, 4u * node3));
    ASSERT_EQ(dt::read_dt_spindle_synerr(-1, &w, h(), 0), dt::kDone);
    EXPECT_EQ(w, sim::table_get_u32(node(), 33, 4u * node3));

    // Only -1 has that meaning, and only for those readers.
    w = 0xEEEE;
    // The readers that accept -1 still refuse -2, and the ordinary position error reader refuses
    // -1 as well. Neither may touch the output, which keeps its 0xEEEE through the later refusals
    // too.
    EXPECT_EQ(dt::read_dt_spindle_poserrz(-2, &w, h(), 0), dt::kOutOfRange);
    EXPECT_EQ(dt::read_dt_spindle_poserr(-1, &w, h(), 0), dt::kOutOfRange);
    EXPECT_EQ(w, 0xEEEEu);

    // The current spindle is checked against its own path's count; a path
    // index outside the node is refused.
    sim::table_put_u32(node(), 40, 28, 2);
    // Path 1 has spindles 0 and 1, so 2 is one past its end. Spindle 2 does exist node-wide, which
    // is why the check has to use the path's own count.
    EXPECT_EQ(dt::read_dt_spindle_synerr(-1, &w, h(), 0), dt::kOutOfRange);
    // The spindle number is made valid again, so that the next refusal can come only from the path
    // number.
    sim::table_put_u32(node(), 40, 28, 0);
    sim::table_put_u32(node(), 40, 32, 10);
    EXPECT_EQ(dt::read_dt_spindle_synerr(-1, &w, h(), 0), dt::kOutOfRange);
    EXPECT_EQ(w, 0xEEEEu);
}

TEST_F(ItemReaders, SpindleLoadComesFromTable174WhenItIsPresent) {
    const int s = sim::node_spindle_index(model, 1, 1);
    // The entry in table 174 does not hold the load itself: its word at +4 is the address of a
    // 16-bit value, which the test then overwrites.
    const uint32_t load_at = sim::table_get_u32(node(), 174, 8u * s + 4);
    // The top bit is set so that a sign-extending read would give 0xFFFFBEEF and fail.
    put_u16_at(load_at, 0xBEEF);
    uint32_t load = 0, rpm = 0, gear = 0;
    ASSERT_EQ(dt::read_dt_spindle_load_rpm_gear(1, &load, &rpm, &gear, h(), 1), dt::kDone);
    EXPECT_EQ(load, 0xBEEFu);  // zero-extended, not table 36 +0
    EXPECT_NE(load, sim::table_get_u32(node(), 36, 12u * s));
    EXPECT_EQ(rpm, sim::table_get_u32(node(), 36, 12u * s + 4));
    EXPECT_EQ(gear, sim::table_get_u32(node(), 36, 12u * s + 8));

    // Null outputs are skipped; the others are still read.
    rpm = gear = 0;
    log_on();
    ASSERT_EQ(dt::read_dt_spindle_load_rpm_gear(1, nullptr, &rpm, nullptr, h(), 1), dt::kDone);
    log_off();
    EXPECT_EQ(rpm, sim::table_get_u32(node(), 36, 12u * s + 4));
    // The range covers the 8-byte entries of all four spindles. No read may touch it when the load
    // is not wanted, so a null output saves the transfers as well as the store.
    EXPECT_EQ(reads_within(sim::table_address(node(), 174), 8 * 4), 0u);

    // Without table 174 the load falls back to the first word of the spindle's 12-byte entry in
    // table 36.
    start({174});
    load = 0;
    ASSERT_EQ(dt::read_dt_spindle_load_rpm_gear(1, &load, nullptr, nullptr, h(), 1), dt::kDone);
    EXPECT_EQ(load, sim::table_get_u32(node(), 36, 12u * s));
}

TEST_F(ItemReaders, SpeedOfTable186SignExtendsItsDecimalsAndTestsBitTwo) {
    // The decimals are a signed 16-bit field: 0xFFFF must come out as -1 and 0x8000 as -32768. The
    // flag is bit 2 alone, delivered as 0 or 1: 0x0003 and 0xFFFB, which both lack that bit, give
    // 0, and 0xFFFF gives 1.
    const struct {
        uint16_t decimals;
        uint16_t flags;
        int32_t decimals_out;
        uint8_t flag_out;
    } cases[] = {{2, 0x0004, 2, 1}, {2, 0x0003, 2, 0}, {0xFFFF, 0xFFFB, -1, 0}, {0x8000, 0xFFFF, -32768, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Path 1's entry starts at 8, with the speed at +0, the decimals at +4 and the flags at
        // +6.
        sim::table_put_u32(node(), 186, 8 + 0, 123456);
        sim::table_put_u16(node(), 186, 8 + 4, c.decimals);
        sim::table_put_u16(node(), 186, 8 + 6, c.flags);
        uint32_t v = 0;
        int32_t d = 0;
        // Starts at neither 0 nor 1, so a flag that was never written cannot pass for either.
        uint8_t f = 9;
        ASSERT_EQ(dt::read_dt_speed_t186(&v, &d, &f, h(), 1), dt::kDone);
        EXPECT_EQ(v, 123456u);
        EXPECT_EQ(d, c.decimals_out);
        EXPECT_EQ(f, c.flag_out);
    }
}

TEST_F(ItemReaders, GeneralAdValueHasTwoEntries) {
    // Entries 0 and 1 exist; one past them and a negative number both give -2 and leave the output
    // alone.
    const struct {
        int32_t entry;
        int32_t result;
    } cases[] = {{0, 0}, {1, 0}, {2, -2}, {-1, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        uint16_t v = 0xEEEE;
        EXPECT_EQ(dt::read_dt_adcnv_general(c.entry, &v, h(), 1), c.result);
        // The expected offset is 4 times the entry even though path 1 is passed, so the path does
        // not shift the index in this table.
        EXPECT_EQ(v, c.result == 0 ? sim::table_get_u16(node(), 23, 4u * c.entry) : 0xEEEE);
    }
}

TEST_F(ItemReaders, SpindleControlBytesAreZeroExtended) {
    // Bytes with the top bit set are in both halves: 0x80 must arrive as 128, where sign extension
    // would give 0xFFFFFF80. The first four bytes belong to the input reader and the last four to
    // the output reader.
    const uint8_t bytes[8] = {0x80, 0xFF, 0x01, 0x7F, 0xFE, 0x02, 0x00, 0x81};
    sim::table_put_bytes(node(), 35, 8u * sim::node_spindle_index(model, 1, 0), bytes, 8);
    uint32_t in[4] = {}, out[4] = {};
    ASSERT_EQ(dt::read_dt_spindle_ctrl_di(0, in, h(), 1), dt::kDone);
    ASSERT_EQ(dt::read_dt_spindle_ctrl_do(0, out, h(), 1), dt::kDone);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(in[i], bytes[i]) << i;
        EXPECT_EQ(out[i], bytes[4 + i]) << i;
    }
}

TEST_F(ItemReaders, SpindlePartnerIsReadAtTheNodeIndexWithoutACheck) {
    sim::table_put_u32(node(), 3, 8 * 3 + 4, 2);
    int32_t partner = 0;
    // The index is node-wide: 3 is accepted although neither path has four spindles. Callers that
    // hold a path's own number must map it first.
    EXPECT_EQ(dt::read_dt_spindle_partner(3, &partner, h()), dt::kDone);
    EXPECT_EQ(partner, 2);
    start({3});
    partner = 0;
    EXPECT_EQ(dt::read_dt_spindle_partner(3, &partner, h()), dt::kAbsent);
    // Unlike the other readers here, this one changes its output on failure: -1, the value that
    // also means no pair.
    EXPECT_EQ(partner, -1);
}

// Synchronised spindle pairs: partners of the node-wide spindles 0 .. 3
// (path 0 has 0 and 1, path 1 has 2 and 3); -1 is no pair, a spindle's own
// index marks a master.
TEST_F(ItemReaders, SyncErrorsFollowTheMasterAndSlaveOfThePath) {
    // In {0, -1, 0, 0} spindle 0 names itself and is the master; 2 and 3 both name it, and the
    // last, 3, supplies the slave's error. In {0, 2, 2, -1} nobody else names spindle 0, so path
    // 0's spindle 1 decides the pair: master 2, slave 1. Pairs may cross paths, so partners are
    // looked up across the whole node.
    const struct {
        const char* name;
        int32_t partners[4];
        int path;
        int master, slave, own;  // node-wide records read; -1: outputs stay 0
    } cases[] = {
        {"first spindle has no partner", {-1, 1, 2, 0}, 0, -1, -1, -1},
        {"master with its slave on another path", {0, -1, 2, 0}, 0, 0, 3, 0},
        {"master with two slaves takes the last", {0, -1, 0, 0}, 0, 0, 3, 0},
        {"slave of another path's master", {2, 2, 2, -1}, 1, 2, 1, 2},
        {"slave", {0, 2, 2, -1}, 0, 2, 1, 1},
        {"master without a slave", {0, 1, -1, -1}, 0, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four partners are rewritten for each case, so none is left over from the case
        // before. The cast stores -1 as 0xFFFFFFFF.
        for (uint32_t s = 0; s < 4; ++s) sim::table_put_u32(node(), 3, 8 * s + 4, static_cast<uint32_t>(c.partners[s]));
        // Starting at 7 shows that a path without a pair gets its outputs set to 0 and not merely
        // left alone.
        int32_t m = 7, sl = 7, sy = 7;
        ASSERT_EQ(dt::read_dt_spindle_sync_errs(&m, &sl, &sy, h(), c.path), dt::kDone);
        if (c.master < 0) {
            EXPECT_EQ(m, 0);
            EXPECT_EQ(sl, 0);
            EXPECT_EQ(sy, 0);
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(m), sim::table_get_u32(node(), 53, 8u * c.master));
        EXPECT_EQ(static_cast<uint32_t>(sl), sim::table_get_u32(node(), 53, 8u * c.slave));
        // The master's and slave's errors come from +0 of their entries in table 53, while the
        // synchronisation error is at +4 of the path's own spindle, which may be either partner.
        EXPECT_EQ(static_cast<uint32_t>(sy), sim::table_get_u32(node(), 53, 8u * c.own + 4));
    }
}

TEST_F(ItemReaders, SyncErrorsRefuseSpindleCountsNoControllerHas) {
    sim::table_put_u32(node(), 40, 16, 33);  // path 0
    int32_t m = 7, s = 7, y = 7;
    EXPECT_EQ(dt::read_dt_spindle_sync_errs(&m, &s, &y, h(), 0), dt::kPastEnd);
    // Path 0's count is restored first, so the second refusal can come only from the node total at
    // +16 of table 0.
    sim::table_put_u32(node(), 40, 16, 2);
    sim::table_put_u32(node(), 0, 16, 0x7FFFFFFF);  // node total
    log_on();
    EXPECT_EQ(dt::read_dt_spindle_sync_errs(&m, &s, &y, h(), 0), dt::kPastEnd);
    log_off();
    // The short log shows that the total is checked before it bounds a loop; a scan over
    // 0x7FFFFFFF spindles would read far more.
    EXPECT_LT(ctrl().log.size(), 20u);
    // The outputs are zeroed before the counts are checked, so even a refused call overwrites the
    // 7.
    EXPECT_EQ(m, 0);
}

// ---- The pair read of the servo current ----

TEST_F(ItemReaders, ServoCurrentIsReadUntilTwoReadingsAgreeAndGivesUpAfterAThousand) {
    // The address of the value word of the second pair for axis 2 of path 1: node-wide entry 5, so
    // 16 * 5 + 8 = 88 bytes into the table.
    const uint32_t entry = sim::table_address(node(), 28) + 16u * sim::node_axis_index(model, 1, 2) + 8;
    // Each try reads the value twice. With three changing reads the first try sees 100 and 101,
    // the second 102 and 103, and the third 103 twice, which makes 6 reads. A value that never
    // settles uses up all tries, at two reads each.
    const struct {
        uint64_t changing_reads;  // reads of the value word after which it changes
        int32_t result;
        size_t value_reads;
    } cases[] = {{0, dt::kDone, 2}, {3, dt::kDone, 6}, {~0ull, dt::kInconsistent, 2 * dt::kPairReadTries}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changing_reads);
        sim::table_put_u32(node(), 28, entry - sim::table_address(node(), 28), 100);
        // The hook runs after the transfer, so a read returns the old value and the next one finds
        // the new.
        ctrl().after_read = sim::on_read_of(0, entry, 4, [&](sim::NodeSim& n, uint64_t seen) {
            if (seen <= c.changing_reads) n.put_u32(sim::space_of(entry), sim::offset_of(entry), 100 + uint32_t(seen));
        });
        int32_t v = -1, d = -1;
        log_on();
        EXPECT_EQ(dt::read_dt_servo_current2(2, &v, &d, h(), 1), c.result);
        log_off();
        // The hook refers to this iteration's case by reference, so it must be gone before the
        // loop moves on.
        ctrl().after_read = nullptr;
        // Counts only transfers of exactly these 4 bytes; a reader that fetched value and decimals
        // in one 8-byte transfer would fail here.
        EXPECT_EQ(reads_at(entry, 4), c.value_reads);
        if (c.result == dt::kDone) {
            EXPECT_EQ(static_cast<uint32_t>(v), u32_at(entry));
            EXPECT_EQ(static_cast<uint32_t>(d), u32_at(entry + 4));
        } else {
            EXPECT_EQ(v, -1);  // nothing torn is handed out
            EXPECT_EQ(d, -1);
        }
    }
}

// ---- Servo tuning and the safety scale flag ----

TEST_F(ItemReaders, ServoTuningFlagsComeFromTheIndirectStatusWord) {
    // The word at +4 of the axis's entry in table 193 is the address of a 16-bit status word, so
    // the reader has to follow it to get the flags.
    const uint32_t word_at = sim::table_get_u32(node(), 193, 8u * sim::node_axis_index(model, 1, 3) + 4);
    // Bit 9 sets the first flag and bit 10 the second, but bit 9 takes precedence: 0x0600 has both
    // bits and gives 1 and 0. 0xF9FF has all bits but these two and gives neither.
    const struct {
        uint16_t word;
        uint8_t a, b;
    } cases[] = {{0x0200, 1, 0}, {0x0600, 1, 0}, {0x0400, 0, 1}, {0x0000, 0, 0}, {0xF9FF, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        put_u16_at(word_at, c.word);
        uint8_t a = 9, b = 9;
        ASSERT_EQ(dt::read_dt_svgtung_status(3, &a, &b, h(), 1), dt::kDone);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    // An address of 0 in the entry counts as no status word, so the result is kAbsent although the
    // table itself is present.
    sim::table_put_u32(node(), 193, 8u * sim::node_axis_index(model, 1, 3) + 4, 0);
    uint8_t a = 9, b = 9;
    EXPECT_EQ(dt::read_dt_svgtung_status(3, &a, &b, h(), 1), dt::kAbsent);
    // Axis 3 was accepted above although path 1 has three servo axes, so the limit here is the
    // axis count of 4.
    EXPECT_EQ(dt::read_dt_svgtung_status(4, &a, &b, h(), 1), dt::kOutOfRange);
    EXPECT_EQ(a, 9);
}

TEST_F(ItemReaders, SafetyScaleFlagIsTheFirstByteOfTable188) {
    // The second byte differs from zero so that a read wider than one byte, or at the wrong
    // offset, changes the result.
    const uint8_t bytes[2] = {0x5A, 0x11};
    sim::table_put_bytes(node(), 188, 0, bytes, 2);
    uint8_t flag = 0;
    EXPECT_EQ(dt::read_dt_safety_scale_flag(h(), &flag), dt::kDone);
    EXPECT_EQ(flag, 0x5A);
    start({188});
    EXPECT_EQ(dt::read_dt_safety_scale_flag(h(), &flag), dt::kAbsent);
}

}  // namespace

// Axis and spindle names in their forms, and the unit counts by scope.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/state/names.h"
#include "tests/state/alarm_fixture.h"

namespace {

using statetest::AlarmTest;
using statetest::axis_param;

std::string slot(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

class NamesTest : public AlarmTest {
   protected:
    int16_t form(int16_t f, uint32_t length, uint8_t* out) {
        uint32_t n = length;
        return state::read_axis_names(lib_handle(), f, &n, out);
    }
};

TEST_F(NamesTest, AllFormsNeedSixteenBytesPerAxis) {
    start_alarms();
    uint8_t buf[64] = {};
    EXPECT_EQ(form(-1, 47, buf), 2);
    EXPECT_EQ(buf[0], 0);
    ASSERT_EQ(form(-1, 48, buf), 0);
    EXPECT_EQ(slot(buf), std::string("X\0\0\0", 4));
    EXPECT_EQ(slot(buf + 16), std::string("Y\0\0\0", 4));
    EXPECT_EQ(form(4, 48, buf), 4);
    EXPECT_EQ(form(257, 48, buf), 4);  // extended names need their option
    sim::put_axis_name_ext(node(), 0, 2, "XE");
    sim::put_axis_name_ext(node(), 1, 2, "YE");
    sim::put_axis_name_ext(node(), 2, 2, "ZE");
    lib_handle()->cLibOpt4096 = 1;
    ASSERT_EQ(form(257, 48, buf), 0);  // form 0: the plain name
    EXPECT_EQ(slot(buf), std::string("X\0\0\0", 4));
}

TEST_F(NamesTest, LathePathSuffixAndLetters) {
    struct Case {
        const char* what;
        int paths;
        uint16_t selected;
        int16_t form;
        const char* name;
        uint8_t suffix_bit;
        uint8_t letter_g0;
        std::string slot;
    };
    const Case cases[] = {
        {"path 2 of 2", 2, 2, 1, "X", 0x04, 0, std::string("X2\0\0", 4)},
        {"path 10 of 10", 10, 10, 1, "X", 0x04, 0, std::string("X10\0", 4)},
        {"no suffix bit", 2, 2, 1, "X", 0, 0, std::string("X\0\0\0", 4)},
        {"G-code system 0 exchanges Z", 2, 1, 3, "Z", 0, 0, std::string("W\0\0\0", 4)},
        {"parameter 3133 names another letter", 2, 1, 3, "Z", 0, 5, std::string("5\0\0\0", 4)},
        {"the plain form keeps the name", 2, 2, 0, "Z", 0x04, 5, std::string("Z\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::NodeModel m = sim::make_node(c.paths, 3, 1, true);
        for (sim::PathModel& p : m.paths) p.kind_word = 2;  // " T" paths
        std::vector<double> suffix(static_cast<size_t>(3 * c.paths), 0), g0(suffix);
        const int axis = sim::node_axis_index(m, c.selected - 1, 0);
        suffix[static_cast<size_t>(axis)] = c.suffix_bit;
        g0[static_cast<size_t>(axis)] = c.letter_g0;
        start_alarms(m, false, {axis_param(3115, suffix), axis_param(3133, g0)});
        sim::put_axis_name(node(), axis, 1, c.name);
        ASSERT_EQ(cnc_setpath(handle, c.selected), 0);
        uint8_t buf[16] = {};
        ASSERT_EQ(form(c.form, sizeof buf, buf), 0);
        EXPECT_EQ(slot(buf), c.slot);
    }
}

TEST_F(NamesTest, SpindleNamesAndTheirNumbers) {
    sim::NodeModel m = sim::make_node(1, 3, 10);
    m.spindle_max = 16;
    start_alarms(m);
    NameSlot names[16];
    int16_t count = 16;
    ASSERT_EQ(cnc_rdspdlname(handle, &count, names), 0);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(std::string(names[0].cName, 4), std::string("S1\0\0", 4));
    EXPECT_EQ(std::string(names[1].cName, 4), std::string("S2\0\0", 4));
    EXPECT_EQ(std::string(names[9].cName, 4), std::string("S10\0", 4));
    // A nonzero name word keeps the bare name.
    sim::put_spindle_name_word(node(), 0, 1);
    count = 2;
    ASSERT_EQ(cnc_rdspdlnamem(handle, &count, names), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(names[1].cName, 4), std::string("S\0\0\0", 4));
    count = 0;
    EXPECT_EQ(cnc_rdspdlname(handle, &count, names), 2);
    count = 4;
    EXPECT_EQ(cnc_exaxisname(handle, 2, &count, names), 4);
    count = 4;
    ASSERT_EQ(cnc_exaxisname2(handle, 1, 0, &count, names), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(names[3].cName, 4), std::string("S4\0\0", 4));
}

TEST_F(NamesTest, AxisNamesAndCounts) {
    start_alarms(sim::make_node(2, 3, 1));
    AxisNameEntry entries[8];
    int16_t count = 2;
    ASSERT_EQ(cnc_rdaxisname(handle, &count, entries), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entries[1].cName, 'Y');
    EXPECT_EQ(entries[1].cSuffix, 0);
    NameSlot slots[8];
    count = 8;
    ASSERT_EQ(cnc_exaxisname2(handle, 0, 1, &count, slots), 0);  // every axis of the node
    EXPECT_EQ(count, 6);
    EXPECT_EQ(slots[4].cName[0], 'B');
    struct Case {
        int16_t kind;
        int16_t scope;
        int16_t result;
        uint16_t count;
    };
    const Case cases[] = {{0, 0, 0, 3}, {0, 1, 0, 6}, {1, 0, 0, 1}, {1, 1, 0, 2}, {2, 0, 4, 0}, {-1, 0, 4, 0}};
    for (const Case& c : cases) {
        uint16_t n = 0;
        EXPECT_EQ(cnc_axisnum2(handle, c.kind, c.scope, &n), c.result) << c.kind << "," << c.scope;
        if (c.result == 0) { EXPECT_EQ(n, c.count) << c.kind << "," << c.scope; }
    }
    // The spindle count of the path comes from data table 91, not 40.
    sim::table_put_u32(node(), 91, 0, 7);
    uint16_t n = 0;
    ASSERT_EQ(cnc_axisnum2(handle, 1, 0, &n), 0);
    EXPECT_EQ(n, 7);
}

}  // namespace

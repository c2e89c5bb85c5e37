#include <gtest/gtest.h>

#include <vector>

#include "src/offsets/tool_offset_types.h"

namespace {

using offsets::TofsSettings;

TofsSettings m_path(uint16_t mt, bool a = false, bool d = false) {
    TofsSettings s;
    s.memory_type = mt;
    s.option_a = a;
    s.option_d = d;
    s.path_kind_m = true;
    return s;
}

TofsSettings t_path(uint16_t mt, bool a, bool b, bool c = false) {
    TofsSettings s;
    s.memory_type = mt;
    s.option_a = a;
    s.option_b = b;
    s.option_c = c;
    s.kind_t = true;
    return s;
}

struct TypeCase {
    const char* what;
    TofsSettings s;
    int16_t type;  // as the caller gives it (legacy when 1000 or more)
    int16_t result;
    std::vector<int16_t> columns;
};

TEST(ToolOffsetTypes, TypesMapToColumnsByKindMemoryTypeAndOptions) {
    const TypeCase cases[] = {
        {"M 0: one column", m_path(0), -1, 0, {0}},
        {"M 0: leading column absent without option A", m_path(0), -4, 0, {-1, 0}},
        {"M 0: leading column with option A", m_path(0, true), -4, 0, {19, 0}},
        {"M 1: -5", m_path(1, true), -5, 0, {19, 1, 2}},
        {"M 2: -6", m_path(2), -6, 0, {-1, 3, 4, 5, 6}},
        {"M 2: -3 on memory type 1", m_path(1), -3, 4, {}},
        {"M 1: type 0 raised by 1", m_path(1), 0, 0, {1}},
        {"M 2: type 1 raised by 3", m_path(2), 1, 0, {4}},
        {"M 2: type 3", m_path(2), 3, 0, {6}},
        {"M 0: type 1 needs memory type 1 or 2", m_path(0), 1, 4, {}},
        {"M: type 9 needs option A", m_path(0), 9, 4, {}},
        {"M: -10 with option D", m_path(0, false, true), -10, 0, {23, 24}},
        {"M 1: type 10 needs memory type 2", m_path(1, false, true), 10, 4, {}},
        {"M: unknown type", m_path(2), 5, 4, {}},
        {"M 1: legacy 0 is type 1", m_path(1), 1000, 0, {2}},
        {"M 2: legacy 3 is type 0", m_path(2), 1003, 0, {3}},
        {"M: legacy 6 is type 9", m_path(0, true), 1006, 0, {19}},
        {"T 4: -2 in column order", t_path(4, true, true), -2, 0, {19, 9, 17, 11, 14, 10, 18, 12, 15}},
        {"T 4: -2 without options", t_path(4, false, false), -2, 0, {-1, 9, -1, 11, -1, 10, -1, 12, -1}},
        {"T 3: -1", t_path(3, true, false), -1, 0, {19, 7, -1, 8, 13}},
        {"T 3: -2 needs memory type 4", t_path(3, true, true), -2, 4, {}},
        {"T 3: -14", t_path(3, false, false), -14, 0, {28, -1}},
        {"T 4: -13", t_path(4, false, false), -13, 0, {26, 27}},
        {"T: -120 with option C", t_path(4, false, false, true), -120, 0, {20, -1, 21}},
        {"T: -35 passes no table", t_path(4, true, true), -35, 4, {}},
        {"T 3: type 1", t_path(3, false, false), 1, 0, {7}},
        {"T 4: type 21", t_path(4, false, false), 21, 0, {9}},
        {"T 3: type 2 needs option B", t_path(3, false, false), 2, 4, {}},
        {"T 4: type 8 needs option A", t_path(4, true, false), 8, 0, {15}},
        {"T 3: type 13 refused", t_path(3, false, false), 13, 4, {}},
        {"T 4: type 14", t_path(4, false, false), 14, 0, {29}},
        {"T: 101 needs options B and C", t_path(4, false, true, true), 101, 0, {22}},
        {"T: 0 needs option A", t_path(4, false, false), 0, 4, {}},
        {"T 3: legacy 0 is type 1", t_path(3, false, false), 1000, 0, {7}},
        {"T 3: legacy 30 is type 12", t_path(3, false, false), 1030, 0, {25}},
        {"T 3: legacy 45 is type 32, refused", t_path(3, true, true), 1045, 4, {}},
        {"T 4: legacy 0 is type 5", t_path(4, false, false), 1000, 0, {10}},
        {"T 4: legacy 10 without kind 10", t_path(4, false, false), 1010, 4, {}},
        {"T 3: unknown legacy type", t_path(3, false, false), 1001, 4, {}},
        {"legacy 101 is type 102", t_path(4, false, false, true), 1101, 0, {21}},
        {"legacy 111 is type 122", t_path(4, false, false, true), 1111, 0, {21}},
        {"T 0: legacy types stay", t_path(0, false, false), 1001, 0, {9}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t type = offsets::map_legacy_offset_type(c.s, c.type);
        int16_t n = 0, cols[offsets::kMaxColumns] = {};
        ASSERT_EQ(offsets::map_offset_columns(c.s, type, &n, cols), c.result);
        if (c.result == 0) { EXPECT_EQ(std::vector<int16_t>(cols, cols + n), c.columns); }
    }
}

TEST(ToolOffsetTypes, KindTenSwapsTypesTenAndElevenOnMillingPaths) {
    TofsSettings s = t_path(4, false, false);
    s.kind10 = true;
    s.path_kind_m = true;
    s.option_d = true;
    EXPECT_EQ(offsets::map_legacy_offset_type(s, 1010), 11);
    EXPECT_EQ(offsets::map_legacy_offset_type(s, 1011), 10);
    int16_t n = 0, cols[offsets::kMaxColumns] = {};
    ASSERT_EQ(offsets::map_offset_columns(s, -10, &n, cols), 0);
    EXPECT_EQ(std::vector<int16_t>(cols, cols + n), (std::vector<int16_t>{23, 24}));
    EXPECT_EQ(offsets::front_shape(-10, true, false, true, true).values, 2u);
    EXPECT_EQ(offsets::front_shape(-10, true, false, false, true).values, 1u);
}

TEST(ToolOffsetTypes, SecondSetTypes) {
    for (int16_t t : {-120, -35, -32, -22, -21, 20, 28, 32, 35, 120, 122}) EXPECT_TRUE(offsets::is_second_offset_set(t)) << t;
    for (int16_t t : {-100, -36, -31, -23, -20, -1, 0, 19, 29, 31, 36, 119, 123}) EXPECT_FALSE(offsets::is_second_offset_set(t)) << t;
}

TEST(ToolOffsetTypes, FrontShapesCountValuesAndWidths) {
    struct ShapeCase {
        int16_t type;
        bool kind_t, background;
        uint32_t values;
        bool narrow, lead;
    };
    const ShapeCase cases[] = {
        {-120, true, false, 3, false, false}, {-100, true, true, 3, false, false}, {-120, true, true, 1, false, false},
        {-33, true, false, 2, false, false},  {-12, true, false, 2, false, false}, {-22, true, false, 9, false, true},
        {-21, true, true, 1, false, true},    {-1, true, false, 5, false, true},   {0, true, false, 1, true, false},
        {20, true, false, 1, true, false},    {20, true, true, 1, false, false},   {-10, false, false, 2, false, false},
        {-10, false, true, 1, false, false},  {-6, false, false, 5, false, true},  {-5, false, true, 3, false, true},
        {-3, false, false, 4, false, false},  {9, false, true, 1, true, false},    {1009, false, false, 1, false, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.kind_t ? " T" : " M") << (c.background ? " bg" : ""));
        const offsets::FrontShape f = offsets::front_shape(c.type, c.kind_t, c.background, false, false);
        EXPECT_EQ(f.values, c.values);
        EXPECT_EQ(f.narrow, c.narrow);
        EXPECT_EQ(f.lead_low16, c.lead);
    }
}

}  // namespace

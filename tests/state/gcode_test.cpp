// G codes as text, the packed modal record and the commanded values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>
#include <cmath>
#include <limits>
#include <string>

#include "src/state/commanded.h"
#include "src/state/modal.h"
#include "tests/state/gcode_fixture.h"

namespace {

using gcodetest::filled;
using gcodetest::GCodeTest;
using testsupport::record;

constexpr uint32_t kGroupRow = 16;  // decode entries per group of the standard tables

class GCodeListTest : public GCodeTest {
   protected:
    // Groups 0 .. 4 of block 1; group 3 has no entry, group 1 holds G01 with
    // its flag bit, group 2 decodes to G17.1.
    void SetUp() override {
        GCodeTest::SetUp();
        sim::table_put_u32(node(), 55, 4 + 4 * 3, sim::kNoGroupItem);
        sim::put_code_byte(node(), sim::kForeground, 0, 1, 1, 0x80 | 1);
        sim::put_code_byte(node(), sim::kForeground, 0, 1, 2, 17);
        sim::table_put_u16(node(), 56, 2 * (2 * kGroupRow + 17), 0x8000 | 171);
    }
};

std::string text(const GCodeRecord& r) { return std::string(r.cCode); }

TEST(GCodeText, FormatsWholeAndFractionalCodes) {
    const struct {
        int32_t value, decimals;
        const char* text;
    } cases[] = {
        {171, 1, "G17.1"}, {1, 0, "G01"}, {43, 0, "G43"},
        {6501, 2, "G65.1"},            // the fraction keeps no leading zeros
        {12345678, 0, "G123456"},      // cut to 7 characters
        {5, 12, "G05"},                // decimal places outside 1 .. 9 print the whole value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GCodeRecord r = filled<GCodeRecord>();
        state::format_gcode_text(state::GCodeEntry{7, 0x80, c.value, c.decimals}, &r);
        EXPECT_EQ(text(r), c.text);
        EXPECT_EQ(r.wGroup, 7);
        EXPECT_EQ(r.wFlags, 0x80);
    }
}

TEST_F(GCodeListTest, ListsAndLaidOutLists) {
    GCodeRecord r[20];
    int16_t count = 20;
    ASSERT_EQ(cnc_rdgcode(handle, -1, 1, &count, r), 0);
    ASSERT_EQ(count, 4);
    const struct {
        uint16_t group;
        const char* text;
    } listed[] = {{0, "G00"}, {1, "G01"}, {2, "G17.1"}, {4, "G00"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].wGroup, listed[i].group);
        EXPECT_EQ(text(r[i]), listed[i].text);
    }
    EXPECT_EQ(r[1].wFlags & 0x80, 0x80);

    count = 20;
    ASSERT_EQ(cnc_rdgcodem(handle, -1, 1, &count, r), 0);
    ASSERT_EQ(count, 5);
    for (uint16_t g = 0; g < 5; ++g) EXPECT_EQ(r[g].wGroup, g);
    EXPECT_EQ(text(r[3]), "");
    EXPECT_EQ(r[3].wFlags, 0);
    EXPECT_EQ(text(r[2]), "G17.1");

    // Block selector -1 reads block 1.
    count = 20;
    ASSERT_EQ(cnc_rdgcode(handle, -1, -1, &count, r), 0);
    EXPECT_EQ(text(r[2]), "G17.1");
    count = 20;
    ASSERT_EQ(cnc_rdgcode(handle, -1, 0, &count, r), 0);
    EXPECT_EQ(text(r[2]), "G00");
}

TEST_F(GCodeListTest, MissingGroupsAndArguments) {
    const struct {
        const char* what;
        int16_t type, block, count;
        int16_t plain, laid_out;  // results of cnc_rdgcode and cnc_rdgcodem
        int16_t laid_out_count;
    } cases[] = {
        {"group beyond the controller's", 5, 1, 4, 3, 0, 1},
        {"empty group", 3, 1, 4, 3, 0, 1},
        {"one-shot group beyond four", 150, 1, 4, 3, 0, 0},
        {"block above 2", -1, 3, 4, 4, 4, 4},
        {"no room", -1, 1, 0, 2, 2, 0},
        {"negative room", -1, 1, -1, 2, 2, -1},
        {"unknown type", 250, 1, 4, 3, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GCodeRecord r[4];
        int16_t count = c.count;
        EXPECT_EQ(cnc_rdgcode(handle, c.type, c.block, &count, r), c.plain);
        EXPECT_EQ(count, c.count) << "a failed read leaves the count";
        count = c.count;
        r[0] = filled<GCodeRecord>();
        EXPECT_EQ(cnc_rdgcodem(handle, c.type, c.block, &count, r), c.laid_out);
        EXPECT_EQ(count, c.laid_out_count);
        if (c.laid_out == 0 && c.laid_out_count == 1) {
            EXPECT_EQ(r[0].wGroup, static_cast<uint16_t>(c.type));
            EXPECT_EQ(r[0].wFlags, 0);
            EXPECT_EQ(text(r[0]), "");
        }
    }
    // A caller's count above the staging area reads what the controller has.
    GCodeRecord many[60];
    int16_t count = 60;
    ASSERT_EQ(cnc_rdgcode(handle, -1, 1, &count, many), 0);
    EXPECT_EQ(count, 4);
}

TEST_F(GCodeListTest, PackedRecordCodes) {
    ModalRecord r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, 1, 0, &r), 0);
    EXPECT_EQ(r.wType, 1);
    EXPECT_EQ(r.wBlock, 0);
    EXPECT_EQ(r.u.cCode, 0x81) << "code 1 with the flag bit";
    EXPECT_EQ(r.u.cCodes[1], 0x55);

    r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, -1, 0, &r), 0);
    EXPECT_EQ(r.u.cCodes[1], 0x81);
    EXPECT_EQ(r.u.cCodes[2], 17);
    EXPECT_EQ(r.u.cCodes[3], 0) << "an empty group reads 0";
    EXPECT_EQ(r.u.cCodes[20], 0);
    EXPECT_EQ(r.u.cCodes[21], 0x55) << "type -1 fills 21 bytes";
    r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, -5, 0, &r), 0);
    EXPECT_EQ(r.u.cCodes[24], 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[4 + 25], 0x55) << "type -5 fills 25 bytes";

    // The background record reads the background tables.
    sim::put_code_byte(node(), sim::kBackground, 0, 1, 1, 5);
    r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal_bg(handle, 1, 0, &r), 0);
    EXPECT_EQ(r.u.cCode, 5);

    const struct {
        int16_t type;
        int16_t result;
    } refused[] = {{-6, 3}, {25, 3}, {99, 3}, {127, 3}, {208, 3}, {301, 3}, {400, 3}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.type);
        r = filled<ModalRecord>();
        EXPECT_EQ(cnc_modal(handle, c.type, 0, &r), c.result);
        EXPECT_EQ(r.wType, c.type);
    }
    EXPECT_EQ(cnc_modal(handle, 1, 3, &r), 4);
    EXPECT_EQ(cnc_modal(handle, 300, 0, &r), 0) << "300 reads the one-shot code";
}

// With an empty group among 30 the reader's 25 entries reach group 25,
// which the packed record has no place for.
TEST_F(GCodeTest, GroupsBeyondThePackedRecordAreSkipped) {
    std::vector<uint32_t> items;
    for (uint32_t g = 0; g < 30; ++g) items.push_back(g == 3 ? sim::kNoGroupItem : g * kGroupRow);
    std::vector<uint16_t> decode(30 * kGroupRow);
    for (size_t i = 0; i < decode.size(); ++i) decode[i] = static_cast<uint16_t>(i % kGroupRow);
    sim::add_gcode_tables(node(), 55, items, decode);
    reopen();
    sim::put_code_byte(node(), sim::kForeground, 0, 1, 24, 7);
    sim::put_code_byte(node(), sim::kForeground, 0, 1, 25, 9);
    uint8_t out[2 * state::kModalGroups + 4];
    std::memset(out, 0x55, sizeof out);
    uint32_t count = state::kModalGroups;
    ASSERT_EQ(state::read_modal_gcodes(record(handle), -1, 0, &count, out), 0);
    EXPECT_EQ(count, state::kModalGroups);
    EXPECT_EQ(out[2 * 24], 7);
    EXPECT_EQ(out[2 * 3], 0);
    for (size_t i = 2 * state::kModalGroups; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x55) << "byte " << i;
}

TEST_F(GCodeTest, PackedRecordOnABadHandle) {
    for (int16_t type : {450, 10}) {
        ModalRecord r = filled<ModalRecord>();
        EXPECT_EQ(cnc_modal(0x7777, type, 2, &r), type == 450 ? 3 : -8);
        EXPECT_EQ(r.wType, type);
        EXPECT_EQ(r.wBlock, 2);
        EXPECT_EQ(r.u.cCode, 0x55);
    }
}

TEST_F(GCodeTest, PackedRecordValues) {
    // Address F is not in the path's list: it comes from the other addresses.
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'F', 1500.0, 0, 0}, {'S', 12.5, 1, 0x20}});
    ModalRecord r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, 103, 0, &r), 0);
    EXPECT_EQ(r.u.Value.iValue, 1500);
    EXPECT_EQ(r.u.Value.cFlags, 0x80 | 4) << "entered, four digits";
    EXPECT_EQ(r.u.Value.cDecimals, 0);
    EXPECT_EQ(r.u.Value.Unwritten[0], 0x55);

    r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, -2, 0, &r), 0);
    EXPECT_EQ(r.u.Values[3].iValue, 1500) << "entry 3 is F";
    EXPECT_EQ(r.u.Values[7].iValue, 0) << "S is not taken from the other addresses";
    EXPECT_EQ(r.u.Values[0].iValue, 0);

    // Item 12 (M, second occurrence) stands at type 125, except on a " W" path.
    r = filled<ModalRecord>();
    EXPECT_EQ(cnc_modal(handle, 125, 0, &r), 0);
    set_path_type_code(0x2057);
    EXPECT_EQ(cnc_modal(handle, 125, 0, &r), 3);
    EXPECT_EQ(cnc_modal(handle, 124, 0, &r), 0);
}

TEST_F(GCodeTest, NonFiniteValuesAreRefusedPromptly) {
    const double inf = std::numeric_limits<double>::infinity();
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'F', inf, 0, 0}, {'X', std::nan(""), 0, 0}});
    const auto start = std::chrono::steady_clock::now();
    ModalRecord r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, 103, 0, &r), 0);
    EXPECT_EQ(r.u.Value.iValue, 0) << "the entry stays zero";
    EXPECT_EQ(r.u.Value.cFlags, 0);
    CommandValueEntry e[8];
    int16_t count = 8;
    EXPECT_EQ(cnc_rdcommand(handle, -2, 1, &count, e), -7);
    EXPECT_EQ(count, 8);
    // Decimal places far from the axis's own stay a zero entry instead of
    // being stepped through one by one.
    sim::put_axis_name(node(), 0, "X", 1);
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'X', 5.0, 1000000000, 0x10, "X"}});
    r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, 200, 0, &r), 0);
    EXPECT_EQ(r.u.Value.iValue, 0);
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'X', 5.0, 0, 0x10, "X"}});
    ASSERT_EQ(cnc_modal(handle, 200, 0, &r), 0);
    EXPECT_EQ(r.u.Value.cFlags & 0x40, 0x40) << "an axis value";
    EXPECT_NE(r.u.Value.iValue, 0) << "the axis's own places";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(GCodeTest, PackedAxisValuesNeedRoomForEveryAxis) {
    start(sim::make_node(1, 9, 1));
    ModalRecord r = filled<ModalRecord>();
    ASSERT_EQ(cnc_modal(handle, -3, 0, &r), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.u.Values[i].iValue, 0) << i;
}

class CommandTest : public GCodeTest {
   protected:
    // The list: X, M (first), M (occurrence 2), F; their value records hold
    // 10 + index with 3 places in block 1.
    void SetUp() override {
        GCodeTest::SetUp();
        sim::put_address_list(node(), sim::kAddressListTyped, 0, 99, {{'X', 0}, {'M', 1}, {'M', 2}, {'F', 3}});
        for (uint32_t i = 0; i < 4; ++i)
            sim::put_value_record(node(), sim::kForeground, 0, 1, i, {10.0 + i, 3, 0, 0});
        reopen();
    }
};

TEST_F(CommandTest, ListedAddresses) {
    const struct {
        int16_t type;
        int16_t result;
        char letter;
        uint8_t occurrence;
        int32_t value;
    } cases[] = {
        {12, 0, 'M', 1, 11},  // the first M entry
        {26, 0, 'M', 2, 12},  // the M entry of occurrence 2
        {5, 0, 'F', 0, 13},
        {23, 0, 'X', 0, 10},
        {7, 3, 0, 0, 0},      // H is not in the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CommandValueEntry e[4] = {};
        int16_t count = 4;
        ASSERT_EQ(cnc_rdcommand(handle, c.type, 1, &count, e), c.result);
        if (c.result != 0) continue;
        ASSERT_EQ(count, 1);
        EXPECT_EQ(e[0].cAddress, c.letter);
        EXPECT_EQ(e[0].cOccurrence, c.occurrence);
        EXPECT_EQ(e[0].iValue, c.value);
        EXPECT_EQ(e[0].iDecimals, 3);
    }
    CommandValueEntry e[4] = {};
    int16_t count = 2;
    ASSERT_EQ(cnc_rdcommand(handle, -1, -5, &count, e), 0) << "block -5 reads block 1";
    EXPECT_EQ(count, 2) << "no more than the caller's count";
    EXPECT_EQ(e[1].iValue, 11);
    count = 4;
    EXPECT_EQ(cnc_rdcommand(handle, -1, 3, &count, e), 4);
    count = 0;
    EXPECT_EQ(cnc_rdcommand(handle, -1, 1, &count, e), 2);
}

TEST_F(CommandTest, OtherAddressesNumberTheirMs) {
    sim::put_command_columns(node(), sim::kForeground, 0, 1,
                             {{'M', 3.0, 0, 0}, {'X', 1.0, 0, 0}, {'M', 4.0, 0, 0}, {'M', 5.0, 0, 0}});
    CommandValueEntry e[8] = {};
    int16_t count = 8;
    ASSERT_EQ(cnc_rdcommand(handle, -2, 1, &count, e), 0);
    ASSERT_EQ(count, 4);
    const uint8_t occurrences[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i].cOccurrence, occurrences[i]) << i;
    count = 8;
    ASSERT_EQ(cnc_rdcommand(handle, 126, 1, &count, e), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(e[0].iValue, 4) << "type 126: the second M";
    count = 8;
    ASSERT_EQ(cnc_rdcommand(handle, 105, 1, &count, e), 0);
    EXPECT_EQ(count, 0) << "no F among the other addresses";
    count = 8;
    EXPECT_EQ(cnc_rdcommand(handle, 130, 1, &count, e), 3);
}

TEST_F(GCodeTest, BlockWordsAndRepeatValues) {
    // Ten groups, so that the repeat read finds its group 8.
    std::vector<uint32_t> items;
    for (uint32_t g = 0; g < 10; ++g) items.push_back(g * kGroupRow);
    sim::add_gcode_tables(node(), 55, items, std::vector<uint16_t>(10 * kGroupRow, 0));
    reopen();
    BlockStatusRecord s = filled<BlockStatusRecord>();
    ASSERT_EQ(cnc_block_status(handle, &s), 0);
    EXPECT_EQ(s.wWords[0], 1);
    sim::put_repeat_value(node(), 0, 7);
    int32_t value = 0, value_l = 0;
    EXPECT_EQ(cnc_rdrepeatval(handle, &value), 0);
    EXPECT_EQ(value, 7);
    sim::put_repeat_value(node(), 0, 0xFFFFFFFF);
    sim::put_command_columns(node(), sim::kForeground, 0, 1, {{'L', 4.0, 0, 0}});
    EXPECT_EQ(cnc_rdrepeatval_ext(handle, &value, &value_l), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(value_l, -1);
    sim::put_coord_number(node(), 0, 54);
    uint16_t number = 0;
    EXPECT_EQ(cnc_rdcoordnum(handle, &number), 0);
    EXPECT_EQ(number, 54);
    sim::table_put_u32(node(), 81, 0, 0x11);
    sim::table_put_u32(node(), 81, 4, 0x22);
    uint32_t first = 0, second = 0;
    EXPECT_EQ(cnc_rdhdnxt(handle, &first, &second), 0);
    EXPECT_EQ(first, 0x11u);
    EXPECT_EQ(second, 0x22u);

    // Absent tables.
    start(sim::NodeModel{}, {}, {54, 81, 152});
    s = filled<BlockStatusRecord>();
    EXPECT_EQ(cnc_block_status(handle, &s), -7);
    EXPECT_EQ(s.wWords[0], 0x5555) << "nothing is reported without the block words";
    EXPECT_EQ(cnc_rdhdnxt(handle, &first, &second), -1);
    value = 0;
    EXPECT_EQ(cnc_rdrepeatval(handle, &value), 6);
    EXPECT_EQ(value, -1);
}

}  // namespace

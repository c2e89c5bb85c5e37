// 3-D and five-axis data, their clears and the next-block distances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/state/five_axis.h"
#include "src/state/names.h"
#include "src/state/positions.h"
#include "tests/state/gcode_fixture.h"

namespace {

using gcodetest::filled;
using gcodetest::GCodeTest;
using testsupport::record;

// Data table with the axis numbers, kept as 16-bit slots: five for set 1, then five for set 2.
// Naming it in the third list given to start() leaves the table out of the node.
constexpr int kAxisNumbers = 169;

struct Req {
    uint16_t command;
    // In the reads a1 and a2 are the first and last index asked for, in the clears a1 is the item;
    // a3 is the set, 1 or 2.
    uint32_t a1, a2, a3;
    uint8_t flags;
};
std::vector<Req> log_of(const std::vector<sim::MailboxCall>& calls) {
    std::vector<Req> r;
    for (const sim::MailboxCall& c : calls) r.push_back({c.command, c.args[0], c.args[1], c.args[2], c.flags});
    return r;
}
// The comparison of two vectors needs this, so an EXPECT_EQ on logs checks the number and order of
// requests as well as their fields.
bool operator==(const Req& a, const Req& b) {
    return a.command == b.command && a.a1 == b.a1 && a.a2 == b.a2 && a.a3 == b.a3 && a.flags == b.flags;
}
// GoogleTest finds this by argument type for its failure messages. std::hex stays in force along
// the line, so flags 0x14 print as 14; the cast to int keeps the byte from printing as a
// character.
void PrintTo(const Req& r, std::ostream* os) {
    *os << std::hex << "{0x" << r.command << ", " << r.a1 << ", " << r.a2 << ", " << r.a3 << ", flags " << int(r.flags)
        << "}";
}

class ThreeDTest : public GCodeTest {};

TEST_F(ThreeDTest, ToolTipWithoutTheAxisTableAndWithoutSet2) {
    start(sim::NodeModel{}, {}, {kAxisNumbers});
    // Set 2 is refused when its axis numbers are asked for, which ends the call with 0 and no
    // value request for that set.
    answers().set2_unavailable = true;
    ToolTip3dRecord r[2];
    std::memset(r, 0x55, sizeof r);
    clear_requests();
    ASSERT_EQ(cnc_rd3dtooltip(handle, r), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[0].wAxes[i], i);
        // A simulated value is command * 100 + set * 10 + index: 0x28 is 40, so set 1 gives 4010
        // to 4014.
        EXPECT_EQ(r[0].iValues[i], 0x28 * 100 + 10 + i);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(r);
    for (int b = 32; b < 64; ++b) EXPECT_EQ(bytes[b], 0x55) << "byte " << b;
    EXPECT_EQ(log_of(requests()), (std::vector<Req>{{0x27, 0, 4, 1, 0}, {0x28, 0, 4, 1, 0}, {0x27, 0, 4, 2, 0}}));
}

// Only a 6 from set 2's axis numbers means "no set 2": a 6 from its values
// ends the call with it.
TEST_F(ThreeDTest, ARefusalOfSetTwosValuesIsTheResult) {
    start(sim::NodeModel{}, {}, {kAxisNumbers});
    for (uint16_t command : {0x28, 0x29}) {
        SCOPED_TRACE(command);
        // This handler takes over the command: set 2 is refused with 10, which the export reports
        // as 6, and set 1 gets ten words, two for each of its five axes.
        node().mailboxes.on(0, command, [](const sim::MailboxCall& c) {
            return c.args[2] == 2 ? sim::answer_u32({}, 10) : sim::answer_u32(std::vector<uint32_t>(10, 7));
        });
        ToolTip3dRecord r[2];
        std::memset(r, 0x55, sizeof r);
        EXPECT_EQ(command == 0x28 ? cnc_rd3dtooltip(handle, r) : cnc_rd3dmovrlap(handle, r), 6);
        // Set 1 is stored before set 2 is asked for, so an error result can come with a filled
        // first record.
        EXPECT_EQ(r[0].iValues[0], 7);
        EXPECT_EQ(r[1].iValues[0], 0x55555555);
    }
}

TEST_F(ThreeDTest, AxisNumbersFromTheTableNeedNoRequest) {
    start(sim::make_node(1, 5, 1));
    ToolTip3dRecord r[2] = {};
    clear_requests();
    ASSERT_EQ(cnc_rd3dmovrlap(handle, r), 0);
    EXPECT_EQ(log_of(requests()), (std::vector<Req>{{0x29, 0, 4, 1, 0}, {0x29, 0, 4, 2, 0}}));
    EXPECT_EQ(r[1].wAxes[4], 4);
    // Set 2, index 2: 0x29 is 41, so 4100 + 20 + 2 = 4122.
    EXPECT_EQ(r[1].iValues[2], 0x29 * 100 + 20 + 2);
    // The table gives all five numbers: an array of fewer is refused before
    // anything is written into it.
    uint16_t axes[5] = {7, 7, 7, 7, 7};
    // The count goes in as the room in the array, here one entry where five are needed.
    uint32_t count = 1;
    ASSERT_EQ(state::read_3d_axis_numbers(record(handle), 2, &count, axes), 2);
    EXPECT_EQ(axes[1], 7);
    count = 5;
    ASSERT_EQ(state::read_3d_axis_numbers(record(handle), 2, &count, axes), 0);
    EXPECT_EQ(count, 5u);
}

TEST_F(ThreeDTest, PulseRecordsAndLongAnswers) {
    Pulse3dRecord p[2] = {};
    ASSERT_EQ(cnc_rd3dpulse(handle, p), 0);
    // The controller's entries 0 to 4 are stored in another order: position 2 takes entry 4, so
    // p[0].iValues[2] is 4200 + 10 + 4 = 4214.
    const int order[] = {0, 1, 4, 2, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[0].iValues[i], 0x2A * 100 + 10 + order[i]) << i;
        EXPECT_EQ(p[1].iValues[i], 0x2A * 100 + 20 + order[i]) << i;
    }
    int32_t change[2] = {};
    ASSERT_EQ(cnc_rd3dofschg(handle, change), 0);
    // The offset change is entry 5 of the same command, the one that the pulse record leaves out:
    // 4215 for set 1 and 4225 for set 2.
    EXPECT_EQ(change[0], 0x2A * 100 + 15);
    EXPECT_EQ(change[1], 0x2A * 100 + 25);

    // Answers longer than the five (six) entries asked for are refused.
    answers().pairs[0x2A][0] = std::vector<sim::ValuePair>(7, sim::ValuePair{1, 2});
    EXPECT_EQ(cnc_rd3dpulse(handle, p), -7);
    // The long pairs above belong to 0x2A, so this -7 comes from the six axis numbers.
    answers().axis_numbers[0] = {0, 1, 2, 3, 4, 5};
    ToolTip3dRecord r[2] = {};
    EXPECT_EQ(cnc_rd3dtooltip(handle, r), -7);
}

TEST_F(ThreeDTest, ClearsByItem) {
    // Items 1 to 5 belong to set 1 and 6 to 10 to set 2, and the position goes through the same
    // reordering as the pulse record. Item 8 is position 2 of set 2, hence entry 4. Item -1 sends
    // entry 0xFFFFFFFF once for each set, and an item outside the range gives 5 with no request.
    const struct {
        int16_t item;
        int16_t result;
        std::vector<Req> sent;
    } cases[] = {
        {-1, 0, {{0x2026, 0xFFFFFFFF, 0, 1, 0x14}, {0x2026, 0xFFFFFFFF, 0, 2, 0x14}}},
        {3, 0, {{0x2026, 4, 0, 1, 0x14}}},
        {8, 0, {{0x2026, 4, 0, 2, 0x14}}},
        {6, 0, {{0x2026, 0, 0, 2, 0x14}}},
        {0, 5, {}},
        {11, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        clear_requests();
        EXPECT_EQ(cnc_clr3dplsmov(handle, c.item), c.result);
        EXPECT_EQ(log_of(requests()), c.sent);
    }
    // A failed first clear sends no second one.
    answers().status[0x2026] = 11;
    clear_requests();
    EXPECT_NE(cnc_clr3dplsmov(handle, -1), 0);
    EXPECT_EQ(requests().size(), 1u);

    // The clear reaches the controller's pulse amounts.
    answers().status.clear();
    // The item -1 case has already cleared both sets. Dropping the stored pairs brings the
    // computed amounts back, so the 4210 expected below shows that item 2 left its neighbour
    // alone.
    answers().pairs.clear();
    ASSERT_EQ(cnc_clr3dplsmov(handle, 2), 0);
    Pulse3dRecord p[2] = {};
    ASSERT_EQ(cnc_rd3dpulse(handle, p), 0);
    EXPECT_EQ(p[0].iValues[1], 0);
    EXPECT_EQ(p[0].iValues[0], 0x2A * 100 + 10);
}

class FiveAxisTest : public GCodeTest {
   protected:
    void SetUp() override {
        GCodeTest::SetUp();
        // Bit 0x40 of parameter 9908 must be set, or the five-axis exports answer 6. The two
        // parameters built below are ready by now, since members are initialised before SetUp
        // runs.
        start(sim::make_node(1, 5, 1), {statetest::common_param(9908, 0x40), kStatusParam, kLetterParam});
    }
    const sim::ParamDef kStatusParam = statetest::axis_param(3115, {0, 1, 0, 0, 0});
    // Axis letters as ASCII codes: X, Y, Z, A, B.
    const sim::ParamDef kLetterParam = statetest::axis_param(3132, {88, 89, 90, 65, 66});
    // Set counts from 1 and k from 0, at two bytes a slot: set 2, k 3 lies at byte 2 * (5 + 3) =
    // 16.
    void put_slot(int set, int k, uint16_t v) { sim::table_put_u16(node(), kAxisNumbers, 2 * ((set - 1) * 5 + k), v); }
};

TEST_F(FiveAxisTest, TheFeatureParameterDecides) {
    int16_t count = 0;
    FiveAxisItemRecord items[5];
    // 0x3F has the bits below 0x40 set but not 0x40 itself, and both the read and the clear are
    // refused.
    start(sim::make_node(1, 5, 1), {statetest::common_param(9908, 0x3F)});
    EXPECT_EQ(cnc_rd5dtooltip(handle, &count, items), 6);
    EXPECT_EQ(cnc_clr5axpls(handle, 1), 6);
    // Here 9908 is missing altogether, which gives -7 and not the 6 of a feature that is switched
    // off.
    start(sim::make_node(1, 5, 1), {statetest::common_param(9907, 0x40)});
    EXPECT_EQ(cnc_rd5dtooltip(handle, &count, items), -7);
}

TEST_F(FiveAxisTest, ItemsWithNamesFlagsAndEmptySlots) {
    // Slot 1 names no axis of the path, slot 2 is empty.
    put_slot(1, 1, 0x7000);
    put_slot(1, 2, 0xFFF0);
    const char* const letters[] = {"X", "Y", "Z", "A", "B"};
    for (int a = 0; a < 5; ++a) sim::put_axis_name(node(), a, letters[a], 1);
    uint32_t status[72] = {};
    uint32_t statuses = 72;
    // The expected flags are worked out from the status read here, so the test does not depend on
    // the values the simulator chooses.
    ASSERT_EQ(state::read_axis_status(record(handle), 0, -1, &statuses, status), 0);
    uint8_t names[288];
    uint32_t length = sizeof names;
    ASSERT_EQ(state::read_axis_names(record(handle), 0, &length, names), 0);
    FiveAxisItemRecord items[5];
    std::memset(items, 0x55, sizeof items);
    int16_t count = 0;
    ASSERT_EQ(cnc_rd5dtooltip(handle, &count, items), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(items[0].cName, 1), "X");
    EXPECT_EQ(items[0].wAxis, 0);
    // Bit 0 is set when status bit 2 is clear, then the status shifted down by three is merged in:
    // status 0x14 gives 0 | 2 = 2.
    EXPECT_EQ(items[0].wFlags, static_cast<uint16_t>(((status[0] & 4) ? 0 : 1) | (status[0] >> 3)));
    EXPECT_EQ(items[1].cName[0], 0) << "no axis: a blank name";
    EXPECT_EQ(items[1].wFlags, 0);
    EXPECT_EQ(items[2].cName[0], 0);
    EXPECT_EQ(items[2].iValue, 0) << "an empty slot reads {0, -1}";
    // The -1 of the empty slot's pair, seen as an unsigned 16-bit field.
    EXPECT_EQ(items[2].wDecimals, 0xFFFF);
    ASSERT_EQ(cnc_rd5dmacmov(handle, &count, items), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(items[4].cName, 1), "B");
}

TEST_F(FiveAxisTest, PulseItemsAndClears) {
    NamedItemRecord r[3];
    std::memset(r, 0x55, sizeof r);
    int16_t count = 0;
    ASSERT_EQ(cnc_rd5dpulse(handle, 1, &count, r), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(r[0].cName), "C1");
    EXPECT_EQ(std::string(r[1].cName), "C2");
    // Type 1 has two items, so the third record keeps its fill.
    EXPECT_EQ(r[2].cName[0], 0x55);
    ASSERT_EQ(cnc_rd5dpulse(handle, 2, &count, r), 0);
    EXPECT_EQ(std::string(r[2].cName), "H2");
    EXPECT_EQ(cnc_rd5dpulse(handle, 3, &count, r), 5);

    // The two clears number their items differently. cnc_clr5axpls turns 1 into entry 2 and 6 into
    // entry 8, and refuses an unknown item with 3; cnc_clr5dplsmov uses the 3-D order, 3 giving
    // entry 4, and refuses with 5. A refused item sends nothing.
    const struct {
        const char* what;
        int16_t (*fn)(uint16_t, int16_t);
        int16_t item;
        int16_t result;
        std::vector<Req> sent;
    } cases[] = {
        {"all", cnc_clr5axpls, -1, 0, {{0x2026, 0xFFFFFFFF, 0, 1, 0x14}}},
        {"axpls 1", cnc_clr5axpls, 1, 0, {{0x2026, 2, 0, 1, 0x14}}},
        {"axpls 6", cnc_clr5axpls, 6, 0, {{0x2026, 8, 0, 1, 0x14}}},
        {"axpls 0", cnc_clr5axpls, 0, 3, {}},
        {"dplsmov 3", cnc_clr5dplsmov, 3, 0, {{0x2026, 4, 0, 1, 0x14}}},
        {"dplsmov 0", cnc_clr5dplsmov, 0, 5, {}},
        {"dplsmov 9", cnc_clr5dplsmov, 9, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_requests();
        EXPECT_EQ(c.fn(handle, c.item), c.result);
        EXPECT_EQ(log_of(requests()), c.sent);
    }
    LibHandle* h = record(handle);
    clear_requests();
    EXPECT_EQ(state::clear_5ax_pulse(h, 16), 0);
    EXPECT_EQ(log_of(requests()), (std::vector<Req>{{0x2026, 1, 0, 1, 0x14}}));
    EXPECT_EQ(state::clear_5ax_pulse(h, 3), 3);
    // Only sets 1 and 2 have a place in the item arrays.
    uint16_t n = 0;
    const int16_t axes[5] = {0, 1, 2, 3, 4};
    uint32_t pairs[10];
    EXPECT_EQ(state::read_5ax_machine_items(h, 0, &n, axes, pairs), 4);
    EXPECT_EQ(state::read_5ax_pulse_tdr(h, 3, &n, r), 4);
}

TEST_F(FiveAxisTest, ManualDataAndOverlap) {
    FiveAxisManualRecord m = filled<FiveAxisManualRecord>();
    ASSERT_EQ(cnc_rd5axmandt(handle, &m), 0);
    EXPECT_EQ(m.wAxes[2], 2);
    EXPECT_EQ(m.wUnwritten, 0x5555);
    EXPECT_EQ(m.dwUnwritten, 0x55555555u) << "bytes 28 to 31 are not written";
    uint32_t words[state::kManualDataWords];
    std::memset(words, 0x55, sizeof words);
    ASSERT_EQ(state::read_5ax_manual_data(record(handle), words), 0);
    // The word form zeroes the gap between the two tables' values, where the export leaves the
    // caller's bytes as they were.
    EXPECT_EQ(words[8], 0u);
    EXPECT_EQ(words[2], 2u);
    EXPECT_EQ(static_cast<int32_t>(words[3]), m.iTable84[0]);
    EXPECT_EQ(static_cast<int32_t>(words[9]), m.iTable85[0]);

    // All axes: 4 N + 4 bytes zeroed, the set's five axes filled.
    put_slot(1, 4, 0xFFF0);
    FiveAxisOverlapRecord o = filled<FiveAxisOverlapRecord>();
    // Five axes need 4 * 5 + 4 = 24 bytes, the 4 being wZero and wAxis; 23 is refused below.
    ASSERT_EQ(cnc_rd5axovrlap(handle, -1, 24, &o), 0);
    EXPECT_EQ(o.wZero, 0);
    EXPECT_EQ(o.wAxis, -1);
    EXPECT_NE(o.iData[0], 0);
    EXPECT_EQ(o.iData[4], 0) << "slot 4 is empty: its axis stays zero";
    EXPECT_EQ(o.iData[5], 0x55555555) << "past 4 N + 4 bytes";
    const int32_t first = o.iData[0];
    o = filled<FiveAxisOverlapRecord>();
    // Axes count from 1 here, so axis 1 repeats the first entry of the full read and needs 4 + 4 =
    // 8 bytes; 0 and 6 lie outside the five.
    ASSERT_EQ(cnc_rd5axovrlap(handle, 1, 8, &o), 0);
    EXPECT_EQ(o.iData[0], first);
    EXPECT_EQ(o.iData[1], 0x55555555);
    EXPECT_EQ(cnc_rd5axovrlap(handle, 6, 8, &o), 4);
    EXPECT_EQ(cnc_rd5axovrlap(handle, 0, 8, &o), 4);
    EXPECT_EQ(cnc_rd5axovrlap(handle, -1, 23, &o), 2);
    EXPECT_EQ(cnc_rd5axovrlap(handle, 1, 7, &o), 2);

    // The executor's form zeroes no more than its buffer, whatever length it is given.
    uint32_t out[4];
    std::memset(out, 0x55, sizeof out);
    int16_t length = 400;
    // The last argument is the real size of the buffer. The length of 400 comes back as 4, the
    // bytes of one value, and no header is stored in this form.
    ASSERT_EQ(state::read_5ax_overlap(record(handle), 1, &length, out, 8), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(out[0], static_cast<uint32_t>(first));
    EXPECT_EQ(out[2], 0x55555555u);
    length = 400;
    EXPECT_EQ(state::read_5ax_overlap(record(handle), -1, &length, out, sizeof out), 2) << "5 entries need 20 bytes";
}

TEST_F(FiveAxisTest, AbsentItemTablesGiveZeroPairs) {
    // Without table 84 the pair is {0, 0}, unlike the {0, -1} of an empty slot, and the call still
    // succeeds.
    start(sim::make_node(1, 5, 1), {statetest::common_param(9908, 0x40), kStatusParam, kLetterParam}, {84});
    FiveAxisItemRecord items[3];
    std::memset(items, 0x55, sizeof items);
    int16_t count = 0;
    ASSERT_EQ(cnc_rd5dtooltip(handle, &count, items), 0);
    EXPECT_EQ(items[0].iValue, 0);
    EXPECT_EQ(items[0].wDecimals, 0);
}

TEST_F(ThreeDTest, NextDistances) {
    NextDistanceRecord r = filled<NextDistanceRecord>();
    ASSERT_EQ(cnc_nextdistance(handle, -1, sizeof r, &r), 0);
    EXPECT_EQ(r.dwCount, 3u);
    ASSERT_EQ(cnc_nextdistance(handle, 1, 12, &r), 0);
    // A single axis takes 12 bytes exactly; the length that fits a full read is refused.
    EXPECT_EQ(cnc_nextdistance(handle, 1, 388, &r), 2);
    EXPECT_EQ(cnc_nextdistance(handle, 3, 12, &r), 4);
    EXPECT_EQ(cnc_nextdistance_bg(handle, -1, sizeof r, &r), 0);
    start(sim::NodeModel{}, {}, {100, 119});
    // The same missing tables give 1 from the foreground export and -5 from the background one.
    EXPECT_EQ(cnc_nextdistance(handle, -1, sizeof r, &r), 1);
    EXPECT_EQ(cnc_nextdistance_bg(handle, -1, sizeof r, &r), -5);
}

}  // namespace

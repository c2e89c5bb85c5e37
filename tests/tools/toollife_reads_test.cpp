// Tool life reads against the simulated tables: sizes and limits, group
// records and ranges, words and lists, exchange lists and tool entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/exec_tables.h"
#include "sim/model.h"
#include "src/toollife/toollife.h"
#include "tests/tools/toollife_fixture.h"

namespace {

using toollifetest::empty_group;
using toollifetest::group_of;
using toollifetest::numbered_groups;
using toollifetest::Params;
using toollifetest::ToolLifeTest;

// A range record with room for `n` elements of `E` (bytes past it are 0xAB).
template <typename E>
struct RangeBuffer {
    // Room for the 8 header bytes, the elements and 16 spare bytes: three uint32_t elements make 8
    // + 12 + 16 = 36. The filler makes bytes that a call left alone easy to recognise.
    explicit RangeBuffer(size_t n) : bytes(8 + sizeof(E) * n + 16, 0xAB) {}
    // Views the same storage under the record type the call expects. The pointer holds as long as
    // the buffer lives and `bytes` is not resized.
    template <typename R>
    R* as() { return reinterpret_cast<R*>(bytes.data()); }
    // Copies the header out, so the raw bytes need not be read through a pointer of another type.
    ToolLifeRangeHeader header() const {
        ToolLifeRangeHeader hd;
        std::memcpy(&hd, bytes.data(), sizeof hd);
        return hd;
    }
    // `i` counts from 0 at the range's first group, so in a range from 2 to 4 element 2 is group
    // 4. The index is not checked.
    E at(size_t i) const {
        E e;
        std::memcpy(&e, bytes.data() + 8 + sizeof(E) * i, sizeof e);
        return e;
    }
    // The length to pass for `n` elements; an `extra` of -1 makes it one byte short. The result
    // must fit in 16 signed bits: 1000 uint32_t elements give 4008.
    int16_t length(size_t n, int extra = 0) const { return static_cast<int16_t>(8 + sizeof(E) * n + extra); }
    std::vector<uint8_t> bytes;
};

TEST_F(ToolLifeTest, LimitsFollowParameter6805) {
    struct Case {
        uint8_t p6805;
        int32_t type1, type0;
    };
    // Bit 0x10 lifts the limits from 4300 and 65535 to 100000 and 99999999. Bit 0x01 lowers the
    // type 1 limit to 60000, but only together with 0x10; alone it changes nothing.
    for (const Case& c : {Case{0x00, 4300, 65535}, Case{0x01, 4300, 65535}, Case{0x10, 100000, 99999999},
                          Case{0x11, 60000, 99999999}}) {
        SCOPED_TRACE(testing::Message() << "6805 = " << int(c.p6805));
        start(numbered_groups(6, 4), Params{c.p6805, 0});
        ToolLifeLimitsRecord info{};
        ASSERT_EQ(cnc_rdtlinfo(handle, &info), 0);
        EXPECT_EQ(info.iGroupMax, 6);
        EXPECT_EQ(info.iEntriesPerGroup, 4);
        EXPECT_EQ(info.iLimitType1, c.type1);
        EXPECT_EQ(info.iLimitType0, c.type0);
    }
}

TEST_F(ToolLifeTest, SizesCountGroupsInUse) {
    sim::ToolLifeModel m = numbered_groups(6, 4);
    // The vector counts from 0, so these are groups 2 and 5, which leaves 6 - 2 = 4 groups in use.
    m.groups[1] = empty_group();
    m.groups[4] = empty_group();
    start(m);
    // The -5 is a value no call here should produce, so a field that was left alone can be told
    // from one that was written.
    ToolLifeCountRecord used{-5, -5};
    ToolLifeMaxRecord max{-5, -5}, tools{-5, -5};
    ASSERT_EQ(cnc_rdngrp(handle, &used), 0);
    ASSERT_EQ(cnc_rdmaxgrp(handle, &max), 0);
    ASSERT_EQ(cnc_rdmaxtool(handle, &tools), 0);
    EXPECT_EQ(used.iValue, 4);
    EXPECT_EQ(used.iReserved, -5) << "the reserved field is never written";
    EXPECT_EQ(max.sValue, 6);
    EXPECT_EQ(tools.sValue, 4);

    // Groups that hold no entries: none in use, the maximum as it stands.
    for (auto& g : model().groups) g = empty_group();
    // A change to the model reaches the node's tables only when it is laid out again.
    relay_out();
    ASSERT_EQ(cnc_rdngrp(handle, &used), 0);
    ASSERT_EQ(cnc_rdmaxgrp(handle, &max), 0);
    EXPECT_EQ(used.iValue, 0);
    EXPECT_EQ(max.sValue, 6);
}

TEST_F(ToolLifeTest, ReaderCountTooLargePassesAsControllerData) {
    start(numbered_groups(4));
    // A group maximum past what a 16-bit group number can name.
    sim::table_put_u32(node(), 138, 0, 0x8000);
    ToolLifeCountRecord used{};
    // 0x8000 is 32768, one past the largest signed 16-bit number, so the call fails and gives no
    // count.
    EXPECT_EQ(cnc_rdngrp(handle, &used), -7);
}

// Only the used-group count follows the group maximum over groups: the
// sizes that do not show it hold on a maximum past 0x7FFF.
TEST_F(ToolLifeTest, SizesWithAMaximumPastTheUsedCount) {
    start(numbered_groups(4, 5));
    // Written straight into the node's table after start(), so the model itself still has four
    // groups.
    sim::table_put_u32(node(), 138, 0, 70000);
    ToolLifeMaxRecord max{-5, -5}, tools{-5, -5};
    ASSERT_EQ(cnc_rdmaxgrp(handle, &max), 0);
    // 70000 is 0x11170, so the 16-bit field shows 0x1170, which is 4464. The wider iGroupMax below
    // holds the full number.
    EXPECT_EQ(max.sValue, static_cast<int16_t>(70000 & 0xFFFF)) << "its low 16 bits";
    ASSERT_EQ(cnc_rdmaxtool(handle, &tools), 0);
    EXPECT_EQ(tools.sValue, 5);
    ToolLifeLimitsRecord info{};
    ASSERT_EQ(cnc_rdtlinfo(handle, &info), 0);
    EXPECT_EQ(info.iGroupMax, 70000);
    EXPECT_EQ(info.iEntriesPerGroup, 5);
    ToolLifeCountRecord used{};
    EXPECT_EQ(cnc_rdngrp(handle, &used), -7) << "the used count still cannot be counted";
}

// A group's reads walk its entries once: link reads grow with the entries,
// not with their square. Every third entry has information word 1.
TEST_F(ToolLifeTest, GroupReadsAreLinearInTheGroupsEntries) {
    // Starts a fresh controller with one group of the given size and returns the link transfers
    // that a single cnc_rdntool takes on it.
    auto transfers_for = [&](uint32_t entries) {
        sim::ToolLifeModel m;
        m.tools_per_group = entries;
        m.groups = {group_of(entries, 1000)};
        // Marks entries 0, 3, 6 and so on; the others keep the word 2 that group_of gave them.
        for (uint32_t i = 0; i < entries; i += 3) m.groups[0].tools[i].state = 1;
        m.current_group = 1;
        start(m);
        uint32_t info1 = 0;
        EXPECT_EQ(toollife::count_tlife_info1_tools(h(), 1, &info1), 0);
        // Rounds up, as entry 0 is marked too: 100 entries give 102 / 3 = 34, and 400 give 134.
        EXPECT_EQ(info1, (entries + 2) / 3);
        EXPECT_EQ(toollife::count_tlife_info1_tools(h(), 0, &info1), 0) << "the current group";
        EXPECT_EQ(info1, (entries + 2) / 3);
        // Taken after the info-1 counts, so their transfers stay out of the result.
        const uint64_t before = ctrl().transfers;
        ToolLifeGroupValueRecord n{};
        EXPECT_EQ(cnc_rdntool(handle, 1, &n), 0);
        EXPECT_EQ(n.iValue, static_cast<int32_t>(entries));
        return ctrl().transfers - before;
    };
    const uint64_t t100 = transfers_for(100);
    const uint64_t t400 = transfers_for(400);
    // Four times the entries should cost about four times the reads, while a quadratic walk would
    // cost about sixteen times. The factor 5 leaves some slack for reads that do not grow in step.
    EXPECT_LT(t400, 5 * t100) << t100 << " link reads for 100 entries, " << t400 << " for 400";
}

TEST_F(ToolLifeTest, SingleGroupValues) {
    sim::ToolLifeModel m = numbered_groups(6);
    m.current_group = 3;
    m.id34 = 2;
    m.id36 = 5;
    m.count_over = 0x1234;
    m.groups[4].flags |= 0x0008;  // count type 1, divided by 4
    m.divisor = 4;
    start(m);
    // `group` is the number asked for and `read_group` the one the record must name; they differ
    // only where 0 asks for the current group.
    struct Case {
        const char* what;
        int16_t (*call)(uint16_t, int16_t, ToolLifeGroupValueRecord*);
        int16_t group;
        int16_t read_group;
        int32_t value;
    };
    // The values follow from numbered_groups: group 2 holds 2 % 4 + 1 = 3 tools and group 3, the
    // current one, holds 4. The life of group 2 is 1000 + 2, the count of group 4 is 4, and the
    // life of group 5 is 1005 / 4 = 251 in whole numbers.
    const Case cases[] = {
        {"tool count", cnc_rdntool, 2, 2, 3},    {"tool count of the current group", cnc_rdntool, 0, 3, 4},
        {"life", cnc_rdlife, 2, 2, 1002},        {"count", cnc_rdcount, 4, 4, 4},
        {"divided life", cnc_rdlife, 5, 5, 1005 / 4}, {"count type", cnc_rdcnttype, 5, 5, 1},
        {"count type 0", cnc_rdcnttype, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolLifeGroupValueRecord rec{-1, -1};
        ASSERT_EQ(c.call(handle, c.group, &rec), 0);
        EXPECT_EQ(rec.sGroup, c.read_group);
        EXPECT_EQ(rec.iValue, c.value);
    }
    ToolLifeGroupValueRecord rec{};
    EXPECT_EQ(cnc_rdntool(handle, 7, &rec), 3) << "above the maximum";
    // The three group fields come from id34, current_group and id36, here 2, 3 and 5.
    ToolLifeUsedGroupsRecord ids{-9, 0, 0, 0};
    ASSERT_EQ(cnc_rdusegrpid(handle, &ids), 0);
    EXPECT_EQ(ids.iReserved, -9);
    EXPECT_EQ(ids.iFirstUsed, 2);
    EXPECT_EQ(ids.iCurrent, 3);
    EXPECT_EQ(ids.iSecondUsed, 5);
    uint16_t over = 0;
    ASSERT_EQ(cnc_rdcntover(handle, &over), 0);
    EXPECT_EQ(over, 0x1234);

    // The current group 0 reads as a group whose every field is 0.
    model().current_group = 0;
    relay_out();
    // Reset to -1, so the zeros expected next must come from the call.
    rec = {-1, -1};
    ASSERT_EQ(cnc_rdntool(handle, 0, &rec), 0);
    EXPECT_EQ(rec.sGroup, 0);
    EXPECT_EQ(rec.iValue, 0);

    // A count divisor of 0 divides nothing: the group's values are not there.
    model().divisor = 0;
    relay_out();
    // Group 5 is the only one flagged with count type 1, so it alone meets the divisor.
    EXPECT_EQ(cnc_rdlife(handle, 5, &rec), 9);
    EXPECT_EQ(cnc_rdlife(handle, 4, &rec), 0) << "count type 0 is not divided";
}

TEST_F(ToolLifeTest, RangesAcrossChunksAndTheirLengths) {
    start(numbered_groups(200));
    RangeBuffer<ToolLifeCountsElement> counts(200);
    ASSERT_EQ(cnc_rdtoolrng(handle, 1, 200, counts.length(200), counts.as<ToolLifeCountsRange>()), 0);
    EXPECT_EQ(counts.header().sFirst, 1);
    EXPECT_EQ(counts.header().sLast, 200);
    // Takes both ends of the range and both sides of the chunk borders at 96 and 192; the 200
    // groups come as 96 + 96 + 8.
    for (uint32_t g : {1u, 96u, 97u, 192u, 193u, 200u}) {
        SCOPED_TRACE(g);
        const ToolLifeCountsElement e = counts.at(g - 1);
        // For group 97, at index 96, this is 97 % 4 + 1 = 2.
        EXPECT_EQ(e.dwToolCount, g % 4 + 1);
        EXPECT_EQ(e.dwLife, 1000 + g);
        EXPECT_EQ(e.dwCount, g);
    }

    // One byte short: 2, and the header stays as it was.
    RangeBuffer<ToolLifeGroupInfoElement> info(10);
    EXPECT_EQ(cnc_rdgrpinfo(handle, 1, 10, info.length(10, -1), info.as<ToolLifeGroupInfoRange>()), 2);
    // Both bytes of the field still hold the filler, so the refused call wrote nothing there.
    EXPECT_EQ(info.header().sFirst, static_cast<int16_t>(0xABAB));
    ASSERT_EQ(cnc_rdgrpinfo(handle, 1, 10, info.length(10), info.as<ToolLifeGroupInfoRange>()), 0);
    EXPECT_EQ(info.at(5).dwCountType, 0u);
    // Index 5 is group 6, and 6 % 4 + 1 = 3.
    EXPECT_EQ(info.at(5).dwToolCount, 3u);

    struct Bad {
        int16_t first, last;
    };
    // A first or last group of 0 and a reversed range are refused with 3.
    for (const Bad& b : {Bad{0, 5}, Bad{5, 0}, Bad{6, 5}}) {
        EXPECT_EQ(cnc_rdtoolrng(handle, b.first, b.last, 2000, counts.as<ToolLifeCountsRange>()), 3);
    }
}

TEST_F(ToolLifeTest, RangeEndsWithTheGroupMaximum) {
    sim::ToolLifeModel m = numbered_groups(50);
    // Sets up group 10. The model counts its entries from 0, so entry 1 is read back as 2 further
    // down.
    m.groups[9].current_entry = 1;
    m.groups[9].flags |= 0x0004;
    start(m);
    // The current entry numbers stop at the last group.
    RangeBuffer<uint32_t> used(1000);
    // Asking past the last group is no error here: the header's last group is cut to 50.
    // cnc_rdgrpinfo2 answers 3 to such a range.
    ASSERT_EQ(cnc_rdusetlno(handle, 1, 1000, used.length(1000), used.as<ToolLifeWordRange>()), 0);
    EXPECT_EQ(used.header().sLast, 50);
    EXPECT_EQ(used.at(9), 2u);
    // Group 9 was given no current entry, which reads as 0.
    EXPECT_EQ(used.at(8), 0u);

    // A later chunk that runs past the maximum ends the list after the
    // earlier chunks; a first chunk that does is the call's result.
    RangeBuffer<ToolLifeCountsElement> counts(150);
    start(numbered_groups(150));
    ASSERT_EQ(cnc_rdtoolrng(handle, 1, 150, counts.length(150), counts.as<ToolLifeCountsRange>()), 0);
    EXPECT_EQ(counts.header().sLast, 150);
    start(numbered_groups(120));
    ASSERT_EQ(cnc_rdtoolrng(handle, 1, 150, counts.length(150), counts.as<ToolLifeCountsRange>()), 0);
    // The second chunk, 97 to 150, runs past group 120 and is dropped whole, so groups 97 to 120
    // are not reported although they exist.
    EXPECT_EQ(counts.header().sLast, 96);
    // Here the first chunk already runs past 120. No earlier chunk can stand as the answer, so the
    // call returns 3.
    EXPECT_EQ(cnc_rdtoolrng(handle, 100, 150, counts.length(150), counts.as<ToolLifeCountsRange>()), 3);
}

TEST_F(ToolLifeTest, GroupWordsAndValuesNeedTheirParameters) {
    struct Case {
        uint8_t p6805, p6802;
        int16_t words, values;
    };
    // Both reads need bit 0x10 of 6805. In addition the words need bit 0x20 of 6802 and the values
    // bit 0x08; a read that lacks its bit gives 9.
    for (const Case& c : {Case{0x10, 0x28, 0, 0}, Case{0x00, 0x28, 9, 9}, Case{0x10, 0x08, 9, 0},
                          Case{0x10, 0x20, 0, 9}}) {
        SCOPED_TRACE(testing::Message() << int(c.p6805) << "/" << int(c.p6802));
        start(numbered_groups(5), Params{c.p6805, c.p6802});
        RangeBuffer<uint32_t> w(3);
        EXPECT_EQ(cnc_rdgrpinfo2(handle, 2, 4, w.length(3), w.as<ToolLifeWordRange>()), c.words);
        if (c.words == 0) {
            // Element 0 is group 2, whose word is 7000 + 200.
            EXPECT_EQ(w.at(0), 7200u);
            EXPECT_EQ(w.header().sLast, 4);
        }
        EXPECT_EQ(cnc_rdgrpinfo3(handle, 2, 4, w.length(3), w.as<ToolLifeWordRange>()), c.values);
        if (c.values == 0) {
            EXPECT_EQ(w.at(2), 50u);
        }
    }
    // Past the maximum: 3; a group not in use among the values: 9.
    start(numbered_groups(5));
    RangeBuffer<uint32_t> w(6);
    EXPECT_EQ(cnc_rdgrpinfo2(handle, 1, 6, w.length(6), w.as<ToolLifeWordRange>()), 3);
    // The range is valid this time and the buffer length is one byte short, which gives 2.
    EXPECT_EQ(cnc_rdgrpinfo2(handle, 1, 5, w.length(5, -1), w.as<ToolLifeWordRange>()), 2);
    model().groups[2] = empty_group();
    relay_out();
    // Group 3 is now empty, and this one group makes the whole range fail.
    EXPECT_EQ(cnc_rdgrpinfo3(handle, 1, 5, w.length(5), w.as<ToolLifeWordRange>()), 9);

    // The used groups' words: -1 each when words cannot be read.
    start(numbered_groups(5), Params{0x10, 0x08});
    ToolLifeUsedGroupWordsRecord used{};
    // Missing words do not fail this call as they do cnc_rdgrpinfo2; the group numbers are still
    // delivered.
    ASSERT_EQ(cnc_rdtlusegrp(handle, &used), 0);
    EXPECT_EQ(used.iCurrent, 1);
    for (int32_t word : used.iWords) EXPECT_EQ(word, -1);
    start(numbered_groups(5));
    ASSERT_EQ(cnc_rdtlusegrp(handle, &used), 0);
    // The current group is 1, so its word is 7000 + 100.
    EXPECT_EQ(used.iWords[1], 7100);
    EXPECT_EQ(used.iWords[0], -1) << "group 0 has no word";
}

TEST_F(ToolLifeTest, GroupInfoWalksDownToTheGroupsThatHoldTools) {
    sim::ToolLifeModel m = numbered_groups(12);
    for (uint32_t g = 1; g <= 12; ++g)
        if (g != 3 && g != 7 && g != 9) m.groups[g - 1] = empty_group();
    start(m);
    ToolLifeGroupInfoRecord recs[5] = {};
    int16_t found = -1;
    // Direction 1 walks down from group 10 and skips groups without tools. Only three are left to
    // find, so `found` is less than the five asked for.
    ASSERT_EQ(cnc_rdgrpinfo4(handle, 10, 1, 5, &found, recs), 0);
    ASSERT_EQ(found, 3);
    EXPECT_EQ(recs[0].sGroup, 9);
    EXPECT_EQ(recs[1].sGroup, 7);
    EXPECT_EQ(recs[2].sGroup, 3);
    // Group 7 holds 7 % 4 + 1 = 4 tools, with life 1000 + 7 and word 7000 + 700.
    EXPECT_EQ(recs[1].iToolCount, 4);
    EXPECT_EQ(recs[1].iLife, 1007);
    EXPECT_EQ(recs[1].iGroupWord, 7700);
    EXPECT_EQ(recs[1].iGroupValue, 50);

    clear_log();
    // Direction 0 walks up from group 1 and stops after groups 3 and 7, as two were asked for;
    // group 9 is not reached.
    ASSERT_EQ(cnc_rdgrpinfo4(handle, 1, 0, 2, &found, recs), 0);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(recs[1].sGroup, 7);
    struct Bad {
        int16_t start, direction, count, result;
    };
    // In order: a start of 0, a count of 0, a direction other than 0 or 1, and a start above the
    // 12 groups.
    for (const Bad& b : {Bad{0, 0, 5, 3}, Bad{1, 0, 0, 2}, Bad{1, 2, 5, 4}, Bad{13, 0, 5, 3}}) {
        EXPECT_EQ(cnc_rdgrpinfo4(handle, b.start, b.direction, b.count, &found, recs), b.result);
    }
}

TEST_F(ToolLifeTest, RemainingLifeFlag) {
    struct Case {
        uint8_t p6802;
        uint32_t life, count, value, flag;
    };
    // The remainder is life - count. Without bit 0x80 the flag is 1 when the remainder, taken as
    // signed, is at most the value: 10 against 11 gives 1, 10 against 9 gives 0. With the bit, it
    // is 1 in the cases where both are equal and 0 where the remainder is smaller. 0xFFFFFFFF acts
    // as -1: 100 - 101 matches it, while 100 - 100 = 0 is greater and gives 0.
    const Case cases[] = {
        {0x80, 100, 90, 10, 1}, {0x00, 100, 90, 10, 1}, {0x80, 100, 90, 11, 0},  {0x00, 100, 90, 11, 1},
        {0x00, 100, 90, 9, 0},  {0x00, 100, 101, 0xFFFFFFFF, 1},                  {0x00, 100, 100, 0xFFFFFFFF, 0},
        {0x80, 100, 101, 0xFFFFFFFF, 1},                                          {0x80, 100, 102, 0xFFFFFFFF, 0},
    };
    for (uint8_t mask : {uint8_t{0x00}, uint8_t{0x80}}) {
        // The mask is part of a parameter set at start(), so each mask needs its own controller;
        // 0x28 stays on in both.
        start(numbered_groups(2), Params{0x10, static_cast<uint8_t>(0x28 | mask)});
        for (const Case& c : cases) {
            if (c.p6802 != mask) continue;
            SCOPED_TRACE(testing::Message() << c.life << "/" << c.count << "/" << c.value << " mask " << int(mask));
            // 7 is neither of the two results, so a flag that was not written would show.
            uint32_t flag = 7;
            ASSERT_EQ(toollife::test_tlife_remaining_life(h(), c.life, c.count, c.value, &flag), 0);
            EXPECT_EQ(flag, c.flag);
        }
    }
}

TEST_F(ToolLifeTest, GroupStates) {
    sim::ToolLifeModel m = numbered_groups(4);
    // This is group 2. 100 - 90 leaves 10, which is not above the value 11, so its remaining-life
    // flag is expected to be 1.
    m.groups[1].life = 100;
    m.groups[1].count = 90;
    m.groups[1].value = 11;
    m.groups[1].tools[1].state = 1;
    start(m);
    ToolLifeGroupStateRecord recs[6] = {};
    // Goes in as the room in `recs` and comes back as the number of groups read, here 4 of the 6
    // asked for.
    int16_t count = 6;
    ASSERT_EQ(cnc_rdtlgrp(handle, 1, &count, recs), 0);
    ASSERT_EQ(count, 4) << "the list ends at the last group";
    EXPECT_EQ(recs[1].iToolCount, 3);
    EXPECT_EQ(recs[1].iInfo1Entries, 1);
    EXPECT_EQ(recs[1].iGroupWord, 7200);
    EXPECT_EQ(recs[1].iGroupValue, 11);
    EXPECT_EQ(recs[1].sRemainingLife, 1);

    // Without bit 0x10 of 6805 the call still succeeds, with -1 for word and value and a flag of
    // 0.
    start(m, Params{0x00, 0x28});
    count = 2;
    ASSERT_EQ(cnc_rdtlgrp(handle, 1, &count, recs), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(recs[i].iGroupWord, -1);
        EXPECT_EQ(recs[i].iGroupValue, -1);
        EXPECT_EQ(recs[i].sRemainingLife, 0);
    }
    count = 0;
    EXPECT_EQ(cnc_rdtlgrp(handle, 1, &count, recs), 2);
}

TEST_F(ToolLifeTest, ExchangeListsComeInRequestsOf64) {
    start(numbered_groups(200));
    // Leaves gaps in the numbers: 9 is followed by 11, and the 130th entry is group 143. A next
    // start taken from the number of groups read would therefore differ from one taken from the
    // last group.
    for (uint32_t g = 1; g <= 130; ++g) tl->exchange.push_back(g + g / 10);
    std::vector<ToolLifeExchangePair> pairs(200);
    int16_t count = 200;
    clear_log();
    ASSERT_EQ(cnc_rdexchgtgrp(handle, &count, pairs.data()), 0);
    EXPECT_EQ(count, 130);
    ASSERT_EQ(log().size(), 3u);
    // Each request starts one past the last group of the answer before it: 1, then 70 + 1 = 71,
    // then 140 + 1 = 141. The answers bring 64, 64 and 2 groups.
    const uint32_t starts[3] = {1, tl->exchange[63] + 1, tl->exchange[127] + 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log()[i].command, 0x10AF);
        EXPECT_EQ(log()[i].cls, 0u);
        EXPECT_EQ(log()[i].args[0], starts[i]);
        EXPECT_EQ(log()[i].args[1], 64u);
    }
    EXPECT_EQ(pairs[129].dwGroup, tl->exchange[129]);
    // For group 143 this is 7000 + 14300 = 21300.
    EXPECT_EQ(pairs[129].dwGroupWord, 7000 + 100 * tl->exchange[129]);

    // An answer of 64 groups stores no more than were asked for.
    std::vector<ToolLifeExchangePair> few(11, ToolLifeExchangePair{0xDEAD, 0xDEAD});
    count = 10;
    ASSERT_EQ(cnc_rdexchgtgrp(handle, &count, few.data()), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(few[9].dwGroup, tl->exchange[9]);
    EXPECT_EQ(few[10].dwGroup, 0xDEADu);

    count = 201;
    EXPECT_EQ(cnc_rdexchgtgrp(handle, &count, pairs.data()), 2) << "more than the path has";
    struct Refusal {
        uint16_t status;
        int16_t result;
    };
    // Status 9 from the controller becomes result 5, and status 10 becomes 6.
    for (const Refusal& r : {Refusal{9, 5}, Refusal{10, 6}}) {
        tl->status[0x10AF] = r.status;
        count = 10;
        EXPECT_EQ(cnc_rdexchgtgrp(handle, &count, pairs.data()), r.result);
        EXPECT_EQ(count, 10) << "a failure leaves the count";
    }
}

TEST_F(ToolLifeTest, ChangeGroupsFillAtMost64Values) {
    start(numbered_groups(200));
    for (uint32_t g = 1; g <= 100; ++g) tl->exchange.push_back(g);
    std::vector<uint32_t> values(100, 0xDEAD);
    clear_log();
    // Asks for 100 values from group 5 on. One request is made, and it brings groups 5 to 68.
    ASSERT_EQ(cnc_rdtoolchggrp(handle, 5, 100, values.data()), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].args[1], 64u) << "no more asked for than the answer can hold";
    EXPECT_EQ(values[0], 5u);
    EXPECT_EQ(values[63], 68u);
    EXPECT_EQ(values[64], 0xDEADu) << "nothing past the 64 values";

    // Three groups remain and five values are asked for, so the answer is 1, 2, 3, 0, 0 and the
    // sixth element keeps its filler.
    tl->exchange.resize(3);
    std::fill(values.begin(), values.end(), 0xDEAD);
    ASSERT_EQ(cnc_rdtoolchggrp(handle, 1, 5, values.data()), 0);
    EXPECT_EQ(values[2], 3u);
    EXPECT_EQ(values[3], 0u) << "values past the answer are 0";
    EXPECT_EQ(values[5], 0xDEADu);

    std::fill(values.begin(), values.end(), 0xDEAD);
    clear_log();
    // Refused before a request is sent, which the empty log confirms.
    EXPECT_EQ(cnc_rdtoolchggrp(handle, 1, -1, values.data()), 2) << "a negative number";
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(values[0], 0xDEADu);
}

class EntryReads : public ToolLifeTest {
   protected:
    // Group 1: six tools, the current entry is entry 3; group 2: five tools,
    // no current entry; group 3 empty.
    void SetUp() override {
        // The base class must be set up first, as start() builds on it.
        ToolLifeTest::SetUp();
        sim::ToolLifeModel m;
        // More slots than either group fills, so an entry number can be within the limit and still
        // name no tool.
        m.tools_per_group = 8;
        m.groups = {group_of(6, 100), group_of(5, 200), empty_group()};
        m.groups[0].flags |= 0x0004;
        // Counts from 0, so this is entry 3, tool 103. Group 2 gets neither the flag nor a number.
        m.groups[0].current_entry = 2;
        m.current_group = 1;
        start(m);
    }
    // Acts on the handle open at that moment, so it must come after start(). A failed ASSERT
    // leaves only this helper; the test goes on.
    void set_option(int32_t v) { ASSERT_EQ(cnc_setlibopt(handle, 128, &v, 4), 0); }
};

TEST_F(EntryReads, CurrentToolWithAndWithoutTheOption) {
    for (int32_t option : {0, 1}) {
        SCOPED_TRACE(option);
        set_option(option);
        ToolLifeItemRecord rec{};
        // Key 0 asks for the current tool, 103. It is the third in its group, so its length number
        // is 10 x 3 = 30.
        ASSERT_EQ(cnc_rd1length(handle, 1, 0, &rec), 0);
        EXPECT_EQ(rec.sGroup, 1);
        EXPECT_EQ(rec.sKey, 103);
        EXPECT_EQ(rec.iValue, 30);
        // Group 0 means the current group, 1. Tool 105 is its fifth, hence 20 x 5 = 100.
        ASSERT_EQ(cnc_rd1radius(handle, 0, 105, &rec), 0);
        EXPECT_EQ(rec.iValue, 100);
        ToolLifeToolRecord tool{};
        ASSERT_EQ(cnc_rd1tlifedata(handle, 0, 0, &tool), 0);
        EXPECT_EQ(tool.iToolNumber, 103);
        EXPECT_EQ(tool.iRadius, 60);
        ToolLifeGroupOfToolRecord16 of{};
        ASSERT_EQ(cnc_rdgrpid(handle, 204, &of), 0);
        EXPECT_EQ(of.iGroup, 2);
        ASSERT_EQ(cnc_rdgrpid(handle, 0, &of), 0);
        EXPECT_EQ(of.iGroup, 1) << "0 stands for the current tool's group";
        EXPECT_EQ(of.sToolNumber, 0);
    }
    ToolLifeGroupOfToolRecord of{};
    set_option(0);
    // With the option off, -1 is refused like any other negative number. With it on, -1 stands for
    // the current tool, as the last call shows.
    EXPECT_EQ(cnc_rdgrpid2(handle, -5, &of), 4);
    EXPECT_EQ(cnc_rdgrpid2(handle, -1, &of), 4);
    EXPECT_EQ(cnc_rdgrpid2(handle, 999, &of), 4);
    set_option(1);
    EXPECT_EQ(cnc_rdgrpid2(handle, 0, &of), 4) << "under the option 0 is a tool number like any other";
    ASSERT_EQ(cnc_rdgrpid2(handle, -1, &of), 0);
    EXPECT_EQ(of.iGroup, 1);
}

TEST_F(EntryReads, ByIndex) {
    ToolLifeToolRecord rec{};
    // Entry 0 asks for the current entry. Group 2 has none, so the first entry is returned, with
    // key 0 to mark that.
    ASSERT_EQ(cnc_rd2tlifedata(handle, 2, 0, &rec), 0);
    EXPECT_EQ(rec.sKey, 0) << "no current entry";
    EXPECT_EQ(rec.iToolNumber, 201) << "the first entry";
    ASSERT_EQ(cnc_rd2tlifedata(handle, 0, 0, &rec), 0);
    EXPECT_EQ(rec.sKey, 3);
    EXPECT_EQ(rec.iToolNumber, 103);
    struct Case {
        int16_t (*call)(uint16_t, int16_t, int16_t, ToolLifeItemRecord*);
        int16_t group, entry, result;
        int32_t value;
    };
    // Group 2 has five tools in eight slots. Entry 6 is a free slot and entry 9 lies past the
    // slots, and both give 4; group 4 is above the three groups and gives 3. The fourth tool has
    // length 10 x 4 = 40, the fifth radius 20 x 5 = 100.
    for (const Case& c : {Case{cnc_toolnum, 2, 4, 0, 204}, Case{cnc_rd2length, 2, 4, 0, 40},
                          Case{cnc_rd2radius, 2, 5, 0, 100}, Case{cnc_t2info, 2, 1, 0, 2},
                          Case{cnc_toolnum, 2, 6, 4, 0}, Case{cnc_toolnum, 2, 9, 4, 0}, Case{cnc_toolnum, 4, 1, 3, 0}}) {
        ToolLifeItemRecord item{};
        ASSERT_EQ(c.call(handle, c.group, c.entry, &item), c.result);
        if (c.result == 0) {
            EXPECT_EQ(item.iValue, c.value);
        }
    }
}

TEST_F(EntryReads, EntryRunsStopAtTheFirstFailure) {
    // Entries 4 to 7 of a group of six: the two read are the answer.
    uint32_t group = 1, first = 4, last = 7, count = 4;
    uint32_t recs[4 * toollife::kToolDataWords] = {};
    // `last` and `count` are passed by address and come back changed, to the last entry read and
    // the number read.
    ASSERT_EQ(toollife::read_tlife_tools(h(), &group, &first, &last, &count, recs), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(last, 6u);
    // The third entry read is entry 6, and the first word of its block is the tool number.
    EXPECT_EQ(recs[2 * toollife::kToolDataWords], 106u);
    // The earlier call changed `last` and `count`, so they are set again for each call.
    first = 7, last = 8, count = 2;
    EXPECT_EQ(toollife::read_tlife_tools(h(), &group, &first, &last, &count, recs), 4) << "none read";
    // Three entries with room for two are refused as a whole; the list is not shortened.
    first = 1, last = 3, count = 2;
    EXPECT_EQ(toollife::read_tlife_tools(h(), &group, &first, &last, &count, recs), 2) << "no room";

    ToolLifeToolData els[10] = {};
    int16_t n = 10;
    ASSERT_EQ(cnc_rdtltool(handle, 1, 4, &n, els), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(els[2].dwToolNumber, 106u);
    n = 1;
    EXPECT_EQ(cnc_rdtltool(handle, 1, 7, &n, els), 4);
}

TEST_F(EntryReads, WholeGroupIsBoundedByItsToolCount) {
    // A 20-byte head, 20 bytes for each of six entries and 8 spare. Group 2 has five tools, so the
    // sixth entry's space shows a write that goes too far.
    std::vector<uint8_t> buf(20 + 20 * 6 + 8, 0xAB);
    auto* rec = reinterpret_cast<ToolLifeGroupToolsRecord*>(buf.data());
    ASSERT_EQ(cnc_rdtoolgrp(handle, 2, static_cast<int16_t>(20 + 20 * 5), rec), 0);
    EXPECT_EQ(rec->sGroup, 2);
    EXPECT_EQ(rec->dwToolCount, 5u);
    ToolLifeGroupToolEntry last{};
    std::memcpy(&last, buf.data() + 20 + 20 * 4, sizeof last);
    EXPECT_EQ(last.dwEntry, 5u);
    EXPECT_EQ(last.dwToolNumber, 205u);
    EXPECT_EQ(buf[20 + 20 * 5], 0xAB) << "nothing past the group's entries";

    std::fill(buf.begin(), buf.end(), 0xAB);
    // Room for the head and four entries only, one fewer than the group holds.
    EXPECT_EQ(cnc_rdtoolgrp(handle, 2, static_cast<int16_t>(20 + 20 * 4), rec), 2);
    EXPECT_EQ(rec->dwToolCount, 5u) << "the group's counts are written before the length check";
    // One byte less than the head alone needs.
    EXPECT_EQ(cnc_rdtoolgrp(handle, 2, 19, rec), 2);
    ASSERT_EQ(cnc_rdtoolgrp(handle, 3, 20, rec), 0) << "a group without tools";
    EXPECT_EQ(rec->dwToolCount, 0u);
}

}  // namespace

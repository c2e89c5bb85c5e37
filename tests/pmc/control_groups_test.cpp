// Control groups of the data table and the extra relays: both families run
// through one table of cases, each checked on the controller's table byte
// for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/pmc/objects_fixture.h"

namespace {

using namespace pmctest;

// Runs the same control group calls on the data table and on the extra relays, with a Family
// carrying one side's functions, limits and object numbers. The table-driven tests put groups
// straight into the simulated controller's memory, call through the Family's pointers, and compare
// the result code and the table's first 66 bytes with an image built from slot codes. The
// controller lives on through a test's loops, so those tests clear and seed the slots again before
// a case and return its permission id afterwards. Derived fixtures shrink or withdraw the tables
// to show which calls are then refused and with which code.
struct Family {
    const char* name;
    bool extra_relays;
    // The object a permission is requested for; the id obtained goes to the calls that take one.
    uint32_t target;
    // Selects the object version that the tests change to imitate a table being replaced or
    // invalid.
    uint32_t version_entry;
    int64_t area_end;  // last byte of the family's area on path 0
    int16_t limit;     // the maximum group count of path 0
    // The four calls from here on take no permission id, and the two data calls number groups from
    // 1.
    int16_t (*rdgrp)(uint16_t, uint16_t*);
    int16_t (*wrgrp)(uint16_t, int16_t);
    int16_t (*rddata)(uint16_t, int16_t, int16_t, int16_t, PmcCntlData*);
    int16_t (*wrdata)(uint16_t, int16_t, PmcCntlData*);
    int16_t (*maxcount)(uint16_t, uint32_t*);
    // From here on the second argument is a permission id, and groups are addressed by an index
    // from 0; the count and group reads are also called with id 0.
    int16_t (*count)(uint16_t, uint32_t, uint32_t*);
    int16_t (*rdgroups)(uint16_t, uint32_t, int32_t, int32_t, PmcCntlEntry*);
    int16_t (*setcount)(uint16_t, uint32_t, int32_t);
    int16_t (*wrgroups)(uint16_t, uint32_t, int32_t, int32_t, PmcCntlEntry*, uint8_t);
    int16_t (*delgroups)(uint16_t, uint32_t, int32_t, int32_t);
    int16_t (*init)(uint16_t, uint32_t);
};

// The order matters: NoExtraRelayTableTest takes the data table as entry 0 and the extra relays as
// entry 1.
const Family kFamilies[] = {
    {"data table", false, kDataTableObject, 8, 40009, 16, pmc_rdcntlgrp, pmc_wrcntlgrp, pmc_rdcntldata, pmc_wrcntldata,
     pmc_get_data_table_max_group_count, pmc_get_data_table_group_count, pmc_read_data_table_group_data,
     pmc_set_data_table_group_count, pmc_write_data_table_group_data, pmc_delete_data_table_group_data,
     pmc_initialize_data_table_group},
    {"extra relays", true, kExtraRelayObject, 10, 63, 8, pmc_rdcntl_exrelay_grp, pmc_wrcntl_exrelay_grp, pmc_rdcntlexrelay,
     pmc_wrcntlexrelay, pmc_get_extra_relay_max_group_count, pmc_get_extra_relay_group_count,
     pmc_read_extra_relay_group_data, pmc_set_extra_relay_group_count, pmc_write_extra_relay_group_data,
     pmc_delete_extra_relay_group_data, pmc_initialize_extra_relay_group},
};

constexpr uint32_t kSlots = 8;  // the extra relays' limit; the table bytes compared
constexpr int kZero = -1;

// Old group k of a table, and new group k of a write.
sim::CntlGroup old_group(int k) {
    // Neighbouring groups differ in all four fields, so a group moved to the wrong slot shows up.
    // The type stays within 0 to 3, because type 4 is refused. Group 4 is {0x14, 0, 6, 40} and
    // ends on byte 45, inside the smaller area that ends on 63.
    return {static_cast<uint8_t>(0x10 + k), static_cast<uint8_t>(k % 4), static_cast<uint16_t>(2 + k),
            static_cast<uint16_t>(10 * k)};
}
sim::CntlGroup new_group(int k) { return {static_cast<uint8_t>(0xA0 + k), 1, 2, static_cast<uint16_t>(30 + k)}; }
// Slot code of new group k: N(1) is 101, which slot_group turns back into new_group(1).
int N(int k) { return 100 + k; }
constexpr int kEndGroup = 200;  // {1, 0, 4, area end - 3}: ends on the area's last byte
sim::CntlGroup slot_group(int s, int64_t area_end) {
    // Tested before the range of new groups, since 200 is also at least 100 and would otherwise
    // become new_group(100).
    if (s == kEndGroup) return {1, 0, 4, static_cast<uint16_t>(area_end - 3)};
    // Slot codes: -1 is a zero group, 0 to 99 an old group, and 100 upwards a new one.
    return s == kZero ? sim::CntlGroup{} : s >= 100 ? new_group(s - 100) : old_group(s);
}

// The last field is 0, and comparisons over the whole entry rely on that.
PmcCntlEntry entry_of(const sim::CntlGroup& g) { return {g.param, g.type, g.length, g.start, 0}; }

// Builds the expected table: the count word, low byte first, then eight bytes per group. Slots not
// listed stay zero, so a case also states what must be empty. The list may hold at most kSlots
// codes, as the writes below are not bounds-checked. area_end matters only where kEndGroup is
// used.
std::vector<uint8_t> table_image(uint16_t count, const std::vector<int>& slots, int64_t area_end = 0) {
    std::vector<uint8_t> out(2 + 8 * kSlots, 0);
    out[0] = static_cast<uint8_t>(count);
    out[1] = static_cast<uint8_t>(count >> 8);
    for (size_t s = 0; s < slots.size(); ++s) {
        const sim::CntlGroup g = slot_group(slots[s], area_end);
        // Group s starts at byte 2 + 8 * s; the offsets from 2 to 7 below already include the
        // count word. Slot 1 thus fills bytes 10 to 15, and its last two bytes, 16 and 17, stay
        // zero.
        uint8_t* p = out.data() + 8 * s;
        p[2] = g.param;
        p[3] = g.type;
        p[4] = static_cast<uint8_t>(g.length);
        p[5] = static_cast<uint8_t>(g.length >> 8);
        p[6] = static_cast<uint8_t>(g.start);
        p[7] = static_cast<uint8_t>(g.start >> 8);
    }
    return out;
}

class ControlGroupTest : public ObjectsTest {
   protected:
    // Fixed to path 0, so a test on another path has to work out its own link.
    uint32_t table(const Family& f) { return sim::cntl_table_link(layout(), 0, f.extra_relays); }
    // Writes old groups 0 to groups - 1 together with a matching count, past the calls under test.
    void seed(const Family& f, int groups) {
        std::vector<sim::CntlGroup> g;
        for (int k = 0; k < groups; ++k) g.push_back(old_group(k));
        sim::put_cntl_groups(node0(), table(f), static_cast<uint16_t>(groups), g);
    }
    // Reads the simulated memory directly, so a fault in the read calls cannot hide one in the
    // write calls.
    std::vector<uint8_t> image(const Family& f) { return sim::cntl_table_bytes(node0(), table(f), 2 + 8 * kSlots); }
};

// What a case's call works with.
struct Ctx {
    const Family& f;
    uint16_t h;
    uint32_t id;
    // Filled with 0xEE before the call, so a field the call leaves alone still reads 0xEEEE.
    PmcCntlData rec;
};

struct Case {
    const char* what;
    int groups;  // old groups 0 .. groups - 1 before the call
    // Returns the code of the call under test, which is compared with result.
    std::function<int16_t(Ctx&)> call;
    int16_t result;
    // The count word expected in the table; it may differ from the number of slots listed, as when
    // a count is raised over empty slots.
    uint16_t count_after;
    std::vector<int> slots_after;  // the slots that are not zero afterwards
    // Extra checks on what the caller received; an empty function is skipped.
    std::function<void(const Family&, const Ctx&)> check = {};
    PmcDetailError detail = {0xFFFF, 0};  // number 0xFFFF: not looked at
};

// Codes of old groups 0 to n - 1, which is the expected picture when a call changes no slot.
std::vector<int> olds(int n) {
    std::vector<int> v;
    for (int k = 0; k < n; ++k) v.push_back(k);
    return v;
}

// Writes by index, where first counts from 0. The list is taken by value because the call wants a
// pointer to entries that are not const.
int16_t write_entries(Ctx& c, int32_t first, std::vector<PmcCntlEntry> e, bool insert) {
    return c.f.wrgroups(c.h, c.id, first, static_cast<int32_t>(e.size()), e.data(), insert ? 1 : 0);
}
// Writes by number, where first counts from 1 and the record carries the range. Five entries from
// number 2 give sLast 6 and a length of 6 + 8 * 5 = 46. The list must not be empty and must fit
// into Entry.
int16_t write_numbered(Ctx& c, int16_t first, std::vector<PmcCntlEntry> e) {
    c.rec.sFirst = first;
    c.rec.sLast = static_cast<int16_t>(first + static_cast<int16_t>(e.size()) - 1);
    std::memcpy(c.rec.Entry, e.data(), e.size() * sizeof e[0]);
    return c.f.wrdata(c.h, static_cast<int16_t>(6 + 8 * e.size()), &c.rec);
}
// Four good entries around a chosen third one. A refusal has to name that entry: written from
// index 1 the detail data is 1 + 2 = 3, from number 2 it is 2 + 2 = 4. The good entries before it
// must not reach the table either.
std::vector<PmcCntlEntry> five_with_third(PmcCntlEntry third) {
    std::vector<PmcCntlEntry> e;
    for (int k = 0; k < 5; ++k) e.push_back(entry_of(new_group(k)));
    e[2] = third;
    return e;
}

TEST_F(ControlGroupTest, BothFamiliesFollowOneTableOfCasesByteForByte) {
    // Record lengths are 6 + 8 per group: 813 bytes hold 100 groups, while 814 would hold 101 and
    // are refused even when two are asked for. Room is judged by the range asked for, so 78 bytes
    // are too few for 1..10 although only 3 groups exist. Deleting 2 at 1 of 5 leaves {0, 3, 4}
    // and must also zero slots 3 and 4. An insert may start at the count but not beyond it, and a
    // delete may not start at the count even for 0 groups.
    const std::vector<Case> cases = {
        {"read 1..10 of 5", 5, [](Ctx& c) { return c.f.rddata(c.h, 1, 10, 6 + 8 * 10, &c.rec); }, 0, 5, olds(5),
         [](const Family&, const Ctx& c) {
             EXPECT_EQ(c.rec.sFirst, 1);
             EXPECT_EQ(c.rec.wZero, 0);
             // Ten groups were asked for and five exist, so the call lowers sLast to the last one
             // delivered.
             EXPECT_EQ(c.rec.sLast, 5);
             for (int k = 0; k < 5; ++k) {
                 const PmcCntlEntry want = entry_of(old_group(k));
                 // Compares whole entries, so the last field must have been stored as 0 over the
                 // 0xEE fill.
                 EXPECT_EQ(std::memcmp(&c.rec.Entry[k], &want, sizeof want), 0) << k;
             }
             EXPECT_EQ(c.rec.Entry[5].wStartAdr, 0xEEEE) << "past the groups read";
         }},
        {"read from count + 1", 5, [](Ctx& c) { return c.f.rddata(c.h, 6, 10, 6 + 8 * 10, &c.rec); }, 0, 5, olds(5),
         [](const Family&, const Ctx& c) {
             // An empty read succeeds: sLast 5 lies below the first number asked for, 6, and no
             // entry is stored.
             EXPECT_EQ(c.rec.sLast, 5);
             EXPECT_EQ(c.rec.Entry[0].wStartAdr, 0xEEEE);
         }},
        {"read from group 0", 5, [](Ctx& c) { return c.f.rddata(c.h, 0, 3, 813, &c.rec); }, 3, 5, olds(5)},
        {"record of 813 bytes", 5, [](Ctx& c) { return c.f.rddata(c.h, 1, 100, 813, &c.rec); }, 0, 5, olds(5)},
        {"record of 814 bytes", 5, [](Ctx& c) { return c.f.rddata(c.h, 1, 2, 814, &c.rec); }, 2, 5, olds(5)},
        {"10 groups, room for 9", 3, [](Ctx& c) { return c.f.rddata(c.h, 1, 10, 6 + 8 * 9, &c.rec); }, 2, 3, olds(3)},
        {"record below its header", 3, [](Ctx& c) { return c.f.rddata(c.h, 1, 1, 5, &c.rec); }, 2, 3, olds(3)},
        {"first generation count 0", 3, [](Ctx& c) { return c.f.wrgrp(c.h, 0); }, 5, 3, olds(3)},
        {"second generation count 0", 3, [](Ctx& c) { return c.f.setcount(c.h, c.id, 0); }, 3, 3, olds(3)},
        {"count above the maximum", 3, [](Ctx& c) { return c.f.wrgrp(c.h, static_cast<int16_t>(c.f.limit + 1)); }, 5, 3, olds(3)},
        {"count raised", 3, [](Ctx& c) { return c.f.setcount(c.h, c.id, 5); }, 0, 5, olds(3)},
        {"data type 4 (index numbering)", 3,
         [](Ctx& c) { return write_entries(c, 1, five_with_third({0, 4, 1, 1, 0}), false); }, 5, 3, olds(3), {}, {2, 3}},
        {"data type 4 (group numbering)", 3,
         [](Ctx& c) { return write_numbered(c, 2, five_with_third({0, 4, 1, 1, 0})); }, 5, 3, olds(3), {}, {2, 4}},
        {"group ends on the area's last byte", 1,
         [](Ctx& c) {
             const auto end = static_cast<uint16_t>(c.f.area_end);
             // Start end - 3 with length 4 covers end - 3 to end; for the extra relays that is 60
             // to 63.
             return write_entries(c, 1, {{1, 0, 4, static_cast<uint16_t>(end - 3), 0}}, false);
         },
         0, 2, {0, kEndGroup}},
        {"group one byte past the area", 1,
         [](Ctx& c) {
             const auto end = static_cast<uint16_t>(c.f.area_end);
             // The same start with length 5 reaches end + 1, so detail number 3 names index 0.
             return write_entries(c, 0, {{1, 0, 5, static_cast<uint16_t>(end - 3), 0}}, false);
         },
         5, 1, olds(1), {}, {3, 0}},
        {"start past the area", 1,
         [](Ctx& c) {
             const auto past = static_cast<uint16_t>(c.f.area_end + 1);
             // The first entry is good and the second starts outside, so the detail data is its
             // number, 2, and the good one is not written.
             return write_numbered(c, 1, {entry_of(new_group(0)), {1, 0, 1, past, 0}});
         },
         5, 1, olds(1), {}, {4, 2}},
        {"a write past the count raises it", 4,
         [](Ctx& c) { return write_entries(c, 5, {entry_of(new_group(0)), entry_of(new_group(1))}, false); }, 0, 7,
         {0, 1, 2, 3, kZero, N(0), N(1)}},
        {"insert 2 at 1 of 4", 4,
         [](Ctx& c) { return write_entries(c, 1, {entry_of(new_group(0)), entry_of(new_group(1))}, true); }, 0, 6,
         {0, N(0), N(1), 1, 2, 3}},
        {"insert at the end", 2, [](Ctx& c) { return write_entries(c, 2, {entry_of(new_group(0))}, true); }, 0, 3,
         {0, 1, N(0)}},
        {"insert beyond the count", 2, [](Ctx& c) { return write_entries(c, 3, {entry_of(new_group(0))}, true); }, 3,
         2, olds(2)},
        {"insert past the maximum", 2,
         [](Ctx& c) {
             // limit - 1 new groups on top of the 2 present make limit + 1: 17 against 16, or 9
             // against 8.
             return write_entries(c, 0, std::vector<PmcCntlEntry>(c.f.limit - 1, entry_of(new_group(0))), true);
         },
         3, 2, olds(2)},
        {"delete 2 at 1 of 5", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 1, 2); }, 0, 3, {0, 3, 4}},
        {"delete 0", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 1, 0); }, 0, 5, olds(5)},
        {"delete all", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 0, 5); }, 3, 5, olds(5)},
        {"delete from the count", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 5, 0); }, 3, 5, olds(5)},
        {"delete with a huge count", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 2, INT32_MAX); }, 3, 5, olds(5)},
        {"read groups without wrapping", 5,
         [](Ctx& c) {
             PmcCntlEntry e[4];
             // INT32_MAX + 2 does not fit into 32 bits; a wrapped sum would look like a small end
             // index and let the read through.
             return c.f.rdgroups(c.h, c.id, INT32_MAX, 2, e);
         },
         3, 5, olds(5)},
        {"write without a write permission", 3,
         [](Ctx& c) { return write_entries(c, 0, {entry_of(new_group(0))}, false); }, 19, 3, olds(3)},
    };
    for (const Family& f : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            // Eight zero groups come first, so that nothing an earlier case left in a slot is
            // taken for this one's result.
            sim::put_cntl_groups(node0(), table(f), 0, std::vector<sim::CntlGroup>(kSlots));
            seed(f, c.groups);
            // The case is picked out by its text, so renaming it in the table means renaming it
            // here; otherwise it would get a write permission and no longer yield 19.
            const bool reader = std::string(c.what) == "write without a write permission";
            Ctx ctx{f, h, request(f.target, reader ? kReadMode : kWriteMode), {}};
            std::memset(&ctx.rec, 0xEE, sizeof ctx.rec);
            EXPECT_EQ(c.call(ctx), c.result);
            // Compared after refusals too, which is how a partial write before an error would be
            // noticed.
            EXPECT_EQ(image(f), table_image(c.count_after, c.slots_after, f.area_end));
            if (c.check) c.check(f, ctx);
            if (c.detail.wNumber != 0xFFFF) {
                EXPECT_EQ(detail_pair().wNumber, c.detail.wNumber);
                EXPECT_EQ(detail_pair().wData, c.detail.wData);
            }
            // The id must still be valid after the call, refused or not, and is given back before
            // the next case requests its own.
            EXPECT_EQ(pmc_return_permission(h, ctx.id), 0);
        }
    }
}

TEST_F(ControlGroupTest, CountsMaximaAndReadsWithoutAnIdWatchTheVersion) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        seed(f, 3);
        uint16_t n16 = 0;
        uint32_t n = 0, maximum = 0;
        EXPECT_EQ(f.rdgrp(h, &n16), 0);
        EXPECT_EQ(n16, 3);
        EXPECT_EQ(f.maxcount(h, &maximum), 0);
        EXPECT_EQ(maximum, f.extra_relays ? 8u : 16u);
        // Id 0 stands for reading without a permission.
        EXPECT_EQ(f.count(h, 0, &n), 0);
        EXPECT_EQ(n, 3u);
        PmcCntlEntry e[3];
        EXPECT_EQ(f.rdgroups(h, 0, 0, 3, e), 0);
        EXPECT_EQ(e[2].wStartAdr, old_group(2).start);
        // The array holds only three entries, so the refusal has to come before anything is
        // stored.
        EXPECT_EQ(f.rdgroups(h, 0, 0, 101, e), 3) << "more than 100";
        // Each family has its own maximum.
        EXPECT_EQ(f.wrgrp(h, 9), f.extra_relays ? 5 : 0);
        sim::set_object_version(node0(), layout(), 0, f.version_entry, 7, 1);
        EXPECT_EQ(f.count(h, 0, &n), 13) << "state changing";
        sim::set_object_version(node0(), layout(), 0, f.version_entry, 7, 0xFFFF);
        EXPECT_EQ(f.count(h, 0, &n), 5) << "state invalid";
        // Puts the state back to 0, so the object is not left invalid.
        sim::set_object_version(node0(), layout(), 0, f.version_entry, 7, 0);
    }
}

TEST_F(ControlGroupTest, AVersionChangeDuringTheReadGivesThirteen) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        seed(f, 3);
        // The controller replaces the table while its count is read.
        const uint32_t count_link = table(f);
        bool bumped = false;
        // The fixture may have a hook of its own, so it is kept, called first and put back at the
        // end.
        auto previous = ctrl().after_read;
        ctrl().after_read = [&, previous](sim::Controller& c, const sim::Transfer& t) {
            if (previous) previous(c, t);
            // Only the first read of the count changes the version; later reads in the same call
            // find it settled.
            if (!bumped && t.op == sim::Op::Read && t.address == count_link) {
                bumped = true;
                sim::set_object_version(node0(), layout(), 0, f.version_entry, 99, 0);
            }
        };
        uint32_t n = 0;
        EXPECT_EQ(f.count(h, 0, &n), 13);
        // Shows that the 13 came with the change and that the count was really read at the
        // expected address.
        EXPECT_TRUE(bumped);
        // The hook refers to locals of this loop pass, such as bumped, and must be gone before
        // they are.
        ctrl().after_read = previous;
    }
}

class NoExtraRelayTableTest : public ControlGroupTest {
    // With 7 path entries the data table is still reachable and the extra relays are not.
    void adjust_objects(sim::PmcModel& model) override { model.paths[0].path_entries = 7; }
};

TEST_F(NoExtraRelayTableTest, ExtraRelaysGiveMinusSevenWhileTheDataTableWorks) {
    const Family& dt = kFamilies[0];
    const Family& er = kFamilies[1];
    seed(dt, 2);
    uint16_t n16 = 0;
    uint32_t n = 0;
    PmcCntlData rec{};
    PmcCntlEntry e[2] = {};
    EXPECT_EQ(dt.rdgrp(h, &n16), 0);
    EXPECT_EQ(n16, 2);
    // The id and the arguments below are in order for a normal table (22 is 6 + 8 * 2), so the -7
    // is not a complaint about them.
    const uint32_t id = request(er.target, kWriteMode);
    EXPECT_EQ(er.rdgrp(h, &n16), -7);
    EXPECT_EQ(er.wrgrp(h, 2), -7);
    EXPECT_EQ(er.rddata(h, 1, 2, 22, &rec), -7);
    EXPECT_EQ(er.count(h, id, &n), -7);
    EXPECT_EQ(er.rdgroups(h, id, 0, 1, e), -7);
    EXPECT_EQ(er.setcount(h, id, 1), -7);
    EXPECT_EQ(er.wrgroups(h, id, 0, 1, e, 0), -7);
    EXPECT_EQ(er.delgroups(h, id, 0, 1), -7);
}

TEST_F(ControlGroupTest, APathWithoutTheAreaRefusesEveryGroupWithDetailFour) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        // The selection belongs to the handle and stays in force until it is changed back at the
        // end of the loop.
        ASSERT_EQ(pmc_select_pmc(h, 1), 0);  // path 1 has neither D nor E
        PmcCntlData rec{};
        rec.sFirst = 1;
        rec.sLast = 1;
        // One byte from address 0 is the smallest group there is, so only the absence of the area
        // can refuse it.
        rec.Entry[0] = {0, 0, 1, 0, 0};
        const uint32_t table1 = sim::cntl_table_link(layout(), 1, f.extra_relays);
        sim::put_cntl_groups(node0(), table1, 0, {});
        EXPECT_EQ(f.wrdata(h, 14, &rec), 5);
        EXPECT_EQ(detail_pair().wNumber, 4);
        // The record numbers groups from 1, so the first entry is reported as 1.
        EXPECT_EQ(detail_pair().wData, 1);
        ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    }
}

// Path 0's tables hold 4 groups while their maxima state 16 and 8: no call
// reaches past group 3, and the strict controller sees every byte written.
class SmallTableTest : public ControlGroupTest {
    // 34 bytes hold the count word and slots 0 to 3; index 4 would begin at byte 34, just past the
    // table.
    void adjust_objects(sim::PmcModel& model) override {
        model.paths[0].dt_control_bytes = 2 + 8 * 4;
        model.paths[0].er_control_bytes = 2 + 8 * 4;
    }
};

TEST_F(SmallTableTest, GroupsPastThePublishedTableGiveThreeAndNothingIsWritten) {
    struct SmallCase {
        const char* what;
        // May exceed the seeded groups, which gives a table whose count claims more than it has
        // room for.
        uint16_t count;  // the table's count word before the call (groups 0 .. 2 seeded)
        std::function<int16_t(Ctx&)> call;
        int16_t result;
        uint16_t count_after;
        std::vector<int> slots_after;
    };
    const auto one = [] { return std::vector<PmcCntlEntry>{entry_of(new_group(0))}; };
    // Number 4 is index 3, the last slot that fits, and number 5 is the first that does not. A
    // stored count of 5 is refused even for deleting index 0, since the groups to move up would
    // come from beyond the table. With a count of 4 the delete works, and the zero group from slot
    // 3 moves to slot 2.
    const std::vector<SmallCase> cases = {
        {"number 4 written", 3, [&](Ctx& c) { return write_numbered(c, 4, one()); }, 0, 4, {0, 1, 2, N(0)}},
        {"number 5 written", 3, [&](Ctx& c) { return write_numbered(c, 5, one()); }, 3, 3, olds(3)},
        {"number 11 written", 3, [&](Ctx& c) { return write_numbered(c, 11, one()); }, 3, 3, olds(3)},
        {"index 3 written", 3, [&](Ctx& c) { return write_entries(c, 3, one(), false); }, 0, 4, {0, 1, 2, N(0)}},
        {"index 4 written", 3, [&](Ctx& c) { return write_entries(c, 4, one(), false); }, 3, 3, olds(3)},
        {"insert to 4 groups", 3, [&](Ctx& c) { return write_entries(c, 0, one(), true); }, 0, 4, {N(0), 0, 1, 2}},
        {"insert to 5 groups", 3,
         [&](Ctx& c) { return write_entries(c, 0, {entry_of(new_group(0)), entry_of(new_group(1))}, true); }, 3, 3,
         olds(3)},
        {"count 4 set", 3, [](Ctx& c) { return c.f.setcount(c.h, c.id, 4); }, 0, 4, olds(3)},
        {"count 5 set", 3, [](Ctx& c) { return c.f.setcount(c.h, c.id, 5); }, 3, 3, olds(3)},
        {"count 5 set (first generation)", 3, [](Ctx& c) { return c.f.wrgrp(c.h, 5); }, 5, 3, olds(3)},
        {"numbers 1 to 4 read of 4", 4, [](Ctx& c) { return c.f.rddata(c.h, 1, 4, 6 + 8 * 4, &c.rec); }, 0, 4, olds(3)},
        {"numbers 1 to 5 read of 5", 5,
         [](Ctx& c) {
             const int16_t rc = c.f.rddata(c.h, 1, 5, 6 + 8 * 5, &c.rec);
             // Four of the five groups could be read, yet the call must not deliver a part.
             EXPECT_EQ(c.rec.Entry[0].wStartAdr, 0xEEEE) << "nothing stored";
             return rc;
         },
         3, 5, olds(3)},
        {"indexes 0 to 4 read of 5", 5,
         [](Ctx& c) {
             PmcCntlEntry e[5];
             return c.f.rdgroups(c.h, c.id, 0, 5, e);
         },
         3, 5, olds(3)},
        {"delete from a count of 5", 5, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 0, 1); }, 3, 5, olds(3)},
        {"delete from a count of 4", 4, [](Ctx& c) { return c.f.delgroups(c.h, c.id, 0, 1); }, 0, 3, {1, 2}},
    };
    for (const Family& f : kFamilies) {
        uint32_t maximum = 0;
        EXPECT_EQ(f.maxcount(h, &maximum), 0);
        // The maximum stays 16 or 8 although four groups fit, so a caller cannot rely on it for
        // the room there is.
        EXPECT_EQ(maximum, static_cast<uint32_t>(f.limit)) << "the stated maximum is reported as it stands";
        for (const SmallCase& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            sim::put_cntl_groups(node0(), table(f), 0, std::vector<sim::CntlGroup>(kSlots));
            seed(f, 3);
            // Written after the seeding, to replace the count of 3 by the case's own while keeping
            // the three groups.
            sim::put_cntl_groups(node0(), table(f), c.count, {old_group(0), old_group(1), old_group(2)});
            Ctx ctx{f, h, request(f.target, kWriteMode), {}};
            std::memset(&ctx.rec, 0xEE, sizeof ctx.rec);
            EXPECT_EQ(c.call(ctx), c.result);
            // The image covers 66 bytes and so reaches beyond the published 34, where a stray
            // write would show.
            EXPECT_EQ(image(f), table_image(c.count_after, c.slots_after));
            EXPECT_EQ(pmc_return_permission(h, ctx.id), 0);
        }
    }
}

// Tables published with 0 or 1 bytes have no room for their count word:
// every read is refused as its write twin is (5 in the first generation's
// count calls, 3 elsewhere), and nothing is stored for the caller.
template <uint32_t Bytes>
class CountlessTableTest : public ControlGroupTest {
    // The count word needs two bytes: 0 leaves no table at all, and 1 cuts the word in half.
    void adjust_objects(sim::PmcModel& model) override {
        model.paths[0].dt_control_bytes = Bytes;
        model.paths[0].er_control_bytes = Bytes;
    }

   protected:
    // The shared body for both sizes. TEST_F builds identifiers from the fixture's name, so the
    // tests use the plain aliases below instead of the template with its argument.
    void expect_every_call_refused() {
        struct TinyCase {
            const char* what;
            std::function<int16_t(const Family&, uint32_t)> call;
            int16_t result;
        };
        const PmcCntlEntry one[1] = {entry_of(new_group(0))};
        const std::vector<TinyCase> cases = {
            {"count read (first generation)",
             [&](const Family& f, uint32_t) {
                 uint16_t n = 0xEEEE;
                 const int16_t rc = f.rdgrp(h, &n);
                 // The caller's variable must keep its fill value, since a refused read has no
                 // count to give.
                 EXPECT_EQ(n, 0xEEEE);
                 return rc;
             },
             5},
            {"count set (first generation)", [&](const Family& f, uint32_t) { return f.wrgrp(h, 1); }, 5},
            {"count read",
             [&](const Family& f, uint32_t id) {
                 uint32_t n = 0xEEEE;
                 const int16_t rc = f.count(h, id, &n);
                 EXPECT_EQ(n, 0xEEEEu);
                 return rc;
             },
             3},
            {"count set", [&](const Family& f, uint32_t id) { return f.setcount(h, id, 1); }, 3},
            {"numbers read",
             [&](const Family& f, uint32_t) {
                 PmcCntlData rec;
                 std::memset(&rec, 0xEE, sizeof rec);
                 const int16_t rc = f.rddata(h, 1, 1, 6 + 8, &rec);
                 EXPECT_EQ(rec.Entry[0].wStartAdr, 0xEEEE);
                 return rc;
             },
             3},
            {"numbers written",
             [&](const Family& f, uint32_t) {
                 PmcCntlData rec{};
                 // A valid range of one group with the matching length of 14, which leaves the
                 // missing table as the reason for refusal.
                 rec.sFirst = rec.sLast = 1;
                 rec.Entry[0] = one[0];
                 return f.wrdata(h, 6 + 8, &rec);
             },
             3},
            {"indexes read",
             [&](const Family& f, uint32_t id) {
                 PmcCntlEntry e[1];
                 return f.rdgroups(h, id, 0, 1, e);
             },
             3},
            {"indexes written",
             [&](const Family& f, uint32_t id) {
                 // A copy, because the call takes a pointer to entries that are not const.
                 PmcCntlEntry e[1] = {one[0]};
                 return f.wrgroups(h, id, 0, 1, e, 0);
             },
             3},
            {"deleted", [&](const Family& f, uint32_t id) { return f.delgroups(h, id, 0, 1); }, 3},
        };
        for (const Family& f : kFamilies) {
            // One id serves all the cases of a family; the refusals must not use it up, as its
            // return below shows.
            const uint32_t id = request(f.target, kWriteMode);
            for (const TinyCase& c : cases) {
                SCOPED_TRACE(std::string(f.name) + ": " + c.what);
                EXPECT_EQ(c.call(f, id), c.result);
            }
            EXPECT_EQ(pmc_return_permission(h, id), 0);
        }
    }
};
using EmptyTableTest = CountlessTableTest<0>;
using OneByteTableTest = CountlessTableTest<1>;

TEST_F(EmptyTableTest, EveryCallIsRefusedAsAStoredCountIs) { expect_every_call_refused(); }
TEST_F(OneByteTableTest, EveryCallIsRefusedAsAStoredCountIs) { expect_every_call_refused(); }

TEST_F(ControlGroupTest, InitialisingAsksTheControllerWithTheSemaphoreOfTheId) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        seed(f, 3);
        const uint32_t reader = request(f.target, kReadMode);
        // A read permission is not enough to initialise, so the call ends with 19 and the groups
        // stay for the second attempt.
        EXPECT_EQ(f.init(h, reader), 19);
        EXPECT_EQ(pmc_return_permission(h, reader), 0);
        const uint32_t id = request(f.target, kWriteMode);
        // Drops the requests made so far, the one for the permission among them, so that only
        // those of the initialisation are compared.
        clear_commands();
        EXPECT_EQ(f.init(h, id), 0);
        // The command differs by family, and the second argument is the semaphore belonging to the
        // write id.
        expect_requests({{static_cast<uint16_t>(f.extra_relays ? 169 : 12), {0, sem_of(id), 0, 0}}});
        // Only the count word goes to 0; the three old groups still lie in their slots, so the
        // count alone decides which groups exist.
        EXPECT_EQ(image(f), table_image(0, olds(3))) << "no groups left";
        EXPECT_EQ(pmc_return_permission(h, id), 0);
    }
}

}  // namespace

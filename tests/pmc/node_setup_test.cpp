// The PMC entry points and a node's PMC description read at open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "src/platform/platform.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/node_setup.h"
#include "tests/pmc/pmc_fixture.h"

namespace {

using pmctest::PmcTest;

// Builds PMC models, opens a handle on the simulated node and compares the node work area filled
// by the open with the addresses in layout() and the sizes in the model. A test that needs its own
// tables calls rebuild_with() before open(), since the description is read when the node is first
// opened and then shared by its later handles. The remaining tests cover the failing and releasing
// side: missing tables, refused allocations and mutexes, and what a node gives back when its last
// handle goes.
bool all_zero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

// Transfers of the PMC tables: the controller directory's entries and
// everything in the PMC space.
std::vector<sim::Transfer> pmc_table_reads(const sim::Controller& c, const sim::PmcLayout& l) {
    std::vector<sim::Transfer> out;
    for (const sim::Transfer& t : c.log) {
        // An address counts as PMC space only with the top bit set; without that test, a low
        // address whose bits happen to match the space would be counted too.
        const bool pmc_space = (t.address & 0x80000000u) && sim::space_of(t.address) == sim::kPmcSpace;
        // Directory entries are read in pieces of at most 4 bytes, so the length test leaves
        // larger transfers in the same 0x2000 bytes out.
        const bool root = t.address >= l.root && t.address < l.root + 0x2000 && t.length <= 4;
        if (t.op == sim::Op::Read && (pmc_space || root)) out.push_back(t);
    }
    return out;
}

// Any change to either size fails here, so it has to be made knowingly.
TEST(PmcEntryPoints, WorkAreaSizesAreFixed) {
    uint32_t node = 0, handle = 0;
    EXPECT_EQ(pmc_node_work_area_size(&node), 0);
    EXPECT_EQ(pmc_handle_work_area_size(&handle), 0);
    EXPECT_EQ(node, 1208u);
    EXPECT_EQ(handle, 48u);
}

TEST_F(PmcTest, ATwoPathNodeOpensWithItsWholeDescription) {
    sim::PmcModel m = sim::make_pmc(2);
    m.language = 0x0102;
    m.paths[1].unit_type = 0x55;
    m.paths[1].dt_group_limit = 100;
    m.paths[1].er_group_limit = 20;
    // Six items make two blocks of three. The smallest of 40, 16, 24 is 16 and the smallest of 8,
    // 12, 10 is 8, which are the two sizes checked below.
    m.paths[0].override_groups = {{40, 16, 24, 8, 12, 10}};
    // Five items describe two CNC paths (the fifth has no partner).
    m.cnc_areas = {{256, 128}, {64, 32}, {16, 16}};
    // Items are taken in pairs, so 5 items give 5 / 2 = 2 areas and the third pair in the model
    // must leave no trace.
    m.cnc_items = 5;
    rebuild_with(m, sim::make_node(2, 3, 1));
    const sim::PmcLayout& l = layout();

    const uint16_t h = open();
    const pmc::PmcNodeWorkArea* n = node_area(h);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->wPathCount, 2);
    EXPECT_EQ(n->dwLanguage, 0x0102u);
    EXPECT_EQ(n->qwWindowAddress, l.window);
    EXPECT_EQ(n->dwWindowSize, 512u);
    EXPECT_EQ(n->iPollLimit, pmc::kDefaultPollLimit);

    ASSERT_NE(n->pAreaTable, nullptr);
    // The model lists five areas for path 0 and then five for path 1, so area i of path p is
    // number 5 * p + i in the model, in the layout and in the table.
    for (uint32_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(n->wAreaCount[p], 5);
        // The groups point into one shared table and own nothing themselves; path 1 starts at
        // record 5.
        EXPECT_EQ(n->pFirstArea[p], n->pAreaTable + 5 * p);
        for (uint32_t i = 0; i < 5; ++i) {
            const pmc::PmcAreaRecord& r = n->pFirstArea[p][i];
            const sim::PmcAreaModel& a = m.areas[5 * p + i];
            EXPECT_EQ(r.wPath, p);
            EXPECT_EQ(r.wLetter, static_cast<uint16_t>(a.letter));
            EXPECT_EQ(r.dwByteCount, a.bytes);
            EXPECT_EQ(r.dwLinkAddress, l.area_bytes[5 * p + i]);
            EXPECT_EQ(r.dwBitImageAddress, l.area_bit_image[5 * p + i]);
        }
        const sim::PmcLayout::Path& lp = l.paths[p];
        EXPECT_EQ(n->dwUnitType[p], m.paths[p].unit_type);
        EXPECT_EQ(n->dwDtGroupLimit[p], m.paths[p].dt_group_limit);
        EXPECT_EQ(n->dwErGroupLimit[p], m.paths[p].er_group_limit);
        EXPECT_EQ(n->dwDtControlAddress[p], lp.entry_data[pmc::kPathDtControl]);
        EXPECT_EQ(n->wDtControlSize[p], m.paths[p].dt_control_bytes);
        EXPECT_EQ(n->dwErControlAddress[p], lp.entry_data[pmc::kPathErControl]);
        EXPECT_EQ(n->wErControlSize[p], m.paths[p].er_control_bytes);
        // Entries read at each use are kept as where their pairs lie.
        EXPECT_EQ(n->dwTitlePairSlot[p], lp.entry_pair[pmc::kPathTitle]);
        EXPECT_EQ(n->dwProgramPairSlot[p], lp.entry_pair[pmc::kPathProgram]);
        EXPECT_EQ(n->dwEntry8PairSlot[p], lp.entry_pair[pmc::kPathEntry8]);
        EXPECT_EQ(n->dwEntry9PairSlot[p], lp.entry_pair[pmc::kPathEntry9]);
        EXPECT_EQ(n->qwUnitBlockAddress[p], lp.entry_data[pmc::kPathUnitBlock]);
        EXPECT_EQ(n->dwUnitBlockSize[p], m.paths[p].unit_block_bytes);
        // For the versions the table address and the entry count are kept, but not the entries,
        // which are read when a version is asked for.
        EXPECT_EQ(n->dwVersionTable[p], lp.entry_data[pmc::kPathVersions]);
        EXPECT_EQ(n->dwVersionCount[p], 2u);
    }
    // The first table's block comes from the group's second three items, and
    // a block is as big as its smallest item.
    const auto& items = l.paths[0].override_items[0];
    const pmc::PmcOverrideBlock& first = n->Override[0][0];
    // Both tables of a path share one array: the second table's blocks start at index
    // kOverrideGroups.
    const pmc::PmcOverrideBlock& second = n->Override[0][pmc::kOverrideGroups];
    EXPECT_EQ(first.dwAddress[0], items[3]);
    EXPECT_EQ(first.dwAddress[2], items[5]);
    EXPECT_EQ(first.dwSize, 8u);
    EXPECT_EQ(second.dwAddress[0], items[0]);
    EXPECT_EQ(second.dwAddress[1], items[1]);
    EXPECT_EQ(second.dwSize, 16u);
    // The model has one group, so the block of the next one stays zero.
    EXPECT_TRUE(all_zero(&n->Override[0][1], sizeof(pmc::PmcOverrideBlock)));

    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(n->CncArea[i].dwAddress0, l.cnc_area[i][0]);
        EXPECT_EQ(n->CncArea[i].dwAddress1, l.cnc_area[i][1]);
        EXPECT_EQ(n->CncArea[i].wSize0, m.cnc_areas[i][0]);
        EXPECT_EQ(n->CncArea[i].wSize1, m.cnc_areas[i][1]);
    }
    // Slots 2 to 9 are compared as raw bytes, so a stray write to any field there fails.
    EXPECT_TRUE(all_zero(&n->CncArea[2], sizeof(pmc::PmcCncSignalArea) * 8));

    const pmc::PmcHandleWorkArea* w = hwa(h);
    EXPECT_EQ(w->pOwner, testsupport::record(h));
    EXPECT_EQ(w->pNodeArea, n);
    EXPECT_EQ(w->wCurrentPath, 0);
    // A fresh handle starts with -1 and does not take over the node's dwLanguage of 0x0102.
    EXPECT_EQ(w->iLanguage, -1);

    // A second handle of the open node reuses all of it without reading.
    ctrl().logging = true;
    // Logging starts only now, so the log holds what the second open does and nothing of the
    // first.
    const uint16_t h2 = open();
    ctrl().logging = false;
    EXPECT_TRUE(pmc_table_reads(ctrl(), l).empty());
    EXPECT_EQ(node_area(h2), n);
    EXPECT_EQ(hwa(h2)->pOwner, testsupport::record(h2));
    // The node area is shared, but each handle has its own work area with its own owner and
    // language.
    EXPECT_EQ(hwa(h2)->iLanguage, -1);
    EXPECT_EQ(cnc_freelibhndl(h2), 0);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, WithoutAUsablePathCountOnlyThatCountIsReadAndKept) {
    struct Case {
        const char* name;
        int paths;
        uint32_t info_length;
        uint16_t stored_count;
        size_t reads;  // walk to global item 0, its length and (when long enough) its count
    } const cases[] = {
        {"five paths", 5, 8, 5, 8},
        {"length word below 8", 2, 7, 0, 7},
        {"no paths", 0, 8, 0, 8},
    };
    // A count of 5 is read and stored but leads no further, just like 0. With a length word of 7
    // the count is not read at all, so that case has 7 reads instead of 8 and stores 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::PmcModel m = sim::make_pmc(k.paths);
        m.path_info_length = k.info_length;
        rebuild_with(m);
        ctrl().logging = true;
        const uint16_t h = open();
        ctrl().logging = false;
        const pmc::PmcNodeWorkArea* n = node_area(h);
        EXPECT_EQ(n->wPathCount, k.stored_count);
        // Comparing the whole area with a zeroed one that has only the count set catches any field
        // filled by mistake, even the poll limit.
        pmc::PmcNodeWorkArea expected{};
        expected.wPathCount = k.stored_count;
        EXPECT_EQ(std::memcmp(n, &expected, sizeof expected), 0) << "only the path count is set";
        const std::vector<sim::Transfer> reads = pmc_table_reads(ctrl(), layout());
        ASSERT_EQ(reads.size(), k.reads);
        // The last read shows where the walk stopped: at the length word of item 0, or at the
        // count 4 bytes behind it.
        EXPECT_EQ(reads.back().address, layout().global_item[0] + (k.reads == 8 ? 4 : 0));

        // The node still opens; its window is refused.
        pmctest::WindowCall c;
        EXPECT_EQ(pmc::pmc_front(h, [&](LibHandle* rec) { return pmctest::window_body(rec, c); }), -7);
        EXPECT_EQ(cnc_freelibhndl(h), 0);
    }
}

TEST_F(PmcTest, ANodeWithoutPmcTablesOpens) {
    // An all-zero directory must end the walk quietly: the open succeeds with no paths and no area
    // table.
    rebuild(sim::NodeModel{});  // the controller directory is all zeros
    const uint16_t h = open();
    EXPECT_EQ(node_area(h)->wPathCount, 0);
    EXPECT_EQ(node_area(h)->pAreaTable, nullptr);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, AreaRecordsOutOfPathOrderEndTheirGroup) {
    sim::PmcModel m = sim::make_pmc(2);
    m.areas.clear();
    // Paths 0, 0, 1, 0: the first group ends at the first record of another path, so path 0 counts
    // two records and not three.
    for (uint16_t p : {0, 0, 1, 0}) {
        sim::PmcAreaModel a;
        a.path = p;
        // The size before the push is the record's index, so the records carry first bytes 0, 100,
        // 200 and 300 and can be told apart below.
        a.first_byte = static_cast<uint32_t>(m.areas.size()) * 100;
        m.areas.push_back(a);
    }
    rebuild_with(m);
    const uint16_t h = open();
    const pmc::PmcNodeWorkArea* n = node_area(h);
    EXPECT_EQ(n->wAreaCount[0], 2);
    EXPECT_EQ(n->pFirstArea[0], n->pAreaTable);
    EXPECT_EQ(n->wAreaCount[1], 1);
    EXPECT_EQ(n->pFirstArea[1], n->pAreaTable + 2);
    EXPECT_EQ(n->pFirstArea[1]->dwFirstByte, 200u);
    EXPECT_EQ(n->pAreaTable[3].dwFirstByte, 300u) << "read, but in no group";
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, PathEntriesAreBoundedByTheirOwnLimits) {
    sim::PmcModel m = sim::make_pmc(3);
    // Seven groups in the directory, a size that claims them all: six are read.
    m.paths[0].override_groups.assign(7, {8, 8, 8, 8, 8, 8});
    m.paths[0].override_groups[6] = {99, 99, 99, 99, 99, 99};
    // 60 bytes of versions: 15 would fit, 12 are kept.
    m.paths[1].versions.assign(15, 0x00070000);
    // A size of 0: no versions, and every lookup fails.
    m.paths[2].version_table_bytes = 0;
    // An override directory smaller than its header holds no group.
    m.paths[2].override_dir_bytes = 4;
    rebuild_with(m);
    const uint16_t h = open();
    const pmc::PmcNodeWorkArea* n = node_area(h);
    // With items of 8 bytes throughout, each block that is read gets the size 8.
    for (int i = 0; i < pmc::kOverrideGroups; ++i) EXPECT_EQ(n->Override[0][i].dwSize, 8u) << i;
    EXPECT_EQ(n->dwVersionCount[1], 12u);
    EXPECT_EQ(n->dwVersionCount[2], 0u);
    // The address is kept even for an empty table, so the count and not the address decides
    // whether an entry may be read.
    EXPECT_NE(n->dwVersionTable[2], 0u);
    EXPECT_TRUE(all_zero(n->Override[2], sizeof n->Override[2]));

    pmc::PmcHandleWorkArea* w = hwa(h);
    // Starts at 99 to show that a refused lookup also writes the output, setting it to 0.
    uint16_t version = 99;
    EXPECT_EQ(pmc::rd_pmc_object_version(w, 2, 0, &version), -7);
    EXPECT_EQ(version, 0);
    // With 12 entries kept, index 12 is the first one refused although the node's table has 15,
    // and index 11 is the last that works. The version is the high half of the entry: 0x00070000
    // gives 7.
    EXPECT_EQ(pmc::rd_pmc_object_version(w, 1, 12, &version), -7);
    EXPECT_EQ(pmc::rd_pmc_object_version(w, 1, 11, &version), 0);
    EXPECT_EQ(version, 7);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, ObjectVersionStatesAreReadAtEachUse) {
    const uint16_t h = open();
    const uint32_t table = layout().paths[0].entry_data[pmc::kPathVersions];
    struct Case {
        uint32_t entry;
        int16_t result;
        uint16_t version;
    } const cases[] = {{0x00120000, 0, 0x12}, {0x0013FFFF, 5, 0x13}, {0x00140001, 13, 0x14}, {0x00150002, 0, 0x15}};
    for (const Case& k : cases) {
        // Entries are 4 bytes long, so + 4 is entry 1. It is changed after the open, so a version
        // cached at open time would fail here.
        node0().put_u32(sim::space_of(table), sim::offset_of(table) + 4, k.entry);
        uint16_t version = 0;
        EXPECT_EQ(pmc::rd_pmc_object_version(hwa(h), 0, 1, &version), k.result) << std::hex << k.entry;
        EXPECT_EQ(version, k.version);
    }
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, APathDirectoryStoredAtAddressZeroIsWalked) {
    sim::PmcModel m = sim::make_pmc(2);
    m.paths[1].directory_at_zero = true;
    rebuild_with(m);
    const uint16_t h = open();
    // Offset 0 becomes the link address 0x80000000, which is not zero, so the directory must not
    // be taken for a missing one.
    EXPECT_EQ(layout().paths[1].directory, 0x80000000u);
    EXPECT_EQ(node_area(h)->dwDtControlAddress[1], layout().paths[1].entry_data[pmc::kPathDtControl]);
    EXPECT_EQ(node_area(h)->dwUnitBlockSize[1], 112u);
    // A directory has 8 bytes of header and then pairs of 8 bytes each, so pair n lies at 8 + 8 *
    // n.
    EXPECT_EQ(pmc::get_pmc_path_entry(hwa(h), 1, pmc::kPathTitle), 0x80000000u + 8 + 8 * pmc::kPathTitle);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, PathsBeyondThePathRecordsGetNoPathData) {
    sim::PmcModel m = sim::make_pmc(2);
    // The node claims two paths but has a record for only one. The count stays 2, so code that
    // uses path 1 must be ready for zero addresses.
    m.path_records = 1;
    rebuild_with(m);
    const uint16_t h = open();
    const pmc::PmcNodeWorkArea* n = node_area(h);
    EXPECT_EQ(n->wPathCount, 2);
    EXPECT_NE(n->qwUnitBlockAddress[0], 0u);
    EXPECT_EQ(n->qwUnitBlockAddress[1], 0u);
    EXPECT_EQ(n->dwDtControlAddress[1], 0u);
    EXPECT_EQ(n->dwTitlePairSlot[1], 0u);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, WithoutMemoryForTheAreaRecordsTheNodeHasNoPmcPaths) {
    // The open allocates the node context, the PMC node area, then the table.
    plat::Faults f{};
    f.fail_alloc_at = 3;
    plat::set_faults(f);
    const uint16_t h = open();
    // Cleared before the checks, so that no later allocation is hit by the fault.
    plat::clear_faults();
    // Losing the table does not fail the open; the node comes up as if it had no PMC paths.
    ASSERT_NE(h, 0);
    const pmc::PmcNodeWorkArea* n = node_area(h);
    EXPECT_EQ(n->pAreaTable, nullptr);
    EXPECT_EQ(n->wPathCount, 0) << "services then refuse the path instead of reading a missing table";
    EXPECT_EQ(n->qwWindowAddress, 0u);
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, ReleasingANodeAreaForgetsItsTable) {
    const uint16_t h = open();
    LibHandle* rec = testsupport::record(h);
    pmc::PmcNodeWorkArea* n = node_area(h);
    ASSERT_NE(n->pAreaTable, nullptr);
    // Called by hand while the handle is still open. The node area itself stays readable; its
    // table pointer, group pointers and counts are reset so that nothing points at the freed
    // records.
    EXPECT_EQ(pmc_release_node_work_area(rec), 0);
    EXPECT_EQ(n->pAreaTable, nullptr);
    EXPECT_EQ(n->pFirstArea[0], nullptr);
    EXPECT_EQ(n->wAreaCount[0], 0);
    EXPECT_EQ(pmc_release_node_work_area(rec), 0) << "no table: nothing to do";

    // A record with neither work area is refused with -6 by each of the three calls.
    LibHandle bare{};
    EXPECT_EQ(pmc_release_node_work_area(&bare), -6);
    EXPECT_EQ(pmc_initialize_handle_work_area(&bare), -6);
    EXPECT_EQ(pmc_initialize_node_work_area(&bare), -6);
    // Only lent: with a handle area but no node area of its own the record is still refused.
    bare.pPmcHandleArea = rec->pPmcHandleArea;
    EXPECT_EQ(pmc_release_node_work_area(&bare), -6) << "no node area";
    EXPECT_EQ(pmc_initialize_handle_work_area(rec), 0);
    // Freeing the handle still works although its table is already gone.
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(PmcTest, NodeMutexesComeAndGoWithTheNode) {
    // Taken before the open, so the comparison at the end covers everything the node acquired.
    const testsupport::Holdings before = testsupport::holdings();
    const uint16_t h = open();
    LibHandle* rec = testsupport::record(h);
    ASSERT_NE(pmc::window_mutex(0), nullptr);
    ASSERT_NE(pmc::general_mutex(0), nullptr);
    EXPECT_TRUE(plat::object_is_open("OvarnPmcLibWindowMutex_0_0"));
    EXPECT_TRUE(plat::object_is_open("OvarnPmcLibGeneralMutex_0_0"));

    // Giving out what a handle does not hold changes nothing.
    ASSERT_EQ(pmc::lock_pmc_window_mutex(rec, 0, 1), 0);
    const uint16_t h2 = open();
    // The second handle belongs to the same node, but give-out goes by the owning record, so the
    // first handle keeps its hold.
    EXPECT_EQ(pmc_giveout_node_mutex(testsupport::record(h2)), 0);
    EXPECT_EQ(pmc::window_mutex_owner(0), rec);
    // Nested holds all go back with one give-out.
    ASSERT_EQ(pmc::lock_pmc_window_mutex(rec, 0, 1), 0);
    ASSERT_EQ(pmc::lock_pmc_general_mutex(rec, 0, 1), 0);
    // Two holds: the one taken before h2 was opened and the one just above. A single give-out
    // drops both, together with the general mutex.
    EXPECT_EQ(pmc::window_mutex_holds(0), 2u);
    EXPECT_EQ(pmc_giveout_node_mutex(rec), 0);
    EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
    EXPECT_EQ(pmc::general_mutex_owner(0), nullptr);
    // A mutex can be taken again by the thread that already holds it, so only another thread can
    // show that it is really free. The wait time of 0 makes a forgotten hold fail at once instead
    // of hanging the test.
    std::thread([] {
        EXPECT_EQ(plat::mutex_wait(pmc::window_mutex(0), 0), plat::WaitResult::Acquired);
        plat::mutex_release(pmc::window_mutex(0));
        EXPECT_EQ(plat::mutex_wait(pmc::general_mutex(0), 0), plat::WaitResult::Acquired);
        plat::mutex_release(pmc::general_mutex(0));
    }).join();
    EXPECT_EQ(pmc::lock_pmc_window_mutex(rec, 1, 1), -101) << "a node has one window";

    EXPECT_EQ(cnc_freelibhndl(h2), 0);
    // The mutexes belong to the node, so they go with its last handle and not with h2.
    EXPECT_EQ(cnc_freelibhndl(h), 0);
    EXPECT_EQ(pmc::window_mutex(0), nullptr);
    EXPECT_EQ(pmc::general_mutex(0), nullptr);
    EXPECT_EQ(testsupport::holdings(), before);
}

TEST_F(PmcTest, AFailedPmcMutexFailsTheOpenAndLeavesNothing) {
    // The baseline for both rounds, since a failed open must return to it each time.
    const testsupport::Holdings before = testsupport::holdings();
    // The node's 32 mailbox mutexes come first, then the window and the
    // general mutex.
    for (uint32_t failing : {33u, 34u}) {
        SCOPED_TRACE(failing);
        plat::Faults f{};
        f.fail_mutex_from = failing;
        plat::set_faults(f);
        uint16_t h = 0;
        EXPECT_EQ(cnc_allclibhndl2(0, &h), -6);
        plat::clear_faults();
        EXPECT_EQ(pmc::window_mutex(0), nullptr);
        EXPECT_EQ(pmc::general_mutex(0), nullptr);
        EXPECT_EQ(testsupport::holdings(), before) << testsupport::describe(testsupport::holdings());
    }
    // An open without faults must work again, which shows that the failed ones left no half-made
    // node behind.
    const uint16_t h = open();
    EXPECT_EQ(cnc_freelibhndl(h), 0);
}

}  // namespace

// Transfer selectors, file areas of controller memory and node tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/datatables/readers.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;

// Free controller memory outside the data tables, for areas that tables
// point to.
constexpr uint16_t kAreaSpace = 5;
constexpr uint32_t kAreaOffset = 0x20000;
// The packed form of space and offset that the controller's tables store as a pointer. Tests write
// the memory behind it with kAreaSpace and kAreaOffset and put this value into the table under
// test.
constexpr uint32_t kArea = sim::link_address(kAreaSpace, kAreaOffset);

// Owns one simulated library and one open handle. Tests change table bytes through node() and read
// them back through the library's readers with h(), so the expected values come from what the test
// itself has stored or modelled.
class NodeTables : public LibraryTest {
   protected:
    void SetUp() override { restart(model()); }
    static sim::NodeModel model() {
        sim::NodeModel m = sim::make_node(2, 3, 1);
        // The two paths get different words, so a read of the wrong path shows in the value.
        m.paths[0].word48 = 0x11110048;
        m.paths[1].word48 = 0x22220048;
        return m;
    }
    // A fresh controller and handle (the node caches the addresses of the
    // tables it has found, so a table of the model is left out here).
    void restart(const sim::NodeModel& m) {
        // The order matters: the handle belongs to the present library and is freed while that
        // still exists. On the first call, from SetUp, it is 0 and there is nothing to free.
        if (handle != 0) cnc_freelibhndl(handle);
        // Destroys the old library before the next is built; assignment alone would build the new
        // one while the old one still lives.
        lib.reset();
        lib = std::make_unique<testsupport::SimLibrary>(m);
        handle = open();
    }
    void TearDown() override {
        // Freed before the base class tears down, while the library behind the handle is still
        // there.
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // Looks the record up anew and resets the call context each time, so a reader call does not
    // inherit the state of the one before, and a handle changed by restart() is picked up. Use it
    // once per call instead of keeping the pointer.
    LibHandle* h() {
        LibHandle* r = testsupport::record(handle);
        frame::reset_call_context(r);
        return r;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    void put_byte(int table, uint32_t offset, uint8_t v) { sim::table_put_bytes(node(), table, offset, &v, 1); }
    uint16_t handle = 0;
};

// ---- Data table 153 ----

TEST_F(NodeTables, TransferSelectorFlagsAndDataServerWord) {
    // Table 153 as read here: the selector at +0, the data server word at +2 and the flag byte at
    // +4.
    sim::table_put_u16(node(), 153, 0, 0x0101);
    put_byte(153, 4, 0x5A);
    put_byte(153, 5, 0xC3);  // the byte beside the flags must not leak into them
    uint16_t selector = 0;
    uint8_t flags = 0;
    EXPECT_EQ(dt::read_dt_transfer_channel(&selector, h()), dt::kDone);
    EXPECT_EQ(selector, 0x0101);
    EXPECT_EQ(dt::read_dt_transfer_flags(&flags, h()), dt::kDone);
    EXPECT_EQ(flags, 0x5A);

    // A word with its top bit set is refused with -1 and not handed out, so 0x7FFF is the last
    // value accepted. The marker 0xDDDD has that bit set itself and cannot be mistaken for an
    // accepted word.
    const struct {
        uint16_t raw;
        int32_t result;
        uint16_t word;
    } cases[] = {{0, 0, 0}, {0x0042, 0, 0x0042}, {0x7FFF, 0, 0x7FFF}, {0x8000, -1, 0xDDDD}, {0xFFFF, -1, 0xDDDD}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        sim::table_put_u16(node(), 153, 2, c.raw);
        uint16_t word = 0xDDDD;
        EXPECT_EQ(dt::read_dt_dtsv_word(&word, h()), c.result);
        EXPECT_EQ(word, c.word);
    }
}

TEST_F(NodeTables, WithoutTable153TransfersStayOrdinary) {
    sim::NodeModel m = model();
    m.table_153 = false;
    restart(m);
    // None of these starts at 0. Without the table, selector and flags have to be written as 0,
    // while the data server word has no default and has to stay as it is.
    uint16_t selector = 0xFFFF, word = 0xDDDD;
    uint8_t flags = 0xFF;
    EXPECT_EQ(dt::read_dt_transfer_channel(&selector, h()), dt::kDone);
    EXPECT_EQ(selector, 0);
    EXPECT_EQ(dt::read_dt_transfer_flags(&flags, h()), dt::kDone);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(dt::read_dt_dtsv_word(&word, h()), dt::kAbsent);
    EXPECT_EQ(word, 0xDDDD);
}

// ---- Flash-ROM directory ----

class FlashDirectory : public NodeTables {
   protected:
    static constexpr uint32_t kEntrySize = 48;
    // Builds table 159: the pointer to the entries at +4, a word at +8, the entry count 3 at +12
    // and eight 16-bit layout values from +16, which end at byte 32, the size of the table. The
    // entries themselves lie in kArea. Their values are a base plus the entry index, so a wrong
    // field and a wrong entry both show.
    void SetUp() override {
        NodeTables::SetUp();
        sim::add_table(node(), 159, 32);
        sim::table_put_u32(node(), 159, 4, kArea);
        sim::table_put_u32(node(), 159, 8, 17);
        sim::table_put_u32(node(), 159, 12, 3);
        // Entry size, then where each field lies in an entry; the in-use byte
        // sits on an odd offset and the fields are not in their table order.
        const uint16_t layout[8] = {kEntrySize, 0, 2, 4, 7, 6, 8, 16};
        // The fifth and sixth values, 7 and 6, place the in-use byte behind the type byte; a
        // reader that assumed rising offsets would swap the two.
        for (uint32_t i = 0; i < 8; ++i) sim::table_put_u16(node(), 159, 16 + 2 * i, layout[i]);
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t at = kAreaOffset + kEntrySize * e;
            node().put_u16(kAreaSpace, at + 0, static_cast<uint16_t>(0x1800 + e));
            node().put_u16(kAreaSpace, at + 2, static_cast<uint16_t>(0x2000 + e));
            node().put_u16(kAreaSpace, at + 4, static_cast<uint16_t>(0x2200 + e));
            node().poke(kAreaSpace, at + 6, static_cast<uint8_t>(0x60 + e));  // type
            node().poke(kAreaSpace, at + 7, static_cast<uint8_t>(0x70 + e));  // in use
            char name[8] = {'F', 'I', 'L', 'E', '-', static_cast<char>('1' + e), 'X', 'Y'};
            node().put_bytes(kAreaSpace, at + 8, name, 8);
            node().put_u16(kAreaSpace, at + 16, static_cast<uint16_t>(0x3000 + e));
        }
    }
};

TEST_F(FlashDirectory, EntriesAreNumberedFromOne) {
    for (int16_t number : {1, 3}) {
        SCOPED_TRACE(number);
        // Number 3 is index 2 in the area, which makes its first word 0x1802.
        const uint16_t e = static_cast<uint16_t>(number - 1);
        dt::FromEntry entry{};
        EXPECT_EQ(dt::read_dt_from_entry(&entry, number, h()), dt::kDone);
        EXPECT_EQ(entry.wWord18, 0x1800 + e);
        EXPECT_EQ(entry.wWord20, 0x2000 + e);
        EXPECT_EQ(entry.wSize128k, 0x2200 + e);
        EXPECT_EQ(entry.cInUse, 0x70 + e);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Name), 8), "FILE-" + std::to_string(number) + "XY");
        EXPECT_EQ(entry.cType, 0x60 + e);
        EXPECT_EQ(entry.wWord30, 0x3000 + e);
    }
    uint32_t word = 0;
    EXPECT_EQ(dt::read_dt_from_word(&word, h()), dt::kDone);
    EXPECT_EQ(word, 17u);
}

TEST_F(FlashDirectory, RefusedEntriesWriteNothing) {
    const struct {
        int16_t number;
        uint32_t area;
        int32_t result;
    } cases[] = {
        {0, kArea, -4},
        {4, kArea, -4},  // count + 1
        {-1, kArea, -4},
        {4, 0, -4},  // the range test comes before the area test
        {2, 0, -1},
        {2, kArea, 0},  // its lowest byte is 0: only an area of 0 is refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " area " + std::to_string(c.area));
        sim::table_put_u32(node(), 159, 4, c.area);
        dt::FromEntry entry;
        // Marks each byte, so an untouched first word reads 0xEEEE.
        std::memset(&entry, 0xEE, sizeof entry);
        EXPECT_EQ(dt::read_dt_from_entry(&entry, c.number, h()), c.result);
        if (c.result != 0) {
            EXPECT_EQ(entry.wWord18, 0xEEEE);
        }
    }
    sim::remove_table(node(), 159);
    dt::FromEntry entry{};
    uint32_t word = 0;
    EXPECT_EQ(dt::read_dt_from_entry(&entry, 1, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_from_word(&word, h()), dt::kAbsent);
}

// ---- File SRAM and C-executor areas ----

TEST_F(NodeTables, FileSramKindsSelectTheirPair) {
    sim::add_table(node(), 129, 64);
    sim::add_table(node(), 179, 8);
    // Eight pairs of address and size, 8 bytes each, fill table 129. The index is part of both
    // values: kind 40 is expected to pick pair 6, at +48, with 0x80106000 and 0x106.
    for (uint32_t i = 0; i < 8; ++i) {
        sim::table_put_u32(node(), 129, 8 * i, 0x80100000u + 0x1000u * i);
        sim::table_put_u32(node(), 129, 8 * i + 4, 0x100u + i);
    }
    sim::table_put_u32(node(), 179, 0, 0x80900000u);
    sim::table_put_u32(node(), 179, 4, 0x900u);
    // Kind 24 takes pair 0, 35 to 40 take pairs 1 to 6, 53 takes pair 7 and 90 goes to table 179.
    // The kinds have gaps, so no single subtraction turns a kind into an index. Refused kinds
    // expect the starting values 1 and 2 back.
    const struct {
        int32_t kind;
        int32_t result;
        uint32_t address, size;
    } cases[] = {
        {24, 0, 0x80100000, 0x100}, {35, 0, 0x80101000, 0x101}, {36, 0, 0x80102000, 0x102},
        {37, 0, 0x80103000, 0x103}, {38, 0, 0x80104000, 0x104}, {39, 0, 0x80105000, 0x105},
        {40, 0, 0x80106000, 0x106}, {53, 0, 0x80107000, 0x107}, {90, 0, 0x80900000, 0x900},
        {25, -4, 1, 2},             {0, -4, 1, 2},              {-24, -4, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        uint32_t address = 1, size = 2;
        EXPECT_EQ(dt::read_dt_file_sram_area(c.kind, &address, &size, h()), c.result);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(size, c.size);
    }

    uint32_t address = 1, size = 2;
    sim::remove_table(node(), 179);
    EXPECT_EQ(dt::read_dt_file_sram_area(90, &address, &size, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_file_sram_area(24, &address, &size, h()), dt::kDone);
    sim::add_table(node(), 179, 8);
    sim::table_put_u32(node(), 179, 0, 0x80900000u);
    sim::remove_table(node(), 129);
    EXPECT_EQ(dt::read_dt_file_sram_area(53, &address, &size, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_file_sram_area(90, &address, &size, h()), dt::kDone);  // needs only table 179
    EXPECT_EQ(address, 0x80900000u);
    // Table 129 is missing at this point, yet the answer is kTooSmall and not kAbsent: the kind is
    // tested before a table is looked up.
    EXPECT_EQ(dt::read_dt_file_sram_area(25, &address, &size, h()), dt::kTooSmall);
}

TEST_F(NodeTables, CexecutorAreas) {
    uint32_t address = 0, size = 0;
    uint32_t words[5] = {};
    EXPECT_EQ(dt::read_dt_cexe_sram_area(&address, &size, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_cexe_info(0, words, h()), dt::kAbsent);

    sim::add_table(node(), 126, 8);
    sim::table_put_u32(node(), 126, 0, 0x80C00000);
    sim::table_put_u32(node(), 126, 4, 0x40000);
    EXPECT_EQ(dt::read_dt_cexe_sram_area(&address, &size, h()), dt::kDone);
    EXPECT_EQ(address, 0x80C00000u);
    EXPECT_EQ(size, 0x40000u);

    sim::add_table(node(), 175, 4);
    sim::table_put_u32(node(), 175, 0, kArea);
    // Six records of eight words, 32 bytes apart; word i of record k holds 0x100 * k + i.
    for (uint32_t k = 0; k < 6; ++k) {
        for (uint32_t i = 0; i < 8; ++i) node().put_u32(kAreaSpace, kAreaOffset + 32 * k + 4 * i, 0x100 * k + i);
    }
    for (int16_t kind : {0, 5}) {
        SCOPED_TRACE(kind);
        const uint32_t k = static_cast<uint32_t>(kind);
        // The fifth word is a guard: of a record's eight words the first four are copied, so kind
        // 5 gives 0x500 to 0x503 and leaves words[4] alone.
        std::fill(std::begin(words), std::end(words), 0xEEEEEEEE);
        EXPECT_EQ(dt::read_dt_cexe_info(kind, words, h()), dt::kDone);
        EXPECT_EQ(std::vector<uint32_t>(words, words + 5),
                  (std::vector<uint32_t>{0x100 * k, 0x100 * k + 1, 0x100 * k + 2, 0x100 * k + 3, 0xEEEEEEEE}));
    }
    // A negative kind would read before the array.
    std::fill(std::begin(words), std::end(words), 0xEEEEEEEE);
    EXPECT_EQ(dt::read_dt_cexe_info(-1, words, h()), dt::kTooSmall);
    EXPECT_EQ(words[0], 0xEEEEEEEEu);
}

TEST_F(NodeTables, MemoryCardStateAndSystemFolders) {
    uint8_t state = 0;
    uint16_t folders = 0;
    EXPECT_EQ(dt::read_dt_mcard_mount(&state, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_sysfolder_num(&folders, h()), dt::kAbsent);
    sim::add_table(node(), 127, 4);
    put_byte(127, 0, 0x03);
    put_byte(127, 1, 0x99);
    sim::add_table(node(), 165, 4);
    sim::table_put_u16(node(), 165, 0, 0x0123);
    EXPECT_EQ(dt::read_dt_mcard_mount(&state, h()), dt::kDone);
    EXPECT_EQ(state, 0x03);
    EXPECT_EQ(dt::read_dt_sysfolder_num(&folders, h()), dt::kDone);
    EXPECT_EQ(folders, 0x0123);
}

// ---- Service-block addresses ----

struct ServiceCase {
    const char* name;
    int32_t (*read)(uint32_t*, uint8_t, LibHandle*);
    int table;
};

// The readers in this list share one signature and one table layout, so a single test covers them
// and differs just by table number.
const ServiceCase kServices[] = {
    {"from_service_addr", dt::read_dt_from_service_addr, 180},
    {"mcard_list_addr", dt::read_dt_mcard_list_addr, 196},
    {"usb_list_addr", dt::read_dt_usb_list_addr, 237},
};

TEST_F(NodeTables, ServiceAddressesByKind) {
    for (const ServiceCase& s : kServices) {
        SCOPED_TRACE(s.name);
        uint32_t address = 0xEEEE;
        EXPECT_EQ(s.read(&address, 0, h()), dt::kAbsent);
        EXPECT_EQ(address, 0xEEEEu);  // absent: untouched

        sim::add_table(node(), s.table, 16);
        sim::table_put_u32(node(), s.table, 4, 0x8A000000);  // lowest byte 0 is still an address
        // A word that belongs to neither kind. Kind 0 reads +4 and kind 1 reads +12, so this value
        // would turn up if the step between kinds were taken as 4 bytes.
        sim::table_put_u32(node(), s.table, 8, 0x11111111);
        sim::table_put_u32(node(), s.table, 12, 0x8A004400);
        // Unlike a missing table, an unknown kind does write the output: the address becomes 0.
        const struct {
            uint8_t kind;
            int32_t result;
            uint32_t address;
        } cases[] = {{0, 0, 0x8A000000}, {1, 0, 0x8A004400}, {2, -1, 0}, {255, -1, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.kind);
            address = 0xEEEE;
            EXPECT_EQ(s.read(&address, c.kind, h()), c.result);
            EXPECT_EQ(address, c.address);
        }
        sim::table_put_u32(node(), s.table, 12, 0);
        address = 0xEEEE;
        // A stored address of 0 is handed out as 0 and also reported as kAbsent, so here kAbsent
        // does not mean that the output kept its old value.
        EXPECT_EQ(s.read(&address, 1, h()), dt::kAbsent);
        EXPECT_EQ(address, 0u);
    }
}

// ---- Node limits ----

TEST_F(NodeTables, NodeLimitsAndMaxima) {
    uint32_t v = 0;
    EXPECT_EQ(dt::read_dt_node_limit_a(&v, h()), dt::kDone);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(dt::read_dt_node_limit_b(&v, h()), dt::kDone);
    EXPECT_EQ(v, 12u);
    EXPECT_EQ(dt::read_dt_path_word48(&v, h(), 1), dt::kDone);
    EXPECT_EQ(v, 0x22220048u);
    EXPECT_EQ(dt::read_dt_path_word48(&v, h(), 0), dt::kDone);
    EXPECT_EQ(v, 0x11110048u);

    // The maxima come from the node's caches, which the open filled.
    sim::table_put_u32(node(), 0, 4, 48);
    sim::table_put_u32(node(), 166, 20, 16);
    // Still the numbers from the open, although the tables now say 48 and 16.
    EXPECT_EQ(dt::read_dt_max_axes(&v, h()), dt::kDone);
    EXPECT_EQ(v, 32u);
    EXPECT_EQ(dt::read_dt_max_spindles(&v, h()), dt::kDone);
    EXPECT_EQ(v, 8u);
    // -1 marks a cache as empty, so the next read goes to the controller and sees 48 and 16.
    h()->pNodeContext->iAxisMaxCache = -1;
    h()->pNodeContext->iSpindleMaxCache = -1;
    EXPECT_EQ(dt::read_dt_max_axes(&v, h()), dt::kDone);
    EXPECT_EQ(v, 48u);
    EXPECT_EQ(dt::read_dt_max_spindles(&v, h()), dt::kDone);
    EXPECT_EQ(v, 16u);

    sim::NodeModel m = model();
    m.table_166 = false;
    restart(m);
    v = 7;
    EXPECT_EQ(dt::read_dt_node_limit_a(&v, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_node_limit_b(&v, h()), dt::kAbsent);
    EXPECT_EQ(dt::read_dt_max_spindles(&v, h()), dt::kAbsent);
    EXPECT_EQ(v, 7u);
}

// ---- Number ranges ----

struct RangeRecord {
    // Both ends belong to the range: 1..10 is continued by a record that begins at 11.
    uint32_t first, last;
    uint16_t kind;
};

class NumberRanges : public NodeTables {
   protected:
    using Record = RangeRecord;
    // Writes table 92 afresh: a 32-bit record count, then records of 20 bytes. The size leaves
    // room for 16 records, so longer lists must not be passed.
    void put_records(const std::vector<Record>& records) {
        sim::add_table(node(), 92, 4 + 20 * 16);
        sim::table_put_u32(node(), 92, 0, static_cast<uint32_t>(records.size()));
        for (uint32_t i = 0; i < records.size(); ++i) {
            const uint32_t r = 4 + 20 * i;
            sim::table_put_u32(node(), 92, r + 0, records[i].first);
            sim::table_put_u32(node(), 92, r + 4, records[i].last);
            sim::table_put_u32(node(), 92, r + 8, 0xBAD0BAD0);  // words the reader skips
            sim::table_put_u32(node(), 92, r + 12, 0xBAD1BAD1);
            sim::table_put_u16(node(), 92, r + 16, records[i].kind);
            sim::table_put_u16(node(), 92, r + 18, 0xBAD2);
        }
    }
    // Reads with `capacity` and gives the stored ranges; the slot past the
    // capacity must stay as it was.
    std::vector<Record> read(uint16_t capacity, int32_t* result) {
        // One slot more than the reader is told of, so that a write just past the capacity is
        // caught inside the vector.
        std::vector<uint32_t> first(capacity + 1u, 0xEEEEEEEE), last(capacity + 1u, 0xEEEEEEEE);
        std::vector<uint16_t> kind(capacity + 1u, 0xEEEE);
        // Goes in as the capacity and comes back as the number of ranges stored.
        uint16_t count = capacity;
        *result = dt::read_dt_number_ranges(&count, first.data(), last.data(), kind.data(), h());
        EXPECT_EQ(first[capacity], 0xEEEEEEEEu);
        EXPECT_EQ(last[capacity], 0xEEEEEEEEu);
        EXPECT_EQ(kind[capacity], 0xEEEE);
        EXPECT_LE(count, capacity);
        std::vector<Record> out;
        // The second condition keeps the loop inside the vectors even if the count expectation
        // above has failed, as EXPECT does not stop the function.
        for (uint16_t i = 0; i < count && i < capacity; ++i) out.push_back({first[i], last[i], kind[i]});
        return out;
    }
};

// Turns ranges into one string, so a failing case prints both lists. Each range ends in a space,
// hence the trailing spaces in the expected strings.
std::string text(const std::vector<RangeRecord>& rs) {
    std::string s;
    for (const auto& r : rs) s += std::to_string(r.first) + ".." + std::to_string(r.last) + "/" + std::to_string(r.kind) + " ";
    return s;
}

TEST_F(NumberRanges, AdjacentRecordsMergeWhateverTheirKind) {
    const std::vector<Record> example = {{1, 10, 1}, {11, 20, 2}, {30, 40, 1}};
    // A merged range keeps the kind of its first record: 1..10/1 and 11..20/2 give 1..20/1. In the
    // third case one slot takes 1..5, 6..9 and 10..12, and 20 would need a second slot. In the
    // fourth, 20..30 does not fit, so 6..9 is not reached although it would continue 1..5.
    const struct {
        const char* name;
        std::vector<Record> records;
        uint16_t capacity;
        std::string ranges;
    } cases[] = {
        {"ranges of two kinds", example, 8, "1..20/1 30..40/1 "},
        {"capacity ends the reading", example, 1, "1..20/1 "},
        {"records that continue the last range still merge when full",
         {{1, 5, 3}, {6, 9, 4}, {10, 12, 5}, {20, 30, 6}, {31, 40, 7}}, 1, "1..12/3 "},
        {"reading ends at the first range that does not fit",
         {{1, 5, 3}, {20, 30, 6}, {31, 40, 7}, {6, 9, 4}}, 1, "1..5/3 "},
        {"no merge backwards or across a gap", {{11, 20, 1}, {1, 10, 2}, {22, 30, 3}}, 8, "11..20/1 1..10/2 22..30/3 "},
        {"no records", {}, 8, ""},
        {"exactly full", {{1, 1, 1}, {3, 3, 2}, {5, 5, 3}}, 3, "1..1/1 3..3/2 5..5/3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_records(c.records);
        int32_t result = 99;
        const std::vector<Record> got = read(c.capacity, &result);
        EXPECT_EQ(result, dt::kDone);
        EXPECT_EQ(text(got), c.ranges);
    }
}

TEST_F(NumberRanges, RefusedReads) {
    uint32_t first[1] = {}, last[1] = {};
    uint16_t kind[1] = {};
    uint16_t count = 1;
    EXPECT_EQ(dt::read_dt_number_ranges(&count, first, last, kind, h()), dt::kAbsent);
    EXPECT_EQ(count, 1);
    put_records({{1, 2, 3}});
    count = 0;
    EXPECT_EQ(dt::read_dt_number_ranges(&count, first, last, kind, h()), dt::kTooSmall);
    EXPECT_EQ(count, 0);
    // A record count the reader's count cannot describe is not followed.
    sim::table_put_u32(node(), 92, 0, 0x10000);
    count = 1;
    // Counts the transfers of the call: fewer than 10 shows that the reader gave up on the count
    // itself and did not walk through 65536 records.
    const uint64_t start = ctrl().transfers;
    EXPECT_EQ(dt::read_dt_number_ranges(&count, first, last, kind, h()), -7);
    EXPECT_EQ(count, 1);
    EXPECT_LT(ctrl().transfers - start, 10u);
}

// ---- Area of data table 185 ----

TEST_F(NodeTables, ActposWordsOfNeighbouringPathsOverlap) {
    uint32_t words[7] = {};
    EXPECT_EQ(dt::read_dt_actpos_w(words, h(), 0), dt::kAbsent);
    sim::add_table(node(), 185, 4);
    sim::table_put_u32(node(), 185, 0, kArea);
    for (uint32_t i = 0; i < 10; ++i) node().put_u32(kAreaSpace, kAreaOffset + 4 * i, 0xA0 + i);
    for (int32_t path : {0, 1}) {
        SCOPED_TRACE(path);
        // Six words per path with a step of two: path 0 gets 0xA0 to 0xA5 and path 1 gets 0xA2 to
        // 0xA7, so four words are common to both. words[6] is the guard.
        std::fill(std::begin(words), std::end(words), 0xEEEEEEEE);
        EXPECT_EQ(dt::read_dt_actpos_w(words, h(), path), dt::kDone);
        std::vector<uint32_t> want;
        for (uint32_t i = 0; i < 6; ++i) want.push_back(0xA0 + 2 * static_cast<uint32_t>(path) + i);
        want.push_back(0xEEEEEEEE);
        EXPECT_EQ(std::vector<uint32_t>(words, words + 7), want);
    }
}

}  // namespace

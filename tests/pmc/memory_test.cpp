// PMC memory in its three byte orders, checked against the link transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/link.h"
#include "src/pmc/core/memory.h"
#include "tests/pmc/pmc_fixture.h"

namespace {

using pmctest::PmcTest;

// Pokes a run of known bytes into the simulated controller and checks, for reads and writes in
// each byte order, both the value moved and the exact link transfers used to move it. Each table
// case runs inside transfers(), which turns the controller's log into strings such as "R2 @6", so
// a change in splitting, order or address fails even when the value stays right. Values follow
// from the fill in SetUp: controller byte n past kBase holds 0x10 + n until a test writes over it.
constexpr uint16_t kSpace = 6;
constexpr uint32_t kBase = 0x2000;
// Turns an offset from kBase into the link address the memory functions take. The node0() calls
// use the space and kBase + offset directly instead, so one offset names the same place on both
// sides.
constexpr uint32_t link(uint32_t offset) { return sim::link_address(kSpace, kBase + offset); }

// Holds one open handle with its PMC handle area for each test. The fill is poked into the node
// directly, not written through the functions under test, so a fault shared by reads and writes
// can't hide itself.
class PmcMemoryTest : public PmcTest {
   protected:
    // The base fixture goes first because open() and node0() need its simulated node.
    void SetUp() override {
        PmcTest::SetUp();
        h = open();
        w = hwa(h);
        // Controller bytes 0x10, 0x11, ... from kBase on.
        for (uint32_t i = 0; i < 16; ++i) node0().poke(kSpace, kBase + i, static_cast<uint8_t>(0x10 + i));
    }
    // The handle is freed before the base fixture takes the node away.
    void TearDown() override {
        cnc_freelibhndl(h);
        PmcTest::TearDown();
    }
    // The transfers of `run` as "R1 @offset" / "W2 @offset" (offsets from kBase).
    std::vector<std::string> transfers(const std::function<void()>& run) {
        // Clearing first and logging only around `run` keeps the transfers of the open and of
        // earlier cases out of the result.
        ctrl().clear_log();
        ctrl().logging = true;
        run();
        ctrl().logging = false;
        std::vector<std::string> out;
        for (const sim::Transfer& t : ctrl().log) {
            char buf[32];
            // The offset is printed in uppercase hex without a prefix, the length in decimal. The
            // subtraction is unsigned, so an address below kBase would show up as a huge offset
            // rather than a negative one.
            std::snprintf(buf, sizeof buf, "%c%u @%X", t.op == sim::Op::Read ? 'R' : 'W', t.length,
                          sim::offset_of(t.address) - kBase);
            out.push_back(buf);
        }
        return out;
    }

    uint16_t h = 0;
    pmc::PmcHandleWorkArea* w = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(PmcMemoryTest, OrderedReadsSplitAtTheAlignmentAndGiveTheirValues) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. The u16 and u8
        // readers are widened to u32 so that one table serves all widths.
        uint32_t (*read)(pmc::PmcHandleWorkArea*, uint32_t);
        uint32_t offset;
        uint32_t value;
        Strings sequence;
    } const cases[] = {
        {"be u32 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_be_u32(a, x); }, 1,
         0x11121314, {"R1 @0", "R2 @2", "R1 @5"}},
        {"be u32 even", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_be_u32(a, x); }, 2,
         0x12131415, {"R2 @2", "R2 @4"}},
        {"be u32 aligned", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_be_u32(a, x); }, 4,
         0x14151617, {"R4 @4"}},
        {"be u16 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_be_u16(a, x); },
         3, 0x1314, {"R1 @2", "R1 @5"}},
        {"be u16 even", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_be_u16(a, x); },
         6, 0x1617, {"R2 @6"}},
        {"be u8", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_be_u8(a, x); }, 6, 0x16,
         {"R1 @7"}},
        {"le u32 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_le_u32(a, x); }, 1,
         0x14131211, {"R1 @0", "R2 @2", "R1 @5"}},
        {"le u32 even", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_le_u32(a, x); }, 2,
         0x15141312, {"R2 @2", "R2 @4"}},
        {"le u32 aligned", [](pmc::PmcHandleWorkArea* a, uint32_t x) { return pmc::rd_pmcmem_le_u32(a, x); }, 8,
         0x1B1A1918, {"R4 @8"}},
        {"le u16 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_le_u16(a, x); },
         3, 0x1413, {"R1 @2", "R1 @5"}},
        {"le u16 even", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_le_u16(a, x); },
         6, 0x1716, {"R2 @6"}},
        // The link's own order: a u16 arrives as the controller's word.
        {"link u16", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_u16(a, x); }, 6,
         0x1617, {"R2 @6"}},
        {"link u8", [](pmc::PmcHandleWorkArea* a, uint32_t x) -> uint32_t { return pmc::rd_pmcmem_u8(a, x); }, 6, 0x17,
         {"R1 @6"}},
    };
    // A single byte lies at the other address of its 16-bit word: link address 0 gives controller
    // byte 1. So "be u32 odd" at offset 1 takes byte 0x11 from @0, the word 0x12 0x13 from @2 and
    // byte 0x14 from @5, and joins them to 0x11121314. The little-endian reader makes the same
    // three transfers and joins them the other way round, to 0x14131211.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t v = 0;
        // The read happens inside transfers(), so v holds its value only after this line.
        EXPECT_EQ(transfers([&] { v = k.read(w, link(k.offset)); }), k.sequence);
        EXPECT_EQ(v, k.value) << std::hex << v;
    }
}

TEST_F(PmcMemoryTest, OrderedWritesGoOutInAscendingTransfersAndReadBack) {
    struct Case {
        const char* name;
        // The value is passed as u32 for each width; the u16 lambdas cut 0xA1B2C3D4 down to
        // 0xC3D4, which is why their cases expect only two bytes.
        void (*write)(pmc::PmcHandleWorkArea*, uint32_t, uint32_t);
        uint32_t offset;
        Strings sequence;
        std::vector<uint8_t> bytes;  // controller bytes from the offset on
    } const cases[] = {
        {"be u32 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_be_u32(a, x, v); }, 1,
         {"W1 @0", "W2 @2", "W1 @5"}, {0xA1, 0xB2, 0xC3, 0xD4}},
        {"be u32 even", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_be_u32(a, x, v); }, 2,
         {"W2 @2", "W2 @4"}, {0xA1, 0xB2, 0xC3, 0xD4}},
        {"be u32 aligned", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_be_u32(a, x, v); },
         4, {"W4 @4"}, {0xA1, 0xB2, 0xC3, 0xD4}},
        {"be u16 odd",
         [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_be_u16(a, x, static_cast<uint16_t>(v)); },
         3, {"W1 @2", "W1 @5"}, {0xC3, 0xD4}},
        {"le u32 odd", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_le_u32(a, x, v); }, 1,
         {"W1 @0", "W2 @2", "W1 @5"}, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"le u32 even", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_le_u32(a, x, v); }, 6,
         {"W2 @6", "W2 @8"}, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"le u32 aligned", [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_le_u32(a, x, v); },
         8, {"W4 @8"}, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"le u16 odd",
         [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_le_u16(a, x, static_cast<uint16_t>(v)); },
         5, {"W1 @4", "W1 @7"}, {0xD4, 0xC3}},
        {"le u16 even",
         [](pmc::PmcHandleWorkArea* a, uint32_t x, uint32_t v) { pmc::wr_pmcmem_le_u16(a, x, static_cast<uint16_t>(v)); },
         6, {"W2 @6"}, {0xD4, 0xC3}},
    };
    // The cases share one memory and overwrite each other's bytes, so only the bytes each case has
    // just written are compared.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(transfers([&] { k.write(w, link(k.offset), 0xA1B2C3D4); }), k.sequence);
        std::vector<uint8_t> now(k.bytes.size());
        // Reads the controller's bytes straight from the node, in address order and without the
        // link, so the check does not rest on the readers.
        node0().get_bytes(kSpace, kBase + k.offset, now.data(), static_cast<uint32_t>(now.size()));
        EXPECT_EQ(now, k.bytes);
    }
}

// With the fill, offset 2 reads as 0x1213 in one family and 0x1312 in the other. Pointer reads are
// big-endian too and also set the top bit, which marks a link address.
TEST_F(PmcMemoryTest, TheTwoOrderedFamiliesSeeEachOthersWordsSwapped) {
    for (uint32_t offset : {0u, 2u, 6u}) {
        const uint16_t be = pmc::rd_pmcmem_be_u16(w, link(offset));
        const uint16_t le = pmc::rd_pmcmem_le_u16(w, link(offset));
        EXPECT_EQ(le, static_cast<uint16_t>((be << 8) | (be >> 8))) << offset;
    }
    // A table word 0x00604000 is the controller directory's link address.
    node0().put_u32(kSpace, kBase + 12, 0x00604000);
    EXPECT_EQ(pmc::rd_pmcmem_be_ptr(w, link(12)), 0x80604000u);
}

TEST_F(PmcMemoryTest, BlocksMoveElementByElementAndAnEmptyOneMovesNothing) {
    uint8_t bytes[3] = {};
    // Controller bytes 1, 2 and 3 lie at link addresses 0, 3 and 2, so the transfers are not in
    // ascending order although the elements are.
    EXPECT_EQ(transfers([&] { pmc::rd_pmcmem_be_blk8(w, link(1), bytes, 3); }), (Strings{"R1 @0", "R1 @3", "R1 @2"}));
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[2], 0x13);
    uint16_t words[2] = {};
    EXPECT_EQ(transfers([&] { pmc::rd_pmcmem_le_blk16(w, link(4), words, 2); }), (Strings{"R2 @4", "R2 @6"}));
    EXPECT_EQ(words[1], 0x1716);
    const uint8_t out[2] = {0xEE, 0xDD};
    // The same swap applies to writes: 0xEE for byte 8 goes to @9, 0xDD for byte 9 to @8.
    EXPECT_EQ(transfers([&] { pmc::wr_pmcmem_be_blk8(w, link(8), out, 2); }), (Strings{"W1 @9", "W1 @8"}));
    EXPECT_EQ(node0().peek(kSpace, kBase + 9), 0xDD);

    // A count of 0 must not touch the link at all, whether the block is read, written or moved
    // raw.
    EXPECT_TRUE(transfers([&] {
                    pmc::rd_pmcmem_be_blk8(w, link(0), bytes, 0);
                    pmc::wr_pmcmem_le_blk32(w, link(0), out, 0);
                    pmc::rd_pmcmem_raw_blk(w, link(0), bytes, 0);
                }).empty());
    // The signal memory's single transfers move the whole run at once.
    uint8_t run[6] = {};
    // The count is in 16-bit units, so 3 gives one transfer of 6 bytes. Nothing is reordered: each
    // word arrives with its two bytes swapped, 0x13 before 0x12.
    EXPECT_EQ(transfers([&] { pmc::rd_pmcmem_raw_blk16(w, link(2), run, 3); }), (Strings{"R6 @2"}));
    EXPECT_EQ(run[0], 0x13);
    EXPECT_EQ(run[1], 0x12);
}

TEST_F(PmcMemoryTest, AllOnesReadWithTheLinkUpIsAValueAndWithItDownALinkFailure) {
    // Offset 0x20 lies beyond the 16 filled bytes, so it gets its own 0xFF.
    node0().poke(kSpace, kBase + 0x20, 0xFF);
    EXPECT_EQ(pmc::rd_pmcmem_be_u8(w, link(0x20)), 0xFF);
    ctrl().fail_link_after(1);
    // A dead link also reads as all ones, so the value alone can't tell the two cases apart; only
    // the state of the link decides between a value and the exception.
    EXPECT_THROW(pmc::rd_pmcmem_be_u8(w, link(0x20)), frame::LinkDownException);
    // The link must be up again before TearDown frees the handle.
    ctrl().heal_link();
}

}  // namespace

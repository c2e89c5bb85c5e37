// PMC signals by range, by address and in the CNC signal areas, and the
// listings of a path's areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/pmc/core/signals.h"
#include "tests/pmc/pmc_signal_fixture.h"

namespace {

using namespace pmctest;

// Checks the PMC signal services against a simulated node: a test plants bytes in an area, calls a
// service on the handle h, then compares the result code and the caller's buffer. Refusals are
// listed in tables of cases, and SCOPED_TRACE names the failing row. Buffers are often prefilled
// with 0xEE or a marker count, so a field the call left alone can be told from one it wrote. The
// tests with writes also read the area back, to show that a refused write changed nothing.
constexpr uint16_t kCodeG = 0, kCodeY = 2, kCodeX = 3, kCodeA = 4, kCodeR = 5, kCodeD = 9, kCodeNone = 14;

// Rows that break two rules at once fix the order of the checks. Code 14 with type 3 and room for
// 1 of 100 bytes gives 4, so the type is checked before the room; the same row with type 0 gives
// 2, so the room is checked before the code.
TEST_F(SignalTest, RangeReadChecksLengthRoomTypeCodeAndRangeInThatOrder) {
    for (uint32_t k = 0; k < 8; ++k) set_area_byte(kR, k, static_cast<uint8_t>(0xA0 + k));
    struct Case {
        const char* name;
        // length counts an 8-byte header plus the data, so 9 has room for one byte and 12 for
        // four. Bytes 98 to 101 all exist, yet the run gives 3 because R is split at byte 100 into
        // two records and a run must stay inside one.
        uint16_t code, type, first, last, length;
        int16_t result;
    } const cases[] = {
        {"length 7 leaves the record", kCodeR, 0, 0, 0, 7, 2},
        {"length 8 has no room for one byte", kCodeR, 0, 0, 0, 8, 2},
        {"length 9 reads one byte", kCodeR, 0, 0, 0, 9, 0},
        {"bad type wins over short room", kCodeNone, 3, 0, 99, 9, 4},
        {"short room wins over a bad code", kCodeNone, 0, 0, 99, 9, 2},
        {"bad code with room", kCodeNone, 0, 0, 0, 9, 4},
        {"run past the records of the letter", kCodeR, 0, 199, 200, 10, 3},
        {"a run crossing two records of one letter", kCodeR, 0, 98, 101, 12, 3},
        {"last = first - 1 moves nothing", kCodeR, 0, 5, 4, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PmcRangeRecord rec;
        std::memset(&rec, 0xEE, sizeof rec);
        EXPECT_EQ(pmc_rdpmcrng(h, c.code, c.type, c.first, c.last, c.length, &rec), c.result);
        // Below 8 the record must stay untouched. From 8 on the header is filled in even when the
        // call fails: length 8 gives 2, but wAreaCode already holds the requested code.
        if (c.length < 8) {
            EXPECT_EQ(rec.wAreaCode, 0xEEEE);
        } else {
            EXPECT_EQ(rec.wAreaCode, c.code);
            EXPECT_EQ(rec.wLastByte, c.last);
        }
        if (std::string(c.name) == "length 9 reads one byte") {
            EXPECT_EQ(rec.u.cData[0], 0xA0);
        }
    }
}

TEST_F(SignalTest, RangeReadsCutOddRunsToWholeElementsAndReachTheSecondRecordOfALetter) {
    for (uint32_t k = 0; k < 6; ++k) set_area_byte(kR, k, static_cast<uint8_t>(0x10 + k));
    set_area_byte(kR2, 0, 0x55);
    set_area_byte(kR2, 1, 0x66);

    PmcRangeRecord rec;
    std::memset(&rec, 0xEE, sizeof rec);
    // Bytes 0 to 4 are five bytes, which type 1 cuts to two whole 2-byte elements. Four bytes
    // arrive, and the last two of the six places keep their 0xEE.
    ASSERT_EQ(pmc_rdpmcrng(h, kCodeR, 1, 0, 4, 8 + 6, &rec), 0);
    EXPECT_EQ(std::vector<uint8_t>(rec.u.cData, rec.u.cData + 6), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0xEE, 0xEE}));

    // Byte 100 is the first byte of the second R record, so it must come from offset 0 of kR2 and
    // not from offset 100 of kR.
    ASSERT_EQ(pmc_rdpmcrng(h, kCodeR, 0, 100, 101, 8 + 2, &rec), 0);
    EXPECT_EQ(rec.u.cData[0], 0x55);
    EXPECT_EQ(rec.u.cData[1], 0x66);

    std::memset(&rec, 0xEE, sizeof rec);
    set_area_byte(kD, 10, 0x77);  // byte 40000
    // 40000 does not fit in a signed 16-bit number, but the read takes it as unsigned and finds
    // it. The write test expects 3 for the same byte.
    ASSERT_EQ(pmc_rdpmcrng(h, kCodeD, 0, 40000, 40000, 9, &rec), 0);
    EXPECT_EQ(rec.u.cData[0], 0x77);
}

TEST_F(SignalTest, RangeWritesHonourTheReadOnlyAttributeAndTakeByteNumbersAsSigned) {
    struct Case {
        const char* name;
        uint16_t code;
        uint32_t area;
        uint16_t first;
        int16_t result;
    } const cases[] = {
        {"read-only X", kCodeX, kX, 0, 4},
        {"read-only but range-writable A", kCodeA, kA, 0, 0},
        {"plain Y", kCodeY, kY, 3, 0},
        {"byte 40000 is negative here", kCodeD, kD, 40000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The D area starts at byte 39990, so byte 40000 lies at offset 10. The other rows use the
        // byte number itself as the offset.
        const uint32_t k = c.code == kCodeD ? 10 : c.first;
        set_area_byte(c.area, k, 0);
        PmcRangeRecord rec{};
        rec.wAreaCode = c.code;
        rec.wDataType = 0;
        rec.wFirstByte = c.first;
        rec.wLastByte = c.first;
        rec.u.cData[0] = 0x5A;
        EXPECT_EQ(pmc_wrpmcrng(h, 9, &rec), c.result);
        // The byte was cleared before the call, so a 0 here proves that a refused write stored
        // nothing.
        EXPECT_EQ(area_byte(c.area, k), c.result == 0 ? 0x5A : 0);
    }
    // An empty run still meets the area's lock.
    PmcRangeRecord empty{};
    empty.wAreaCode = kCodeX;
    empty.wFirstByte = 5;
    empty.wLastByte = 4;
    // Length 8 is the header alone, enough for a run of no bytes. The result is still 4 on X,
    // while the same empty run on Y gives 0.
    EXPECT_EQ(pmc_wrpmcrng(h, 8, &empty), 4);
    empty.wAreaCode = kCodeY;
    EXPECT_EQ(pmc_wrpmcrng(h, 8, &empty), 0);

    PmcRangeRecord words{};
    words.wAreaCode = kCodeG;
    words.wDataType = 2;
    words.wFirstByte = 4;
    words.wLastByte = 11;
    // Type 2 has 4-byte elements, so bytes 4 to 11 hold two of them and the length is 8 + 8. The
    // low byte goes first: 0x11 lands in byte 4 and 0x88 in byte 11.
    words.u.dwData[0] = 0x44332211;
    words.u.dwData[1] = 0x88776655;
    ASSERT_EQ(pmc_wrpmcrng(h, 16, &words), 0);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(area_byte(kG, 4 + k), 0x11 * (k + 1)) << k;
}

TEST_F(SignalTest, AreaListingsInCodeOrderAndOnAPathWithoutConfiguration) {
    PmcRangeInfoRecord rec{};
    ASSERT_EQ(pmc_rdpmcinfo(h, 0xFFFF, &rec), 0);
    std::string letters;
    for (int i = 0; i < rec.sCount; ++i) letters += static_cast<char>(rec.Entry[i].cLetter);
    // R appears twice because the listing has one entry per record, not per letter. This puts D at
    // index 10 and Z at index 14 in the checks below.
    EXPECT_EQ(letters, "GFYXARRTKCDMNEZ");
    EXPECT_EQ(rec.Entry[1].cAttribute, 0x80);
    EXPECT_EQ(rec.Entry[10].wFirstByte, 39990);
    EXPECT_EQ(rec.Entry[10].wLastByte, 40009);
    EXPECT_EQ(rec.Entry[14].wLastByte, 0);  // Z has size 0

    ASSERT_EQ(pmc_rdpmcinfo(h, kCodeR, &rec), 0);
    EXPECT_EQ(rec.sCount, 2);
    EXPECT_EQ(rec.Entry[1].wFirstByte, 100);

    // The selection stays with the handle, so the checks that need the first path have to come
    // before it.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    ASSERT_EQ(pmc_rdpmcinfo(h, kCodeG, &rec), 0);  // no G on this path
    EXPECT_EQ(rec.sCount, 0);

    hwa(h)->wCurrentPath = 3;  // as a path the node does not have
    // The marker 99 separates two outcomes: listing everything succeeds and writes a count of 0,
    // while asking for one letter fails with 1 and leaves the count alone.
    rec.sCount = 99;
    EXPECT_EQ(pmc_rdpmcinfo(h, 0xFFFF, &rec), 0);
    EXPECT_EQ(rec.sCount, 0);
    rec.sCount = 99;
    EXPECT_EQ(pmc_rdpmcinfo(h, kCodeR, &rec), 1);
    EXPECT_EQ(rec.sCount, 99);
}

// More records of one letter than a listing has places for.
class CrowdedAreaTest : public SignalTest {
    // Replaces the model's areas with 70 adjoining R records of 4 bytes each, six more than a
    // listing can hold.
    void adjust(sim::PmcModel& m) override {
        m.areas.clear();
        for (uint32_t i = 0; i < 70; ++i) {
            sim::PmcAreaModel a;
            a.letter = 'R';
            a.first_byte = 4 * i;
            a.bytes = 4;
            m.areas.push_back(a);
        }
    }
};

TEST_F(CrowdedAreaTest, AListingStopsAtItsSixtyFourPlaces) {
    pmc::PmcInfo info{};
    for (uint16_t code : {kCodeR, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(code);
        // Goes to the inner function through pmc_front, because it shows the 64 entries filled
        // before result 2. The exported call below leaves the caller's record as it was.
        const int16_t rc = pmc::pmc_front(h, [&](LibHandle* rec) { return pmc::rd_pmc_info(rec, code, &info); });
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(info.dwCount, 64u);
        // Entry 63 starts at byte 4 * 63 = 252, so the listing keeps the first 64 records in
        // order.
        EXPECT_EQ(info.Entry[63].dwFirstByte, 4u * 63);
    }
    PmcRangeInfoRecord rec{};
    rec.sCount = 7;
    EXPECT_EQ(pmc_rdpmcinfo(h, kCodeR, &rec), 2);
    EXPECT_EQ(rec.sCount, 7);
}

TEST_F(SignalTest, AddressEntriesAreBoundedWithoutWrapping) {
    uint32_t n = 0;
    ASSERT_EQ(pmc_get_number_of_address_entries(h, &n), 0);
    EXPECT_EQ(n, 15u);
    PmcAddressEntry e[3] = {};
    ASSERT_EQ(pmc_get_address_entry(h, 5, 2, e), 0);
    EXPECT_EQ(e[0].wLetter, 'R');
    EXPECT_EQ(e[1].dwFirstByte, 100u);
    EXPECT_EQ(e[1].dwByteCount, 100u);

    // The sums are chosen to overflow: 0xFFFFFFFF + 1 wraps to 0 in 32 bits, and 1 + 0x7FFFFFFF
    // turns negative when signed. A plain first + count comparison could let them through. First
    // 15 with count 0 is allowed, as it only touches the end.
    struct Case {
        uint32_t first, count;
        int16_t result;
    } const cases[] = {{15, 0, 0}, {15, 1, 3}, {0x7FFFFFFF, 1, 3}, {1, 0x7FFFFFFF, 3}, {0xFFFFFFFF, 1, 3}, {0, 0xFFFFFFFF, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::memset(e, 0xEE, sizeof e);
        EXPECT_EQ(pmc_get_address_entry(h, c.first, c.count, e), c.result);
        EXPECT_EQ(e[0].wLetter, 0xEEEE);
    }
    EXPECT_EQ(pmc_get_address_entry(h, 0, 1, nullptr), 5);
}

TEST_F(SignalTest, CncSignalAreasRefuseBadPathsKindsAndRangesWithoutATransfer) {
    struct Case {
        const char* name;
        bool write;
        uint16_t path, kind;
        uint32_t first, count;
        int16_t result;
    } const cases[] = {
        {"CNC path 0", false, 0, 0, 0, 1, 11},
        {"CNC path 11", false, 11, 0, 0, 1, 11},
        {"a CNC path without areas", false, 3, 0, 0, 1, 11},
        {"kind 2", false, 1, 2, 0, 1, 4},
        {"writing kind 1", true, 1, 1, 0, 1, 4},
        {"a negative count", false, 1, 0, 0, 0xFFFFFFFF, 2},
        {"first 1 and a huge count", false, 1, 0, 1, 0x7FFFFFFF, 3},
        {"first at the size", false, 1, 1, 128, 0, 3},
        {"a negative first", true, 1, 0, 0xFFFFFFFF, 1, 3},
    };
    uint8_t data[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log covers only this call, so an empty list of PMC memory transfers shows that the
        // refusal came before any access. That is also why 8 bytes of data are enough for the huge
        // counts.
        const auto log = transfers([&] {
            EXPECT_EQ(c.write ? pmc_write_cnc_dido(h, c.path, c.kind, c.first, c.count, data)
                              : pmc_read_cnc_dido(h, c.path, c.kind, c.first, c.count, data),
                      c.result);
        });
        EXPECT_TRUE(pmc_memory(log).empty());
    }

    const uint8_t out[3] = {7, 8, 9};
    ASSERT_EQ(pmc_write_cnc_dido(h, 2, 0, 253, 3, const_cast<uint8_t*>(out)), 0);
    uint8_t back[3] = {};
    ASSERT_EQ(pmc_read_cnc_dido(h, 2, 0, 253, 3, back), 0);
    EXPECT_EQ(std::memcmp(back, out, 3), 0);
    // CNC paths count from 1 in the calls but from 0 in the layout, so path 2 is index 1.
    const uint32_t area = layout().cnc_area[1][0];
    // The node keeps the two bytes of each pair swapped, hence the ^ 1. Signal byte 254 is the
    // second one written, so its value is 8.
    EXPECT_EQ(node0().peek(sim::space_of(area), (sim::offset_of(area) + 254) ^ 1u), 8);
    EXPECT_EQ(pmc_read_cnc_dido(h, 1, 1, 125, 3, back), 0);  // area 1 is 128 bytes, read only
    // 125 + 3 just reaches the size of 128; 126 + 3 = 129 is one byte too far.
    EXPECT_EQ(pmc_read_cnc_dido(h, 1, 1, 126, 3, back), 3);
}

}  // namespace

// Attribute queries, conversions, area records, timer types, runs of PMC
// memory and the instruction monitor.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/pmc/address_fixture.h"

namespace {

using namespace pmctest;
using sim::AddressArea;

// Checks the calls that work on an address rather than on its text, against areas and attributes
// that the fixture sets up. The tests compare result codes and outputs, and where memory matters
// they look into the simulated areas directly to confirm where a value landed. Outputs are given
// recognisable values first, so a refusal shows whether it left them alone or cleared them. Some
// tests select another path midway, and the later calls in that test depend on it.
class AttrsTest : public AddressTest {};

TEST_F(AttrsTest, AttributeQueriesTestOneBitEach) {
    struct Case {
        const char* what;
        uint32_t adr;
        int16_t writable, bit_accessible, visible, effective;
    };
    // Result 0 means that the attribute holds, and 4 that the area's attribute byte denies it:
    // 0x40 on K turns just the bit query to 4. Code 4 also stands for an address without an area
    // record, so the two cannot be told apart by the code. A bad path gives 1 and a byte outside
    // the records 3.
    const Case cases[] = {
        {"R", adr(kAtR, 10), 0, 0, 0, 0},
        {"A 0x90", adr(kAtA, 10), 4, 0, 0, 0},
        {"K 0x40", adr(kAtK, 1), 0, 4, 0, 0},
        {"M 0x20", adr(kAtM, 1), 0, 0, 4, 0},
        {"outside X", adr(kAtX, 200), 3, 3, 3, 3},
        {"no letter", adr(13, 1), 4, 4, 4, 4},
        {"no record of the letter", adr(kAtC, 1), 4, 4, 4, 4},
        {"path 4", adr(kAtR, 1, 0, 4), 1, 1, 1, 1},
        {"R on path 1", adr(kAtR, 1, 0, 1), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pmc_is_writable_pmc_address(h, c.adr), c.writable) << c.what;
        EXPECT_EQ(pmc_is_bit_accessible_pmc_address(h, c.adr), c.bit_accessible) << c.what;
        EXPECT_EQ(pmc_is_visible_pmc_address(h, c.adr), c.visible) << c.what;
        EXPECT_EQ(pmc_is_effective_pmc_address(h, c.adr), c.effective) << c.what;
    }
    // The range write allows what the query calls not writable.
    PmcRangeRecord r{4, 0, 0, 0, {}};
    EXPECT_EQ(pmc_wrpmcrng(h, 9, &r), 0);
}

TEST_F(AttrsTest, ConversionsBetweenPmcAndVirtualAddresses) {
    // A virtual address carries no path, so the call returns it separately; 9 is no valid path and
    // shows that the output was written.
    uint32_t v = 0, path = 9;
    EXPECT_EQ(pmc_convert_address_pmc_to_vio(h, adr(kAtX, 5, 1, 1), &v, &path), 0);
    EXPECT_EQ(v, vadr(1, 5, 1));
    EXPECT_EQ(path, 1u);
    EXPECT_EQ(pmc_convert_address_pmc_to_vio(h, adr(kAtX, 200), &v, &path), 3);
    EXPECT_EQ(pmc_convert_address_pmc_to_vio(h, adr(kAtX, 1, 0, 4), &v, &path), 1);
    EXPECT_EQ(pmc_convert_address_pmc_to_vio(h, adr(kAtX, 1), nullptr, &path), 5);

    uint32_t a = 0;
    EXPECT_EQ(pmc_convret_address_vio_to_pmc(h, vadr(2, 7, 3), 1, &a), 0);
    EXPECT_EQ(a, adr(kAtY, 7, 3, 1));
    ASSERT_EQ(pmc_select_pmc(h, 2), 0);
    // Path -1 stands for the selected path, now 2, and the result names that path explicitly.
    EXPECT_EQ(pmc_convret_address_vio_to_pmc(h, vadr(2, 7, 3), -1, &a), 0);
    EXPECT_EQ(a, adr(kAtY, 7, 3, 2));
    a = 0;
    EXPECT_EQ(pmc_convret_address_vio_to_pmc(h, vadr(9, 7), -1, &a), 3);
    EXPECT_EQ(pmc_convret_address_vio_to_pmc(h, vadr(2, 7), 4, &a), 1);
    EXPECT_EQ(a, 0u);
}

TEST_F(AttrsTest, AddressMapCopiesTheRecordOfTheFirstPathOfTheUnitType) {
    PmcAreaRecord r{};
    EXPECT_EQ(pmc_get_pmc_address_map(h, 1, 'R', 20, &r), 0);  // paths 1 and 2 have unit type 1
    EXPECT_EQ(r.wPath, 1u);
    EXPECT_EQ(r.wLetter, 'R');
    EXPECT_EQ(r.dwByteCount, 128u);
    EXPECT_EQ(r.cVioType, 0u);
    EXPECT_EQ(pmc_get_pmc_address_map(h, 0, 'V', 5, &r), 0);
    // The type is the virtual area number, 3 for V as in vadr(3, ...); the R record above has 0
    // because R has no virtual area.
    EXPECT_EQ(r.cVioType, 3u);
    EXPECT_EQ(r.dwBitImageAddress, layout().area_bit_image[AddressArea::kAdrV]);
    EXPECT_EQ(r.dwLinkAddress, layout().area_bytes[AddressArea::kAdrV]);
    EXPECT_EQ(pmc_get_pmc_address_map(h, 5, 'R', 0, &r), 1);
    EXPECT_EQ(pmc_get_pmc_address_map(h, 0, 0, 0, &r), 4);
    // The letter exists here but byte 200 lies past its record, hence 3; a letter without a record
    // gives 4.
    EXPECT_EQ(pmc_get_pmc_address_map(h, 0, 'R', 200, &r), 3);
    EXPECT_EQ(pmc_get_pmc_address_map(h, 0, 'C', 0, &r), 4);
    EXPECT_EQ(pmc_get_pmc_address_map(h, 0, 'R', 0, nullptr), 5);
}

TEST_F(AttrsTest, TimerTypesLiveInTheTArea) {
    const int16_t types[] = {3, 5};
    EXPECT_EQ(pmc_set_timer_type(h, 1, 2, types), 0);
    int16_t back[2] = {};
    EXPECT_EQ(pmc_get_timer_type(h, 1, 2, back), 0);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[1], 5);
    // Timer 1 is T9000-T9001, the area starting at 8998.
    EXPECT_EQ(area_byte(AddressArea::kAdrT, 2) | area_byte(AddressArea::kAdrT, 3), 3);
    EXPECT_EQ(area_byte(AddressArea::kAdrT, 4) | area_byte(AddressArea::kAdrT, 5), 5);

    // The value 6 is out of range. Nothing is written, not even the valid first value, so the
    // values are checked before the first write.
    const int16_t bad[] = {0, 6, 1};
    EXPECT_TRUE(pmc_writes([&] { EXPECT_EQ(pmc_set_timer_type(h, 1, 3, bad), 5); }).empty());
    PmcDetailError e{};
    ASSERT_EQ(pmc_getdtailerr(h, &e), 0);
    // The detail number counts from 1 and names the first bad entry, the 6 in second place.
    EXPECT_EQ(e.wNumber, 2u);
    const int16_t negative[] = {-1};
    EXPECT_EQ(pmc_set_timer_type(h, 7, 7, negative), 5);
    EXPECT_EQ(pmc_set_timer_type(h, 5, 4, types), 3);
    EXPECT_EQ(pmc_get_timer_type(h, 5, 4, back), 3);
    EXPECT_EQ(pmc_get_timer_type(h, 200, 200, back), 3);  // past the T area
    EXPECT_EQ(pmc_get_timer_type(h, 0, 0, nullptr), 5);
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    EXPECT_EQ(pmc_get_timer_type(h, 1, 1, back), 4);  // no T area on path 1
}

TEST_F(AttrsTest, PointerQueryGivesTheRunsLinkAddress) {
    PmcPtrRecord r{1, 1};
    EXPECT_EQ(pmc_getpmcptr(h, 5, 10, 4, &r), 0);  // R
    EXPECT_EQ(r.dwFlags, 0xC0000004u);
    EXPECT_EQ(r.dwAddress, area_link(AddressArea::kAdrR, 10));
    EXPECT_EQ(pmc_getpmcptr(h, 3, 0, 1, &r), 0);  // X is read-only
    EXPECT_EQ(r.dwFlags, 0x80000001u);
    EXPECT_EQ(pmc_getpmcptr(h, 11, 0, 70000, &r), 0);  // N
    // Just the low 16 bits of the length fit beside the two top flag bits: 70000 - 65536 = 4464,
    // or 0x1170, so the field reads 0xC0001170.
    EXPECT_EQ(r.dwFlags, 0xC0000000u | (70000u & 0xFFFFu));

    struct Case {
        uint16_t code;
        uint32_t first, length;
        int16_t rc;
    };
    // In the third case the run starts inside R, but 199 + 2 goes one byte past its 200, so the
    // whole run is refused.
    const Case refused[] = {{5, 10, 0, 2}, {10, 0, 1, 3} /* hidden M */, {5, 199, 2, 3}, {14, 0, 1, 4}, {8, 0, 1, 3}};
    for (const Case& c : refused) {
        // Set to ones again before each call, because the refusal is expected to clear both fields
        // rather than leave them.
        r = PmcPtrRecord{1, 1};
        EXPECT_EQ(pmc_getpmcptr(h, c.code, c.first, c.length, &r), c.rc) << c.code;
        EXPECT_EQ(r.dwFlags, 0u);
        EXPECT_EQ(r.dwAddress, 0u);
    }
    EXPECT_EQ(pmc_getpmcptr(h, 5, 0, 1, nullptr), 5);
}

TEST_F(AttrsTest, InstructionMonitorConvertsTheWordsOfItsKind) {
    struct Case {
        uint32_t kind;
        int request_words, status_words;
    };
    // The counts say how many of the three words are converted in each direction; they can differ,
    // as for kind 3 with 1 and 3. Kind 7 converts none.
    const Case cases[] = {{3, 1, 3}, {5, 1, 2}, {24, 2, 3}, {54, 3, 3}, {56, 2, 2}, {7, 0, 0}};
    const uint32_t request[3] = {0x01020304u, 0x05060708u, 0x090A0B0Cu};
    const std::array<uint8_t, 12> reply = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    for (const Case& c : cases) {
        model.monitor[c.kind] = reply;
        uint32_t status[3] = {};
        uint8_t in[12];
        std::memcpy(in, request, 12);
        ASSERT_EQ(pmc_read_instruction_monitor_status(h, c.kind, in, reinterpret_cast<uint8_t*>(status)), 0);
        EXPECT_EQ(std::memcmp(in, request, 12), 0) << "the caller's request stays";
        for (int w = 0; w < 3; ++w) {
            uint32_t sent = 0;
            std::memcpy(&sent, model.last_monitor_request.data() + 4 * w, 4);
            // Words beyond the count still go out, but in the caller's byte order.
            EXPECT_EQ(sent, w < c.request_words ? __builtin_bswap32(request[w]) : request[w]) << c.kind << " " << w;
            // An unconverted reply word keeps the controller's order: 00 00 00 02 reads as
            // 0x02000000 on a little-endian host, not as 2.
            const uint32_t raw = uint32_t{reply[4 * w + 3]} << 24;
            EXPECT_EQ(status[w], w < c.status_words ? uint32_t(w + 1) : raw) << c.kind << " " << w;
        }
    }
    const auto requests = sent(pmc::kCmdInstructionMonitor);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].params[0], 0u);
    EXPECT_EQ(requests[0].params[1], 3u);
    uint8_t in[12] = {}, out[12] = {};
    EXPECT_EQ(pmc_read_instruction_monitor_status(h, 99, in, out), 6);  // the controller knows no kind 99
    EXPECT_EQ(pmc_read_instruction_monitor_status(h, 3, nullptr, out), 5);
}

}  // namespace

// In-place conversions of PMC records between the controller's big-endian
// layout and host order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/pmc/core/byte_order.h"

namespace {

// Checks the in-place byte swaps on plain byte vectors, without a controller or library handle.
// The helper here gives each byte of a record its own value, so a byte that moves to a wrong place
// cannot go unnoticed. One table lists the fields that each conversion reverses, and the test
// builds the expected record from it, converts once to compare and a second time to get the
// original back. The counted list has its own test and its own builder, since its conversion
// depends on the count inside the record and on the direction.
std::vector<uint8_t> bytes(uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x10 + i);
    return v;
}

TEST(PmcByteOrder, WordsAndDwordsAreReversed) {
    EXPECT_EQ(pmc::swap_pmc_dword(0x44332211u), 0x11223344u);
    EXPECT_EQ(pmc::swap_pmc_word(0x2211), 0x1122);
    std::vector<uint8_t> v = bytes(8);
    pmc::swap_pmc_dword_array(v.data(), 2);
    EXPECT_EQ(v, (std::vector<uint8_t>{0x13, 0x12, 0x11, 0x10, 0x17, 0x16, 0x15, 0x14}));
    // Continues on the result of the dword swap. One quad is four 16-bit words, so a count of 1
    // covers all eight bytes, and each pair is reversed by itself: 13 12 becomes 12 13.
    pmc::swap_pmc_word_quads(v.data(), 1);
    EXPECT_EQ(v, (std::vector<uint8_t>{0x12, 0x13, 0x10, 0x11, 0x16, 0x17, 0x14, 0x15}));
}

// Which bytes each record conversion touches: the swapped fields listed as
// {offset, width}; every other byte stays.
TEST(PmcByteOrder, EachRecordConvertsItsFieldsAndTwiceRestoresIt) {
    // Offsets and widths are in bytes from the start of the record. Bytes that no field covers
    // must stay as they are, so an empty list means that the conversion changes nothing.
    struct Field {
        uint32_t offset, width;
    };
    struct Case {
        const char* name;
        // A plain function pointer. Conversions that also take a kind are wrapped in lambdas
        // without captures, which convert to this type; a capturing lambda would not compile here.
        void (*swap)(void*);
        uint32_t size;
        std::vector<Field> fields;
    } const cases[] = {
        {"program type", pmc::swap_seq_program_type, 40, {{0, 4}, {4, 4}}},
        {"program config", pmc::swap_seq_program_config, 22,
         {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}}},
        {"scan time", pmc::swap_scan_time_reply, 6, {{0, 2}, {2, 2}, {4, 2}}},
        {"performance entry", pmc::swap_performance_entry, 8, {{0, 2}, {2, 2}, {4, 2}}},
        {"program size", pmc::swap_seq_program_size, 32, {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}}},
        {"software version", pmc::swap_software_version, 12, {}},
        {"instruction set version", pmc::swap_instruction_set_version, 4, {{0, 2}, {2, 2}}},
        {"end process status", pmc::swap_end_process_status, 12, {{0, 4}, {4, 4}, {8, 4}}},
        {"transfer status", pmc::swap_transfer_status, 48,
         {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {36, 4}, {40, 4}}},
        {"file status", pmc::swap_file_status, 32, {{0, 4}, {8, 2}}},
        {"communication parameters", pmc::swap_comm_param_rec, 8, {}},
        {"I/O assignment entry", pmc::swap_io_assign_entry, 12, {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}}},
        {"SNP parameters", pmc::swap_snp_param_rec, 30,
         {{14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}}},
        {"SNP status kind 0", [](void* r) { pmc::swap_snp_comm_status(r, 0); }, 64,
         {{0, 4}, {4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}}},
        {"SNP status kind 2", [](void* r) { pmc::swap_snp_comm_status(r, 2); }, 64,
         {{0, 4}, {4, 4}, {8, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}}},
        // The monitor's request and reply of kinds 3 and 5 differ; 56 does not.
        {"monitor request kind 3", [](void* r) { pmc::swap_monitor_request(r, 3); }, 12, {{0, 4}}},
        {"monitor reply kind 3", [](void* r) { pmc::swap_monitor_reply(r, 3); }, 12, {{0, 4}, {4, 4}, {8, 4}}},
        {"monitor request kind 5", [](void* r) { pmc::swap_monitor_request(r, 5); }, 12, {{0, 4}}},
        {"monitor reply kind 5", [](void* r) { pmc::swap_monitor_reply(r, 5); }, 12, {{0, 4}, {4, 4}}},
        {"monitor request kind 24", [](void* r) { pmc::swap_monitor_request(r, 24); }, 12, {{0, 4}, {4, 4}}},
        {"monitor request kind 54", [](void* r) { pmc::swap_monitor_request(r, 54); }, 12, {{0, 4}, {4, 4}, {8, 4}}},
        {"monitor request kind 56", [](void* r) { pmc::swap_monitor_request(r, 56); }, 12, {{0, 4}, {4, 4}}},
        {"monitor reply kind 56", [](void* r) { pmc::swap_monitor_reply(r, 56); }, 12, {{0, 4}, {4, 4}}},
        {"monitor reply other kind", [](void* r) { pmc::swap_monitor_reply(r, 7); }, 12, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> original = bytes(k.size);
        std::vector<uint8_t> expected = original;
        for (const Field& f : k.fields) {
            // Reads from the original, not from the vector being filled, so no byte is overwritten
            // before it is used. For a field at 8 of width 2, byte 8 comes from 9 and byte 9 from
            // 8.
            for (uint32_t i = 0; i < f.width; ++i) expected[f.offset + i] = original[f.offset + f.width - 1 - i];
        }
        std::vector<uint8_t> rec = original;
        k.swap(rec.data());
        EXPECT_EQ(rec, expected);
        // Reversing the same fields twice must cancel out. This also catches a conversion that
        // picks its fields from data it has already changed.
        k.swap(rec.data());
        EXPECT_EQ(rec, original);
    }
}

// Builds a list as the controller sends it: a 4-byte count, highest byte first, then entries of 12
// bytes. The stated count and the real number of entries are separate arguments so that the tests
// can make them disagree.
std::vector<uint8_t> counted_list_from_controller(uint32_t count, uint32_t entries) {
    std::vector<uint8_t> v(4 + 12 * entries, 0);
    v[0] = static_cast<uint8_t>(count >> 24);
    v[1] = static_cast<uint8_t>(count >> 16);
    v[2] = static_cast<uint8_t>(count >> 8);
    v[3] = static_cast<uint8_t>(count);
    for (uint32_t e = 0; e < entries; ++e) {
        uint8_t* p = v.data() + 4 + 12 * e;
        // Two 16-bit words, 1 and 2, followed by two 32-bit words, 3 and 4, all with the highest
        // byte first.
        const uint8_t entry[12] = {0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
        std::memcpy(p, entry, sizeof entry);
    }
    return v;
}

TEST(PmcByteOrder, ACountedListReadsItsCountTheWayItGoesAndStaysInsideItsRecord) {
    // From the controller: the count 00 00 00 02 is converted first.
    std::vector<uint8_t> v = counted_list_from_controller(2, 3);
    pmc::swap_pmc_counted_list(v.data(), static_cast<uint32_t>(v.size()), true);
    uint32_t count = 0;
    std::memcpy(&count, v.data(), 4);
    EXPECT_EQ(count, 2u);
    uint16_t w1 = 0;
    uint32_t d2 = 0;
    // Offset 18 is the second word of the second entry: 4 for the count, 12 for the first entry, 2
    // for the word before it. The last dword of that entry is at 24. Checking the last counted
    // entry shows that the loop reaches it.
    std::memcpy(&w1, v.data() + 4 + 12 + 2, 2);
    std::memcpy(&d2, v.data() + 4 + 12 + 8, 4);
    EXPECT_EQ(w1, 2);
    EXPECT_EQ(d2, 4u);
    // Byte 29 is the low byte of the third entry's first word in controller order. Had that entry
    // been converted, the 1 would have moved to byte 28.
    EXPECT_EQ(v[4 + 24 + 1], 1) << "the third entry is not counted";

    // Back to the controller: the host count 2 decides, then is converted.
    pmc::swap_pmc_counted_list(v.data(), static_cast<uint32_t>(v.size()), false);
    // The order matters in this direction: once the count 2 is converted, a little-endian host
    // would read it as 0x02000000. The third entry stays untouched both ways, so the whole record
    // matches again.
    EXPECT_EQ(v, counted_list_from_controller(2, 3));

    // A count beyond the record converts only the entries it holds.
    std::vector<uint8_t> big = counted_list_from_controller(0x7FFFFFFF, 2);
    const std::vector<uint8_t> copy = big;
    pmc::swap_pmc_counted_list(big.data(), static_cast<uint32_t>(big.size()), true);
    pmc::swap_pmc_counted_list(big.data(), static_cast<uint32_t>(big.size()), false);
    EXPECT_EQ(big, copy);
    // A size of 3 cannot hold the 4-byte count, so the call must leave even the count unread and
    // unconverted.
    pmc::swap_pmc_counted_list(big.data(), 3, true);  // smaller than its count
    EXPECT_EQ(big, copy);
}

}  // namespace

// One PMC signal value by PMC address and by virtual I/O address.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/pmc/core/addresses.h"
#include "tests/pmc/pmc_signal_fixture.h"

namespace {

using namespace pmctest;

TEST_F(SignalTest, ReadsInEveryWidthAsTheLinkDeliversThem) {
    for (uint32_t k = 0; k < 8; ++k) set_area_byte(kG, k, static_cast<uint8_t>(0x11 * (k + 1)));
    set_area_byte(kG, 2, 0x24);  // bits 2 and 5

    uint32_t v32 = 0;
    uint16_t v16 = 0;
    uint8_t v8 = 0, bit = 9;
    ASSERT_EQ(pmc_read_pmc_address_uint32(h, pmc_adr(kTypeG, 4), &v32), 0);
    EXPECT_EQ(v32, 0x88776655u);
    ASSERT_EQ(pmc_read_pmc_address_uint16(h, pmc_adr(kTypeG, 0), &v16), 0);
    EXPECT_EQ(v16, 0x2211);
    ASSERT_EQ(pmc_read_pmc_address_uint8(h, pmc_adr(kTypeG, 2) | (1u << 28), &v8), 0);  // bit 28 is not looked at
    EXPECT_EQ(v8, 0x24);
    ASSERT_EQ(pmc_read_pmc_address_bit(h, pmc_adr(kTypeG, 2, 5), &bit), 0);
    EXPECT_EQ(bit, 1);  // the value, not the masked bit
    ASSERT_EQ(pmc_read_pmc_address_bit(h, pmc_adr(kTypeG, 2, 4), &bit), 0);
    EXPECT_EQ(bit, 0);

    // Virtual I/O type 1 numbers the X area from virtual byte 0.
    set_area_byte(kX, 9, 0x81);
    ASSERT_EQ(pmc_read_vio_address_uint8(h, vio_adr(1, 9), &v8), 0);
    EXPECT_EQ(v8, 0x81);
    ASSERT_EQ(pmc_read_vio_address_bit(h, vio_adr(1, 9, 7), &bit), 0);
    EXPECT_EQ(bit, 1);
}

TEST_F(SignalTest, RefusedAddressesTransferNothingAndLeaveTheValue) {
    struct Case {
        const char* name;
        bool vio;
        uint32_t address;
        int16_t result;
        int16_t bit_result;  // a bit needs one byte only
    } const cases[] = {
        {"u16 at the last byte of an area", false, pmc_adr(kTypeG, 127), 3, 0},
        {"area type 0", false, pmc_adr(0, 0), 4, 4},
        {"area type 13", false, pmc_adr(13, 0), 4, 4},
        {"area type 22", false, pmc_adr(22, 0), 4, 4},
        {"a letter the path lacks", false, pmc_adr(18, 0), 4, 4},  // P
        {"a path the node lacks", false, pmc_adr(kTypeG, 0, 0, 2), 1, 1},
        {"past the records of the letter", false, pmc_adr(kTypeR, 200), 3, 3},
        {"a virtual type no record carries", true, vio_adr(9, 0), 3, 3},
        {"a virtual byte past its area", true, vio_adr(1, 127), 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t v = 0xBEEF;
        const auto log = transfers([&] {
            EXPECT_EQ(c.vio ? pmc_read_vio_address_uint16(h, c.address, &v) : pmc_read_pmc_address_uint16(h, c.address, &v),
                      c.result);
            EXPECT_EQ(c.vio ? pmc_write_vio_address_uint16(h, c.address, 1) : pmc_write_pmc_address_uint16(h, c.address, 1),
                      c.result);
        });
        EXPECT_EQ(v, 0xBEEF);
        EXPECT_TRUE(pmc_memory(log).empty());
        const auto bit_log = transfers([&] {
            EXPECT_EQ(c.vio ? pmc_write_vio_address_bit(h, c.address | 1, 1) : pmc_write_pmc_address_bit(h, c.address | 1, 1),
                      c.bit_result);
        });
        if (c.bit_result != 0) {
            EXPECT_TRUE(pmc_memory(bit_log).empty());
        }
    }
    uint16_t v = 0;
    EXPECT_EQ(pmc_read_pmc_address_uint16(h, pmc_adr(kTypeG, 0), nullptr), 5);
    hwa(h)->wCurrentPath = 2;  // the address's own path does not save it
    EXPECT_EQ(pmc_read_pmc_address_uint16(h, pmc_adr(kTypeG, 0), &v), 1);
}

TEST_F(SignalTest, ABitWriteAtAPmcAddressGoesOnlyThroughTheBitImage) {
    set_area_byte(kY, 5, 0x81);
    auto log = transfers([&] { EXPECT_EQ(pmc_write_pmc_address_bit(h, pmc_adr(kTypeY, 5, 3), 2), 0); });
    auto memory = pmc_memory(log);
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory[0].op, sim::Op::Write);
    EXPECT_EQ(memory[0].address, bit_image_link(kY, 5, 3));
    EXPECT_EQ(memory[0].bytes, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(area_byte(kY, 5), 0x89);  // the controller set the bit

    ASSERT_EQ(pmc_write_pmc_address_bit(h, pmc_adr(kTypeY, 5, 7), 0), 0);
    EXPECT_EQ(area_byte(kY, 5), 0x09);
}

TEST_F(SignalTest, ABitWriteAtAVirtualAddressReadsAndWritesBackTheByte) {
    set_area_byte(kY, 6, 0x40);
    const auto log = transfers([&] { EXPECT_EQ(pmc_write_vio_address_bit(h, vio_adr(2, 6, 0), 1), 0); });
    const auto memory = pmc_memory(log);
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory[0].op, sim::Op::Read);
    EXPECT_EQ(memory[1].op, sim::Op::Write);
    EXPECT_EQ(memory[1].address, area_link(kY, 6));
    EXPECT_EQ(area_byte(kY, 6), 0x41);
}

TEST_F(SignalTest, WritesInEveryWidthRefuseWhatARangeWriteRefuses) {
    struct Case {
        const char* name;
        int16_t (*write)(uint16_t, uint32_t);
        uint32_t address;
        uint32_t area, byte;
        int16_t result;
        uint8_t expect;  // the area byte afterwards (it starts at 0)
    } const cases[] = {
        {"u8 into plain G", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint8(x, a, 0x5A); },
         pmc_adr(kTypeG, 9), kG, 9, 0, 0x5A},
        {"u16 into plain G", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint16(x, a, 0x5A5A); },
         pmc_adr(kTypeG, 10), kG, 10, 0, 0x5A},
        {"u32 into plain G", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint32(x, a, 0x5A5A5A5A); },
         pmc_adr(kTypeG, 12), kG, 12, 0, 0x5A},
        {"u8 into read-only F", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint8(x, a, 0x5A); },
         pmc_adr(kTypeF, 1), kF, 1, 4, 0},
        {"bit into read-only X", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_bit(x, a, 1); },
         pmc_adr(kTypeX, 1, 1), kX, 1, 4, 0},
        {"u8 into range-writable A", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint8(x, a, 0x5A); },
         pmc_adr(kTypeA, 2), kA, 2, 0, 0x5A},
        {"bit into T without bit access", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_bit(x, a, 1); },
         pmc_adr(kTypeT, 3, 0), kT, 3, 4, 0},
        {"u8 into T", [](uint16_t x, uint32_t a) { return pmc_write_pmc_address_uint8(x, a, 0x5A); },
         pmc_adr(kTypeT, 3), kT, 3, 0, 0x5A},
        {"virtual u8 into read-only X", [](uint16_t x, uint32_t a) { return pmc_write_vio_address_uint8(x, a, 0x5A); },
         vio_adr(1, 4), kX, 4, 4, 0},
        {"virtual u16 into Y", [](uint16_t x, uint32_t a) { return pmc_write_vio_address_uint16(x, a, 0x5A5A); },
         vio_adr(2, 20), kY, 20, 0, 0x5A},
        {"virtual u32 into Y", [](uint16_t x, uint32_t a) { return pmc_write_vio_address_uint32(x, a, 0x5A5A5A5A); },
         vio_adr(2, 24), kY, 24, 0, 0x5A},
        {"virtual bit into read-only X", [](uint16_t x, uint32_t a) { return pmc_write_vio_address_bit(x, a, 1); },
         vio_adr(1, 4, 1), kX, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = transfers([&] { EXPECT_EQ(c.write(h, c.address), c.result); });
        EXPECT_EQ(area_byte(c.area, c.byte), c.expect);
        if (c.result != 0) {
            EXPECT_TRUE(pmc_memory(log).empty());
        }
    }
    // The one-value access under the exports stays unchecked: the signal
    // override forces read-only signals through it.
    const uint8_t one = 1;
    EXPECT_EQ(pmc::pmc_front(h, [&](LibHandle* rec) {
                  return pmc::wr_pmc_adr_value(pmc::get_pmc_handle_area(rec), pmc_adr(kTypeX, 1, 1), &one, pmc::kWidthBit);
              }),
              0);
    EXPECT_EQ(area_byte(kX, 1), 0x02);
}

TEST_F(SignalTest, AddressConversionsAndSyncForms) {
    pmc::PmcHandleWorkArea* w = hwa(h);
    uint32_t p = 0x12345678, v = 0, path = 9;
    EXPECT_EQ(pmc::vio_to_pmc_adr(w, vio_adr(2, 7, 3), -1, &p), 0);
    EXPECT_EQ(p, pmc_adr(kTypeY, 7, 3));
    p = 0x12345678;
    EXPECT_EQ(pmc::vio_to_pmc_adr(w, vio_adr(2, 7, 3), 4, &p), 1);
    EXPECT_EQ(p, 0x12345678u);
    EXPECT_EQ(pmc::pmc_to_vio_adr(w, pmc_adr(kTypeX, 9, 1, 1), &v, &path), 0);
    EXPECT_EQ(v, vio_adr(1, 9, 1));
    EXPECT_EQ(path, 1u);

    uint32_t s = 0;
    EXPECT_EQ(pmc::to_sync_type(pmc_adr(kTypeX, 70, 2), &s), 0);
    EXPECT_EQ(s, pmc_adr(16, 70, 2));
    EXPECT_EQ(pmc::from_sync_type(s, &p), 0);
    EXPECT_EQ(p, pmc_adr(kTypeX, 70, 2));
    s = 7;
    EXPECT_EQ(pmc::to_sync_type(pmc_adr(kTypeY, 0), &s), 4);
    EXPECT_EQ(pmc::from_sync_type(pmc_adr(kTypeX, 0), &s), 4);
    EXPECT_EQ(s, 7u);
    EXPECT_EQ(pmc::pmc_area_type('x'), 1u);
    EXPECT_EQ(pmc::pmc_area_type('?'), 0u);
    EXPECT_EQ(pmc::range_code_of_type(pmc_adr(9, 0)), 0xFFFF);  // S has no range code
    EXPECT_EQ(pmc::range_code_of_type(pmc_adr(21, 0)), 13);
}

}  // namespace

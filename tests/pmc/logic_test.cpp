// OR, AND and XOR through the bit image, and what they refuse.
#include <gtest/gtest.h>

#include <vector>

#include "tests/pmc/address_fixture.h"

namespace {

using namespace pmctest;
using sim::AddressArea;

class LogicTest : public AddressTest {
   protected:
    struct Write {
        uint32_t address;
        uint8_t value;
        bool operator==(const Write&) const = default;
    };
    static std::vector<Write> writes(const std::vector<sim::Transfer>& log) {
        std::vector<Write> out;
        for (const sim::Transfer& t : log) out.push_back({t.address, t.bytes.empty() ? uint8_t{0xEE} : t.bytes[0]});
        return out;
    }
};

TEST_F(LogicTest, EachChangedBitIsOneBitImageWriteAndTheByteIsReadBack) {
    const uint32_t r10 = adr(kAtR, 10, 5);  // the bit number is dropped
    auto bits = [&](uint32_t bit) { return bit_image_link(AddressArea::kAdrR, 10, bit); };
    struct Case {
        const char* what;
        int16_t (*op)(uint16_t, uint32_t, uint8_t, uint8_t*);
        uint8_t before, mask, after;
        std::vector<Write> expected;
    };
    const Case cases[] = {
        {"OR 0", pmc_logical_or_pmc_address_uint8, 0x5A, 0x00, 0x5A, {}},
        {"OR 0x81", pmc_logical_or_pmc_address_uint8, 0x10, 0x81, 0x91, {{bits(0), 0xFF}, {bits(7), 0xFF}}},
        {"AND 0xFF", pmc_logical_and_pmc_address_uint8, 0x5A, 0xFF, 0x5A, {}},
        {"AND 0xFC", pmc_logical_and_pmc_address_uint8, 0x13, 0xFC, 0x10, {{bits(0), 0x00}, {bits(1), 0x00}}},
        {"XOR 0x81 on 0x01", pmc_logical_xor_pmc_address_uint8, 0x01, 0x81, 0x80, {{bits(0), 0x00}, {bits(7), 0xFF}}},
        {"XOR 0", pmc_logical_xor_pmc_address_uint8, 0x33, 0x00, 0x33, {}},
    };
    for (const Case& c : cases) {
        set_area_byte(AddressArea::kAdrR, 10, c.before);
        uint8_t byte = 0xEE;
        const auto log = pmc_writes([&] { EXPECT_EQ(c.op(h, r10, c.mask, &byte), 0) << c.what; });
        EXPECT_EQ(writes(log), c.expected) << c.what;
        EXPECT_EQ(byte, c.after) << c.what;
        EXPECT_EQ(area_byte(AddressArea::kAdrR, 10), c.after) << c.what;
    }
}

TEST_F(LogicTest, VirtualAddressesWorkOnTheCurrentPath) {
    set_area_byte(AddressArea::kAdrY, 3, 0x00);
    uint8_t byte = 0;
    const auto log = pmc_writes([&] { EXPECT_EQ(pmc_logical_or_vio_address_uint8(h, vadr(2, 3, 6), 0x04, &byte), 0); });
    EXPECT_EQ(writes(log), (std::vector<Write>{{bit_image_link(AddressArea::kAdrY, 3, 2), 0xFF}}));
    EXPECT_EQ(byte, 0x04);
    EXPECT_EQ(pmc_logical_xor_vio_address_uint8(h, vadr(2, 3), 0x05, &byte), 0);
    EXPECT_EQ(byte, 0x01);
    EXPECT_EQ(pmc_logical_and_vio_address_uint8(h, vadr(2, 3), 0x00, &byte), 0);
    EXPECT_EQ(byte, 0x00);
    EXPECT_EQ(pmc_logical_or_vio_address_uint8(h, vadr(9, 3), 1, &byte), 3);
    EXPECT_EQ(pmc_logical_or_vio_address_uint8(h, vadr(2, 300), 1, &byte), 3);
}

TEST_F(LogicTest, AreasThatRefuseBitWritesRefuseTheOperations) {
    using Op = int16_t (*)(uint16_t, uint32_t, uint8_t, uint8_t*);
    const Op pmc_ops[] = {pmc_logical_or_pmc_address_uint8, pmc_logical_and_pmc_address_uint8,
                          pmc_logical_xor_pmc_address_uint8};
    const Op vio_ops[] = {pmc_logical_or_vio_address_uint8, pmc_logical_and_vio_address_uint8,
                          pmc_logical_xor_vio_address_uint8};
    struct Case {
        const char* what;
        uint32_t adr;
        int16_t rc;
    };
    const Case cases[] = {
        {"read-only X", adr(kAtX, 1), 4},
        {"no bit access K", adr(kAtK, 1), 4},
        {"read-only but range-writable A", adr(kAtA, 1), 0},
        {"outside R", adr(kAtR, 300), 3},
        {"path 4", adr(kAtR, 1, 0, 4), 1},
        {"no letter", adr(13, 1), 4},
    };
    for (const Case& c : cases) {
        for (Op op : pmc_ops) {
            uint8_t byte = 0xEE;
            const auto log = pmc_writes([&] { EXPECT_EQ(op(h, c.adr, 0x0F, &byte), c.rc) << c.what; });
            if (c.rc != 0) {
                EXPECT_TRUE(log.empty()) << c.what;
                EXPECT_EQ(byte, 0xEE) << c.what;
            }
        }
    }
    for (Op op : vio_ops) {
        uint8_t byte = 0xEE;
        EXPECT_EQ(op(h, vadr(1, 1), 0x0F, &byte), 4);  // X
        EXPECT_EQ(byte, 0xEE);
        EXPECT_EQ(op(h, vadr(1, 1), 0x0F, nullptr), 5);
    }
    EXPECT_EQ(pmc_logical_or_pmc_address_uint8(h, adr(kAtR, 1), 1, nullptr), 5);
}

}  // namespace

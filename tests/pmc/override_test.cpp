// The signal override of X and Y: the mask bytes in controller memory, the
// forces through them, and the permission that setting them needs.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "tests/pmc/perm_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kOverride = 161;
// Items of one override group in controller memory.
enum Item { kYOr, kYAnd, kYMachine, kXOr, kXAnd, kXMachine };

class OverrideTest : public PermTest {
   protected:
    void SetUp() override {
        PermTest::SetUp();
        for (uint32_t g = 0; g < layout().paths[0].override_items.size(); ++g) {
            for (uint32_t k = 0; k < group_bytes(g); ++k) {
                set(g, kXOr, k, 0xFF);
                set(g, kYOr, k, 0xFF);
            }
        }
        id = request(kOverride, 12);
    }
    virtual uint32_t group_bytes(uint32_t g) const { return g == 0 ? 100 : 8; }

    uint8_t get(uint32_t g, Item item, uint32_t k, uint32_t path = 0) {
        const uint32_t a = layout().paths[path].override_items[g][item] + k;
        return node0().peek(sim::space_of(a), sim::offset_of(a) ^ 1u);
    }
    void set(uint32_t g, Item item, uint32_t k, uint8_t v, uint32_t path = 0) {
        const uint32_t a = layout().paths[path].override_items[g][item] + k;
        node0().poke(sim::space_of(a), sim::offset_of(a) ^ 1u, v);
    }
    size_t memory_writes(const std::function<void()>& run) {
        size_t n = 0;
        for (const sim::Transfer& t : pmc_memory(transfers(run))) n += t.op == sim::Op::Write ? 1 : 0;
        return n;
    }

    uint32_t id = 0;
};

TEST_F(OverrideTest, SettingForcesNewBitsToTheirMachineValueAndKeepsForcedOnes) {
    set(0, kXOr, 10, 0xFC);  // bits 0 and 1 overridden, forced to 0 and 1
    set(0, kXAnd, 10, 0x02);
    set(0, kXMachine, 10, 0xA4);  // bit 2 is 1, bit 3 is 0 on the machine side
    EXPECT_EQ(pmc_set_override(h, id, pmc_adr(kTypeX, 10), 0x0F), 0);
    EXPECT_EQ(get(0, kXOr, 10), 0xF0);
    EXPECT_EQ(get(0, kXAnd, 10), 0x06);
    EXPECT_EQ(pmc_reset_override(h, id, pmc_adr(kTypeX, 10), 0x03), 0);
    EXPECT_EQ(get(0, kXOr, 10), 0xF3);
    EXPECT_EQ(get(0, kXAnd, 10), 0x04);
    EXPECT_EQ(get(0, kXMachine, 10), 0xA4);
}

TEST_F(OverrideTest, EditingNeedsAWorkPermissionOnThePathsOverride) {
    const uint32_t reader = request(kOverride, 1);
    struct Case {
        const char* what;
        uint32_t id;
        uint32_t address;
        int16_t result;
    };
    const Case cases[] = {
        {"a reader's id", reader, pmc_adr(kTypeY, 1), 19},
        {"no id", 0, pmc_adr(kTypeY, 1), 19},
        {"the id of path 0 on path 1", id, pmc_adr(kTypeY, 1, 0, 1), 19},
        {"a path past the count", id, pmc_adr(kTypeY, 1, 0, 3), 19},
        {"an F address", id, pmc_adr(kTypeF, 1), 4},
        {"a byte in no block", id, pmc_adr(kTypeY, 150), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(memory_writes([&] {
                      EXPECT_EQ(pmc_set_override(h, c.id, c.address, 0x01), c.result);
                      EXPECT_EQ(pmc_reset_override(h, c.id, c.address, 0x01), c.result);
                  }),
                  0u);
    }
    EXPECT_EQ(pmc_reset_all_override(h, reader), 19);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeY, 99)), 0);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeY, 100)), 3);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeY, 207)), 0);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeG, 0)), 4);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeY, 0, 0, 2)), 1);
}

TEST_F(OverrideTest, StatusRunsStopAtTheEndOfTheBlocksWithZeros) {
    set(0, kXOr, 98, 0xF0);
    set(0, kXOr, 99, 0x7F);
    std::array<uint8_t, 4> status;
    status.fill(0xAA);
    EXPECT_EQ(pmc_get_override_status(h, pmc_adr(kTypeX, 98), 4, status.data()), 3);
    EXPECT_EQ(status, (std::array<uint8_t, 4>{0x0F, 0x80, 0, 0}));
    status.fill(0xAA);
    EXPECT_EQ(pmc_get_override_status(h, pmc_adr(kTypeF, 0), 4, status.data()), 4);
    EXPECT_EQ(status, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(pmc_get_override_status(h, pmc_adr(kTypeX, 0), 1, nullptr), 5);
}

TEST_F(OverrideTest, ForcedBitsGoThroughTheMasksWhereTheyAreOverridden) {
    set(0, kYOr, 5, 0xF7);  // Y5.3 overridden
    EXPECT_EQ(pmc_force_status_bit(h, pmc_adr(kTypeY, 5, 3), 1), 0);
    EXPECT_EQ(get(0, kYAnd, 5), 0x08);
    EXPECT_EQ(area_byte(kY, 5), 0x00);
    EXPECT_EQ(pmc_force_status_bit(h, pmc_adr(kTypeY, 5, 4), 1), 0);  // free: the signal itself
    EXPECT_EQ(area_byte(kY, 5), 0x10);
    EXPECT_EQ(get(0, kYAnd, 5), 0x08);
    EXPECT_EQ(pmc_force_status_bit(h, pmc_adr(kTypeX, 7, 2), 1), 0);  // free X: the machine side
    EXPECT_EQ(get(0, kXMachine, 7), 0x04);
    EXPECT_EQ(area_byte(kX, 7), 0x00);
    EXPECT_EQ(pmc_force_status_bit(h, pmc_adr(kTypeX, 120, 0), 1), 0);  // in no block: like any area
    EXPECT_EQ(area_byte(kX, 120), 0x01);
}

TEST_F(OverrideTest, AForcedByteSplitsBetweenTheSourceAndTheForcedValues) {
    set(0, kXOr, 20, 0x0F);  // bits 4 to 7 overridden
    EXPECT_EQ(pmc_force_status_byte(h, pmc_adr(kTypeX, 20), 0xFF), 0);
    EXPECT_EQ(get(0, kXMachine, 20), 0x0F);
    EXPECT_EQ(get(0, kXAnd, 20), 0xF0);
    set(0, kYOr, 2, 0xF0);
    set_area_byte(kY, 2, 0x30);
    EXPECT_EQ(pmc_force_status_byte(h, pmc_adr(kTypeY, 2), 0x0A), 0);
    EXPECT_EQ(area_byte(kY, 2), 0x00);
    EXPECT_EQ(get(0, kYAnd, 2), 0x0A);
    EXPECT_EQ(pmc_force_status_byte(h, pmc_adr(kTypeG, 2), 0x5A), 0);
    EXPECT_EQ(area_byte(kG, 2), 0x5A);
}

TEST_F(OverrideTest, MachineSignalsComeFromTheBlocksAndElseFromTheAddress) {
    set(0, kXMachine, 98, 0x11);
    set(0, kXMachine, 99, 0x22);
    std::array<uint8_t, 4> buffer;
    buffer.fill(0xAA);
    EXPECT_EQ(pmc_read_machine_signal(h, pmc_adr(kTypeX, 98), 4, buffer.data()), 3);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0x11, 0x22, 0xAA, 0xAA}));
    set_area_byte(kG, 3, 0x5A);
    set_area_byte(kG, 4, 0xA5);
    EXPECT_EQ(pmc_read_machine_signal(h, pmc_adr(kTypeG, 3), 2, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xA5);
    EXPECT_EQ(pmc_read_machine_signal(h, pmc_adr(kTypeG, 127), 2, buffer.data()), 3);
}

TEST_F(OverrideTest, ResetAllClearsEveryBlockOfThePath) {
    set(0, kXOr, 0, 0x00);
    set(0, kXAnd, 0, 0xFF);
    set(1, kYOr, 7, 0x0F);
    set(1, kYAnd, 7, 0xF0);
    EXPECT_EQ(pmc_reset_all_override(h, id), 0);
    EXPECT_EQ(get(0, kXOr, 0), 0xFF);
    EXPECT_EQ(get(0, kXAnd, 0), 0x00);
    EXPECT_EQ(get(1, kYOr, 7), 0xFF);
    EXPECT_EQ(get(1, kYAnd, 7), 0x00);
}

class OverrideLayoutTest : public OverrideTest {
   protected:
    void adjust_perm(sim::PmcModel& model) override {
        std::array<uint32_t, 6> wide, next;
        wide.fill(250);
        next.fill(200);
        model.paths[0].override_groups = {wide, next};
        model.paths[1].path_entries = 5;  // no override entry
    }
    uint32_t group_bytes(uint32_t g) const override { return g == 0 ? 250 : 200; }
};

TEST_F(OverrideLayoutTest, TheLowestBlockWinsAndAPathWithoutBlocksHasNothingToReset) {
    set(0, kXOr, 200, 0x7F);
    set(1, kXOr, 0, 0xFE);
    uint8_t status = 0;
    EXPECT_EQ(pmc_get_override_status(h, pmc_adr(kTypeX, 200), 1, &status), 0);
    EXPECT_EQ(status, 0x80);
    EXPECT_EQ(pmc_get_override_status(h, pmc_adr(kTypeX, 250), 1, &status), 0);
    EXPECT_EQ(status, 0x00);
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    const uint32_t other = request(kOverride, 12);
    EXPECT_EQ(memory_writes([&] { EXPECT_EQ(pmc_reset_all_override(h, other), 0); }), 0u);
    EXPECT_EQ(pmc_can_apply_override(h, pmc_adr(kTypeX, 0, 0, 1)), 3);
}

}  // namespace

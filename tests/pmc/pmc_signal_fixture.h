// A node whose PMC has an area of every range code (sim::make_signal_pmc),
// a handle on it, and short ways to reach the simulated signal bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc.h"
#include "tests/pmc/pmc_fixture.h"

namespace pmctest {

// Area records of make_signal_pmc, in their order.
enum SignalArea : uint32_t {
    kG, kF, kY, kX, kA, kR, kR2, kT, kK, kC, kD, kM, kN, kE, kZ,  // path 0
    kX1, kY1, kR1,                                               // path 1
};
// Area types of the packed address.
enum AreaType : uint32_t { kTypeX = 1, kTypeY = 2, kTypeF = 3, kTypeG = 4, kTypeR = 7, kTypeA = 8, kTypeT = 10, kTypeD = 12 };

constexpr uint32_t pmc_adr(uint32_t type, uint32_t byte, uint32_t bit = 0, uint32_t path = 0) {
    return (path << 29) | (type << 20) | (byte << 3) | bit;
}
constexpr uint32_t vio_adr(uint32_t type, uint32_t byte, uint32_t bit = 0) { return (type << 20) | (byte << 3) | bit; }

class SignalTest : public PmcTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        sim::PmcModel model = sim::make_signal_pmc(2);
        adjust(model);
        use(model);
        h = open();
    }
    void TearDown() override {
        cnc_freelibhndl(h);
        PmcTest::TearDown();
    }
    virtual void adjust(sim::PmcModel&) {}

    // The area's byte k as the link presents it.
    uint8_t area_byte(uint32_t area, uint32_t k) {
        const uint32_t a = layout().area_bytes[area];
        return node0().peek(sim::space_of(a), (sim::offset_of(a) + k) ^ 1u);
    }
    void set_area_byte(uint32_t area, uint32_t k, uint8_t v) {
        const uint32_t a = layout().area_bytes[area];
        node0().poke(sim::space_of(a), (sim::offset_of(a) + k) ^ 1u, v);
    }
    uint32_t area_link(uint32_t area, uint32_t k = 0) { return layout().area_bytes[area] + k; }
    uint32_t bit_image_link(uint32_t area, uint32_t k, uint32_t bit) {
        return layout().area_bit_image[area] + 8 * k + bit;
    }

    // The driver calls of `run`.
    std::vector<sim::Transfer> transfers(const std::function<void()>& run) {
        ctrl().clear_log();
        ctrl().logging = true;
        run();
        ctrl().logging = false;
        return ctrl().log;
    }
    // Reads and writes of the PMC's memory (the frame's own link checks left out).
    static std::vector<sim::Transfer> pmc_memory(const std::vector<sim::Transfer>& log) {
        std::vector<sim::Transfer> out;
        for (const sim::Transfer& t : log) {
            if ((t.op == sim::Op::Read || t.op == sim::Op::Write) && (t.address & 0x80000000u) != 0 &&
                sim::space_of(t.address) == sim::kPmcSpace) {
                out.push_back(t);
            }
        }
        return out;
    }

    uint16_t h = 0;
};

}  // namespace pmctest

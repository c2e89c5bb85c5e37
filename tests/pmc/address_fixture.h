// A node whose PMC has four paths of unit types 0, 1, 1 and 9, the partner
// areas of the sync forms, P areas with and without the text bar, a T area
// for the timer types (sim::make_address_pmc), a symbol table and the scoped
// parse and instruction monitor commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_pmc_address.h"
#include "sim/pmc_address_sim.h"
#include "sim/pmc_symbols_sim.h"
#include "src/pmc/services/address_attrs.h"
#include "src/pmc/services/address_text.h"
#include "tests/pmc/pmc_fixture.h"

namespace pmctest {

enum AdrType : uint32_t {
    kAtX = 1, kAtY = 2, kAtF = 3, kAtG = 4, kAtM = 5, kAtR = 7, kAtA = 8, kAtT = 10, kAtC = 11, kAtD = 12, kAtK = 14,
    kAtU = 15, kAtV = 16, kAtW = 17, kAtP = 18,
};

constexpr uint32_t adr(uint32_t type, uint32_t byte, uint32_t bit = 0, uint32_t path = 0) {
    return (path << 29) | (type << 20) | (byte << 3) | bit;
}
constexpr uint32_t vadr(uint32_t type, uint32_t byte, uint32_t bit = 0) { return (type << 20) | (byte << 3) | bit; }

class AddressTest : public PmcTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        use(sim::make_address_pmc({0, 1, 1, 9}));
        table.paths.resize(4);
        table.paths[0].entries = {
            {adr(kAtR, 5, 2), 0, "X12.1", {}},
            {adr(kAtR, 7), 1, "LAMP", {}},
        };
        table.paths[1].entries = {{adr(kAtR, 1, 4, 1), 0, "P1SYM", {}}};
        sim::serve_pmc_symbols(server, table, node0(), layout());
        sim::serve_pmc_address(server, model);
        h = open();
        server.log.clear();
    }
    void TearDown() override {
        cnc_freelibhndl(h);
        PmcTest::TearDown();
    }

    std::vector<sim::PmcRequest> sent(uint16_t command) const {
        std::vector<sim::PmcRequest> out;
        for (const sim::PmcRequest& r : server.log) {
            if (r.command == command) out.push_back(r);
        }
        return out;
    }
    // Path 0's area byte k as the link presents it.
    uint8_t area_byte(uint32_t area, uint32_t k) {
        const uint32_t a = layout().area_bytes[area];
        return node0().peek(sim::space_of(a), (sim::offset_of(a) + k) ^ 1u);
    }
    void set_area_byte(uint32_t area, uint32_t k, uint8_t v) {
        const uint32_t a = layout().area_bytes[area];
        node0().poke(sim::space_of(a), (sim::offset_of(a) + k) ^ 1u, v);
    }

    // Writes into the PMC's memory while `run` runs.
    std::vector<sim::Transfer> pmc_writes(const std::function<void()>& run) {
        ctrl().clear_log();
        ctrl().logging = true;
        run();
        ctrl().logging = false;
        std::vector<sim::Transfer> out;
        for (const sim::Transfer& t : ctrl().log) {
            if (t.op == sim::Op::Write && (t.address & 0x80000000u) != 0 && sim::space_of(t.address) == sim::kPmcSpace) {
                out.push_back(t);
            }
        }
        return out;
    }
    uint32_t area_link(uint32_t area, uint32_t k = 0) const { return layout().area_bytes[area] + k; }
    uint32_t bit_image_link(uint32_t area, uint32_t k, uint32_t bit) const {
        return layout().area_bit_image[area] + 8 * k + bit;
    }

    uint16_t h = 0;
    sim::SymCmtModel table;
    sim::AddressSimModel model;
};

}  // namespace pmctest

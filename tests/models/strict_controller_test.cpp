// The strict simulated controller: what a real controller could not take is
// a violation naming the request, and the fixture fails the test that caused
// it unless the test says it means to.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/memory_sim.h"
#include "sim/model.h"
#include "sim/pmc_sim.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::SimLibrary;

// Writes as the library does: a 16-bit link transfer carries a controller
// word in host order, and link byte a is controller byte a ^ 1.
void write_u16(sim::Controller& c, uint16_t space, uint32_t offset, uint16_t v) {
    c.serve_write(sim::link_address(space, offset), 0, &v, 2);
}
void write_bytes(sim::Controller& c, uint16_t space, uint32_t offset, uint32_t n) {
    const std::vector<uint8_t> zeros(n, 0);
    c.serve_write(sim::link_address(space, offset), 0, zeros.data(), n);
}
void post(sim::Controller& c, uint32_t base, uint16_t command, uint16_t type, int16_t count) {
    write_u16(c, sim::kMailboxSpace, base + 8, command);
    write_u16(c, sim::kMailboxSpace, base + 24, type);
    write_u16(c, sim::kMailboxSpace, base + 26, static_cast<uint16_t>(count));
    const uint8_t toggle = static_cast<uint8_t>(c.nodes[0].peek(sim::kMailboxSpace, base) ^ 1u);
    c.serve_write(sim::link_address(sim::kMailboxSpace, (base + 1) ^ 1u), 0, &toggle, 1);
}

struct Case {
    const char* name;
    const char* message;  // in the failure's text
    std::function<void(SimLibrary&)> cause;
};

TEST(StrictController, EachViolationFailsTheTestThatCausedIt) {
    const uint32_t stride = 0x2000;  // the builder's mailboxes lie this far apart
    const std::vector<Case> cases = {
        {"a request past its mailbox's room", "request 0x0011 (args 0 0 0, type 8, count 9000) has 9000 payload bytes",
         [](SimLibrary& lib) { post(lib.ctrl, stride, 0x0011, 8, 9000); }},
        {"a write that runs past a mailbox", "mailbox 0.0: a write of 32 bytes at +8176 runs past",
         [](SimLibrary& lib) { write_bytes(lib.ctrl, sim::kMailboxSpace, stride - 16, 32); }},
        {"a write into a posted mailbox", "while request 0x7777",
         [](SimLibrary& lib) {
             sim::AnswerPolicy never;
             never.never = true;
             lib.ctrl.nodes[0].mailboxes.set_policy(0, 0x7777, never);
             post(lib.ctrl, 2 * stride, 0x7777, 0, 0);
             write_bytes(lib.ctrl, sim::kMailboxSpace, 2 * stride + 64, 4);
         }},
        {"a request to a mailbox the node does not lay out",
         "mailbox 0.5: request 0x0011 to a mailbox the node does not lay out (5 a class)",
         [](SimLibrary& lib) { post(lib.ctrl, 5 * stride, 0x0011, 1, 1); }},
        {"a write into controller memory outside every laid-out area", "lies in no laid-out area of controller memory",
         [](SimLibrary& lib) { write_bytes(lib.ctrl, sim::kMemorySpace, 0x10, 4); }},
        {"a write into the data-table space outside every table", "lies in no data table",
         [](SimLibrary& lib) { write_bytes(lib.ctrl, sim::kDirectorySpace, 64, 4); }},
        {"a write that runs past a data table", "runs 4 bytes past data table 0 (56 bytes)",
         [](SimLibrary& lib) {
             const uint32_t t = sim::table_address(lib.ctrl.nodes[0], 0);
             write_bytes(lib.ctrl, sim::space_of(t), sim::offset_of(t) + 52, 8);
         }},
        {"a write that runs past a controller-memory area", "past the C-executor area (120 bytes)",
         [](SimLibrary& lib) {
             sim::add_memory_tables(lib.ctrl.nodes[0]);
             const uint32_t a = sim::memory_sim(lib.ctrl.nodes[0]).cexe_area;
             write_bytes(lib.ctrl, sim::space_of(a), sim::offset_of(a) + 112, 16);
         }},
        {"a PMC request longer than the window", "request 7 (params 0 0 0 0) states 600 data bytes, past the window's 476",
         [](SimLibrary& lib) {
             sim::PmcServer server;
             const sim::PmcLayout layout = sim::build_pmc(lib.ctrl.nodes[0], sim::make_pmc(1));
             server.attach(0, layout);
             sim::install_pmc_server(lib.ctrl, server);
             const uint16_t space = sim::space_of(layout.window);
             const uint32_t w = sim::offset_of(layout.window);
             write_u16(lib.ctrl, space, w + 2, 7);
             write_u16(lib.ctrl, space, w + 20, 0);
             write_u16(lib.ctrl, space, w + 22, 600);
             const uint8_t counter = static_cast<uint8_t>(lib.ctrl.nodes[0].peek(space, w + 1) + 1);
             lib.ctrl.serve_write(sim::link_address(space, w ^ 1u), 0, &counter, 1);
             uint8_t seen = 0;
             lib.ctrl.serve_read(sim::link_address(space, (w + 1) ^ 1u), 0, &seen, 1);
             sim::uninstall_pmc_server(lib.ctrl, server);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimLibrary lib(false);
        c.cause(lib);
        EXPECT_NONFATAL_FAILURE(lib.expect_no_violations(), c.message);
        EXPECT_EQ(lib.ctrl.violation_count(), 0u) << "the check forgets what it reported";
    }
}

TEST(StrictController, ATestThatMeansItSaysSo) {
    SimLibrary lib(false);
    lib.violations_expected = true;
    post(lib.ctrl, 0x2000, 0x0011, 8, 9000);
    EXPECT_EQ(lib.ctrl.violation_count(), 1u);
    lib.expect_no_violations();  // no failure
    // A node whose strictness is off notes nothing.
    lib.ctrl.nodes[0].strict = false;
    write_bytes(lib.ctrl, sim::kDirectorySpace, 64, 4);
    EXPECT_EQ(lib.ctrl.violation_count(), 0u);
}

}  // namespace

// A node whose PMC keeps a symbol and comment table per path
// (sim::serve_pmc_symbols) beside its semaphores, with a few entries on R.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/pmc_symbols_sim.h"
#include "tests/pmc/perm_fixture.h"

namespace pmctest {

// Extends the permission fixture with simulated symbol, message, title and search services, all
// answering through the one server. SetUp fills the models, registers their handlers and empties
// the request log, so a test sees only its own traffic through sent(). Tests can also have a
// version change in the middle of a command, to exercise reads that must notice it.
constexpr uint32_t kSymbolTable = 5;

class SymbolTest : public PermTest {
   protected:
    void SetUp() override {
        // Has to run first, since the tables below use the server, node and layout of the base
        // fixture.
        PermTest::SetUp();
        table.paths.resize(2);
        table.paths[0].entries = {
            {pmc_adr(kTypeR, 10), 1, "BYTE10", {"byte ten"}},
            {pmc_adr(kTypeR, 10, 0), 0, "SYM_A", {"comment a", "second"}},
            {pmc_adr(kTypeR, 10, 5), 0, "SYM_B", {"cb"}},
            {pmc_adr(kTypeR, 11), 0, "S3", {"c3"}},
            {pmc_adr(kTypeR, 12), 0, "S4", {"c4"}},
            {pmc_adr(kTypeR, 13), 0, "S5", {"c5"}},
        };
        table.paths[0].current_comment = 3;
        table.paths[0].scoped[{1, 2}] = {{7, 8, 9}, 0x44, "SCOPED", {"first", "second"}};
        table.paths[1].entries = {{pmc_adr(kTypeR, 1, 0, 1), 0, "P1", {"on path one"}}};
        sim::serve_pmc_symbols(server, table, node0(), layout());
        messages.paths = {{"first message", "second", std::string(40, 'm')}, {"path one"}};
        sim::serve_pmc_messages(server, messages, node0(), layout());
        titles.layout = &layout();
        titles.message_title_address = layout().paths[0].entry_data[3];
        titles.message_title_text = "title text";
        sim::serve_pmc_titles(server, titles);
        sim::serve_pmc_searches(server, searches);
        server.log.clear();
    }

    // Requests of one command in the log.
    std::vector<sim::PmcRequest> sent(uint16_t command) const {
        std::vector<sim::PmcRequest> out;
        for (const sim::PmcRequest& r : server.log) {
            if (r.command == command) out.push_back(r);
        }
        return out;
    }
    // Changes version entry `entry` of path 0 while `command` is answered.
    void bump_version_during(uint16_t command, uint32_t entry = 4) {
        // Copied before the replacement is registered, because the new handler must still call the
        // old one. The version is raised first, then the normal reply is built.
        const sim::PmcHandler inner = server.entries.at(command).handler;
        server.on(command, [this, inner, entry](sim::NodeSim& n, const sim::PmcRequest& r) {
            sim::set_object_version(n, layout(), 0, entry, ++table.version, 0);
            return inner(n, r);
        });
    }

    sim::SymCmtModel table;
    sim::MessageModel messages;
    sim::TitleModel titles;
    sim::SearchModel searches;
};

inline uint32_t u32_at(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v = 0;
    // Gives 0 when fewer than four bytes remain: with 6 bytes, offset 2 is read and offset 3 is
    // not.
    if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
    return v;
}

}  // namespace pmctest

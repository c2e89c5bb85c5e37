// A node whose PMC serves its devices, the searches over the program and
// the I/O assignment (sim/pmc_transfer_sim.h) beside the program objects
// and semaphores, with a permission held on path 1 for the calls that take
// an id.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nclink_pmc_transfers.h"
#include "sim/pmc_transfer_sim.h"
#include "tests/pmc/objects_fixture.h"

namespace pmctest {

// Runs `then` with a fresh permission and gives it back, so that a sweep's
// next run on the same handle can ask again.
inline int16_t with_permission(uint16_t h, uint32_t target, uint32_t mode, const std::function<int16_t(uint32_t)>& then) {
    uint32_t id = 0;
    const int16_t r = pmc_request_permission(h, target, mode, &id);
    if (r != 0) return r;
    const int16_t rc = then(id);
    const int16_t back = pmc_return_permission(h, id);
    return rc != 0 ? rc : back;
}

struct SweptExport {
    const char* name;
    std::function<int16_t(uint16_t)> run;
};



class TransferTest : public ObjectsTest {
   protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        sim::serve_pmc_devices(server, devices);
        sim::serve_pmc_xref_checks(server, searches);
        sim::serve_pmc_io_assignment(server, io, node0(), layout());
    }

    // A write permission on the program of path 1, asked from path 1.
    uint32_t id_on_path1(uint32_t target = kProgramObject, uint32_t mode = kWriteMode) {
        EXPECT_EQ(pmc_select_pmc(h, 1), 0);
        const uint32_t id = request(target, mode);
        EXPECT_EQ(pmc_select_pmc(h, 0), 0);
        return id;
    }
    // Window requests from now on only.
    void clear_log() { server.log.clear(); }

    static std::vector<uint8_t> bytes(const std::string& s, bool terminated = true) {
        std::vector<uint8_t> out(s.begin(), s.end());
        if (terminated) out.push_back(0);
        return out;
    }

    // Every export through the link-fault sweep, each run from the same
    // window counters (a counter that reads 0xFF costs the link check of an
    // all-ones byte, so a run meeting it would take more transfers).
    void sweep(const std::vector<SweptExport>& exports) {
        cnc_freelibhndl(h);
        h = 0;
        testsupport::SweepOptions options;
        options.reset = [&] {
            server.answer_now(ctrl(), 0);
            sems.semaphores.clear();
        };
        for (const SweptExport& e : exports) {
            SCOPED_TRACE(e.name);
            const auto run = [&](uint16_t handle) {
                const uint32_t w = layout().window;
                node0().poke(sim::space_of(w), sim::offset_of(w), 0);
                node0().poke(sim::space_of(w), sim::offset_of(w) + 1, 0);
                return e.run(handle);
            };
            testsupport::link_fault_sweep(*lib, run, options);
            EXPECT_EQ(in_use_records(), 0);
        }
        h = open();
    }

    sim::PmcDeviceModel devices;
    sim::PmcSearchModel searches;
    sim::PmcIoModel io;
};

}  // namespace pmctest

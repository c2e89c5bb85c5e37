// A node whose PMC serves the signal trace, raw memory and work memory
// (sim::serve_pmc_trace) beside its objects, memories and semaphores.
#pragma once

#include <cstdint>
#include <vector>

#include "nclink_pmc.h"
#include "sim/pmc_trace_sim.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/services/signal_trace.h"
#include "tests/pmc/objects_fixture.h"

namespace pmctest {

constexpr uint32_t kTraceObject = 6;  // any object: the trace sends only the semaphore

class TraceTest : public ObjectsTest {
   protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        pmc::forget_started_traces_for_tests();
        sim::serve_pmc_trace(server, trace, sems);
        for (size_t i = 0; i < trace.memory.size(); ++i) trace.memory[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    static std::vector<uint8_t> bytes_of(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    }
    static TraceParameter numbered_parameter() {
        TraceParameter p{};
        for (size_t i = 0; i < sizeof p.abData; ++i) p.abData[i] = static_cast<uint8_t>(i + 1);
        return p;
    }
    // A trace of this process, whose result it may then read.
    void start_own(uint32_t id, const TraceParameter& p = numbered_parameter()) {
        ASSERT_EQ(pmc_start_trace_function(h, id, &p), 0);
        server.log.clear();
    }
    // Three parts of 5, 464 and 1 data bytes; the results come from the last.
    void three_parts() {
        trace.parts = {sim::trace_part(1, 3, 1, 10, 20, std::vector<uint8_t>(5, 0x11)),
                       sim::trace_part(2, 3, 2, 11, 21, std::vector<uint8_t>(464, 0x22)),
                       sim::trace_part(7, 3, 3, 0xCAFE0001, 0xBEEF0002, std::vector<uint8_t>(1, 0x33))};
    }

    sim::PmcTraceModel trace;
};

}  // namespace pmctest

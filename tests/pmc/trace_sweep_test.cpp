// Every export of the signal trace, raw memory and parameter text through
// the link-fault sweep.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/pmc/param_text_fixture.h"
#include "tests/pmc/trace_fixture.h"

namespace {

using namespace pmctest;

struct Export {
    const char* name;
    std::function<int16_t(uint16_t)> run;
};

// With a permission of its own, given back after the call.
int16_t with_id(uint16_t h, const std::function<int16_t(uint32_t)>& then) {
    uint32_t id = 0;
    const int16_t r = pmc_request_permission(h, kTraceObject, kWorkMode, &id);
    if (r != 0) return r;
    const int16_t rc = then(id);
    const int16_t back = pmc_return_permission(h, id);
    return rc != 0 ? rc : back;
}

const std::vector<Export>& trace_exports() {
    static TraceParameter p{};
    static TraceStatus s{};
    static uint8_t data[2048];
    static const std::vector<Export> exports = {
        {"pmc_get_trace_specification", [](uint16_t h) { uint32_t a, b, c; return pmc_get_trace_specification(h, &a, &b, &c); }},
        {"pmc_is_trace_function_active", [](uint16_t h) { uint8_t a; return pmc_is_trace_function_active(h, &a); }},
        {"pmc_get_maximum_trace_frames", [](uint16_t h) { uint32_t f; return pmc_get_maximum_trace_frames(h, &p, &f); }},
        {"pmc_start_trace_function", [](uint16_t h) { return with_id(h, [&](uint32_t id) { return pmc_start_trace_function(h, id, &p); }); }},
        {"pmc_abort_trace_function", [](uint16_t h) { return with_id(h, [&](uint32_t id) { return pmc_abort_trace_function(h, id); }); }},
        {"pmc_get_result_trace_parameter",
         [](uint16_t h) { return with_id(h, [&](uint32_t id) { return pmc_get_result_trace_parameter(h, id, &p); }); }},
        {"pmc_get_trace_status", [](uint16_t h) { return with_id(h, [&](uint32_t id) { return pmc_get_trace_status(h, id, &s); }); }},
        {"pmc_get_trace_result", [](uint16_t h) {
             return with_id(h, [&](uint32_t id) {
                 uint8_t r;
                 uint32_t w1, w2;
                 if (const int16_t rc = pmc_start_trace_function(h, id, &p); rc != 0) return rc;
                 return pmc_get_trace_result(h, id, &r, 1, 2, &w1, &w2, data);
             });
         }},
        {"pmc_read_trace_parameter", [](uint16_t h) { return pmc_read_trace_parameter(h, &p); }},
        {"pmc_write_trace_parameter", [](uint16_t h) { return pmc_write_trace_parameter(h, &p); }},
        {"pmc_read_raw_memory", [](uint16_t h) { return pmc_read_raw_memory(h, 0x100, 600, data); }},
        {"pmc_write_raw_memory", [](uint16_t h) { return pmc_write_raw_memory(h, 0x100, 300, data); }},
        {"pmc_allocate_work_memory", [](uint16_t h) { uint32_t a; return pmc_allocate_work_memory(h, 32, &a); }},
    };
    return exports;
}

// Runs each export through the sweep on fresh handles; a failed run's
// pending window is answered and its semaphores forgotten.
template <typename Test>
void sweep_all(Test& t, const std::vector<Export>& exports) {
    cnc_freelibhndl(t.h);
    t.h = 0;
    testsupport::SweepOptions options;
    options.reset = [&] {
        t.server.answer_now(t.ctrl(), 0);
        t.sems.semaphores.clear();
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        const auto run = [&](uint16_t handle) {
            // The same window counters for every run (see the objects' sweep).
            const uint32_t w = t.layout().window;
            t.node0().poke(sim::space_of(w), sim::offset_of(w), 0);
            t.node0().poke(sim::space_of(w), sim::offset_of(w) + 1, 0);
            return e.run(handle);
        };
        testsupport::link_fault_sweep(*t.lib, run, options);
        EXPECT_EQ(t.in_use_records(), 0);
    }
    t.h = t.open();
}

class TraceSweepTest : public TraceTest {
   public:
    using TraceTest::h;
    using TraceTest::lib;
    using TraceTest::server;
    using TraceTest::sems;
    using TraceTest::ctrl;
    using TraceTest::open;
    using TraceTest::in_use_records;

   protected:
    void SetUp() override {
        TraceTest::SetUp();
        three_parts();
    }
};

// One test per export: each sweep stays well inside the time-out of a
// sanitizer run, and CTest spreads the exports over its jobs. An export finds
// the trace and its records as the exports before it in the list leave them:
// each of those runs once first.
std::vector<std::string> trace_export_names() {
    std::vector<std::string> names;
    for (const Export& e : trace_exports()) names.push_back(e.name);
    return names;
}

class TraceExportSweepTest : public TraceSweepTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TraceExportSweepTest, GivesALinkErrorWhereverTheLinkFails) {
    std::vector<Export> one;
    for (const Export& e : trace_exports()) {
        if (e.name == GetParam()) {
            one.push_back(e);
            break;
        }
        ASSERT_EQ(e.run(h), 0) << "the export before it, " << e.name;
    }
    ASSERT_EQ(one.size(), 1u);
    sweep_all(*this, one);
}

INSTANTIATE_TEST_SUITE_P(TraceAndRawMemoryExports, TraceExportSweepTest, ::testing::ValuesIn(trace_export_names()),
                         export_case_name);

class TextSweepTest : public ParamTextTest {
   public:
    using ParamTextTest::h;
    using ParamTextTest::lib;
    using ParamTextTest::server;
    using ParamTextTest::sems;
    using ParamTextTest::ctrl;
    using ParamTextTest::open;
    using ParamTextTest::in_use_records;
};

// A whole transfer in one run: start, the pieces, end (the end's result
// counts when the pieces succeeded).
int16_t read_text(uint16_t h) {
    int16_t rc = pmc_rdprmstart(h);
    if (rc != 0) return rc;
    char buffer[200];
    for (int n = 0; n < 100 && rc == 0; ++n) {
        int32_t length = sizeof buffer;
        rc = pmc_rdpmcparam(h, &length, buffer);
        if (rc == 0 && length > 0 && buffer[length - 1] == '%') break;
    }
    const int16_t end = pmc_rdprmend(h);
    return rc != 0 ? rc : end;
}
int16_t write_text(uint16_t h) {
    int16_t rc = pmc_wrprmstart(h);
    if (rc != 0) return rc;
    const std::string text = kGoldenText;
    int32_t length = static_cast<int32_t>(text.size());
    rc = pmc_wrpmcparam(h, &length, text.data());
    const int16_t end = pmc_wrprmend(h);
    return rc != 0 ? rc : end;
}

TEST_F(TextSweepTest, ParameterTextExportsGiveALinkErrorWhereverTheLinkFails) {
    sweep_all(*this, {{"pmc_rdprmstart / pmc_rdpmcparam / pmc_rdprmend", read_text},
                      {"pmc_wrprmstart / pmc_wrpmcparam / pmc_wrprmend", write_text}});
}

}  // namespace

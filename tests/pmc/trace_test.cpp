// The signal trace, its stored parameter, raw PMC memory and work memory:
// requests as the PMC gets them, the result in parts, and replies that do
// not have the length the record needs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "tests/pmc/trace_fixture.h"

namespace {

using namespace pmctest;

TEST_F(TraceTest, EveryExportSendsItsRequest) {
    const uint32_t id = request(kTraceObject, kWorkMode);
    const uint32_t sem = sem_of(id);
    ASSERT_NE(sem, 0u);
    const TraceParameter p = numbered_parameter();
    const std::vector<uint8_t> pbytes = bytes_of(&p, sizeof p);
    trace.parts = {sim::trace_part(0, 1, 1, 0, 0, {})};
    std::vector<uint8_t> data(16);
    uint32_t a = 0, b = 0, c = 0;
    uint8_t u8 = 0;
    TraceParameter got{};
    TraceStatus status{};
    server.log.clear();
    EXPECT_EQ(pmc_get_trace_specification(h, &a, &b, &c), 0);
    EXPECT_EQ(pmc_is_trace_function_active(h, &u8), 0);
    EXPECT_EQ(pmc_get_maximum_trace_frames(h, &p, &a), 0);
    EXPECT_EQ(pmc_start_trace_function(h, id, &p), 0);
    EXPECT_EQ(pmc_abort_trace_function(h, id), 0);
    EXPECT_EQ(pmc_get_result_trace_parameter(h, id, &got), 0);
    EXPECT_EQ(pmc_get_trace_status(h, id, &status), 0);
    EXPECT_EQ(pmc_get_trace_result(h, id, &u8, 0x01020304, 0x0A0B0C0D, &a, &b, data.data()), 0);
    EXPECT_EQ(pmc_write_trace_parameter(h, &p), 0);
    EXPECT_EQ(pmc_read_trace_parameter(h, &got), 0);
    EXPECT_EQ(pmc_write_raw_memory(h, 0x200, 4, data.data()), 0);
    EXPECT_EQ(pmc_read_raw_memory(h, 0x200, 4, data.data()), 0);
    EXPECT_EQ(pmc_allocate_work_memory(h, 64, &a), 0);
    EXPECT_EQ(a, trace.work_memory);
    const uint32_t pos[2] = {0x01020304, 0x0A0B0C0D};
    expect_requests({{114, {0, 0, 0, 0}},
                     {115, {0, 0, 0, 0}},
                     {116, {0, 0, 0, 0}, pbytes},
                     {117, {0, sem, 0, 0}, pbytes},
                     {118, {0, sem, 0, 0}},
                     {119, {0, sem, 0, 0}},
                     {120, {0, sem, 0, 0}},
                     {119, {0, sem, 0, 0}},
                     {121, {0, sem, 1, 0}, bytes_of(pos, sizeof pos)},
                     {10, {0, 513, 0, 304}, pbytes},
                     {9, {0, 513, 0, 304}},
                     {125, {0, 0x200, 4, 0}, std::vector<uint8_t>(4, 0)},
                     {124, {0, 0x200, 4, 0}},
                     {171, {0, 64, 0, 0}}});
    EXPECT_EQ(std::memcmp(got.abData, p.abData, sizeof p.abData), 0);
}

TEST_F(TraceTest, IdsGoWithTheirOwnPathAndUnknownOnesAreRefused) {
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    const uint32_t id = request(kTraceObject, kWorkMode);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    server.log.clear();
    EXPECT_EQ(pmc_abort_trace_function(h, id), 0);
    // Id 0: the current path, semaphore 0, and the controller decides.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    EXPECT_EQ(pmc_abort_trace_function(h, 0), 0);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].params[0], 1u);
    EXPECT_NE(requests()[0].params[1], 0u);
    EXPECT_EQ(requests()[1].params[0], 1u);
    EXPECT_EQ(requests()[1].params[1], 0u);
    // Ids this handle does not hold, another handle's included.
    const uint16_t other = open();
    const uint32_t foreign = request(kTraceObject, kWorkMode, other);
    // Held, but at mode 0: no controller semaphore to send, as the transfers judge it.
    const uint32_t asked = request(17, 0);  // an object nothing else holds
    server.log.clear();
    EXPECT_EQ(pmc_abort_trace_function(h, asked), 19);
    EXPECT_EQ(pmc_abort_trace_function(h, id + 100), 19);
    EXPECT_EQ(pmc_abort_trace_function(h, foreign), 19);
    TraceStatus s{};
    EXPECT_EQ(pmc_get_trace_status(h, foreign, &s), 19);
    EXPECT_TRUE(requests().empty());
    cnc_freelibhndl(other);
}

TEST_F(TraceTest, ResultPartsAreJoinedAndTheLastHeaderIsTheResult) {
    const uint32_t id = request(kTraceObject, kReadMode);
    start_own(id);
    three_parts();
    std::vector<uint8_t> data(600, 0xEE);
    uint8_t result = 0;
    uint32_t w1 = 0, w2 = 0;
    ASSERT_EQ(pmc_get_trace_result(h, id, &result, 5, 6, &w1, &w2, data.data()), 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(w1, 0xCAFE0001u);
    EXPECT_EQ(w2, 0xBEEF0002u);
    std::vector<uint8_t> want(5, 0x11);
    want.insert(want.end(), 464, 0x22);
    want.push_back(0x33);
    want.resize(600, 0xEE);
    EXPECT_EQ(data, want);
    ASSERT_EQ(requests().size(), 4u);
    EXPECT_EQ(requests()[0].command, 119) << "the running trace's parameter first";
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(requests()[k + 1].params[2], k + 1);
    ASSERT_EQ(trace.positions.size(), 3u);
    for (const auto& pos : trace.positions) EXPECT_EQ(pos, (std::array<uint32_t, 2>{5, 6}));
    EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
}

TEST_F(TraceTest, BadResultPartsEndTheTransfer) {
    const uint32_t id = request(kTraceObject, kReadMode);
    struct Case {
        const char* what;
        std::function<void()> script;
        int16_t result;
        size_t requests;
    } cases[] = {
        {"part 2 shorter than its header", [&] { trace.parts[1].resize(11); }, -6, 3},
        {"part 2 numbered 1", [&] { trace.parts[1][3] = 1; }, 5, 3},
        {"part 1 numbered above its total", [&] { trace.parts[0] = sim::trace_part(0, 1, 2, 0, 0, {}); }, 5, 2},
        {"a part the controller refuses", [&] { trace.parts.resize(2); }, 3, 4},
    };
    start_own(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        three_parts();
        c.script();
        std::vector<uint8_t> data(2000, 0);
        uint8_t result = 0x5A;
        uint32_t w1 = 0x5A5A5A5A, w2 = 0x5A5A5A5A;
        server.log.clear();
        EXPECT_EQ(pmc_get_trace_result(h, id, &result, 0, 0, &w1, &w2, data.data()), c.result);
        EXPECT_EQ(requests().size(), c.requests);
        EXPECT_EQ(result, 0x5A);
        EXPECT_EQ(w1, 0x5A5A5A5Au);
        EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
        if (c.requests > 2) {
            EXPECT_EQ(data[4], 0x11);  // the first part's data stays copied
        }
    }
}

TEST_F(TraceTest, AResultIsCopiedOnlyForTheTraceThisProcessStarted) {
    const uint32_t id = request(kTraceObject, kReadMode);
    TraceParameter other = numbered_parameter();
    other.abData[303] ^= 0xFF;
    struct Case {
        const char* what;
        std::function<void()> script;
        int16_t result;
        std::vector<uint16_t> sent;
    } const cases[] = {
        {"no trace started here", [] {}, 5, {}},
        {"another trace runs now", [&] { start_own(id); trace.parameter = bytes_of(&other, sizeof other); }, 5, {119}},
        {"its parameter comes short", [&] { start_own(id); trace.reply_length[119] = 303; }, -6, {119}},
        {"this process's trace", [&] { start_own(id); }, 0, {119, 121}},
        {"a later start of this process wins", [&] { start_own(id); start_own(id, other); }, 0, {119, 121}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pmc::forget_started_traces_for_tests();
        trace.reply_length.clear();
        trace.parts = {sim::trace_part(4, 1, 1, 5, 6, std::vector<uint8_t>(464, 0x44))};
        c.script();
        server.log.clear();
        std::vector<uint8_t> data(464, 0xEE);
        uint8_t result = 0x5A;
        uint32_t w1 = 0, w2 = 0;
        EXPECT_EQ(pmc_get_trace_result(h, id, &result, 0, 0, &w1, &w2, data.data()), c.result);
        std::vector<uint16_t> sent;
        for (const sim::PmcRequest& r : requests()) sent.push_back(r.command);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(data, std::vector<uint8_t>(464, c.result == 0 ? 0x44 : 0xEE));
        EXPECT_EQ(result, c.result == 0 ? 4 : 0x5A);
        EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
    }
}

// The controller runs one trace per node; a reader's buffer is sized for the
// trace it started itself, so another handle's trace, even one of the same
// parameter, is never copied into it.
TEST_F(TraceTest, AResultIsCopiedOnlyForTheTraceOfTheReadersOwnHandleAndPermission) {
    const TraceParameter small = numbered_parameter();
    TraceParameter large = numbered_parameter();
    large.abData[0] ^= 0xFF;
    trace.results[bytes_of(&small, sizeof small)] = {sim::trace_part(1, 1, 1, 2, 3, std::vector<uint8_t>(8, 0x55))};
    trace.results[bytes_of(&large, sizeof large)] = {
        sim::trace_part(4, 3, 1, 5, 6, std::vector<uint8_t>(464, 0x44)),
        sim::trace_part(4, 3, 2, 5, 6, std::vector<uint8_t>(464, 0x44)),
        sim::trace_part(4, 3, 3, 5, 6, std::vector<uint8_t>(464, 0x44))};
    const uint16_t b = open();
    const uint32_t a_id = request(kTraceObject, kReadMode);
    const uint32_t a_second = request(kTraceObject, kReadMode);
    const uint32_t b_id = request(kTraceObject, kReadMode, b);
    const auto start_b = [&](const TraceParameter& p) { ASSERT_EQ(pmc_start_trace_function(b, b_id, &p), 0); };
    struct Case {
        const char* what;
        std::function<void()> script;
        int16_t result;
    } const cases[] = {
        {"another handle's larger trace runs", [&] { start_own(a_id, small); start_b(large); }, 5},
        {"another handle's trace of the same parameter runs",
         [&] { start_own(a_id, small); start_b(small); }, 5},
        {"started under another permission of the handle", [&] { start_own(a_second, small); }, 5},
        {"its own, started after the other handle's", [&] { start_b(large); start_own(a_id, small); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pmc::forget_started_traces_for_tests();
        c.script();
        server.log.clear();
        std::vector<uint8_t> data(8, 0xEE);
        uint8_t result = 0x5A;
        uint32_t w1 = 0, w2 = 0;
        EXPECT_EQ(pmc_get_trace_result(h, a_id, &result, 0, 0, &w1, &w2, data.data()), c.result);
        EXPECT_EQ(data, std::vector<uint8_t>(8, c.result == 0 ? 0x55 : 0xEE));
        if (c.result != 0) {
            EXPECT_TRUE(requests().empty());
        }
        EXPECT_EQ(pmc::window_mutex_holds(0), 0u);
    }
    // The other handle reads its own trace whole.
    start_b(large);
    std::vector<uint8_t> data(3 * 464, 0xEE);
    uint8_t result = 0;
    uint32_t w1 = 0, w2 = 0;
    EXPECT_EQ(pmc_get_trace_result(b, b_id, &result, 0, 0, &w1, &w2, data.data()), 0);
    EXPECT_EQ(data, std::vector<uint8_t>(3 * 464, 0x44));
    // A trace whose handle has closed is nobody's: not that of the next
    // handle in its slot either.
    ASSERT_EQ(cnc_freelibhndl(b), 0);
    const uint16_t next = open();
    const uint32_t next_id = request(kTraceObject, kReadMode, next);
    EXPECT_EQ(pmc_get_trace_result(next, next_id, &result, 0, 0, &w1, &w2, data.data()), 5);
}

TEST_F(TraceTest, FixedLengthRepliesOfAnotherLength) {
    const uint32_t id = request(kTraceObject, kReadMode);
    uint32_t a = 1, b = 2, c = 3;
    // Short: -6, the trace specification's words untouched, a record keeps what came.
    trace.reply_length[114] = 11;
    EXPECT_EQ(pmc_get_trace_specification(h, &a, &b, &c), -6);
    EXPECT_EQ(a + b + c, 6u);
    trace.reply_length[120] = 20;
    TraceStatus s{};
    trace.status.assign(60, 0x42);
    EXPECT_EQ(pmc_get_trace_status(h, id, &s), -6);
    EXPECT_EQ(s.abData[19], 0x42);
    EXPECT_EQ(s.abData[20], 0);
    trace.reply_length[171] = 3;
    EXPECT_EQ(pmc_allocate_work_memory(h, 8, &a), -6);
    EXPECT_EQ(a, 1u);
    // Longer than the record: 2, nothing stored.
    uint8_t active = 9;
    trace.reply_length[115] = 2;
    EXPECT_EQ(pmc_is_trace_function_active(h, &active), 2);
    EXPECT_EQ(active, 9);
    // Null places: 5 with nothing sent.
    server.log.clear();
    EXPECT_EQ(pmc_allocate_work_memory(h, 8, nullptr), 5);
    EXPECT_EQ(pmc_get_trace_specification(h, &a, nullptr, &c), 5);
    EXPECT_EQ(pmc_start_trace_function(h, id, nullptr), 5);
    EXPECT_EQ(pmc_get_trace_result(h, id, nullptr, 0, 0, &a, &b, nullptr), 5);
    EXPECT_TRUE(requests().empty());
}

TEST_F(TraceTest, PathsOutsideTheNodeGiveOne) {
    const uint32_t id = request(kTraceObject, kReadMode);
    pmc::PmcNodeWorkArea* node = node_area(h);
    const uint16_t paths = node->wPathCount;
    node->wPathCount = 0;
    server.log.clear();
    uint8_t active = 0;
    uint32_t address = 0;
    uint8_t byte = 0;
    EXPECT_EQ(pmc_is_trace_function_active(h, &active), 1);
    EXPECT_EQ(pmc_abort_trace_function(h, id), 1);
    EXPECT_EQ(pmc_allocate_work_memory(h, 8, &address), 1);
    EXPECT_EQ(pmc_read_raw_memory(h, 0, 1, &byte), 1);
    node->wPathCount = paths;
    EXPECT_TRUE(requests().empty());
}

TEST_F(TraceTest, RawMemoryMovesIn256ByteChunks) {
    std::vector<uint8_t> buffer(600);
    server.log.clear();
    ASSERT_EQ(pmc_read_raw_memory(h, 0x1000, 600, buffer.data()), 0);
    expect_requests({{124, {0, 0x1000, 256, 0}}, {124, {0, 0x1100, 256, 0}}, {124, {0, 0x1200, 88, 0}}});
    EXPECT_EQ(buffer, std::vector<uint8_t>(trace.memory.begin() + 0x1000, trace.memory.begin() + 0x1258));

    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(0xFF - i);
    server.log.clear();
    ASSERT_EQ(pmc_write_raw_memory(h, 0x2001, 600, buffer.data()), 0);
    ASSERT_EQ(requests().size(), 3u);
    EXPECT_EQ(requests()[2].params[1], 0x2201u);
    EXPECT_EQ(requests()[2].data, std::vector<uint8_t>(buffer.begin() + 512, buffer.end()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(trace.memory.begin() + 0x2001, trace.memory.begin() + 0x2259));

    // Nothing to move: no request.
    server.log.clear();
    EXPECT_EQ(pmc_read_raw_memory(h, 0x1000, 0, nullptr), 0);
    EXPECT_EQ(pmc_write_raw_memory(h, 0x1000, 0, nullptr), 0);
    EXPECT_TRUE(requests().empty());
}

TEST_F(TraceTest, RawMemoryFailuresEndTheLoop) {
    std::vector<uint8_t> buffer(600, 0);
    // A refused chunk: its result, the earlier chunks done.
    server.log.clear();
    EXPECT_EQ(pmc_read_raw_memory(h, 0x3F00, 600, buffer.data()), 3);
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(buffer[0], trace.memory[0x3F00]);
    // A chunk answered short is not taken for memory.
    trace.raw_reply_cut = 100;
    server.log.clear();
    EXPECT_EQ(pmc_read_raw_memory(h, 0x1000, 600, buffer.data()), -6);
    EXPECT_EQ(requests().size(), 1u);
}

// A range that passes the last address would wrap to address 0: refused with
// 5 before any chunk; one that ends at the last address goes.
TEST_F(TraceTest, ARawRangePastTheLastAddressIsRefusedBeforeAnyChunk) {
    std::vector<uint8_t> buffer(512, 0xC3);
    const std::vector<uint8_t> low(trace.memory.begin(), trace.memory.begin() + 512);
    struct Case {
        uint32_t address, length;
    } cases[] = {{0xFFFFFF00u, 512}, {0xFFFFFF00u, 257}, {0xFFFFFFFFu, 2}, {2, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << c.length);
        server.log.clear();
        EXPECT_EQ(pmc_write_raw_memory(h, c.address, c.length, buffer.data()), 5);
        EXPECT_EQ(pmc_read_raw_memory(h, c.address, c.length, buffer.data()), 5);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(std::vector<uint8_t>(trace.memory.begin(), trace.memory.begin() + 512), low);
    }
    server.log.clear();
    pmc_read_raw_memory(h, 0xFFFFFF00u, 256, buffer.data());
    expect_requests({{124, {0, 0xFFFFFF00u, 256, 0}}});
}

TEST_F(TraceTest, AClosingHandleAbortsItsRunningTraceOnly) {
    const TraceParameter p = numbered_parameter();
    // Started and aborted by its own: the close sends nothing more.
    const uint16_t first = open();
    const uint32_t done = request(kTraceObject, kWorkMode, first);
    ASSERT_EQ(pmc_start_trace_function(first, done, &p), 0);
    ASSERT_EQ(pmc_abort_trace_function(first, done), 0);
    ASSERT_EQ(trace.aborts, 1u);
    ASSERT_EQ(cnc_freelibhndl(first), 0);
    EXPECT_EQ(trace.aborts, 1u);
    // Running at the close: aborted before its permission goes back.
    const uint16_t owner = open();
    const uint32_t id = request(kTraceObject, kWorkMode, owner);
    const uint32_t sem = sem_of(id);
    ASSERT_EQ(pmc_start_trace_function(owner, id, &p), 0);
    ASSERT_TRUE(trace.running);
    server.log.clear();
    ASSERT_EQ(cnc_freelibhndl(owner), 0);
    EXPECT_FALSE(trace.running);
    EXPECT_EQ(trace.aborts, 2u);
    // The running trace is asked for first: it is still the one it started.
    ASSERT_GE(requests().size(), 2u);
    EXPECT_EQ(requests()[0].command, 119);
    EXPECT_EQ(requests()[1].command, 118);
    EXPECT_EQ(requests()[1].params[1], sem);
    // Another handle starts and aborts its own.
    const uint32_t next = request(kTraceObject, kWorkMode);
    EXPECT_EQ(pmc_start_trace_function(h, next, &p), 0);
    EXPECT_EQ(pmc_abort_trace_function(h, next), 0);
}

// A close ends only its own trace: one another handle started since runs on
// (whether that start replaced it in this process or came from elsewhere, seen
// only at the controller), and a link fault that passes keeps the end step.
TEST_F(TraceTest, AClosingHandleLeavesATraceItNoLongerRuns) {
    TraceParameter mine = numbered_parameter();
    TraceParameter theirs = mine;
    theirs.abData[0] ^= 0xFF;
    struct Case {
        const char* name;
        bool other_starts;   // another handle of this process starts after it
        bool elsewhere;      // the controller runs another parameter (another process)
        bool passing_fault;  // a call of the owner fails on the link that reads alive
        uint32_t aborts;     // aborts the owner's close sends
        bool sticky_fault = false;  // the owner's next call takes an error for good
    } cases[] = {
        {"its own trace, after a passing fault", false, false, true, 1},
        {"replaced by another handle's start", true, false, false, 0},
        {"replaced from elsewhere", false, true, false, 0},
        // Its holds end at once, the trace first: the close sends nothing more.
        {"its own trace, after a sticky fault", false, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t owner = open();
        const uint32_t id = request(kTraceObject, kWorkMode, owner);
        ASSERT_EQ(pmc_start_trace_function(owner, id, &mine), 0);
        uint32_t other_id = 0;
        if (c.other_starts) {
            other_id = request(kTraceObject, kWorkMode);
            ASSERT_EQ(pmc_start_trace_function(h, other_id, &theirs), 0);
        }
        if (c.elsewhere) trace.parameter = bytes_of(&theirs, sizeof theirs);
        if (c.passing_fault) {
            EXPECT_EQ(frame::guarded(owner, frame::kGuardPlain,
                                     [](LibHandle*) -> int16_t { throw frame::LinkDownException{}; }),
                      -9);
        }
        if (c.sticky_fault) {
            const uint32_t before = trace.aborts;
            ctrl().restart(0);
            uint16_t type = 0;
            EXPECT_EQ(cnc_getmactype(owner, &type), -8);
            EXPECT_EQ(trace.aborts - before, 1u);
            EXPECT_FALSE(trace.running);
        }
        const uint32_t before = trace.aborts;
        ASSERT_EQ(cnc_freelibhndl(owner), 0);
        EXPECT_EQ(trace.aborts - before, c.aborts);
        if (c.other_starts) {
            EXPECT_EQ(pmc_abort_trace_function(h, other_id), 0);
        }
        if (c.sticky_fault) {
            // Every handle of the node took the error: a fresh one starts
            // and aborts a trace of its own.
            cnc_freelibhndl(h);
            h = open();
            const uint32_t next = request(kTraceObject, kWorkMode);
            EXPECT_EQ(pmc_start_trace_function(h, next, &mine), 0);
            EXPECT_EQ(pmc_abort_trace_function(h, next), 0);
        }
    }
}

// The thread that opened the owner ends with its trace running: through the
// thread-exit hook its close aborts the trace; under the loader lock (the
// DLL's thread detach) nothing waits for the window's reply, and the trace
// is left to the next start, which replaces it.
TEST_F(TraceTest, AThreadsEndAbortsItsTraceOrLeavesItToTheNextStart) {
    const TraceParameter p = numbered_parameter();
    const struct Case {
        const char* name;
        bool loader_lock;
        uint32_t aborts;  // what the thread's end sends
    } cases[] = {
        {"through the thread-exit hook", false, 1},
        {"through the DLL's thread detach", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = trace.aborts;
        int16_t started = -99;
        std::thread([&] {
            uint16_t owner = 0;
            if (cnc_allclibhndl2(0, &owner) != 0) return;
            uint32_t id = 0;
            if (pmc_request_permission(owner, kTraceObject, kWorkMode, &id) != 0) return;
            started = pmc_start_trace_function(owner, id, &p);
            // What the DLL's entry point calls as the thread ends.
            if (c.loader_lock) frame::thread_detach(plat::current_thread_id(), true);
        }).join();
        ASSERT_EQ(started, 0);
        EXPECT_EQ(trace.aborts - before, c.aborts);
        EXPECT_EQ(trace.running, c.aborts == 0);
        // Another handle starts and aborts its own.
        const uint32_t next = request(kTraceObject, kWorkMode);
        EXPECT_EQ(pmc_start_trace_function(h, next, &p), 0);
        EXPECT_EQ(pmc_abort_trace_function(h, next), 0);
        EXPECT_FALSE(trace.running);
    }
}

}  // namespace

// The request check every family runs: each export's mailbox request (class,
// command, arguments, element type, count, payload) as the simulated
// controller logged it, one table row per export.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/mailbox_engine.h"
#include "sim/sim.h"

namespace testsupport {

struct ExpectedRequest {
    uint32_t cls;
    uint16_t command;
    uint32_t args[3];
    uint16_t type;
    int16_t count;
    std::optional<std::vector<uint8_t>> payload = std::nullopt;  // controller byte order; unchecked when empty
};

struct RequestCase {
    const char* what;
    std::function<int16_t(uint16_t handle)> call;
    std::vector<ExpectedRequest> requests;  // in order; empty: the export sends none
    std::optional<int16_t> result = std::nullopt;
};

// Runs each case on `handle` with the request log of `node` cleared first and
// compares what the controller received.
inline void expect_requests(sim::Controller& ctrl, uint16_t handle, const std::vector<RequestCase>& cases,
                            uint32_t node = 0) {
    sim::MailboxEngine& engine = ctrl.nodes[node].mailboxes;
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine.clear_request_log();
        const int16_t result = c.call(handle);
        if (c.result) {
            EXPECT_EQ(result, *c.result);
        }
        const std::vector<sim::MailboxCall>& log = engine.request_log();
        ASSERT_EQ(log.size(), c.requests.size());
        for (size_t i = 0; i < log.size(); ++i) {
            const sim::MailboxCall& got = log[i];
            const ExpectedRequest& want = c.requests[i];
            SCOPED_TRACE(testing::Message() << "request " << i);
            EXPECT_EQ(got.cls, want.cls);
            EXPECT_EQ(got.command, want.command);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(got.args[k], want.args[k]) << "argument " << k + 1;
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.count, want.count);
            if (want.payload) {
                EXPECT_EQ(got.payload, *want.payload);
            }
        }
    }
}

}  // namespace testsupport

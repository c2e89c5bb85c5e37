// The capability check every family runs: with the handle's dwExtFunc clear,
// exactly the exports whose row says so give 6, and none of those sends a
// request. Each case calls its export with null records, which the other
// exports refuse with 5 (or answer) before anything reaches the controller.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim.h"
#include "src/capabilities/capabilities.h"
#include "tests/support/fixture.h"

namespace testsupport {

struct CapabilityCase {
    const char* export_name;
    std::function<int16_t(uint16_t handle)> call;
};

// Runs every case on `handle` with dwExtFunc cleared (and restored after);
// `family` is the namespace of the implementations ("state"): every row of
// that family must have a case.
inline void expect_capability_rows(sim::Controller& ctrl, uint16_t handle, std::string_view family,
                                   const std::vector<CapabilityCase>& cases) {
    LibHandle* h = record(handle);
    ASSERT_NE(h, nullptr);
    const auto saved = h->dwExtFunc;
    h->dwExtFunc = 0;
    std::set<std::string> covered;
    for (const CapabilityCase& c : cases) {
        SCOPED_TRACE(c.export_name);
        const capabilities::CapabilityRow* row = capabilities::find_row(c.export_name);
        ASSERT_NE(row, nullptr) << "no capability row";
        covered.insert(c.export_name);
        size_t requests = 0;
        for (const sim::NodeSim& n : ctrl.nodes) requests += n.mailboxes.request_log().size();
        const int16_t result = c.call(handle);
        size_t after = 0;
        for (const sim::NodeSim& n : ctrl.nodes) after += n.mailboxes.request_log().size();
        if (row->tests_ext_func) {
            EXPECT_EQ(result, 6);
            EXPECT_EQ(after, requests) << "a refused export sent a request";
        } else {
            EXPECT_NE(result, 6);
        }
    }
    h->dwExtFunc = saved;
    const std::string prefix = std::string(family) + "::";
    for (const capabilities::CapabilityRow& row : capabilities::kRows) {
        if (row.implementation.substr(0, prefix.size()) != prefix) continue;
        EXPECT_TRUE(covered.count(std::string(row.export_name))) << row.export_name << " has no capability case";
    }
}

}  // namespace testsupport

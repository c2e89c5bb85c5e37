// The requests the machine-state exports send.
#include <gtest/gtest.h>

#include "nclink_cnc.h"
#include "tests/support/fixture.h"
#include "tests/support/requests.h"

namespace {

using testsupport::LibraryTest;
using testsupport::RequestCase;

TEST_F(LibraryTest, StateExportsSendTheirRequests) {
    const uint16_t handle = open();
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t mode = 0;
    CncStatusInfo info{};
    const std::vector<RequestCase> cases = {
        {"display mode", [&](uint16_t hd) { return cnc_getdspmode(hd, &mode); }, {{0, 0x0011, {0, 0, 0}, 0, 0}}},
        {"key", [&](uint16_t hd) { return cnc_sendkey(hd, key); },
         {{1, 0x2143, {0, 0, 0}, 8, 8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"power-off alarm", [](uint16_t hd) { return cnc_pwoff_alarm(hd); }, {{0, 0x0060, {0, 0, 0}, 0, 0}}},
        {"status from the tables", [&](uint16_t hd) { return cnc_statinfo(hd, &info); }, {}},
        {"null record", [](uint16_t hd) { return cnc_getdspmode(hd, nullptr); }, {}, 5},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
    cnc_freelibhndl(handle);
}

}  // namespace

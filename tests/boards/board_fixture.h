// A handle on a controller whose board 5 serves its mailbox areas.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nclink_boards.h"
#include "nclink_cnc.h"
#include "sim/board_sim.h"
#include "src/boards/exchange.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

// Detail pairs compare and print in assertions.
inline bool operator==(const CncDetailError& a, const CncDetailError& b) {
    return a.wNumber == b.wNumber && a.wDataNumber == b.wDataNumber;
}
inline std::ostream& operator<<(std::ostream& os, const CncDetailError& e) {
    return os << "{" << e.wNumber << ", " << e.wDataNumber << "}";
}

namespace boardtest {

// Puts a simulated board server behind a real library handle, so that a test calls the exports and
// then looks at what the server logged. Tests replace the standard answers with answer_with for
// one function or answer_all_with for all of them.
class BoardTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The order matters: the server needs the layout to attach, and it is installed before the
        // handle is opened.
        layout = sim::build_board_directory(ctrl().nodes[0]);
        server.attach(0, layout);
        sim::add_standard_board_handlers(server);
        sim::install_board_server(ctrl(), server);
        handle = open();
        h = testsupport::record(handle);
    }
    void TearDown() override {
        // The handle is released while the server is still installed. Zero means that no handle is
        // held.
        if (handle != 0) cnc_freelibhndl(handle);
        sim::uninstall_board_server(ctrl(), server);
        LibraryTest::TearDown();
    }
    // Every function answers with `reply` from now on.
    void answer_all_with(const sim::BoardReply& reply) {
        // The fallback serves functions without an entry of their own, so the entries must go
        // first.
        server.entries.clear();
        server.fallback = [reply](sim::NodeSim&, const sim::BoardRequestLog&) { return reply; };
    }
    void log_transfers() {
        // Earlier transfers, those of SetUp included, are dropped so that counts start at zero.
        ctrl().clear_log();
        ctrl().logging = true;
    }
    // Counts logged writes of exactly this length; reads and writes of other sizes do not count.
    size_t writes_of(uint32_t length) const {
        size_t n = 0;
        for (const sim::Transfer& t : lib->ctrl.log) n += t.op == sim::Op::Write && t.length == length ? 1 : 0;
        return n;
    }
    // One export's request as the board found it.
    struct RequestCase {
        std::string name;
        std::function<int16_t()> call;
        uint16_t function;
        int area;
        std::array<uint32_t, 4> args;
        std::vector<uint8_t> data;
    };
    void expect_requests(const std::vector<RequestCase>& cases) {
        for (const RequestCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts with an empty log, so the single entry expected below belongs to
            // its own call.
            server.log.clear();
            EXPECT_EQ(c.call(), 0);
            // Guards the access to log[0]. A failure leaves this helper, which skips the remaining
            // cases.
            ASSERT_EQ(server.log.size(), 1u);
            const sim::BoardRequestLog& r = server.log[0];
            EXPECT_EQ(r.function, c.function);
            EXPECT_EQ(r.area, c.area);
            EXPECT_EQ(r.board_no, 5);
            EXPECT_EQ(r.path_no, 0);
            EXPECT_EQ(r.reserved, 0);
            EXPECT_EQ((std::array<uint32_t, 4>{r.args[0], r.args[1], r.args[2], r.args[3]}), c.args);
            EXPECT_EQ(r.data_len, c.data.size());
            EXPECT_EQ(r.data, c.data);
        }
    }
    // From now on `function` answers with `data`.
    void answer_with(uint16_t function, std::vector<uint8_t> data) {
        // The data is captured by value because the answer is built later, when the request
        // arrives. A test that changes its bytes afterwards must call this again.
        server.on(function, [data](sim::NodeSim&, const sim::BoardRequestLog&) { return sim::board_reply(data); });
    }
    uint16_t area_state(int area) { return server.state(ctrl(), 0, area); }
    uint32_t board_lock_holds() const { return frame::lib_mutex_hold_count(0, 7, 1); }
    CncDetailError detail() const { return CncDetailError{h->DetailError.wNumber, h->DetailError.wDataNumber}; }

    sim::BoardLayout layout;
    sim::BoardServer server;
    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

// Big-endian helpers for expected board data.
inline std::vector<uint8_t> be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

}  // namespace boardtest

// Rows against their exports: a case runs one record through
// eth_remotecontrol on an open gateway work area, then the export (or the
// implementation) with the same arguments on a normal handle of the same
// node. Both must send the controller the same requests, give the same
// result and detail pair, and the response payload, turned back into the
// PC's byte order, must equal the record the export filled.
//
// The detail pair is not cleared between the records of a batch, so each
// case runs in a batch of its own, with both detail pairs cleared first.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/gateway/conversion.h"
#include "src/state/sysinfo.h"
#include "tests/gateway/gateway_fixture.h"

namespace gatewaytest {

// How a response payload goes back to the PC's byte order.
struct Back {
    enum Kind : uint8_t { Swap, Reals, Records } kind;
    uint16_t code = 0;
    uint32_t at = 0;
    uint32_t count = 0;  // elements; 0: all that lie inside the payload
};
inline Back back_swap(uint16_t code, uint32_t at = 0, uint32_t count = 0) { return {Back::Swap, code, at, count}; }
inline Back back_reals(uint32_t at = 0, uint32_t count = 0) { return {Back::Reals, 0, at, count}; }
inline Back back_records() { return {Back::Records, 0, 0, 0}; }

// The wire keeps 16 bits of a real's decimals: the expected record's reals
// go to the wire and back as the response's do.
inline void round_trip_reals(std::vector<uint8_t>& p, const std::vector<Back>& steps, uint32_t axes) {
    for (const Back& b : steps) {
        if (b.at > p.size() || b.kind == Back::Swap) continue;
        const uint64_t bytes = p.size() - b.at;
        uint8_t* at = p.data() + b.at;
        if (b.kind == Back::Reals) {
            const uint32_t n = b.count ? b.count : static_cast<uint32_t>(bytes / 8);
            gateway::convert_reals_to_wire(at, n);
            gateway::convert_reals_from_wire(at, n);
        } else {
            const uint32_t n = static_cast<uint32_t>(bytes / gateway::real_record_bytes(axes));
            gateway::convert_real_records_to_wire(at, n, axes);
            gateway::convert_real_records_from_wire(at, n, axes);
        }
    }
}

inline void convert_back(std::vector<uint8_t>& p, const std::vector<Back>& steps, uint32_t axes) {
    for (const Back& b : steps) {
        if (b.at > p.size()) continue;
        const uint64_t bytes = p.size() - b.at;
        uint8_t* at = p.data() + b.at;
        switch (b.kind) {
            case Back::Swap: {
                bool fits = false;
                const uint32_t fit = gateway::remote_layout_fit(b.code, bytes, &fits);
                if (fits) gateway::swap_remote_payload(b.code, at, b.count ? std::min(b.count, fit) : fit);
                break;
            }
            case Back::Reals:
                gateway::convert_reals_from_wire(at, b.count ? b.count : static_cast<uint32_t>(bytes / 8));
                break;
            case Back::Records:
                gateway::convert_real_records_from_wire(
                    at, static_cast<uint32_t>(bytes / gateway::real_record_bytes(axes)), axes);
                break;
        }
    }
}

// Host bytes of a record, for the expected side.
template <typename T>
void put_bytes(std::vector<uint8_t>& out, const T& v, size_t bytes = sizeof(T)) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + bytes);
}

struct EquivalenceCase {
    std::string what;
    Request record;
    // The export on a normal handle: appends the host bytes that the
    // response payload must equal and gives the export's result.
    std::function<int16_t(uint16_t handle, std::vector<uint8_t>& expected)> normal;
    std::vector<Back> back = {};
    bool payload_on_failure = false;  // the row sends its payload also on this result
    size_t compare = 0;               // bytes compared when the row sends some it does not write (0: all)
    // Puts the controller back as it was before the record (an entry the
    // record added, say), so that the export meets the same state.
    std::function<void(uint16_t handle)> undo = nullptr;
};

// A gateway work area open on node 0 and a normal handle on the same node.
// Suites lay their node out in prepare() (before anything opens).
class EquivalenceTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        prepare();
        if (HasFatalFailure()) return;
        // prepare() may have laid out a new controller: the area starts afresh.
        ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
        ASSERT_EQ(init(), 360);
        local = open();
    }
    void TearDown() override {
        if (local != 0) cnc_freelibhndl(local);
        GatewayTest::TearDown();
    }
    virtual void prepare() {}

    sim::MailboxEngine& engine() { return ctrl().nodes[0].mailboxes; }
    LibHandle* normal() { return testsupport::record(local); }

    static bool same_requests(const std::vector<sim::MailboxCall>& a, const std::vector<sim::MailboxCall>& b,
                              std::string* why) {
        if (a.size() != b.size()) {
            *why = "request counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            const sim::MailboxCall& x = a[i];
            const sim::MailboxCall& y = b[i];
            if (x.cls != y.cls || x.path != y.path || x.command != y.command || x.args[0] != y.args[0] ||
                x.args[1] != y.args[1] || x.args[2] != y.args[2] || x.type != y.type || x.count != y.count ||
                x.payload != y.payload) {
                *why = "request " + std::to_string(i) + " (command " + std::to_string(x.command) + " and " +
                       std::to_string(y.command) + ")";
                return false;
            }
        }
        return true;
    }

    void run_case(const EquivalenceCase& c) {
        SCOPED_TRACE(c.what);
        handle()->DetailError = {0, 0};
        normal()->DetailError = {0, 0};
        engine().clear_request_log();
        std::vector<Response> out;
        const int32_t r = batch({c.record}, &out);
        ASSERT_GT(r, 0) << "the batch ended with " << dno;
        ASSERT_EQ(out.size(), 1u);
        const std::vector<sim::MailboxCall> remote = engine().request_log();
        if (c.undo) c.undo(local);

        engine().clear_request_log();
        std::vector<uint8_t> expected;
        const int16_t want = c.normal(local, expected);
        const std::vector<sim::MailboxCall> local = engine().request_log();

        std::string why;
        EXPECT_TRUE(same_requests(remote, local, &why)) << why;
        EXPECT_EQ(out[0].result, want);
        EXPECT_EQ(out[0].detail1, normal()->DetailError.wNumber);
        EXPECT_EQ(out[0].detail2, normal()->DetailError.wDataNumber);
        if (want != 0 && !c.payload_on_failure) expected.clear();
        std::vector<uint8_t> payload = out[0].payload;
        convert_back(payload, c.back, axes());
        round_trip_reals(expected, c.back, axes());
        if (c.compare != 0 && want == 0) {
            EXPECT_GE(payload.size(), c.compare);
            payload.resize(std::min(payload.size(), c.compare));
            expected.resize(std::min(expected.size(), c.compare));
        }
        EXPECT_EQ(payload.size(), expected.size());
        for (size_t i = 0; i < std::min(payload.size(), expected.size()); ++i) {
            if (payload[i] != expected[i]) {
                ADD_FAILURE() << "payload byte " << i << ": " << int{payload[i]} << ", expected " << int{expected[i]};
                break;
            }
        }
        ++compared;
        if (want == 0) ++succeeded;
        if (std::getenv("NCL_EQ_VERBOSE")) std::fprintf(stderr, "case %s: result %d, %zu bytes\n", c.what.c_str(), want, out[0].payload.size());
    }
    // One record through the executor with `room` bytes left for its
    // response (header included): the executor's code, and the response
    // when it wrote one. Nothing may be written past the room.
    int16_t run_one(const Request& r, uint32_t room, Response* out = nullptr) {
        std::vector<uint8_t> wire = encode({r});
        wire.erase(wire.begin(), wire.begin() + 2);  // the record alone
        PlacedBuffer rq(wire.size(), 4);             // its payload on 8
        std::memcpy(rq.data(), wire.data(), wire.size());
        PlacedBuffer rs(room, 0);
        std::vector<uint8_t> scratch(gateway::kRowScratchBytes);
        int16_t code = 0;
        const int32_t g = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
            code = gateway::execute_remote_record(w, rq.data(), rs.data(), room, gateway::remote_dispatch(),
                                                  scratch.data());
            return 0;
        });
        EXPECT_EQ(g, 0) << "the link failed";
        EXPECT_TRUE(rs.guards_untouched());
        if (code == 0 && out != nullptr) {
            std::vector<uint8_t> one = {0, 1};
            one.insert(one.end(), rs.data(), rs.data() + room);
            const std::vector<Response> d = decode(one.data(), static_cast<int32_t>(one.size()));
            if (!d.empty()) *out = d[0];
        }
        return code;
    }

    void run_cases(const std::vector<EquivalenceCase>& cases) {
        for (const EquivalenceCase& c : cases) run_case(c);
    }
    // The node's axes per path, as the executor reads them.
    uint32_t axes() {
        uint16_t n = 0;
        state::read_max_axis_count(normal(), &n);
        return n;
    }

    uint16_t local = 0;  // the normal handle
    int compared = 0;
    int succeeded = 0;
};

// A request record in one line.
inline Request rec(uint16_t command, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0, uint32_t a4 = 0,
                   uint16_t a5 = 0, std::vector<uint8_t> payload = {}) {
    Request r;
    r.command = command;
    r.args[0] = a1;
    r.args[1] = a2;
    r.args[2] = a3;
    r.args[3] = a4;
    r.arg5 = a5;
    r.payload = std::move(payload);
    return r;
}

// Request payloads as the wire carries them.
inline std::vector<uint8_t> wire16(std::initializer_list<uint16_t> v) {
    std::vector<uint8_t> b;
    for (uint16_t x : v) put_be16(b, x);
    return b;
}
inline std::vector<uint8_t> wire32(std::initializer_list<uint32_t> v) {
    std::vector<uint8_t> b;
    for (uint32_t x : v) put_be32(b, x);
    return b;
}
// WireReal values {value, base 10, decimals}.
inline std::vector<uint8_t> wire_reals(std::initializer_list<std::pair<int32_t, int16_t>> v) {
    std::vector<uint8_t> b;
    for (auto [value, decimals] : v) {
        put_be32(b, static_cast<uint32_t>(value));
        put_be16(b, 10);
        put_be16(b, static_cast<uint16_t>(decimals));
    }
    return b;
}
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Room for `bytes` more expected bytes, zeroed.
inline uint8_t* grow(std::vector<uint8_t>& v, size_t bytes) {
    v.resize(v.size() + bytes);
    return v.data() + v.size() - bytes;
}

}  // namespace gatewaytest

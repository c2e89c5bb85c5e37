// A node with a two-path PMC, a gateway work area on it, and the means to
// write request batches and read response batches as the wire carries them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "nclink_gateway.h"
#include "src/frame/executor.h"
#include "src/gateway/work_area.h"
#include "tests/pmc/pmc_fixture.h"

namespace gatewaytest {

struct Request {
    uint16_t cls = 0;
    uint16_t path = 1;
    uint16_t command = 0;
    uint32_t args[4] = {};
    uint16_t arg5 = 0;
    std::vector<uint8_t> payload;
    int length = -1;          // the length word, when not 28 + payload
    int payload_length = -1;  // the payload_length word, when not the payload's size
};

struct Response {
    uint16_t length, cls, path, command;
    int16_t result;
    uint16_t detail1, detail2, payload_length;
    std::vector<uint8_t> payload;
};

inline void put_be16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
inline void put_be32(std::vector<uint8_t>& b, uint32_t v) {
    put_be16(b, static_cast<uint16_t>(v >> 16));
    put_be16(b, static_cast<uint16_t>(v));
}
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) { return uint32_t{be16(p)} << 16 | be16(p + 2); }

// The wire bytes of a batch: the count word, then the records.
inline std::vector<uint8_t> encode(const std::vector<Request>& records, int count = -1) {
    std::vector<uint8_t> b;
    put_be16(b, static_cast<uint16_t>(count < 0 ? records.size() : static_cast<size_t>(count)));
    for (const Request& r : records) {
        put_be16(b, static_cast<uint16_t>(r.length >= 0 ? r.length : 28 + static_cast<int>(r.payload.size())));
        put_be16(b, r.cls);
        put_be16(b, r.path);
        put_be16(b, r.command);
        for (uint32_t a : r.args) put_be32(b, a);
        put_be16(b, r.arg5);
        put_be16(b, static_cast<uint16_t>(r.payload_length >= 0 ? r.payload_length : static_cast<int>(r.payload.size())));
        b.insert(b.end(), r.payload.begin(), r.payload.end());
    }
    return b;
}

inline std::vector<Response> decode(const uint8_t* buffer, int32_t bytes) {
    std::vector<Response> out;
    const uint16_t count = be16(buffer);
    const uint8_t* p = buffer + 2;
    for (uint16_t i = 0; i < count && p + 16 <= buffer + bytes; ++i) {
        Response r{be16(p),     be16(p + 2),  be16(p + 4),  be16(p + 6), static_cast<int16_t>(be16(p + 8)),
                   be16(p + 10), be16(p + 12), be16(p + 14), {}};
        r.payload.assign(p + 16, p + 16 + r.payload_length);
        out.push_back(r);
        p += r.length;
    }
    return out;
}

// Buffers placed at a chosen distance from an 8-byte boundary, with guard
// bytes around them.
struct PlacedBuffer {
    static constexpr size_t kGuard = 64;
    std::vector<uint8_t> storage;
    size_t shift;
    size_t size;
    PlacedBuffer(size_t bytes, size_t misalign, uint8_t fill = 0xEE)
        : storage(bytes + 2 * kGuard + 8, fill), shift(0), size(bytes) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(storage.data()) + kGuard;
        shift = kGuard + ((8 - base % 8) % 8) + misalign;
    }
    uint8_t* data() { return storage.data() + shift; }
    bool guards_untouched(uint8_t fill = 0xEE) const {
        for (size_t i = 0; i < storage.size(); ++i)
            if ((i < shift || i >= shift + size) && storage[i] != fill) return false;
        return true;
    }
};

class GatewayTest : public pmctest::PmcTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        use(sim::make_pmc(2));
        ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    }
    void TearDown() override {
        eth_exit(work(), 0, &err, &dno, &ddata);
        PmcTest::TearDown();
    }

    GatewayWorkArea* work() { return reinterpret_cast<GatewayWorkArea*>(area); }
    LibHandle* handle() { return reinterpret_cast<LibHandle*>(area); }
    gateway::ErrorWords words() { return {&err, &dno, &ddata}; }
    pmc::PmcHandleWorkArea* hwa_of() { return pmc::get_pmc_handle_area(handle()); }

    int32_t init() {
        uint8_t reply[360];
        return eth_init(work(), reply, 0, &err, &dno, &ddata);
    }

    // Runs `records` through eth_remotecontrol (or a test dispatch) with
    // the request batch `misalign` bytes off the alignment that puts the
    // first payload on 8.
    int32_t batch(const std::vector<Request>& records, std::vector<Response>* out, size_t misalign = 0,
                  const gateway::RemoteDispatch* dispatch = nullptr, int count = -1) {
        const std::vector<uint8_t> wire = encode(records, count);
        PlacedBuffer rq(wire.size(), (2 + misalign) % 8);
        std::memcpy(rq.data(), wire.data(), wire.size());
        PlacedBuffer rs(gateway::kResponseBufferBytes, 0);
        int32_t r;
        if (dispatch == nullptr) {
            r = eth_remotecontrol(work(), rq.data(), rs.data(), 0, &err, &dno, &ddata);
        } else {
            r = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
                return gateway::run_remote_requests(w, rq.data(), rs.data(), &err, &dno, &ddata, *dispatch);
            });
        }
        EXPECT_TRUE(rs.guards_untouched());
        request_after.assign(rq.data(), rq.data() + wire.size());
        response_bytes.assign(rs.data(), rs.data() + rs.size);
        if (out != nullptr) *out = r > 0 ? decode(rs.data(), r) : std::vector<Response>{};
        return r;
    }

    alignas(8) uint8_t area[432] = {};
    uint16_t err = 0xFFFF, dno = 0xFFFF, ddata = 0xFFFF;
    std::vector<uint8_t> request_after;
    std::vector<uint8_t> response_bytes;
};

// A GatewayTest whose node is open on the work area.
class OpenGatewayTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        ASSERT_EQ(init(), 360);
    }
};

}  // namespace gatewaytest

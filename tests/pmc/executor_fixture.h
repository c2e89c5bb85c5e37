// A gateway work area built from an open handle's record and a PMC handle
// area set up by the entry point, and single PMC records run through it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "src/pmc/core/byte_order.h"
#include "src/pmc/services/remote_executor.h"
#include "tests/pmc/address_fixture.h"

namespace pmctest {

inline void be16_into(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
inline void be32_into(std::vector<uint8_t>& b, uint32_t v) {
    be16_into(b, static_cast<uint16_t>(v >> 16));
    be16_into(b, static_cast<uint16_t>(v));
}
inline std::vector<uint8_t> be32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> b;
    for (uint32_t v : values) be32_into(b, v);
    return b;
}
inline uint16_t be16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

struct Record {
    uint16_t command = 0;
    uint32_t args[4] = {};
    std::vector<uint8_t> payload;
    uint16_t path = 0;  // the unit type
    uint16_t cls = 2;
    int payload_length = -1;  // the word, when not the payload's size
};

struct Answer {
    int16_t code = -99;
    uint16_t words[8] = {};  // length, class, path, command, result, detail 1, detail 2, payload length
    std::vector<uint8_t> reply;
    std::vector<uint8_t> request;  // as converted
    bool wrote_past_room = false;
    int16_t result() const { return static_cast<int16_t>(words[4]); }
};

constexpr uint8_t kGuard = 0xCD;

class ExecutorTest : public AddressTest {
   protected:
    void SetUp() override {
        AddressTest::SetUp();
        area.assign((sizeof(LibHandle) + pmc::kPmcHandleWorkAreaSize) / 8 + 1, 0);
        LibHandle* w = work();
        std::memcpy(w, testsupport::record(h), sizeof(LibHandle));
        w->pPmcHandleArea = reinterpret_cast<uint8_t*>(w) + sizeof(LibHandle);
        ASSERT_EQ(pmc_initialize_handle_work_area(w), 0);
    }
    LibHandle* work() { return reinterpret_cast<LibHandle*>(area.data()); }
    pmc::PmcHandleWorkArea* work_hwa() { return pmc::get_pmc_handle_area(work()); }

    static std::vector<uint8_t> encode(const Record& r) {
        std::vector<uint8_t> b;
        be16_into(b, static_cast<uint16_t>(28 + r.payload.size()));
        be16_into(b, r.cls);
        be16_into(b, r.path);
        be16_into(b, r.command);
        for (uint32_t a : r.args) be32_into(b, a);
        be16_into(b, 0);
        be16_into(b, static_cast<uint16_t>(r.payload_length >= 0 ? r.payload_length : static_cast<int>(r.payload.size())));
        b.insert(b.end(), r.payload.begin(), r.payload.end());
        return b;
    }

    // The request lies in a buffer of exactly its bytes; the response buffer
    // has guard bytes behind the room.
    Answer run(const Record& r, uint32_t room, bool through_export = true) {
        Answer a;
        a.request = encode(r);
        std::vector<uint8_t> rs(size_t{room} + 64, kGuard);
        a.code = through_export ? PmcProcessCB(work(), a.request.data(), rs.data(), room)
                                : pmc::process_pmc_record(work(), a.request.data(), rs.data(), room);
        for (size_t i = room; i < rs.size(); ++i) a.wrote_past_room |= rs[i] != kGuard;
        if (a.code == 0) {
            for (int i = 0; i < 8; ++i) a.words[i] = be16_at(rs.data() + 2 * i);
            a.reply.assign(rs.begin() + 16, rs.begin() + 16 + a.words[7]);
        }
        return a;
    }

    std::vector<uint64_t> area;
};

}  // namespace pmctest

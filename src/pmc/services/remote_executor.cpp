// PMC records of a gateway batch: the header converted in place, the PMC
// path chosen by the record's unit type, one command of the table run on
// the gateway's work area, and one big-endian response record.
#include "src/pmc/services/remote_executor.h"

#include <cstring>
#include <vector>

#include "nclink_pmc.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/work_areas.h"
#include "src/pmc/services/remote_rows_pmc.h"
#include "src/pmc/services/selection.h"

namespace pmc {
namespace {

constexpr uint32_t kMaxRecordLength = 0xFFFF;
constexpr int16_t kUnknownCommand = 1;

uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
void swap16_at(uint8_t* p) { put16(p, swap_pmc_word(get16(p))); }
void swap32_at(uint8_t* p) {
    const uint32_t v = swap_pmc_dword(get32(p));
    std::memcpy(p, &v, sizeof v);
}

struct Outcome {
    int16_t code = kRecordWritten;  // 1 or 2: no response record
    int16_t result = kOk;
    uint32_t reply_length = 0;
};

// Runs the command of `row`. The reply goes through an aligned scratch, as
// records in a batch lie at any byte address.
Outcome run_row(LibHandle* h, const PmcRecordRow& row, uint8_t* rq, uint8_t* reply, uint32_t room_left) {
    PmcRecordCall c{h, get32(rq + 8), get32(rq + 12), get32(rq + 16), get32(rq + 20), nullptr, 0, nullptr, 0};
    const uint32_t p = get16(rq + 26);
    uint8_t* payload = rq + kRemoteRequestHeader;

    const uint64_t room = row.room(c);
    if (room > room_left) return {kRecordNoRoom};
    // The response's length words are 16 bits wide.
    if (kRemoteResponseHeader + room > kMaxRecordLength) return {kRecordNoRoom};
    if (row.reads != nullptr && row.reads(c) > p) return {kRecordShort};
    if (row.text && std::memchr(payload, 0, p) == nullptr) return {kRecordShort};

    std::vector<uint64_t> in(p / 8 + 1, 0);  // the payload and a zero byte behind it
    std::vector<uint64_t> out(room / 8 + 1, 0);
    c.in = reinterpret_cast<uint8_t*>(in.data());
    c.in_length = p;
    c.out = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(c.in, payload, p);
    if (row.convert_in != nullptr) {
        row.convert_in(c);
        std::memcpy(payload, c.in, p);  // the request is converted in place
    }
    Outcome o;
    o.result = row.run(c);
    if (o.result == kOk && c.out_length <= room) {
        o.reply_length = c.out_length;
        std::memcpy(reply, c.out, c.out_length);
    }
    return o;
}

}  // namespace

int16_t process_pmc_record(LibHandle* h, uint8_t* rq, uint8_t* rs, uint32_t room) {
    if (room < kRemoteResponseHeader) return kRecordNoRoom;
    for (uint32_t off : {2u, 4u, 6u, 24u, 26u}) swap16_at(rq + off);
    for (uint32_t off : {8u, 12u, 16u, 20u}) swap32_at(rq + off);
    const uint16_t command = get16(rq + 6);

    Outcome o;
    try {
        // The path word names the PMC unit type; the selection stays for
        // later records, and its refusal is the record's result.
        o.result = select_pmc_unit(h, get16(rq + 4));
        if (o.result == kOk) {
            const PmcRecordRow* row = find_pmc_record_row(command);
            if (row == nullptr) o.result = kUnknownCommand;
            else o = run_row(h, *row, rq, rs + kRemoteResponseHeader, room - kRemoteResponseHeader);
        }
    } catch (...) {
        // Before the gateway's guard takes GlobalLibLock to spread the error.
        give_out_node_mutexes(h);
        throw;
    }
    if (o.code != kRecordWritten) return o.code;

    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint16_t words[8] = {static_cast<uint16_t>(kRemoteResponseHeader + o.reply_length),
                               get16(rq + 2),
                               get16(rq + 4),
                               command,
                               static_cast<uint16_t>(o.result),
                               hwa != nullptr ? hwa->wDetailNumber : uint16_t{0},
                               hwa != nullptr ? hwa->wDetailData : uint16_t{0},
                               static_cast<uint16_t>(o.reply_length)};
    for (int i = 0; i < 8; ++i) put16(rs + 2 * i, swap_pmc_word(words[i]));
    return kRecordWritten;
}

}  // namespace pmc

NCL_API int16_t PmcProcessCB(void* work, void* request, void* response, uint32_t room) {
    if (work == nullptr || request == nullptr || response == nullptr) return pmc::kRecordNoRoom;
    try {
        return pmc::process_pmc_record(static_cast<LibHandle*>(work), static_cast<uint8_t*>(request),
                                       static_cast<uint8_t*>(response), room);
    } catch (...) {
        // No valid response: the caller has no guard of its own here.
        return pmc::kRecordNoRoom;
    }
}

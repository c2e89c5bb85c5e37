// PMC records of a gateway batch: the header converted in place, the PMC
// path chosen by the record's unit type, one command of the table run on
// the gateway's work area by the rows' runner, and one big-endian response
// record.
#include "src/pmc/services/remote_executor.h"

#include <algorithm>
#include <cstring>

#include "nclink_pmc.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/executor.h"
#include "src/frame/packet.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/results.h"
#include "src/frame/work_areas.h"
#include "src/pmc/services/remote_rows_pmc.h"
#include "src/pmc/services/selection.h"

namespace pmc {
namespace {

constexpr int16_t kUnknownCommand = 1;
constexpr uint32_t kPayloadAlign = 8;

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

// A record's scratches live on the stack: an aligned copy of a request
// whose payload does not lie on 8, and the zeroed reply the implementation
// writes. They carry passwords (0x8050) and are wiped however the record
// ends, also by a link failure. A batch allocates nothing.
struct RecordScratch {
    static constexpr uint32_t kRequestAt = 4;  // puts the payload (+28) on 8
    alignas(8) uint8_t request[gateway::kAlignScratchBytes];
    alignas(8) uint8_t reply[gateway::kRowScratchBytes];
    alignas(8) uint8_t rows[gateway::kRowScratchBytes];
    ~RecordScratch() {
        gateway::wipe(request, sizeof request);
        gateway::wipe(reply, sizeof reply);
        gateway::wipe(rows, sizeof rows);
    }
};
static_assert(RecordScratch::kRequestAt + gateway::kMaxRequestRecord <= gateway::kAlignScratchBytes &&
                  (RecordScratch::kRequestAt + kRemoteRequestHeader) % kPayloadAlign == 0,
              "the request scratch holds the longest record with its payload aligned");

struct Outcome {
    int16_t code = kRecordWritten;  // 1 or 2: no response record
    int16_t result = kOk;
    uint32_t reply_length = 0;
};

Outcome run_command(LibHandle* h, uint8_t* rq, uint32_t room_left, RecordScratch& s) {
    Outcome o;
    o.result = select_pmc_unit(h, get16(rq + 4));
    if (o.result != kOk) return o;
    const gateway::RowSpec* row = find_pmc_record_row(get16(rq + 6));
    if (row == nullptr) {
        o.result = kUnknownCommand;
        return o;
    }
    gateway::RowCtx c{};
    c.h = h;
    c.a1 = get32(rq + 8);
    c.a2 = get32(rq + 12);
    c.a3 = get32(rq + 16);
    c.a4 = get32(rq + 20);
    c.a5 = get16(rq + 24);
    c.in = rq + kRemoteRequestHeader;
    c.in_len = get16(rq + 26);
    // The reply is built in the zeroed scratch; a room beyond it is never
    // needed (a batch has less) and is not offered.
    std::memset(s.reply, 0, sizeof s.reply);
    c.room = std::min<uint32_t>(room_left, sizeof s.reply);
    c.out = s.reply;
    o.code = gateway::run_row(*row, c, s.reply, s.rows, &o.result, &o.reply_length);
    return o;
}

}  // namespace

int16_t process_pmc_record(LibHandle* h, uint8_t* record, uint8_t* rs, uint32_t room) {
    if (room < kRemoteResponseHeader) return kRecordNoRoom;
    // The length words are checked before anything is copied or converted.
    if (!gateway::request_lengths_ok(record)) return kRecordShort;
    RecordScratch s;
    const uint16_t length = gateway::load_be16(record);
    const bool copied = reinterpret_cast<uintptr_t>(record + kRemoteRequestHeader) % kPayloadAlign != 0;
    uint8_t* rq = record;
    if (copied) {
        rq = s.request + RecordScratch::kRequestAt;
        std::memcpy(rq, record, length);
    }
    for (uint32_t off : {2u, 4u, 6u, 24u, 26u}) swap16_at(rq + off);
    for (uint32_t off : {8u, 12u, 16u, 20u}) swap32_at(rq + off);

    Outcome o;
    try {
        // The path word names the PMC unit type; the selection stays for
        // later records, and its refusal is the record's result.
        o = run_command(h, rq, room - kRemoteResponseHeader, s);
    } catch (...) {
        // Before the gateway's guard takes GlobalLibLock to spread the error.
        give_out_node_mutexes(h);
        throw;
    }
    // The request is left converted, as in place.
    if (copied) std::memcpy(record, rq, length);
    if (o.code != kRecordWritten) return o.code;

    std::memcpy(rs + kRemoteResponseHeader, s.reply, o.reply_length);
    const PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint16_t words[8] = {static_cast<uint16_t>(kRemoteResponseHeader + o.reply_length),
                               get16(rq + 2),
                               get16(rq + 4),
                               get16(rq + 6),
                               static_cast<uint16_t>(o.result),
                               hwa != nullptr ? hwa->wDetailNumber : uint16_t{0},
                               hwa != nullptr ? hwa->wDetailData : uint16_t{0},
                               static_cast<uint16_t>(o.reply_length)};
    for (int i = 0; i < 8; ++i) put16(rs + 2 * i, swap_pmc_word(words[i]));
    return kRecordWritten;
}

}  // namespace pmc

// The exported entry has no guard of its own around it: a link failure is
// given to the caller as the link's error (never as a room or length code).
NCL_API int16_t PmcProcessCB(void* work, void* request, void* response, uint32_t room) {
    if (work == nullptr || request == nullptr || response == nullptr) return pmc::kRecordNoRoom;
    LibHandle* h = static_cast<LibHandle*>(work);
    try {
        return pmc::process_pmc_record(h, static_cast<uint8_t*>(request), static_cast<uint8_t*>(response), room);
    } catch (const frame::LinkDownException&) {
        int16_t link = frame::kLinkDown;
        try {
            link = frame::check_link_alive(h);
        } catch (...) {
            link = frame::kLinkDown;
        }
        return link != frame::kOk ? link : frame::kLinkDown;
    } catch (...) {
        return pmc::kFailed;
    }
}

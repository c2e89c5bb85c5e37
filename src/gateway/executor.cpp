#include "src/frame/executor.h"

#include <cstring>
#include <initializer_list>

#include "nclink_pmc.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/packet.h"
#include "src/pmc/services/remote_executor.h"
#include "src/state/sysinfo.h"

namespace gateway {
namespace {

constexpr uint32_t kPayloadAlign = 8;

bool payload_aligned(const uint8_t* record, uint32_t header) {
    return (reinterpret_cast<uintptr_t>(record + header) % kPayloadAlign) == 0;
}

void write_response_header(uint8_t* r, uint16_t cls, uint16_t path, uint16_t command, int16_t result,
                           LibHandle* work, uint32_t payload_length) {
    uint16_t d1 = 0, d2 = 0;
    frame::get_detail_error(work, &d1, &d2);
    store_be16(r + resp::kLength, static_cast<uint16_t>(kResponseHeaderBytes + payload_length));
    store_be16(r + resp::kClass, cls);
    store_be16(r + resp::kPath, path);
    store_be16(r + resp::kCommand, command);
    store_be16(r + resp::kResult, static_cast<uint16_t>(result));
    store_be16(r + resp::kDetail1, d1);
    store_be16(r + resp::kDetail2, d2);
    store_be16(r + resp::kPayloadLength, static_cast<uint16_t>(payload_length));
}

// The alignment scratches (and the rows' scratch) carry whatever the records
// carry, passwords included: they are wiped after every record and when a
// batch ends, also by a link failure.
struct BatchScratch {
    alignas(8) uint8_t request[kAlignScratchBytes];
    alignas(8) uint8_t response[kAlignScratchBytes];
    alignas(8) uint8_t rows[kRowScratchBytes];
    void clear() {
        wipe(request, sizeof request);
        wipe(response, sizeof response);
        wipe(rows, sizeof rows);
    }
    ~BatchScratch() { clear(); }
};

// The request record goes at 4 so that its payload (+28) lies on 8.
constexpr uint32_t kRequestScratchOffset = 4;
static_assert((kRequestScratchOffset + kRequestHeaderBytes) % kPayloadAlign == 0 &&
                  kRequestScratchOffset + kMaxRequestRecord <= kAlignScratchBytes,
              "the request scratch holds the longest record with its payload aligned");

}  // namespace

bool request_lengths_ok(const uint8_t* record) {
    // The payload word is read only once the record is known to reach it.
    const uint32_t length = load_be16(record + req::kLength);
    if (length < kRequestHeaderBytes || length > kMaxRequestRecord) return false;
    return load_be16(record + req::kPayloadLength) <= length - kRequestHeaderBytes;
}

int16_t execute_remote_record(LibHandle* work, uint8_t* request, uint8_t* response, uint32_t room,
                              const RemoteDispatch& dispatch, uint8_t* scratch) {
    if (room < kResponseHeaderBytes) return kNoRoom;
    if (load_be16(request + req::kClass) == kPmcRecordClass) return pmc::process_pmc_record(work, request, response, room);

    for (uint32_t off : {req::kClass, req::kPath, req::kCommand, req::kArg5, req::kPayloadLength})
        swap_field(request + off, 2);
    for (uint32_t off : {req::kArg1, req::kArg2, req::kArg3, req::kArg4}) swap_field(request + off, 4);
    const uint16_t cls = load_packet_u16(request + req::kClass);
    const uint16_t path = load_packet_u16(request + req::kPath);
    const uint16_t command = load_packet_u16(request + req::kCommand);

    int16_t result = frame::set_current_path(work, path);
    if (result != frame::kOk) {
        write_response_header(response, cls, path, command, result, work, 0);
        return 0;
    }
    RowCtx c{};
    c.h = work;
    c.a1 = load_packet_u32(request + req::kArg1);
    c.a2 = load_packet_u32(request + req::kArg2);
    c.a3 = load_packet_u32(request + req::kArg3);
    c.a4 = load_packet_u32(request + req::kArg4);
    c.a5 = load_packet_u16(request + req::kArg5);
    c.in = request + kRequestHeaderBytes;
    c.in_len = load_packet_u16(request + req::kPayloadLength);
    c.out = response + kResponseHeaderBytes;
    c.room = room - kResponseHeaderBytes;
    state::read_max_axis_count(work, &c.axes);

    const RowSpec* row = command < kRemoteCommandCount ? dispatch[command] : nullptr;
    uint32_t out_len = 0;
    if (row == nullptr) {
        result = frame::kNotAvailable;
    } else {
        const int16_t stop = run_row(*row, c, c.out, scratch, &result, &out_len);
        if (stop != 0) return stop;
    }
    write_response_header(response, cls, path, command, result, work, out_len);
    return 0;
}

int32_t run_remote_requests(LibHandle* work, uint8_t* requests, uint8_t* responses, uint16_t* err,
                            uint16_t* detail_no, uint16_t* detail_data, const RemoteDispatch& dispatch) {
    *err = *detail_no = *detail_data = 0;
    const uint16_t count = load_be16(requests);
    uint8_t* record = requests + 2;
    uint8_t* cursor = responses + 2;
    uint32_t budget = kResponseBudget;
    BatchScratch scratch{};  // zeroed: a row never sends stale stack bytes
    auto stop = [&](int16_t code) {
        *err = static_cast<uint16_t>(kBatchStopped);
        *detail_no = static_cast<uint16_t>(code);
        *detail_data = 0;
        return -1;
    };
    for (uint32_t i = 0; i < count; ++i) {
        // Checked before anything is copied or converted: a record never
        // reaches past what its length words declare, nor past the scratch.
        if (!request_lengths_ok(record)) return stop(kShortRequest);
        const uint16_t length = load_be16(record + req::kLength);
        uint8_t* request = record;
        if (!payload_aligned(record, kRequestHeaderBytes)) {
            request = scratch.request + kRequestScratchOffset;
            std::memcpy(request, record, length);
        }
        uint8_t* target = payload_aligned(cursor, kResponseHeaderBytes) ? cursor : scratch.response;
        const int16_t r = execute_remote_record(work, request, target, budget, dispatch, scratch.rows);
        if (r != 0) return stop(r);
        const uint16_t written = load_be16(target + resp::kLength);
        if (written < kResponseHeaderBytes || written > budget) return stop(kNoRoom);
        if (target != cursor) std::memcpy(cursor, target, written);
        budget -= written;
        cursor += written;
        record += length;
        scratch.clear();
    }
    store_be16(responses, count);
    return static_cast<int32_t>(kResponseBufferBytes - budget);
}

}  // namespace gateway

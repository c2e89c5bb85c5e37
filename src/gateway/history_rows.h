// The operation-history row (command 432): it reads the history through
// read_op_history4 and packs the records itself, one per call while the
// controller speaks the older form, in one call with the newer one.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/history/history.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/gateway/conversion.h"
#include "src/gateway/row_kit.h"

namespace gateway::rowkit {

constexpr uint16_t kOpHistoryRecordsCode = 61;
constexpr uint32_t kOpHistoryFilled = 1432;     // the older form stops before this many bytes
constexpr uint32_t kOpHistoryRoom = 1424;       // the newer form's room for records
constexpr uint32_t kOpHistoryMaxRecords = 71;
constexpr uint16_t kOpHistoryNewerSelector = 3; // above this the newer form

inline bool op_history_newer(const RowCtx& c) {
    return c.h->pNodeContext != nullptr && c.h->pNodeContext->wTransferSelector > kOpHistoryNewerSelector;
}

// The largest response of the form: status, record count and records.
inline uint64_t op_history_response_bytes(const RowCtx& c) {
    return op_history_newer(c) ? kOpHistoryFilled : kOpHistoryFilled + 8;
}

// The type code at the start of a decoded record, as the u32 it is.
inline uint32_t op_history_kind(const uint8_t* rec) {
    uint32_t k;
    std::memcpy(&k, rec, 4);
    return k;
}

inline int16_t read_op_history_row(RowCtx& c) {
    uint8_t* records_at = c.out + 8;
    const uint32_t end = ulo(c.a2);
    uint32_t status = 0, records = 0, offset = 0;
    if (!op_history_newer(c)) {
        status = 2;  // running
        uint32_t start = c.a1, filled = 0;
        uint8_t scratch[history::kHistoryRecordMax];
        for (uint32_t i = 0; i < end && start <= end; ++i, ++start) {
            // The record's own room: the reader places nothing past it.
            uint32_t room = sizeof scratch, last = start;
            const int16_t r = history::read_op_history4(c.h, start, &last, &room, scratch);
            if (r != 0) return r;
            if (room == 0) continue;
            const uint32_t kind = op_history_kind(scratch);
            if (kind > 10) {
                status = 0xFFFFFFFF;
                break;
            }
            const uint32_t size = history::history_record_length(static_cast<int32_t>(kind));
            filled += size;
            if (filled >= kOpHistoryFilled) {
                status = 1;
                break;
            }
            std::memcpy(records_at + offset, scratch, size);
            swap_remote_payload(kOpHistoryRecordsCode, records_at + offset, 1);
            offset += size;
            ++records;
        }
        if (status == 2) status = 0;
    } else {
        const uint32_t start = c.a1;
        uint32_t count = end - start + 1;
        if (count > kOpHistoryMaxRecords) count = kOpHistoryMaxRecords;
        uint32_t last = start + count - 1, room = kOpHistoryRoom;
        const int16_t r = history::read_op_history4(c.h, start, &last, &room, records_at);
        if (r != 0) return r;
        // The walk stays inside the bytes the call placed; an unknown kind ends it.
        const uint32_t asked = last - start + 1;
        while (records < asked && offset + 4 <= room) {
            const uint32_t kind = op_history_kind(records_at + offset);
            if (kind > 10) break;
            const uint32_t size = history::history_record_length(static_cast<int32_t>(kind));
            if (offset + size > room) break;
            swap_remote_payload(kOpHistoryRecordsCode, records_at + offset, 1);
            offset += size;
            ++records;
        }
        status = last < c.a2 ? 1 : 0;
    }
    frame::store_be32(c.out, status);
    frame::store_be32(c.out + 4, records);
    c.x = offset + 8;
    return 0;
}

}  // namespace gateway::rowkit

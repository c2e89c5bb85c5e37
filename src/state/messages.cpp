#include "src/state/messages.h"

#include <algorithm>
#include <cstring>

#include "nclink_state.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/text.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint16_t kCmdPresence = 0x0038;
constexpr uint16_t kCmdText = 0x0039;
constexpr uint16_t kParamMessageSet = 11931;
constexpr uint8_t kMaskExtendedSet = 0x02;
constexpr int16_t kShortType = 4;
constexpr int16_t kLastType = 16;
constexpr uint32_t kTypes = 17;
constexpr uint32_t kTextBytes = 256;
constexpr uint32_t kStatusTypeBits = 0x1FFFFu;  // bits 0 to 16
constexpr uint16_t kSelectorsByRequest = 3;      // transfer channel selectors below this ask first
constexpr uint32_t kChunk = 11;                  // records per read of the chunked export
constexpr int16_t kRefusedOnExtendedSet = 9;   // the short forms do not serve the extended set

struct PresenceEntry {
    uint32_t dwAvailable;
    uint32_t dwPresent;
    uint32_t dwUnused;
    uint32_t dwNumber;
};
using PresenceTable = PresenceEntry[kTypes];

// The extended message set, read from its parameter; on when it cannot be read.
bool extended_set(LibHandle* h) {
    uint8_t bit = 0;
    return dt::test_prm_bit(h, kParamMessageSet, kMaskExtendedSet, &bit) != dt::kPrmReaderDone || bit != 0;
}

int16_t ask_presence(LibHandle* h, PresenceTable& table) {
    std::memset(table, 0, sizeof table);
    frame::MailboxRequest r = frame::make_request(0, kCmdPresence);
    return frame::exchange_request(h, &r, table, sizeof table);
}

// A single type names itself as first and last; -1 keeps the first given.
uint32_t begin_range(LibHandle* h, int16_t number, uint32_t* first, uint32_t* count) {
    frame::reset_call_context(h);
    if (number != -1) {
        *count = 1;
        *first = static_cast<uint32_t>(number);
    }
    return *first;
}

// Narrows first .. last for number -1 (step shared by both roads).
int16_t narrow_range(uint32_t first, uint32_t* count, bool extended, uint32_t* last) {
    const uint32_t cap = extended ? kLastType : kShortType;
    if (first > cap) return frame::kSystemError;
    *last = std::min<uint64_t>(static_cast<uint64_t>(first) + *count - 1, cap);
    *count = *last - first + 1;
    return frame::kOk;
}

void fill_records(LibHandle* h, const PresenceTable& table, uint32_t first, uint32_t last,
                  OperatorMessageRecord* records) {
    for (uint32_t k = first; k <= last; ++k) {
        OperatorMessageRecord& rec = records[k - first];
        std::memset(&rec, 0, sizeof rec);
        rec.iType = static_cast<int32_t>(k);
        rec.iNumber = -1;
        if (table[k].dwPresent == 0) continue;
        rec.iNumber = static_cast<int32_t>(table[k].dwNumber);
        frame::MailboxRequest r = frame::make_request(0, kCmdText, k);
        uint8_t text[frame::kDefaultRingSize];
        if (frame::exchange_request(h, &r, text, sizeof text) != frame::kOk) continue;
        const uint32_t bytes = std::min<uint32_t>(frame::payload_bytes(r.wType, r.wCount), sizeof text);
        uint32_t length = frame::convert_cnc_text(h, text, bytes, reinterpret_cast<uint8_t*>(rec.cText), kTextBytes);
        if (length < kTextBytes) rec.cText[length++] = 0;
        rec.iLength = static_cast<int32_t>(length);
    }
}

}  // namespace

int16_t read_opmsg_by_status(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                             OperatorMessageRecord* records) {
    uint32_t last = begin_range(h, number, &first, count);
    uint32_t status = 0;
    if (dt::read_dt_opmsg_status(&status, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    const PathRecord* p = frame::get_path_record(h);
    const bool extended = p->cMessageFlag != 0;
    if (number == -1) {
        const int16_t r = narrow_range(first, count, extended, &last);
        if (r != frame::kOk) return r;
        if (!p->cMessageTypes[0] && !p->cMessageTypes[1]) return frame::kNoCapability;
    } else if (number == kShortType) {
        if (!p->cMessageTypes[1]) return frame::kNoCapability;
    } else if (number >= 0 && number <= kLastType) {
        if (!p->cMessageTypes[0]) return frame::kNoCapability;
        if (number > kShortType && !extended) return frame::kBadAttribute;
    } else {
        return frame::kBadAttribute;
    }
    if ((status & kStatusTypeBits) == 0) {
        for (uint32_t k = first; k <= last; ++k) {
            std::memset(&records[k - first], 0, sizeof records[0]);
            records[k - first].iType = static_cast<int32_t>(k);
            records[k - first].iNumber = -1;
        }
        return frame::kOk;
    }
    PresenceTable table;
    const int16_t r = ask_presence(h, table);
    if (r != frame::kOk) return r;
    fill_records(h, table, first, last, records);
    return frame::kOk;
}

int16_t read_opmsg_by_request(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                              OperatorMessageRecord* records) {
    uint32_t last = begin_range(h, number, &first, count);
    const bool extended = extended_set(h);
    PresenceTable table;
    int16_t r = ask_presence(h, table);
    if (r != frame::kOk) return r;
    if (number == -1) {
        if (!table[0].dwAvailable && !table[kShortType].dwAvailable) return frame::kNoCapability;
        r = narrow_range(first, count, extended, &last);
        if (r != frame::kOk) return r;
    } else if (number >= 0 && number <= kShortType) {
        if (!table[number].dwAvailable) return frame::kNoCapability;
    } else if (number > kShortType && number <= kLastType) {
        if (!table[number].dwAvailable) return frame::kNoCapability;
        if (!extended) return frame::kBadAttribute;
    } else {
        return frame::kBadAttribute;
    }
    fill_records(h, table, first, last, records);
    return frame::kOk;
}

int16_t read_operator_messages3(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                                OperatorMessageRecord* records) {
    // Every road stores at least one record.
    if (*count < 1) {
        frame::reset_call_context(h);
        return frame::kBadLength;
    }
    const PathRecord* p = frame::get_path_record(h);
    if (p->cMessageFlag == 1 && h->pNodeContext->wTransferSelector < kSelectorsByRequest) {
        return read_opmsg_by_request(h, first, number, count, records);
    }
    return read_opmsg_by_status(h, first, number, count, records);
}

int16_t read_operator_messages(LibHandle* h, uint32_t, int16_t number, uint32_t* count,
                               OperatorMessageRecord* records) {
    frame::reset_call_context(h);
    if (extended_set(h)) return kRefusedOnExtendedSet;
    uint32_t first = 0;
    if (number == -1) {
        if (*count < 5) return frame::kBadLength;
        *count = 5;
    } else if (number >= 0 && number <= kShortType) {
        if (*count < 1) return frame::kBadLength;
        *count = 1;
        first = static_cast<uint32_t>(number);
    } else {
        return frame::kBadAttribute;
    }
    return read_operator_messages3(h, first, number, count, records);
}

}  // namespace state

namespace {

constexpr uint32_t kEntryStride = sizeof(OperatorMessageEntry);
constexpr uint32_t kRoom = 11;
constexpr uint32_t kMostMessages = 17;

void put_entry(uint8_t* p, const state::OperatorMessageRecord& r, uint32_t text_bytes) {
    const int16_t head[3] = {static_cast<int16_t>(r.iNumber), static_cast<int16_t>(r.iType),
                             static_cast<int16_t>(r.iLength)};
    std::memcpy(p, head, sizeof head);
    std::memcpy(p + sizeof head, r.cText, text_bytes);
}

int16_t read_messages3(LibHandle* h, int16_t number, int16_t* count, OperatorMessageEntry* entries) {
    if (state::any_null(count, entries)) return frame::kBadData;
    if (*count < 1) return frame::kBadLength;
    const uint32_t wanted = static_cast<uint32_t>(*count);
    uint32_t remaining = wanted, first = 0, total = 0;
    state::OperatorMessageRecord records[state::kChunk];
    while (remaining > 0) {
        const uint32_t n = std::min(remaining, state::kChunk);
        uint32_t got = n;
        const int16_t r = state::read_operator_messages3(h, first, number, &got, records);
        if (r != frame::kOk) return r;
        if (total + got > wanted) return frame::kBadLength;
        for (uint32_t i = 0; i < got; ++i) {
            put_entry(reinterpret_cast<uint8_t*>(&entries[total + i]), records[i], sizeof records[i].cText);
        }
        total += got;
        if (got < n) break;
        first += n;
        remaining -= n;
    }
    *count = static_cast<int16_t>(total);
    return frame::kOk;
}

}  // namespace

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdopmsg(uint16_t handle, int16_t number, int16_t length, OperatorMessageEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdopmsg), [&](LibHandle* h) -> int16_t {
        if (entries == nullptr) return frame::kBadData;
        const int32_t need = number < 0 ? 4 * kEntryStride + sizeof(OperatorMessageEntryShort)
                             : number == 4 ? sizeof(OperatorMessageEntryShort)
                                           : kEntryStride;
        if (length < need) return frame::kBadLength;
        state::OperatorMessageRecord records[kRoom];
        uint32_t n = kRoom;
        const int16_t r = state::read_operator_messages(h, 0, number, &n, records);
        if (r != frame::kOk) return r;
        for (uint32_t i = 0; i < n; ++i) {
            const bool short_type = records[i].iType == 4;
            put_entry(reinterpret_cast<uint8_t*>(entries) + i * kEntryStride, records[i],
                      short_type ? sizeof(OperatorMessageEntryShort::cText) : sizeof(OperatorMessageEntry::cText));
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdopmsg2(uint16_t handle, int16_t number, int16_t length, OperatorMessageEntry2* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdopmsg2), [&](LibHandle* h) -> int16_t {
        if (entries == nullptr) return frame::kBadData;
        state::OperatorMessageRecord records[kRoom];
        uint32_t n = kRoom;
        const int16_t r = state::read_operator_messages(h, 0, number, &n, records);
        if (r != frame::kOk) return r;
        if (length < static_cast<int32_t>(sizeof(OperatorMessageEntry2) * n)) return frame::kBadLength;
        for (uint32_t i = 0; i < n; ++i) {
            state::OperatorMessageRecord rec = records[i];
            if (rec.iNumber < 2000 || rec.iNumber > 2099) rec.iNumber = 0;
            put_entry(reinterpret_cast<uint8_t*>(&entries[i]), rec, sizeof entries[i].cText);
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdopmsg3(uint16_t handle, int16_t number, int16_t* count, OperatorMessageEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdopmsg3), [&](LibHandle* h) { return read_messages3(h, number, count, entries); });
}

NCL_API int16_t cnc_rdopmsg3m(uint16_t handle, int16_t number, int16_t* count, OperatorMessageEntry* entries) {
    if (state::any_null(count, entries)) return cnc_rdopmsg3(handle, number, count, entries);
    int16_t n = *count < 1 ? *count : static_cast<int16_t>(std::min<int32_t>(*count, kMostMessages));
    OperatorMessageEntry local[kMostMessages];
    const int16_t r = cnc_rdopmsg3(handle, number, &n, local);
    if (r != frame::kOk) return r;
    for (int16_t i = 0; i < n; ++i) {
        OperatorMessageEntry e = local[i];
        if (e.wType == 4) {
            int16_t length = e.wLength;
            if (length >= 256) {
                length = 255;
                e.cText[254] = 0;
            }
            std::memmove(e.cText + 1, e.cText, static_cast<size_t>(std::max<int16_t>(length, 0)));
            e.cText[0] = ' ';
            e.wLength = static_cast<int16_t>(length + 1);
        }
        entries[i] = e;
    }
    *count = n;
    return frame::kOk;
}

}  // extern "C"

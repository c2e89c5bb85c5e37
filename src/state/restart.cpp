#include "src/state/restart.h"

#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"
#include "src/state/positions.h"

namespace state {
namespace {

// One restart-information kind: its request and the values its record holds.
struct RestartKind {
    uint16_t command;  // 0: the block count from the data tables
    uint32_t last;     // last value index asked for
    uint32_t room;     // values of this kind the restart record holds
};

constexpr RestartKind kRestartKinds[] = {
    {0, 0, 1},
    {0x1015, 34, 35},
    {0x1016, 1, 2},
    {0x1017, 0, 1},
    {0x1018, 0, 1},
};
// The most values any restart command answers: a larger answer is refused.
constexpr uint32_t kRestartValuesMax = 35;

constexpr uint16_t kCmdSequenceSearch = 0x2020;
constexpr uint16_t kCmdRestartAxis = 0x2198;
constexpr uint16_t kCmdReadOverstore = 0x1091;
constexpr uint16_t kCmdWriteOverstore = 0x20E4;
constexpr uint16_t kCmdClearOverstore = 0x20E5;
constexpr uint16_t kCmdChangeOverstore = 0x20E6;
constexpr uint16_t kCmdOverstoreMode = 0x1092;
constexpr uint8_t kFlagNoOption = 0x80;

constexpr uint32_t kOverstoreEntries = 4;
constexpr uint32_t kOverstorePayload = 20;  // four big-endian values, then four characters
constexpr uint32_t kOverstoreCodes = 16;

constexpr uint32_t kModeWords = 4;

void overstore_to_link(const OverstoreRecord& record, uint8_t* payload, bool values) {
    std::memset(payload, 0, kOverstorePayload);
    for (uint32_t i = 0; i < kOverstoreEntries; ++i) {
        if (values) {
            const uint32_t v = frame::swap_dword(static_cast<uint32_t>(record.Entries[i].iValue));
            std::memcpy(payload + 4 * i, &v, 4);
        }
        payload[kOverstoreCodes + i] = static_cast<uint8_t>(record.Entries[i].cCode);
    }
}

int16_t send_plain(LibHandle* h, uint16_t command, uint32_t a1 = 0, uint32_t a2 = 0) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, command, a1, a2);
    return frame::exchange_request(h, &r, nullptr, 0);
}

// The value parts of two per-axis position kinds, M slots each, from `out`.
int16_t read_position_pair(LibHandle* h, int16_t first_kind, int32_t* out) {
    const uint32_t slots = frame::query_max_axes_compat(h);
    for (int k = 0; k < 2; ++k) {
        ScaledValue staged[kAxisCapacity] = {};
        uint32_t count = kAxisCapacity;
        const int16_t r = read_axis_data(h, static_cast<int16_t>(first_kind + k), kAllItems, &count, staged);
        if (r != frame::kOk) return r;
        for (uint32_t i = 0; i < slots && i < kAxisCapacity; ++i) out[k * slots + i] = staged[i].iValue;
    }
    return frame::kOk;
}

// Kinds first .. last into the counts and value places of a restart record.
int16_t read_restart_kinds(LibHandle* h, int16_t last, uint16_t* counts, uint32_t* const* places) {
    for (int16_t kind = 0; kind <= last; ++kind) {
        uint32_t values[kRestartValuesMax] = {};
        uint32_t count = kRestartKinds[kind].room;
        const int16_t r = read_restart_block_info(h, kind, &count, values);
        if (r != frame::kOk) return r;
        counts[kind] = static_cast<uint16_t>(count);
        std::memcpy(places[kind], values, 4 * count);
    }
    return frame::kOk;
}

}  // namespace

int16_t read_restart_block_info(LibHandle* h, int16_t kind, uint32_t* count, uint32_t* values) {
    frame::reset_call_context(h);
    if (kind == 0) {
        if (*count == 0) return frame::kBadLength;
        uint32_t blocks = 0;
        if (dt::read_dt_block_count(&blocks, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
        *count = 1;
        values[0] = blocks;
        return frame::kOk;
    }
    if (kind < 0 || kind > 4) return frame::kBadAttribute;
    const RestartKind& k = kRestartKinds[kind];
    uint32_t staged[kRestartValuesMax] = {};
    frame::MailboxRequest r = frame::make_request(0, k.command, 0, k.last);
    const int16_t result = frame::exchange_request(h, &r, staged, sizeof staged);
    if (result != frame::kOk) return result;
    const uint32_t answered = static_cast<uint16_t>(r.wCount);
    if (answered > *count || answered > kRestartValuesMax) return frame::kBadLength;
    *count = answered;
    std::copy_n(staged, answered, values);
    return frame::kOk;
}

int16_t restart_sequence_search(LibHandle* h, uint32_t option, uint32_t number, uint32_t block, int16_t selector1,
                                int16_t selector2) {
    frame::reset_call_context(h);
    if (selector1 < 0 || selector1 > 1) return frame::kBadNumber;
    if (selector2 < 0 || selector2 > 1) return frame::kBadAttribute;
    frame::MailboxRequest r =
        frame::make_request(1, kCmdSequenceSearch, static_cast<uint32_t>(2 * selector1 + selector2), option,
                            frame::kPayloadU32, 1, option == 0 ? kFlagNoOption : 0, block);
    uint32_t payload = number;
    return frame::exchange_request(h, &r, &payload, sizeof payload);
}

int16_t set_restart_axis(LibHandle* h, int16_t axis) {
    return send_plain(h, kCmdRestartAxis, 0, static_cast<uint32_t>(static_cast<int32_t>(axis) - 1));
}

int16_t clear_restart_axis(LibHandle* h) { return send_plain(h, kCmdRestartAxis, 1); }

int16_t read_overstore(LibHandle* h, OverstoreRecord* record) {
    frame::reset_call_context(h);
    uint8_t payload[kOverstorePayload];
    overstore_to_link(*record, payload, false);
    frame::MailboxRequest r =
        frame::make_request(0, kCmdReadOverstore, 0, 0, frame::kPayloadBytes, kOverstorePayload);
    const int16_t result = frame::exchange_request(h, &r, payload, sizeof payload);
    if (result != frame::kOk) return result;
    *record = OverstoreRecord{};
    for (uint32_t i = 0; i < kOverstoreEntries; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, payload + 4 * i, 4);
        record->Entries[i].iValue = static_cast<int32_t>(frame::swap_dword(v));
        record->Entries[i].cCode = static_cast<int8_t>(payload[kOverstoreCodes + i]);
    }
    return frame::kOk;
}

int16_t write_overstore(LibHandle* h, const OverstoreRecord* record) {
    frame::reset_call_context(h);
    uint8_t payload[kOverstorePayload];
    overstore_to_link(*record, payload, true);
    frame::MailboxRequest r =
        frame::make_request(1, kCmdWriteOverstore, 0, 0, frame::kPayloadBytes, kOverstorePayload);
    return frame::exchange_request(h, &r, payload, sizeof payload);
}

int16_t clear_overstore(LibHandle* h) { return send_plain(h, kCmdClearOverstore); }
int16_t change_overstore(LibHandle* h) { return send_plain(h, kCmdChangeOverstore); }

// The words travel in an area of the library's own, so an answer of more
// words than four never reaches the caller's buffer.
int16_t read_overstore_mode(LibHandle* h, uint32_t mode[4]) {
    frame::reset_call_context(h);
    uint32_t staged[kModeWords];
    std::copy_n(mode, kModeWords, staged);
    frame::MailboxRequest r = frame::make_request(0, kCmdOverstoreMode, 0, 0, frame::kPayloadU32, kModeWords);
    const int16_t result = frame::exchange_request(h, &r, staged, sizeof staged);
    if (result == frame::kOk) std::copy_n(staged, kModeWords, mode);
    return result;
}

}  // namespace state

using frame::guarded;

namespace {

// Restart values of kinds 0 to `last` into a record laid out as the
// restart-information record (counts at +4, value places as given).
int16_t rdprstrinfo_body(LibHandle* h, RestartInfoRecord* record) {
    uint32_t* const places[] = {&record->dwBlockCount, record->dwValues1, record->dwValues2, &record->dwValue3,
                                &record->dwValue4};
    int16_t r = state::read_restart_kinds(h, 4, record->wCounts, places);
    if (r != frame::kOk) return r;
    return state::read_position_pair(h, state::kKindRestartA, record->iPositions);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdprstrinfo(uint16_t handle, RestartInfoRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdprstrinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return rdprstrinfo_body(h, record);
    });
}

NCL_API int16_t cnc_rdprstrinfom(uint16_t handle, RestartInfoRecord* record) { return cnc_rdprstrinfo(handle, record); }

NCL_API int16_t cnc_rdblockcount(uint16_t handle, BlockCountRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdblockcount), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t* const places[] = {&record->dwBlockCount};
        return state::read_restart_kinds(h, 0, &record->wCount, places);
    });
}

NCL_API int16_t cnc_rdbrstrinfo(uint16_t handle, BlockRestartRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdbrstrinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::read_position_pair(h, state::kKindBlockRestartA, record->iPositions);
    });
}

NCL_API int16_t cnc_rstrseqsrch2(uint16_t handle, uint32_t number, uint32_t block, int16_t selector1,
                                 int16_t selector2, uint32_t option) {
    return guarded(handle, NCL_GUARD(cnc_rstrseqsrch2), [&](LibHandle* h) {
        return state::restart_sequence_search(h, option, number, block, selector1, selector2);
    });
}

NCL_API int16_t cnc_rstrseqsrch(uint16_t handle, uint32_t number, uint32_t block, int16_t selector1,
                                int16_t selector2) {
    return cnc_rstrseqsrch2(handle, number, block, selector1, selector2, 0);
}

NCL_API int16_t cnc_setrstraxis(uint16_t handle, int16_t axis) {
    return guarded(handle, NCL_GUARD(cnc_setrstraxis), [&](LibHandle* h) { return state::set_restart_axis(h, axis); });
}

NCL_API int16_t cnc_clrrstraxis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clrrstraxis), [](LibHandle* h) { return state::clear_restart_axis(h); });
}

NCL_API int16_t cnc_rdoverstore(uint16_t handle, OverstoreRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdoverstore), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        OverstoreRecord staged = *record;
        const int16_t r = state::read_overstore(h, &staged);
        if (r != frame::kOk) return r;
        // A character the caller named stays; an empty one takes the controller's.
        for (uint32_t i = 0; i < 4; ++i) {
            if (record->Entries[i].cCode == 0) record->Entries[i].cCode = staged.Entries[i].cCode;
            record->Entries[i].iValue = staged.Entries[i].iValue;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wroverstore(uint16_t handle, const OverstoreRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wroverstore), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        const OverstoreRecord staged = *record;
        return state::write_overstore(h, &staged);
    });
}

NCL_API int16_t cnc_clroverstore(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clroverstore), [](LibHandle* h) { return state::clear_overstore(h); });
}

NCL_API int16_t cnc_chgoverstore(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_chgoverstore), [](LibHandle* h) { return state::change_overstore(h); });
}

NCL_API int16_t cnc_rdoverstoremode(uint16_t handle, uint32_t* mode) {
    return guarded(handle, NCL_GUARD(cnc_rdoverstoremode), [&](LibHandle* h) -> int16_t {
        if (mode == nullptr) return frame::kBadData;
        return state::read_overstore_mode(h, mode);
    });
}

}  // extern "C"

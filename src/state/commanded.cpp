#include "src/state/commanded.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/modal_readers.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/modal.h"

namespace state {
namespace {

constexpr uint32_t kOtherRoom = 20;
constexpr int16_t kOtherTypeBase = 100;
constexpr int16_t kAxisTypeBase = 200;
constexpr int16_t kMostAddressType = 29;
constexpr int16_t kTypeM = 12;      // 'A' + 12
constexpr int16_t kMOccurrenceBase = 24;
constexpr uint32_t kFlagEntered = 0x8000;
constexpr int16_t kRepeatGroupT = 9;
constexpr int16_t kRepeatGroup = 8;
constexpr int32_t kItemL = 10;

// One reader item as an entry; false for a value that is not a number.
bool to_entry(const dt::CommandReadEntry& item, uint8_t occurrence, CommandValueEntry* out) {
    double value = item.dValue;
    int32_t decimals = item.iDecimals;
    if (!std::isfinite(value)) return false;
    frame::scale_to_9_digits(&value, &decimals);
    out->cAddress = item.cLetter;
    out->cOccurrence = occurrence;
    out->wFlags = static_cast<uint16_t>(item.dwFlags);
    out->iValue = frame::truncate_to_int(value);
    out->iDecimals = decimals;
    return true;
}

bool wanted(uint8_t letter, uint32_t m_number, bool is_m, int16_t type) {
    if (is_m && m_number == 1 && type == kTypeM) return true;
    if (is_m && m_number > 1 && type == static_cast<int32_t>(m_number) + kMOccurrenceBase) return true;
    return letter == 'A' + type;
}

// The path's command-address list is shared by the node's handles: it is
// rewritten and copied under GlobalLibLock, as the node's other shared tables
// are, so that no reader takes a half-written list. The controller is read
// outside the lock.
struct NodeTablesLock {
    NodeTablesLock() { frame::global_lock(); }
    ~NodeTablesLock() { frame::global_unlock(); }
    NodeTablesLock(const NodeTablesLock&) = delete;
    NodeTablesLock& operator=(const NodeTablesLock&) = delete;
};

void refresh_address_list(LibHandle* h, PathRecord* p) {
    if (!p->cPathTypeFlag) return;
    uint8_t type = 0;
    if (dt::read_dt_path_type(&type, h, h->wPathIndex) != dt::kDone) return;
    {
        const NodeTablesLock lock;
        if (type == p->cPathTypeCache) return;
    }
    dt::CommandAddressEntry entries[kCommandAddressSlots] = {};
    int32_t n = kCommandAddressSlots;
    const bool read = dt::read_dt_cmd_addresses(&n, entries, h, h->wPathIndex) == dt::kDone;
    n = std::clamp<int32_t>(n, 0, kCommandAddressSlots);
    const NodeTablesLock lock;
    if (read) {
        p->dwCommandAddressCount = static_cast<uint32_t>(n);
        std::memcpy(p->CommandAddresses, entries, sizeof(CommandAddressSlot) * static_cast<size_t>(n));
    }
    p->cPathTypeCache = type;
}

// A copy of the list as it stands; returns the entries copied.
uint32_t copy_address_list(const PathRecord* p, dt::CommandAddressEntry* list) {
    const NodeTablesLock lock;
    const uint32_t listed = std::min<uint32_t>(p->dwCommandAddressCount, kCommandAddressSlots);
    std::memcpy(list, p->CommandAddresses, sizeof(CommandAddressSlot) * listed);
    return listed;
}

int16_t read_list_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, CommandValueEntry* out) {
    PathRecord* p = frame::get_path_record(h);
    if (p == nullptr) return frame::kSystemError;
    refresh_address_list(h, p);
    dt::CommandAddressEntry list[kCommandAddressSlots] = {};
    const uint32_t listed = copy_address_list(p, list);
    uint32_t first = 0, picked = listed;
    if (type != -1) {
        picked = 0;
        for (uint32_t i = 0; i < listed; ++i) {
            const dt::CommandAddressEntry& e = list[i];
            const bool m = e.cLetter == 'M';
            const bool hit = (m && e.dwOccurrence == 0 && type == kTypeM) ||
                             (m && e.dwOccurrence > 1 && type == static_cast<int32_t>(e.dwOccurrence) + kMOccurrenceBase) ||
                             e.cLetter == 'A' + type;
            if (!hit) continue;
            first = i;
            picked = 1;
            break;
        }
        if (picked == 0) return frame::kBadNumber;
    }
    const uint32_t number = std::min({*count, picked, kCommandArea});
    dt::CommandReadEntry items[kCommandAddressSlots] = {};
    int32_t n = static_cast<int32_t>(std::min<uint32_t>(number, kCommandAddressSlots));
    const int32_t d = dt::read_dt_cmd_values(block, &list[first], static_cast<int32_t>(picked), &n, items, h, h->wPathIndex);
    if (d == dt::kOutOfRange) return frame::kBadAttribute;
    if (d == dt::kPastEnd) return frame::kBadNumber;
    if (d == dt::kAbsent) return frame::kControllerData;
    if (d != dt::kDone) return frame::kSystemError;
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(number));
    for (int32_t i = 0; i < n; ++i) {
        uint8_t occurrence = static_cast<uint8_t>(items[i].dwOccurrence);
        if (items[i].cLetter == 'M' && occurrence == 0) occurrence = 1;
        if (!to_entry(items[i], occurrence, &out[i])) return frame::kControllerData;
    }
    *count = static_cast<uint32_t>(n);
    return frame::kOk;
}

int16_t read_other_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, CommandValueEntry* out) {
    if (type != -2) {
        type = static_cast<int16_t>(type - kOtherTypeBase);
        if (type > kMostAddressType) return frame::kBadNumber;
    }
    dt::CommandReadEntry items[kOtherRoom] = {};
    int32_t n = kOtherRoom;
    const int32_t d = dt::read_dt_cmd_other_values(block, &n, items, h, h->wPathIndex);
    if (d == dt::kOutOfRange) return frame::kBadAttribute;
    if (d != dt::kDone) return frame::kSystemError;
    n = std::clamp<int32_t>(n, 0, kOtherRoom);
    const uint32_t room = std::min(*count, kCommandArea);
    uint32_t written = 0, m_number = 0;
    for (int32_t i = 0; i < n && written < room; ++i) {
        const bool m = items[i].cLetter == 'M';
        if (m) ++m_number;
        if (type != -2 && !wanted(items[i].cLetter, m_number, m, type)) continue;
        if (!to_entry(items[i], m ? static_cast<uint8_t>(m_number) : 0, &out[written])) return frame::kControllerData;
        ++written;
        if (type != -2) break;
    }
    *count = written;
    return frame::kOk;
}

int16_t read_axis_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, CommandValueEntry* out) {
    const int32_t axis = type == -3 ? -3 : type - kAxisTypeBase;
    dt::CommandReadEntry items[kCommandArea] = {};
    int32_t n = kCommandArea;
    const int32_t d = dt::read_dt_cmd_axis_values(block, axis, &n, items, h, h->wPathIndex);
    if (d == dt::kOutOfRange) return frame::kBadAttribute;
    if (d == dt::kPastEnd) return frame::kBadNumber;
    if (d != dt::kDone) return frame::kSystemError;
    n = std::clamp<int32_t>(n, 0, kCommandArea);
    const uint32_t room = std::min(*count, kCommandArea);
    uint32_t written = 0;
    for (int32_t i = 0; i < n && written < room; ++i) {
        if (!(items[i].dwFlags & kFlagEntered)) continue;
        if (!to_entry(items[i], static_cast<uint8_t>(items[i].dwOccurrence), &out[written])) return frame::kControllerData;
        ++written;
    }
    *count = written;
    return frame::kOk;
}

}  // namespace

uint32_t copy_command_addresses(const PathRecord* p, dt::CommandAddressEntry* list) { return copy_address_list(p, list); }

void put_command_address(PathRecord* p, uint32_t i, const dt::CommandAddressEntry& was,
                         const dt::CommandAddressEntry& now) {
    const NodeTablesLock lock;
    const uint32_t listed = std::min<uint32_t>(p->dwCommandAddressCount, kCommandAddressSlots);
    if (i < listed && std::memcmp(&p->CommandAddresses[i], &was, sizeof was) == 0)
        std::memcpy(&p->CommandAddresses[i], &now, sizeof now);
}

int16_t read_command_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, CommandValueEntry* out) {
    frame::reset_call_context(h);
    if (block > kMostBlock) return frame::kBadAttribute;
    if (*count == 0) return frame::kBadLength;
    if (block < 0) block = 1;
    if (type == -1 || (type >= 0 && type <= 99)) return read_list_values(h, type, block, count, out);
    if (type == -2 || (type >= kOtherTypeBase && type <= 199)) return read_other_values(h, type, block, count, out);
    if (type == -3 || (type >= kAxisTypeBase && type <= 199 + static_cast<int32_t>(frame::get_max_axes(h))))
        return read_axis_values(h, type, block, count, out);
    return frame::kBadNumber;
}

int16_t read_repeat_value(LibHandle* h, int32_t* value) {
    frame::reset_call_context(h);
    *value = -1;
    uint32_t word = 0;
    if (dt::read_dt_repeat_value(&word, h, h->wPathIndex) != dt::kDone) return frame::kNoCapability;
    *value = static_cast<int32_t>(word);
    uint16_t repeats = 0;
    if (dt::read_dt_repeat_count(&repeats, h, h->wPathIndex) != dt::kDone) return frame::kNotAvailable;
    GCodeEntry code{};
    uint32_t n = 1;
    const int16_t group = frame::get_path_kind_code(h) == frame::kKindCodeT ? kRepeatGroupT : kRepeatGroup;
    return read_gcodes(h, group, 1, &n, &code);
}

int16_t read_repeat_value_ext(LibHandle* h, int32_t* value, int32_t* value_l) {
    frame::reset_call_context(h);
    *value = -1;
    *value_l = -1;
    uint32_t word = 0;
    if (dt::read_dt_repeat_value(&word, h, h->wPathIndex) != dt::kDone) return frame::kNoCapability;
    *value = static_cast<int32_t>(word);
    ModalValue l{};
    uint32_t n = 1;
    const int16_t r = read_modal_values(h, kItemL, 0, &n, &l);
    if (r == frame::kOk) *value_l = l.iValue;
    if (*value == -1) *value_l = -1;
    return r;
}

int16_t read_coord_num(LibHandle* h, uint16_t* number) {
    frame::reset_call_context(h);
    const int32_t d = dt::read_dt_coord_num(number, h, h->wPathIndex);
    if (d == dt::kAbsent) return frame::kNoCapability;
    return d == dt::kDone ? frame::kOk : frame::kNotAvailable;
}

int16_t read_block_status(LibHandle* h, uint16_t* status) {
    frame::reset_call_context(h);
    uint32_t w[4] = {};
    // Without the block words there is nothing to compare.
    if (dt::read_dt_block_status(&w[0], &w[1], &w[2], &w[3], h, h->wPathIndex) != dt::kDone)
        return frame::kControllerData;
    status[0] = 1;
    status[1] = w[1] != w[0] ? 1 : 0;
    status[2] = w[2] != w[1] ? 1 : 0;
    return frame::kOk;
}

int16_t read_hdnxt(LibHandle* h, uint32_t* first, uint32_t* second) {
    frame::reset_call_context(h);
    return static_cast<int16_t>(dt::read_dt_hdnxt(first, second, h, h->wPathIndex));
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdcommand(uint16_t handle, int16_t type, int16_t block, int16_t* count, CommandValueEntry* out) {
    return guarded(handle, NCL_GUARD(cnc_rdcommand), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || out == nullptr) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        CommandValueEntry work[state::kCommandArea] = {};
        uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(*count), state::kCommandArea);
        const int16_t r = state::read_command_values(h, type, block, &n, work);
        if (r != frame::kOk) return r;
        *count = static_cast<int16_t>(n);
        std::memcpy(out, work, sizeof(CommandValueEntry) * n);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdrepeatval(uint16_t handle, int32_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdrepeatval), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        return state::read_repeat_value(h, value);
    });
}

NCL_API int16_t cnc_rdrepeatval_ext(uint16_t handle, int32_t* value, int32_t* value_l) {
    return guarded(handle, NCL_GUARD(cnc_rdrepeatval_ext), [&](LibHandle* h) -> int16_t {
        if (value == nullptr || value_l == nullptr) return frame::kBadData;
        return state::read_repeat_value_ext(h, value, value_l);
    });
}

NCL_API int16_t cnc_rdcoordnum(uint16_t handle, uint16_t* number) {
    return guarded(handle, NCL_GUARD(cnc_rdcoordnum), [&](LibHandle* h) -> int16_t {
        if (number == nullptr) return frame::kBadData;
        return state::read_coord_num(h, number);
    });
}

NCL_API int16_t cnc_block_status(uint16_t handle, BlockStatusRecord* status) {
    return guarded(handle, NCL_GUARD(cnc_block_status), [&](LibHandle* h) -> int16_t {
        if (status == nullptr) return frame::kBadData;
        return state::read_block_status(h, status->wWords);
    });
}

NCL_API int16_t cnc_rdhdnxt(uint16_t handle, uint32_t* first, uint32_t* second) {
    return guarded(handle, NCL_GUARD(cnc_rdhdnxt), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr) return frame::kBadData;
        return state::read_hdnxt(h, first, second);
    });
}

}  // extern "C"

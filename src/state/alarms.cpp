#include "src/state/alarms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/text.h"
#include "src/state/items.h"
#include "src/state/program_status.h"

namespace state {
namespace {

constexpr int16_t kAllTypes = -1;
constexpr int16_t kHighTypes = 14;  // selects types 16 to 31
constexpr int16_t kSpindleAlarmType = 9;
constexpr int16_t kListedType = 15;
constexpr uint32_t kRecordHeader = 16;
constexpr uint32_t kTextAnswerBytes = frame::kDefaultRingSize;
constexpr uint32_t kCompatAlarmBit = 1u << 14;

// What tells the foreground list from the background one.
struct AlarmListRoad {
    int32_t (*read_status)(uint32_t* word, LibHandle* h, int32_t path);
    uint16_t entry_command;
    uint16_t text_command;
    uint32_t single_entry_types;  // bit t: type t has only entry 0
    uint32_t listed_entries;      // entries of type 15
    bool listed_in_first;         // type 15 entry j asked as (15 + j, 0, 0), else (15, 0, j)
};

constexpr uint32_t bit(int t) { return 1u << t; }

constexpr AlarmListRoad kForeground = {dt::read_dt_alarm_status, 0x101C, 0x101D, bit(0) | bit(8) | bit(20), 16, false};
constexpr AlarmListRoad kBackground = {dt::read_dt_alarm_status_bg, 0x1094, 0x1095, bit(0) | bit(3) | bit(8) | bit(20),
                                       4, true};

// One name per axis and spindle the node can have, zero-terminated.
struct NameTables {
    char axes[kAxisCapacity][dt::kNameFieldBytes + 1];
    char spindles[kSpindleCapacity][dt::kNameFieldBytes + 1];
};

template <typename Reader>
int16_t read_names(uint32_t max, uint32_t capacity, char (*names)[dt::kNameFieldBytes + 1], Reader read) {
    const uint32_t n = std::min(max, capacity);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = 0;
        const int32_t r = read(static_cast<int32_t>(i), reinterpret_cast<uint8_t*>(names[i]), &length);
        if (r == dt::kOutOfRange) break;
        if (r != dt::kDone) return frame::kControllerData;
        names[i][std::min<uint32_t>(length, dt::kNameFieldBytes)] = 0;
    }
    return frame::kOk;
}

int16_t read_name_tables(LibHandle* h, NameTables* t) {
    std::memset(t, 0, sizeof *t);
    const int32_t path = h->wPathIndex;
    int16_t r = read_names(frame::get_max_axes(h), kAxisCapacity, t->axes, [&](int32_t i, uint8_t* n, uint32_t* l) {
        return dt::read_dt_axis_name(i, n, dt::kNameFieldBytes, l, h, path);
    });
    if (r != frame::kOk) return r;
    return read_names(frame::get_max_spindles(h), kSpindleCapacity, t->spindles,
                      [&](int32_t i, uint8_t* n, uint32_t* l) {
                          return dt::read_dt_spindle_name(i, n, dt::kNameFieldBytes, l, h, path);
                      });
}

// The record at `index` of a list whose records hold `cap` text bytes.
struct RecordWriter {
    uint8_t* base;
    uint32_t cap;
    uint8_t* at(uint32_t index) const { return base + static_cast<size_t>(index) * (cap + kRecordHeader); }
    void header(uint32_t index, uint32_t number, uint32_t type, uint32_t axis, uint32_t length) const {
        const uint32_t words[4] = {number, type, axis, length};
        std::memcpy(at(index), words, sizeof words);
    }
    uint8_t* text(uint32_t index) const { return at(index) + kRecordHeader; }
};

// The "(name)" prefix of an alarm on axis (spindle) k; empty when k names no
// entry of the tables. Never longer than `cap`.
uint32_t put_prefix(const NameTables& t, int32_t type, int32_t k, uint8_t* text, uint32_t cap) {
    const bool spindle = type == kSpindleAlarmType;
    const uint32_t rows = spindle ? kSpindleCapacity : kAxisCapacity;
    if (k < 0 || static_cast<uint32_t>(k) >= rows) return 0;
    const char* name = spindle ? t.spindles[k] : t.axes[k];
    char prefix[dt::kNameFieldBytes + 3];
    const int n = std::snprintf(prefix, sizeof prefix, "(%s)", name);
    const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(std::max(n, 0)), cap);
    std::memcpy(text, prefix, length);
    return length;
}

int16_t read_alarm_list(LibHandle* h, const AlarmListRoad& road, int16_t info_kind, int16_t alarm_type, uint32_t cap,
                        uint32_t* count, void* records) {
    frame::reset_call_context(h);
    const uint32_t room = *count;
    if (info_kind < kAlarmNumbers || info_kind > kAlarmTextsNamed) return frame::kBadNumber;
    if (alarm_type < kAllTypes || alarm_type > 31) return frame::kBadAttribute;
    int first = alarm_type, last = alarm_type;
    if (alarm_type == kAllTypes) first = 0, last = 31;
    if (alarm_type == kHighTypes) first = 16, last = 31;
    uint32_t status = 0;
    if (road.read_status(&status, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    static thread_local NameTables names;
    int16_t r = read_name_tables(h, &names);
    if (r != frame::kOk) return r;
    const RecordWriter out{static_cast<uint8_t*>(records), cap};
    uint32_t stored = 0;
    *count = 0;
    for (int t = first; t <= last; ++t) {
        if (!(status & bit(t))) continue;
        const bool single = (road.single_entry_types & bit(t)) != 0;
        const bool listed = t == kListedType;
        for (uint32_t j = 0;; ++j) {
            if (single && j > 0) break;
            if (listed && j >= road.listed_entries) break;
            uint32_t a1 = static_cast<uint32_t>(t), a2 = j, a3 = 0;
            if (listed) road.listed_in_first ? (a1 = kListedType + j, a2 = 0) : (a2 = 0, a3 = j);
            frame::MailboxRequest q = frame::make_request(0, road.entry_command, a1, a2, 0, 0, 0, a3);
            int32_t entry[2] = {0, 0};
            r = frame::exchange_request(h, &q, entry, sizeof entry);
            if (r == frame::kBadAttribute && listed) continue;
            if (r == frame::kBadAttribute || r == frame::kBadNumber) break;
            if (r != frame::kOk) return r;
            if (stored >= room) return frame::kBadLength;
            const int32_t k = entry[1];
            uint32_t axis = 0;
            if (k >= 0) axis = info_kind == kAlarmTextsNamed ? static_cast<uint32_t>(k) + 1 : 1u << (k % 32);
            uint32_t length = 0;
            if (info_kind != kAlarmNumbers) {
                frame::MailboxRequest tq = frame::make_request(0, road.text_command, a1, a2, 0, 0, 0, a3);
                uint8_t text[kTextAnswerBytes];
                if (frame::exchange_request(h, &tq, text, sizeof text) != frame::kOk) {
                    out.header(stored, static_cast<uint32_t>(entry[0]), static_cast<uint32_t>(t), axis, 0);
                    break;
                }
                const uint32_t bytes = std::min(frame::payload_bytes(tq.wType, tq.wCount), kTextAnswerBytes);
                uint8_t* dest = out.text(stored);
                if (info_kind == kAlarmTextsNamed && k >= 0) length = put_prefix(names, t, k, dest, cap);
                length += frame::convert_cnc_text(h, text, bytes, dest + length, cap - length);
            }
            out.header(stored, static_cast<uint32_t>(entry[0]), static_cast<uint32_t>(t), axis, length);
            *count = ++stored;
        }
    }
    return frame::kOk;
}

// ---- The caller layouts of the alarm information lists ----

struct InfoLayout {
    uint32_t cap;          // text bytes of the list records
    uint32_t numbers_entry;  // entry bytes for info kind 0
    uint32_t text_entry;     // for info kinds 1 and 2
    uint32_t terminator;
    uint32_t axis_bytes;     // 4 (u32) or 2 (u16)
    uint32_t most;           // records asked for at most
};

constexpr uint32_t kMostRecords32 = 64;
constexpr uint32_t kMostRecords64 = 38;
constexpr InfoLayout kWide = {32, 8, 40, 4, 4, kMostRecords32};
constexpr InfoLayout kNarrow = {32, 4, 38, 2, 2, kMostRecords32};
constexpr InfoLayout kWide64 = {64, 8, 72, 4, 4, kMostRecords64};
constexpr uint32_t kMessageArea = 3072;
constexpr uint32_t kMostEntries = kMostRecords32;  // the larger of the two

using ListReader = int16_t (*)(LibHandle*, int16_t, int16_t, uint32_t, uint32_t*, void*);

void put_u16(uint8_t* p, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

int16_t pack_alarm_info(LibHandle* h, const InfoLayout& l, ListReader read, int16_t info_kind, int16_t alarm_type,
                        int16_t length, void* entries) {
    if (entries == nullptr) return frame::kBadData;
    const int32_t rest = length - static_cast<int32_t>(l.terminator);
    if (rest <= 0) return frame::kBadLength;
    if (alarm_type == kHighTypes && !h->cLibOpt0) return frame::kBadAttribute;
    const uint32_t entry = info_kind == kAlarmNumbers ? l.numbers_entry : l.text_entry;
    uint32_t room = static_cast<uint32_t>(rest) / entry;
    if (room == 0) return frame::kBadLength;
    room = std::min(room, l.most);
    static thread_local uint8_t work[kMostEntries * (64 + kRecordHeader)];
    std::memset(work, 0, sizeof work);
    uint32_t n = room;
    int16_t r = read(h, info_kind, alarm_type, l.cap, &n, work);
    if (r == frame::kBadLength && room == l.most) r = frame::kOk;
    if (r != frame::kOk && r != frame::kBadLength) return r;
    const RecordWriter records{work, l.cap};
    uint8_t* p = static_cast<uint8_t*>(entries);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t words[4];
        std::memcpy(words, records.at(i), sizeof words);
        l.axis_bytes == 4 ? put_u32(p, words[2]) : put_u16(p, words[2]);
        put_u16(p + l.axis_bytes, words[0]);
        if (info_kind != kAlarmNumbers) {
            put_u16(p + l.axis_bytes + 2, words[3]);
            std::memcpy(p + l.axis_bytes + 4, records.text(i), l.cap);
        }
        p += entry;
    }
    l.terminator == 4 ? put_u32(p, 0xFFFFFFFFu) : put_u16(p, 0xFFFF);
    return r;
}

int16_t pack_alarm_messages(LibHandle* h, uint32_t cap, int16_t alarm_type, int16_t* count, void* entries) {
    if (any_null(count, entries)) return frame::kBadData;
    if (*count < 1) return frame::kBadLength;
    if (alarm_type == kHighTypes && !h->cLibOpt0) return frame::kBadAttribute;
    static thread_local uint8_t work[kMessageArea];
    std::memset(work, 0, sizeof work);
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(*count), kMessageArea / (cap + kRecordHeader));
    int16_t r = read_alarm_messages(h, kAlarmTextsNamed, alarm_type, cap, &n, work);
    if (r == frame::kBadLength) r = frame::kOk;
    if (r != frame::kOk) return r;
    *count = static_cast<int16_t>(n);
    const RecordWriter records{work, cap};
    const uint32_t stride = 12 + cap;
    uint8_t* p = static_cast<uint8_t*>(entries);
    for (uint32_t i = 0; i < n; ++i, p += stride) {
        uint32_t words[4];
        std::memcpy(words, records.at(i), sizeof words);
        put_u32(p, words[0]);
        put_u16(p + 4, words[1]);
        put_u16(p + 6, words[2]);
        put_u16(p + 8, 0);
        put_u16(p + 10, words[3]);
        std::memcpy(p + 12, records.text(i), cap);
    }
    return frame::kOk;
}

constexpr uint16_t kCmdClearAlarm = 0x2148;
constexpr uint16_t kCmdDeleteSystemAlarm = 0x21A7;
constexpr uint16_t kCmdSystemAlarm = 0x21A8;
constexpr uint32_t kSystemAlarmChunk = 1984;
constexpr uint32_t kSystemAlarmMost = 1723;

}  // namespace

int16_t read_alarm_messages(LibHandle* h, int16_t info_kind, int16_t alarm_type, uint32_t capacity_chars,
                            uint32_t* count, void* records) {
    return read_alarm_list(h, kForeground, info_kind, alarm_type, capacity_chars, count, records);
}

int16_t read_alarm_messages_bg(LibHandle* h, int16_t info_kind, int16_t alarm_type, uint32_t capacity_chars,
                               uint32_t* count, void* records) {
    return read_alarm_list(h, kBackground, info_kind, alarm_type, capacity_chars, count, records);
}

int16_t send_clearalm_request(LibHandle* h, int16_t kind) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kCmdClearAlarm, kind != 0 ? 1 : 0, 0, frame::kPayloadU32);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t delete_system_alarm(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kCmdDeleteSystemAlarm);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t read_system_alarm(LibHandle* h, int16_t kind, int16_t item, uint16_t size, char* text) {
    frame::reset_call_context(h);
    if (size == 0) return frame::kBadLength;
    if (item == 0 || (kind != 1 && kind != 2)) {
        h->DetailError.wNumber = item == 0 ? 2 : 1;
        return frame::kBadData;
    }
    text[0] = 0;
    const uint32_t chunk = std::min<uint32_t>(size, kSystemAlarmChunk);
    static thread_local uint8_t answer[kSystemAlarmChunk];
    uint32_t offset = 0;
    while (offset + 1 < size) {
        const uint32_t a1 = (static_cast<uint32_t>(static_cast<uint16_t>(kind)) << 16) | static_cast<uint16_t>(item);
        frame::MailboxRequest r = frame::make_request(1, kCmdSystemAlarm, a1, offset, frame::kPayloadBytes4, 0, 0, chunk);
        const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
        if (result != frame::kOk) return result;
        const uint32_t bytes = std::min(frame::payload_bytes(r.wType, r.wCount), chunk);
        if (bytes == 0) return frame::kOk;
        bool stop = bytes < chunk;
        uint32_t i = 0;
        for (; i < bytes; ++i) {
            if (offset + i + 1 >= size || offset + i >= kSystemAlarmMost) {
                stop = true;
                break;
            }
            text[offset + i] = static_cast<char>(answer[i]);
            if (answer[i] == 0) {
                stop = true;
                ++i;
                break;
            }
        }
        offset += i;
        text[std::min<uint32_t>(offset, size - 1u)] = 0;
        if (stop) return frame::kOk;
    }
    return frame::kOk;
}

uint16_t nochange_code(uint32_t w) {
    constexpr uint32_t kCheckedBits = 0x1FFFu | (1u << 27);
    if ((w & kCheckedBits) == 0) return 0;
    constexpr int kBitOrder[] = {0, 3, 27, 8, 5, 11, 1, 2, 12, 6};
    for (uint16_t code = 0; code < std::size(kBitOrder); ++code)
        if (w & (1u << kBitOrder[code])) return static_cast<uint16_t>(code + 1);
    return 11;
}

int16_t read_hdck_nochange_info(LibHandle* h, int16_t path, NochangeInfoRecord* out) {
    frame::reset_call_context(h);
    const uint16_t paths = std::min<uint16_t>(frame::get_path_count(h), NCL_MAX_PATHS);
    if (path != -1 && (path < 1 || path > paths)) return frame::kBadAttribute;
    uint32_t words[NCL_MAX_PATHS + 1] = {paths};
    if (dt::read_dt_hdck_nochange(words, std::size(words), path, h) != dt::kDone) return frame::kSystemError;
    const auto entry = [&](uint32_t w) { return NochangeInfoEntry{static_cast<uint16_t>(w >> 28), nochange_code(w)}; };
    if (path != -1) {
        // The requested path's word alone, as the record's only entry.
        out->wCount = 1;
        out->Paths[0] = entry(words[path]);
        return frame::kOk;
    }
    out->wCount = paths;
    for (uint16_t p = 0; p < paths; ++p) out->Paths[p] = entry(words[p + 1]);
    return frame::kOk;
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_alarm(uint16_t handle, AlarmStatusRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_alarm), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t w = 0;
        const int16_t r = state::read_alarm_status(h, &w);
        if (r != frame::kOk) return r;
        if (h->cLibOpt0 && (w & 0xFFFF0000u)) w |= state::kCompatAlarmBit;
        record->wAlarm = static_cast<uint16_t>(w);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_alarm2(uint16_t handle, uint32_t* word) {
    return guarded(handle, NCL_GUARD(cnc_alarm2), [&](LibHandle* h) -> int16_t {
        if (word == nullptr) return frame::kBadData;
        return state::read_alarm_status(h, word);
    });
}

#define NCL_ALARM_INFO(name, Entry, layout_expr, reader)                                                           \
    NCL_API int16_t name(uint16_t handle, int16_t info_kind, int16_t alarm_type, int16_t length, Entry* entries) {   \
        return guarded(handle, NCL_GUARD(name), [&](LibHandle* h) {                                                 \
            return state::pack_alarm_info(h, layout_expr, reader, info_kind, alarm_type, length, entries);          \
        });                                                                                                         \
    }

#define NCL_WIDE_OR_NARROW (frame::query_max_axes_compat(h) > 16 ? state::kWide : state::kNarrow)
NCL_ALARM_INFO(cnc_rdalminfo, AlarmInfoEntry, NCL_WIDE_OR_NARROW, state::read_alarm_messages)
NCL_ALARM_INFO(cnc_rdalminfo_bg, AlarmInfoEntry, NCL_WIDE_OR_NARROW, state::read_alarm_messages_bg)
NCL_ALARM_INFO(cnc_rdalminfo2_bg, AlarmInfoEntry64, state::kWide64, state::read_alarm_messages_bg)
#undef NCL_WIDE_OR_NARROW
#undef NCL_ALARM_INFO

NCL_API int16_t cnc_rdalmmsg(uint16_t handle, int16_t alarm_type, int16_t* count, AlarmMessageEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdalmmsg),
                   [&](LibHandle* h) { return state::pack_alarm_messages(h, 32, alarm_type, count, entries); });
}

NCL_API int16_t cnc_rdalmmsg2(uint16_t handle, int16_t alarm_type, int16_t* count, AlarmMessageEntry2* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdalmmsg2),
                   [&](LibHandle* h) { return state::pack_alarm_messages(h, 64, alarm_type, count, entries); });
}

NCL_API int16_t cnc_clearalm(uint16_t handle, int16_t kind) {
    return guarded(handle, NCL_GUARD(cnc_clearalm), [&](LibHandle* h) { return state::send_clearalm_request(h, kind); });
}

NCL_API int16_t cnc_rdsysalm(uint16_t handle, int16_t kind, int16_t item, uint16_t size, char* text) {
    return guarded(handle, NCL_GUARD(cnc_rdsysalm), [&](LibHandle* h) -> int16_t {
        if (text == nullptr) return frame::kBadData;
        return state::read_system_alarm(h, kind, item, size, text);
    });
}

NCL_API int16_t cnc_delsysalm(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_delsysalm), [](LibHandle* h) { return state::delete_system_alarm(h); });
}

NCL_API int16_t cnc_hdck_nochange_info(uint16_t handle, int16_t path, NochangeInfoRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_hdck_nochange_info), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::read_hdck_nochange_info(h, path, record);
    });
}

}  // extern "C"

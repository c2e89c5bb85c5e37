// The exported fronts of the histories: they run the front guard, check
// the caller's pointers and ranges, chunk the caller's range into calls of
// the implementations and narrow the records into the caller's buffer.
#include <algorithm>
#include <cstring>

#include "nclink_history.h"
#include "src/capabilities/capabilities.h"
#include "src/history/history.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"

namespace {

using frame::guarded;

constexpr uint32_t kOp3PerCall = 96;
constexpr uint32_t kOp4Block = 3072;
constexpr uint32_t kHeaderBytes = sizeof(HistoryListHeader);

bool stopped(const LibHandle* h) { return h->cHistoryState != 0; }

int16_t count_front(uint16_t handle, uint32_t flags, uint16_t* count, int16_t (*impl)(LibHandle*, uint32_t*)) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        uint32_t value = 0;
        const int16_t r = impl(h, &value);
        if (r == frame::kOk) *count = static_cast<uint16_t>(value);
        return r;
    });
}

// The loop of the alarm and message exports: chunks of `per_call` records
// into a work buffer of implementation records, each converted into the
// caller's record after those already placed.
template <typename Item, typename Record, size_t PerCall>
int16_t list_front(LibHandle* h, uint16_t start, uint16_t end, uint16_t length, void* buffer,
                   int16_t (*impl)(LibHandle*, uint32_t, uint16_t, uint32_t*, uint32_t*, Item*),
                   void (*convert)(const Item&, Record*)) {
    if (buffer == nullptr) return frame::kBadData;
    if (!stopped(h)) return frame::kNotAvailable;
    if (end < start) return frame::kBadNumber;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t remaining = static_cast<uint32_t>(end - start) + 1, next = start, placed = 0;
    Item work[PerCall];
    while (remaining > 0) {
        const uint32_t n = std::min<uint32_t>(remaining, PerCall);
        uint32_t chunk_end = next + n - 1, k = n;
        std::memset(work, 0, sizeof work);
        const int16_t r = impl(h, next, 1, &chunk_end, &k, work);
        if (r == frame::kBadNumber && placed > 0) break;
        if (r != frame::kOk) return r;
        k = std::min(k, n);
        if (kHeaderBytes + static_cast<uint64_t>(placed + k) * sizeof(Record) > length) return frame::kBadLength;
        for (uint32_t i = 0; i < k; ++i) {
            Record rec{};
            convert(work[i], &rec);
            std::memcpy(out + kHeaderBytes + (placed + i) * sizeof(Record), &rec, sizeof rec);
        }
        placed += k;
        if (k < n) break;
        next = next + n;
        remaining -= n;
    }
    const HistoryListHeader header{start, static_cast<uint16_t>(start + placed - 1)};
    std::memcpy(out, &header, sizeof header);
    return frame::kOk;
}

template <typename Record>
void convert_alarm(const history::AlarmHistoryItem& item, Record* rec) {
    rec->wAlarmType = static_cast<uint16_t>(item.dwType);
    rec->wAlarmNumber = static_cast<uint16_t>(item.dwNumber);
    rec->wAxis = static_cast<uint16_t>(item.dwAxis);
    rec->wYear = item.wYear;
    rec->wMonth = item.wMonth;
    rec->wDay = item.wDay;
    rec->wHour = item.wHour;
    rec->wMinute = item.wMinute;
    rec->wSecond = item.wSecond;
    rec->wMessageLength = static_cast<uint16_t>(item.dwMessageLength);
    rec->wWord = item.wWord;
    std::memcpy(rec->cMessage, item.cMessage, sizeof rec->cMessage);
}

void convert_alarm5(const history::AlarmHistoryItem5& item, AlarmHistoryRecord5* rec) {
    rec->wAlarmType = static_cast<uint16_t>(item.dwType);
    rec->wAlarmNumber = static_cast<uint16_t>(item.dwNumber);
    rec->wAxis = static_cast<uint16_t>(item.dwAxis);
    rec->wYear = item.wYear;
    rec->wMonth = item.wMonth;
    rec->wDay = item.wDay;
    rec->wHour = item.wHour;
    rec->wMinute = item.wMinute;
    rec->wSecond = item.wSecond;
    rec->wMessageLength = static_cast<uint16_t>(item.dwMessageLength);
    std::memcpy(rec->wWords, item.wWords, sizeof rec->wWords);
    std::memcpy(rec->cMessage, item.cMessage, sizeof rec->cMessage);
    rec->Tables = item.Tables;
}

void convert_om(const OmHistoryRecord& item, OmHistoryRecord* rec) { *rec = item; }

uint16_t record_length(const uint8_t* rec) {
    uint16_t v;
    std::memcpy(&v, rec, 2);
    return v;
}

template <typename Item, typename Entry, size_t N>
int16_t read_signals(LibHandle* h, Item (&items)[N], int16_t (*impl)(LibHandle*, uint32_t*, Entry*)) {
    Entry wide[N] = {};
    uint32_t count = N;
    const int16_t r = impl(h, &count, wide);
    if (r != frame::kOk) return r;
    for (size_t i = 0; i < N; ++i) {
        items[i].wNumber = static_cast<int16_t>(wide[i].lNumber);
        if constexpr (requires { wide[i].lExtra; }) items[i].wExtra = static_cast<int16_t>(wide[i].lExtra);
        items[i].wAddress = static_cast<int16_t>(wide[i].lAddress);
        items[i].cKind = static_cast<int8_t>(wide[i].wKind);
        items[i].cBit = wide[i].cBit;
    }
    return frame::kOk;
}

template <typename Settings, typename Entry, size_t N>
int16_t write_signals(LibHandle* h, const Settings* s, int16_t (*impl)(LibHandle*, uint32_t, const Entry*)) {
    if (s == nullptr) return frame::kBadData;
    // Only entries inside the record are read.
    if (s->wCount < 1 || s->wCount > static_cast<int16_t>(N)) return frame::kBadAttribute;
    Entry wide[N] = {};
    for (int i = 0; i < s->wCount; ++i) {
        wide[i].lNumber = s->Items[i].wNumber;
        if constexpr (requires { wide[i].lExtra; }) wide[i].lExtra = s->Items[i].wExtra;
        wide[i].lAddress = s->Items[i].wAddress;
        wide[i].wKind = static_cast<uint16_t>(static_cast<int16_t>(s->Items[i].cKind));
        wide[i].cBit = s->Items[i].cBit;
    }
    return impl(h, static_cast<uint32_t>(s->wCount), wide);
}

}  // namespace

extern "C" {

// --- Recording control and counts -------------------------------------------------
NCL_API int16_t cnc_stopophis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stopophis), [](LibHandle* h) { return history::stop_operation_history(h); });
}
NCL_API int16_t cnc_stopomhis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_stopomhis), [](LibHandle* h) { return history::stop_operation_history(h); });
}
NCL_API int16_t cnc_startophis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_startophis),
                   [](LibHandle* h) { return history::start_operation_history(h); });
}
NCL_API int16_t cnc_startomhis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_startomhis),
                   [](LibHandle* h) { return history::start_operation_history(h); });
}
NCL_API int16_t cnc_clearophis(uint16_t handle, int16_t selector) {
    return guarded(handle, NCL_GUARD(cnc_clearophis),
                   [&](LibHandle* h) { return history::clear_operation_history(h, selector); });
}
NCL_API int16_t cnc_clearomhis(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clearomhis),
                   [](LibHandle* h) { return history::clear_operation_history(h, 2); });
}
NCL_API int16_t cnc_rdophisno(uint16_t handle, uint16_t* count) {
    return count_front(handle, NCL_GUARD(cnc_rdophisno), count, history::read_ophis_count);
}
NCL_API int16_t cnc_rdophisno3(uint16_t handle, uint16_t* count) {
    return count_front(handle, NCL_GUARD(cnc_rdophisno3), count, history::read_ophis_count3);
}
NCL_API int16_t cnc_rdalmhisno(uint16_t handle, uint16_t* count) {
    return count_front(handle, NCL_GUARD(cnc_rdalmhisno), count, history::read_almhis_count);
}
NCL_API int16_t cnc_rdalmhisno3(uint16_t handle, uint16_t* count) {
    return count_front(handle, NCL_GUARD(cnc_rdalmhisno3), count, history::read_almhis_count3);
}
NCL_API int16_t cnc_rdomhisno(uint16_t handle, uint16_t* count) {
    return count_front(handle, NCL_GUARD(cnc_rdomhisno), count, history::read_om_history_count);
}
NCL_API int16_t cnc_rdomhisinfo(uint16_t, void*) { return history::history_not_available(nullptr); }

// --- Operation history ------------------------------------------------------------
NCL_API int16_t cnc_rdophistry(uint16_t, uint16_t, uint16_t, uint16_t) {
    return history::history_not_available(nullptr);
}

NCL_API int16_t cnc_rdophistry2(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdophistry2), [&](LibHandle* h) -> int16_t {
        if (end == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        if (start > *end) return frame::kBadNumber;
        uint32_t e = *end, len = *length;
        const int16_t r = history::read_op_history2(h, start, &e, &len, buffer);
        *length = 0;
        return r;
    });
}

NCL_API int16_t cnc_rdophistry3(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdophistry3), [&](LibHandle* h) -> int16_t {
        if (end == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        if (!stopped(h)) return frame::kNotAvailable;
        if (start > *end) return frame::kBadNumber;
        auto* out = static_cast<uint8_t*>(buffer);
        const uint32_t last = *end;
        uint32_t remaining = last - start + 1, next = start, room = *length, used = 0;
        bool any = false;
        *length = 0;
        history::OpHistory3Item items[kOp3PerCall];
        while (remaining > 0) {
            const uint32_t n = std::min(remaining, kOp3PerCall);
            uint32_t batch_end = next + n - 1, k = n;
            const int16_t r = history::read_op_history3(h, next, &batch_end, &k, items);
            if (r == frame::kBadNumber && any) break;
            if (r != frame::kOk) return r;
            k = std::min(k, n);
            for (uint32_t i = 0; i < k; ++i) {
                const uint16_t size = record_length(items[i].cRecord);
                if (room < size) return any ? frame::kOk : frame::kBadLength;
                std::memcpy(out + used, items[i].cRecord, size);
                *end = any ? static_cast<uint16_t>(*end + 1) : start;
                any = true;
                used += size;
                room -= size;
                *length = static_cast<uint16_t>(used);
            }
            if (k < n) break;
            next = batch_end + 1;
            remaining -= n;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdophistry4(uint16_t handle, uint16_t start, uint16_t* end, uint16_t* length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdophistry4), [&](LibHandle* h) -> int16_t {
        if (end == nullptr || length == nullptr || buffer == nullptr) return frame::kBadData;
        if (!stopped(h)) return frame::kNotAvailable;
        if (start > *end) return frame::kBadNumber;
        auto* out = static_cast<uint8_t*>(buffer);
        const uint32_t last = *end;
        uint32_t next = start, placed = 0, room = *length, used = 0;
        uint8_t block[kOp4Block];
        while (next <= last) {
            uint32_t e = last, cap = sizeof block;
            const int16_t r = history::read_op_history4(h, next, &e, &cap, block);
            if (r == frame::kBadNumber && placed > 0) break;
            if (r != frame::kOk) return r;
            uint32_t pos = 0, taken = 0;
            bool full = false;
            for (uint32_t number = next; number <= e && pos + 4 <= cap; ++number) {
                int32_t type;
                std::memcpy(&type, block + pos, 4);
                const uint32_t size = history::history_record_length(type);
                if (pos + size > cap) break;
                uint32_t written = 0;
                if (history::make_op_entry(block + pos, out + used, room, &written) != frame::kOk) {
                    full = true;
                    break;
                }
                used += written;
                room -= written;
                pos += size;
                ++taken;
            }
            placed += taken;
            next += taken;
            if (full) {
                if (placed == 0) return frame::kBadLength;
                break;
            }
            if (taken == 0) break;  // nothing decodable: never loop on one number
        }
        if (placed == 0) return frame::kBadNumber;
        *end = static_cast<uint16_t>(start + placed - 1);
        *length = static_cast<uint16_t>(used);
        return frame::kOk;
    });
}

// --- Alarm and operator-message histories ----------------------------------------
NCL_API int16_t cnc_rdalmhistry(uint16_t handle, uint16_t start, uint16_t end, uint16_t, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdalmhistry), [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr) return frame::kBadData;
        if (end < start) return frame::kBadNumber;
        uint32_t e = end, count = 0;
        return history::read_alarm_history(h, start, 1, &e, &count, buffer);
    });
}
NCL_API int16_t cnc_rdalmhistry2(uint16_t handle, uint16_t start, uint16_t end, uint16_t, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdalmhistry2), [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr) return frame::kBadData;
        if (end < start) return frame::kBadNumber;
        uint32_t e = end, count = 0;
        return history::read_alarm_history(h, start, 1, &e, &count, buffer);
    });
}
NCL_API int16_t cnc_rdalmhistry3(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdalmhistry3), [&](LibHandle* h) -> int16_t {
        return list_front<history::AlarmHistoryItem, AlarmHistoryRecord, 48>(
            h, start, end, length, buffer, history::read_alarm_history3, convert_alarm<AlarmHistoryRecord>);
    });
}
NCL_API int16_t cnc_rdalmhistry4(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdalmhistry4), [&](LibHandle* h) -> int16_t {
        return list_front<history::AlarmHistoryItem, AlarmHistoryRecord64, 32>(
            h, start, end, length, buffer, history::read_alarm_history4, convert_alarm<AlarmHistoryRecord64>);
    });
}
NCL_API int16_t cnc_rdalmhistry5(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdalmhistry5), [&](LibHandle* h) -> int16_t {
        return list_front<history::AlarmHistoryItem5, AlarmHistoryRecord5, 5>(
            h, start, end, length, buffer, history::read_alarm_history5, convert_alarm5);
    });
}
NCL_API int16_t cnc_rdomhistry2(uint16_t handle, uint16_t start, uint16_t end, uint16_t length, void* buffer) {
    return guarded(handle, NCL_GUARD(cnc_rdomhistry2), [&](LibHandle* h) -> int16_t {
        return list_front<OmHistoryRecord, OmHistoryRecord, 11>(h, start, end, length, buffer,
                                                               history::read_om_history2, convert_om);
    });
}
NCL_API int16_t cnc_rdomhistry(uint16_t, uint16_t, void*, void*) { return history::history_not_available(nullptr); }

// --- Signal and key histories -------------------------------------------------------
NCL_API int16_t cnc_rdhissgnl(uint16_t handle, SignalHistorySettings* settings) {
    return guarded(handle, NCL_GUARD(cnc_rdhissgnl), [&](LibHandle* h) -> int16_t {
        if (settings == nullptr) return frame::kBadData;
        return read_signals(h, settings->Items, history::read_signal_history_settings);
    });
}
NCL_API int16_t cnc_rdhissgnl3(uint16_t handle, SignalHistorySettings3* settings) {
    return guarded(handle, NCL_GUARD(cnc_rdhissgnl3), [&](LibHandle* h) -> int16_t {
        if (settings == nullptr) return frame::kBadData;
        return read_signals(h, settings->Items, history::read_signal_history_settings3);
    });
}
NCL_API int16_t cnc_wrhissgnl(uint16_t handle, const SignalHistorySettings* settings) {
    return guarded(handle, NCL_GUARD(cnc_wrhissgnl), [&](LibHandle* h) -> int16_t {
        return write_signals<SignalHistorySettings, history::SignalHistoryEntry, NCL_SIGNAL_HISTORY_ENTRIES>(
            h, settings, history::write_signal_history_settings);
    });
}
NCL_API int16_t cnc_wrhissgnl3(uint16_t handle, const SignalHistorySettings3* settings) {
    return guarded(handle, NCL_GUARD(cnc_wrhissgnl3), [&](LibHandle* h) -> int16_t {
        return write_signals<SignalHistorySettings3, history::SignalHistoryEntry3, NCL_SIGNAL_HISTORY_ENTRIES3>(
            h, settings, history::write_signal_history_settings3);
    });
}
NCL_API int16_t cnc_wrkeyhistry(uint16_t handle, uint8_t key) {
    return guarded(handle, NCL_GUARD(cnc_wrkeyhistry), [&](LibHandle* h) { return history::write_key_history(h, key); });
}

}  // extern "C"

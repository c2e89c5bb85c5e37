// Real-time macro variables of both sets and the I/O write enables: requests
// only, on the current path. One read and one write core serve both variable
// sets, keyed by command; the I/O entries share one pair of converters.
#include <algorithm>
#include <cstring>

#include "nclink_macros.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace macros {

namespace {

using frame::kBadData;
using frame::kBadLength;
using frame::kBadNumber;
using frame::kControllerData;
using frame::kNoCapability;
using frame::kOk;

constexpr uint32_t kBatch = 32;
constexpr uint32_t kEntryBytes = 16;
constexpr uint8_t kFlagOption = 0x40;
constexpr uint16_t kReadSet1 = 0x10A1, kReadSet2 = 0x10A2, kWriteSet1 = 0x20FD, kWriteSet2 = 0x20FE;
constexpr uint16_t kCmdIoInfo = 0x210F, kCmdIoRanges = 0x10AC, kCmdReadEnable = 0x10A9, kCmdWriteEnable = 0x2108,
                   kCmdReadBit = 0x10AA, kCmdWriteBit = 0x2109, kCmdReadRanges = 0x10AB, kCmdWriteRanges = 0x210A;
constexpr uint32_t kBitWords = 5;

const PathRecord* path(LibHandle* h) { return frame::get_path_record(h); }
bool present(LibHandle* h) { return path(h)->cAnswer69 != 0; }

// Which set a command serves: 1, 2, or 0 for none.
int set_of(uint16_t command) {
    switch (command) {
        case kReadSet1:
        case kWriteSet1: return 1;
        case kReadSet2:
        case kWriteSet2: return 2;
        default: return 0;
    }
}

int64_t set_count(LibHandle* h, int set) { return path(h)->iPair69[set - 1]; }

// Range check of a set, in signed arithmetic; last is cut at the set's count.
int32_t check_set_range(LibHandle* h, int set, int64_t first, int64_t* last) {
    if (!present(h)) return kNoCapability;
    if (first > *last || first < 0) return kBadNumber;
    *last = std::min(*last, set_count(h, set));
    return kOk;
}

// The batches of one variable request, read or write: at most 32 values each,
// placed at 32 x b; what the controller says it moved never exceeds the batch.
int32_t vars_core(LibHandle* h, uint32_t first, uint32_t* count, double* values, uint16_t command, bool write) {
    frame::reset_call_context(h);
    const int set = set_of(command);
    if (set == 0) return kNoCapability;
    const int64_t asked = static_cast<int32_t>(*count);
    if (asked < 1) return kBadLength;
    const int64_t start = static_cast<int32_t>(first);
    int64_t last = start + asked - 1;
    const int32_t r = check_set_range(h, set, start, &last);
    if (r != kOk) return r;
    const int64_t n = std::min(asked, last - start + 1);
    *count = 0;
    for (int64_t done = 0; done < n; done += kBatch) {
        const uint32_t c = static_cast<uint32_t>(std::min<int64_t>(n - done, kBatch));
        double staged[kBatch] = {};
        if (write) std::memcpy(staged, values + done, sizeof(double) * c);
        const uint32_t a1 = static_cast<uint32_t>(start + done);
        frame::MailboxRequest q = frame::make_request(write ? 1 : 0, command, a1, a1 + c - 1,
                                                      write ? frame::kPayloadU64 : 0, write ? c : 0,
                                                      write && h->cLibOpt2048 == 1 ? kFlagOption : 0);
        const int16_t result = frame::exchange_request(h, &q, staged, sizeof staged);
        // A read takes the values its payload holds; a negative count on a
        // read is no values at all.
        const int64_t moved = write           ? -int64_t{q.wCount}
                              : q.wCount < 0 ? -1
                                             : int64_t{frame::answer_records(q, sizeof(double), kBatch)};
        if (result != kOk && !(result == kBadLength && moved != 0)) return result;
        if (moved < 0 || moved > c) return kControllerData;
        if (!write) std::memcpy(values + done, staged, sizeof(double) * static_cast<size_t>(moved));
        *count += static_cast<uint32_t>(moved);
        if (result != kOk || moved < c) break;  // the top of the set
    }
    return kOk;
}

// The 16-byte I/O entries travel in the controller's order.
using frame::load_be16;
using frame::load_be32;
using frame::store_be16;
using frame::store_be32;

void entry_to_info(const uint8_t* e, RtmIoInfoRecord* r) {
    r->wWord = load_be16(e);
    for (int i = 0; i < 3; ++i) r->dwValues[i] = load_be32(e + 4 + 4 * i);
}
void entry_to_range(const uint8_t* e, RtmIoRangeRecord* r) {
    r->wWord = load_be16(e);
    r->dwValues[0] = load_be32(e + 8);
    r->dwValues[1] = load_be32(e + 12);
}
void range_to_entry(const RtmIoRangeRecord* r, uint8_t* e) {
    std::memset(e, 0, kEntryBytes);
    store_be16(e, r->wWord);
    store_be32(e + 8, r->dwValues[0]);
    store_be32(e + 12, r->dwValues[1]);
}

// Batches of entries read by request: `convert` stores entry i at position i.
template <typename Convert>
int32_t read_entries(LibHandle* h, uint16_t command, uint32_t start, uint32_t a3, uint32_t* count, bool take_on_2,
                     Convert convert) {
    if (!present(h)) return kNoCapability;
    if (*count == 0) return kBadLength;
    const uint32_t n = *count;
    *count = 0;
    for (uint32_t done = 0; done < n; done += kBatch) {
        const uint32_t c = std::min(n - done, kBatch);
        uint8_t staged[kBatch * kEntryBytes] = {};
        frame::MailboxRequest q = frame::make_request(command == kCmdIoInfo ? 1 : 0, command, start + done, c,
                                                      frame::kPayloadBytes, 0, 0, a3);
        const int16_t result = frame::exchange_request(h, &q, staged, sizeof staged);
        const uint32_t entries = frame::answer_records(q, kEntryBytes, kBatch);
        if (result != kOk && !(take_on_2 && result == kBadLength && entries > 0)) return result;
        if (entries > c) return kControllerData;
        for (uint32_t i = 0; i < entries; ++i) convert(done + i, staged + kEntryBytes * i);
        *count += entries;
        if (result != kOk || entries < c) break;
    }
    return kOk;
}

// Batches of bytes read or written by request, arguments range, first and last index.
int32_t enable_bytes(LibHandle* h, const RtmIoAddress* a, uint32_t* count, uint8_t* bytes, bool write) {
    if (!present(h)) return kNoCapability;
    if (*count == 0 || (!write && static_cast<int32_t>(*count) < 1)) return kBadLength;
    const uint32_t n = *count;
    *count = 0;
    const uint32_t range = static_cast<uint32_t>(static_cast<int32_t>(a->wRange));
    for (uint32_t done = 0; done < n; done += kBatch) {
        const uint32_t c = std::min(n - done, kBatch);
        uint8_t staged[kBatch] = {};
        if (write) std::memcpy(staged, bytes + done, c);
        const uint32_t index = a->dwIndex + done;
        frame::MailboxRequest q = frame::make_request(write ? 1 : 0, write ? kCmdWriteEnable : kCmdReadEnable, range,
                                                      index, frame::kPayloadBytes4, write ? c : 0, 0, index + c - 1);
        const int16_t result = frame::exchange_request(h, &q, staged, sizeof staged);
        const int64_t moved = write           ? -int64_t{q.wCount}
                              : q.wCount < 0 ? -1
                                             : int64_t{frame::answer_records(q, 1, kBatch)};
        if (result != kOk && !(result == kBadLength && (moved != 0 || (!write && done > 0)))) return result;
        if (moved < 0 || moved > c) return kControllerData;
        if (!write) std::memcpy(bytes + done, staged, static_cast<size_t>(moved));
        *count += static_cast<uint32_t>(moved);
        if (result != kOk || moved < c) break;
    }
    return kOk;
}

}  // namespace

int32_t get_rtmrvars_count(LibHandle* h, uint32_t* count) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    *count = static_cast<uint32_t>(path(h)->iPair69[0]);
    return kOk;
}
int32_t get_rtmrvar_count(LibHandle* h, uint32_t* count) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    *count = static_cast<uint32_t>(path(h)->iPair69[1]);
    return kOk;
}
int32_t read_rtm_vars_core(LibHandle* h, uint32_t first, uint32_t* count, double* out, uint16_t command) {
    if (command != kReadSet1 && command != kReadSet2) return kNoCapability;
    return vars_core(h, first, count, out, command, false);
}
int32_t write_rtm_vars_core(LibHandle* h, uint32_t first, uint32_t* count, double* in, uint16_t command) {
    if (command != kWriteSet1 && command != kWriteSet2) return kNoCapability;
    return vars_core(h, first, count, in, command, true);
}
int32_t read_rtmrvars(LibHandle* h, uint32_t first, uint32_t* count, double* out) {
    return read_rtm_vars_core(h, first, count, out, kReadSet1);
}
int32_t read_rtmrvar(LibHandle* h, uint32_t first, uint32_t* count, double* out) {
    return read_rtm_vars_core(h, first, count, out, kReadSet2);
}
int32_t write_rtmrvars(LibHandle* h, uint32_t first, uint32_t* count, double* in) {
    return write_rtm_vars_core(h, first, count, in, kWriteSet1);
}
int32_t write_rtmrvar(LibHandle* h, uint32_t first, uint32_t* count, double* in) {
    return write_rtm_vars_core(h, first, count, in, kWriteSet2);
}

int32_t read_rtm_io_info(LibHandle* h, RtmIoInfoRecord* records, uint16_t kind, uint32_t* count) {
    frame::reset_call_context(h);
    return read_entries(h, kCmdIoInfo, 0, kind, count, false,
                        [&](uint32_t i, const uint8_t* e) { entry_to_info(e, &records[i]); });
}

int32_t read_rtm_io_range_count(LibHandle* h, uint32_t* number) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    frame::MailboxRequest q = frame::make_request(0, kCmdIoRanges, 0, 0, frame::kPayloadU32);
    uint32_t answer = 0;
    const int16_t r = frame::exchange_request(h, &q, &answer, sizeof answer);
    if (r == kOk) *number = answer;
    return r;
}

int32_t read_rtm_io_enable(LibHandle* h, const RtmIoAddress* a, uint32_t* count, uint8_t* bytes) {
    frame::reset_call_context(h);
    return enable_bytes(h, a, count, bytes, false);
}

int32_t write_rtm_io_enable(LibHandle* h, const RtmIoAddress* a, uint32_t* count, uint8_t* bytes) {
    frame::reset_call_context(h);
    return enable_bytes(h, a, count, bytes, true);
}

int32_t read_rtm_io_enable_bit(LibHandle* h, const RtmIoAddress* a, uint8_t* value) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    frame::MailboxRequest q = frame::make_request(0, kCmdReadBit, static_cast<uint32_t>(int32_t{a->wRange}), a->dwIndex,
                                                  frame::kPayloadBytes4, 0, 0,
                                                  static_cast<uint32_t>(int32_t{a->cBit}));
    uint8_t answer[kBatch] = {};
    const int16_t r = frame::exchange_request(h, &q, answer, sizeof answer);
    if (r == kOk) *value = answer[0];
    return r;
}

int32_t write_rtm_io_enable_bit(LibHandle* h, const RtmIoAddress* a, uint8_t* result, uint32_t value) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    uint32_t words[kBitWords] = {static_cast<uint32_t>(int32_t{a->wRange}), a->dwIndex,
                                 static_cast<uint32_t>(int32_t{a->cBit}), value, 0};
    frame::MailboxRequest q = frame::make_request(1, kCmdWriteBit, 0, 0, frame::kPayloadU32, kBitWords);
    const int16_t r = frame::exchange_request(h, &q, words, sizeof words);
    if (r == kOk) *result = static_cast<uint8_t>(words[4] & 0xFF);
    return r;
}

int32_t read_rtm_io_ranges(LibHandle* h, RtmIoRangeRecord* records, uint32_t start, uint32_t* count) {
    frame::reset_call_context(h);
    return read_entries(h, kCmdReadRanges, start, 0, count, true,
                        [&](uint32_t i, const uint8_t* e) { entry_to_range(e, &records[i]); });
}

int32_t write_rtm_io_ranges(LibHandle* h, RtmIoRangeRecord* records, uint32_t start, uint32_t* count) {
    frame::reset_call_context(h);
    if (!present(h)) return kNoCapability;
    if (*count == 0) return kBadLength;
    const uint32_t n = *count;
    *count = 0;
    for (uint32_t done = 0; done < n; done += kBatch) {
        const uint32_t c = std::min(n - done, kBatch);
        uint8_t staged[kBatch * kEntryBytes];
        for (uint32_t i = 0; i < c; ++i) range_to_entry(&records[done + i], staged + kEntryBytes * i);
        frame::MailboxRequest q =
            frame::make_request(1, kCmdWriteRanges, start + done, c, frame::kPayloadBytes, c * kEntryBytes);
        const int16_t result = frame::exchange_request(h, &q, staged, sizeof staged);
        const int64_t taken = -int64_t{q.wCount};
        if (result != kOk && !(result == kBadLength && taken != 0)) return result;
        if (taken < 0 || taken > c * kEntryBytes) return kControllerData;
        const uint32_t records_taken = static_cast<uint32_t>(taken) / kEntryBytes;
        *count += records_taken;
        if (result != kOk || records_taken < c) break;
    }
    return kOk;
}

}  // namespace macros

using frame::guarded;
using namespace macros;

namespace {

// A front over an implementation that takes pointers the caller must give.
template <typename F>
int16_t front(uint16_t handle, uint32_t flags, bool pointers_given, F&& body) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (!pointers_given) return frame::kBadData;
        return static_cast<int16_t>(body(h));
    });
}

}  // namespace

NCL_API int16_t cnc_getrtmrvars(uint16_t handle, uint32_t* count) {
    return front(handle, NCL_GUARD(cnc_getrtmrvars), count, [&](LibHandle* h) { return get_rtmrvars_count(h, count); });
}
NCL_API int16_t cnc_getrtmrvar(uint16_t handle, uint32_t* count) {
    return front(handle, NCL_GUARD(cnc_getrtmrvar), count, [&](LibHandle* h) { return get_rtmrvar_count(h, count); });
}
NCL_API int16_t cnc_rdrtmrvars(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return front(handle, NCL_GUARD(cnc_rdrtmrvars), count && values,
                 [&](LibHandle* h) { return read_rtmrvars(h, first, count, values); });
}
NCL_API int16_t cnc_rdrtmrvar(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return front(handle, NCL_GUARD(cnc_rdrtmrvar), count && values,
                 [&](LibHandle* h) { return read_rtmrvar(h, first, count, values); });
}
NCL_API int16_t cnc_wrrtmrvars(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return front(handle, NCL_GUARD(cnc_wrrtmrvars), count && values,
                 [&](LibHandle* h) { return write_rtmrvars(h, first, count, values); });
}
NCL_API int16_t cnc_wrrtmrvar(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return front(handle, NCL_GUARD(cnc_wrrtmrvar), count && values,
                 [&](LibHandle* h) { return write_rtmrvar(h, first, count, values); });
}
NCL_API int16_t cnc_getrtmioinfo(uint16_t handle, uint16_t kind, RtmIoInfoRecord* records, uint32_t* count) {
    return front(handle, NCL_GUARD(cnc_getrtmioinfo), records && count,
                 [&](LibHandle* h) { return read_rtm_io_info(h, records, kind, count); });
}
NCL_API int16_t cnc_getrtmiorngnum(uint16_t handle, uint32_t* number) {
    return front(handle, NCL_GUARD(cnc_getrtmiorngnum), number,
                 [&](LibHandle* h) { return read_rtm_io_range_count(h, number); });
}
NCL_API int16_t cnc_rdrtmiowrenbl(uint16_t handle, const RtmIoAddress* address, uint32_t* count, uint8_t* bytes) {
    return front(handle, NCL_GUARD(cnc_rdrtmiowrenbl), address && count && bytes,
                 [&](LibHandle* h) { return read_rtm_io_enable(h, address, count, bytes); });
}
NCL_API int16_t cnc_wrrtmiowrenbl(uint16_t handle, const RtmIoAddress* address, uint32_t* count, uint8_t* bytes) {
    return front(handle, NCL_GUARD(cnc_wrrtmiowrenbl), address && count && bytes,
                 [&](LibHandle* h) { return write_rtm_io_enable(h, address, count, bytes); });
}
NCL_API int16_t cnc_rdrtmiowrenblbit(uint16_t handle, const RtmIoAddress* address, uint8_t* value) {
    return front(handle, NCL_GUARD(cnc_rdrtmiowrenblbit), address && value,
                 [&](LibHandle* h) { return read_rtm_io_enable_bit(h, address, value); });
}
NCL_API int16_t cnc_wrrtmiowrenblbit(uint16_t handle, const RtmIoAddress* address, uint8_t* result, uint32_t value) {
    return front(handle, NCL_GUARD(cnc_wrrtmiowrenblbit), address && result,
                 [&](LibHandle* h) { return write_rtm_io_enable_bit(h, address, result, value); });
}
NCL_API int16_t cnc_rdrtmiowrenblrng(uint16_t handle, RtmIoRangeRecord* records, uint32_t start, uint32_t* count) {
    return front(handle, NCL_GUARD(cnc_rdrtmiowrenblrng), records && count,
                 [&](LibHandle* h) { return read_rtm_io_ranges(h, records, start, count); });
}
NCL_API int16_t cnc_wrrtmiowrenblrng(uint16_t handle, RtmIoRangeRecord* records, uint32_t start, uint32_t* count) {
    return front(handle, NCL_GUARD(cnc_wrrtmiowrenblrng), records && count,
                 [&](LibHandle* h) { return write_rtm_io_ranges(h, records, start, count); });
}

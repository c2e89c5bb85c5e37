/*
 * Reads and changes the settings around tool offsets: memory layout and options, input ranges,
 * clearing, tool and work offset number selection, and direct input. Exported functions run inside
 * `guarded`, test output pointers and call a function in `offsets`, which resets the call context
 * before anything else. From there data comes from the tool offset settings, a data table reader
 * or a request to the controller. Offset types are mapped to columns through the settings, so the
 * same type can lead to different columns on different controllers.
 */
#include "src/offsets/tool_offset_info.h"

#include <cstring>

#include "nclink_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/node/decode_tables.h"
#include "src/offsets/tool_offset_types.h"
#include "src/offsets/tool_offsets.h"

namespace offsets {
namespace {

using frame::kOk;

constexpr uint16_t kCmdInputRange = 0x1078;
constexpr uint16_t kCmdTlmsInfo = 0x0062;
constexpr uint16_t kCmdEnable = 0x0061;
constexpr uint16_t kCmdMs = 0x2098;
constexpr uint16_t kCmdClear = 0x20B3;
constexpr uint16_t kCmdQsetTool = 0x108F;
constexpr uint16_t kCmdQsetZofs = 0x1090;
constexpr uint16_t kCmdDirectInput = 0x20E7;
constexpr int16_t kQsetToolLast = 2000;
// These two values come back from the readers in place of a number; read_qset turns them into
// results.
constexpr uint16_t kQsetNotAvailable = 0xFFFE;
constexpr uint16_t kQsetWrongMode = 0xFFFF;
constexpr uint32_t kDirectValues = 8;
constexpr uint32_t kTlmsAnswerBytes = 28;
// Byte offsets of the five words picked from the 28-byte answer. The bytes at 4..7 and 12..15 are
// passed over, and the last word ends exactly at 28.
constexpr uint32_t kTlmsWordAt[5] = {0, 8, 16, 20, 24};

// Packs the settings into one word. With kind_t, option_a and option_b set and the rest clear, the
// result is 0x10 | 0x05 | 0x02 | 0x08 = 0x1F. Without kind_t just option_a and option_d count,
// giving 0x10 and 0x40.
uint16_t option_bits(const TofsSettings& s) {
    uint16_t bits = s.option_a ? 0x10 : 0;
    if (s.kind_t) {
        bits |= 0x01 | 0x04;
        if (s.option_b) bits |= 0x02;
        if (s.option_a) bits |= 0x08;
        if (s.option_c) bits |= 0x20;
        // With kind_t, option_d shows only if kind10 is set too; without kind_t it shows by
        // itself.
        if (s.kind10 && s.option_d) bits |= 0x40;
    } else if (s.option_d) {
        bits |= 0x40;
    }
    return bits;
}

// Shared by both number getters, which differ in the reader they pass. *number is written before
// the special values are tested, so with kNoCapability the caller finds -2 there and with
// kWrongMode -1. It stays untouched if the reader fails.
int16_t read_qset(LibHandle* h, int32_t (*reader)(uint16_t*, LibHandle*, int32_t), int16_t* number) {
    frame::reset_call_context(h);
    uint16_t v = 0;
    if (reader(&v, h, h->wPathIndex) != dt::kDone) return kTableMissing;
    *number = static_cast<int16_t>(v);
    if (v == kQsetNotAvailable) return frame::kNoCapability;
    if (v == kQsetWrongMode) return frame::kWrongMode;
    return kOk;
}

}  // namespace

// Fills 8 bytes: the count in 0..3, the type in 4..5 and the option bits in 6..7. cnc_rdtofsinfo2
// takes them apart at the same offsets, so both must change together. With kind_t the type is 10
// for kind10, otherwise memory_type - 3, so 5 is reported as 2.
int16_t read_tofs_info(LibHandle* h, uint8_t out[8]) {
    frame::reset_call_context(h);
    const TofsSettings s = tofs_settings(h);
    const uint16_t type =
        s.kind_t ? static_cast<uint16_t>(s.kind10 ? 10 : s.memory_type - 3) : s.memory_type;
    const uint16_t bits = option_bits(s);
    std::memcpy(out, &s.count, 4);
    std::memcpy(out + 4, &type, 2);
    std::memcpy(out + 6, &bits, 2);
    return kOk;
}

// Numbers run from 1 to the count in the settings. A type may map to several columns, but the
// range is asked for the first one alone. The outputs are written on success only.
int16_t read_tofs_input_range(LibHandle* h, uint32_t number, uint16_t type, ScaledValue* start, ScaledValue* end,
                              uint32_t* flags) {
    frame::reset_call_context(h);
    const TofsSettings s = tofs_settings(h);
    if (number == 0 || number > s.count) return frame::kBadNumber;
    // The type arrives unsigned; one with its top bit set would turn negative in the mapping call
    // below.
    if (static_cast<int16_t>(type) < 0) return frame::kBadAttribute;
    int16_t n = 0, columns[kMaxColumns] = {};
    const int16_t t = map_legacy_offset_type(s, static_cast<int16_t>(type));
    if (const int16_t r = map_offset_columns(s, t, &n, columns); r != kOk) return r;
    uint32_t answer[8] = {};
    const int16_t r = exchange(h, 0, kCmdInputRange, number, static_cast<uint32_t>(static_cast<int32_t>(columns[0])), 0,
                               0, 0, 0, answer, sizeof answer);
    if (r != kOk) return r;
    *start = ScaledValue{static_cast<int32_t>(answer[0]), static_cast<int32_t>(answer[1])};
    *end = ScaledValue{static_cast<int32_t>(answer[4]), static_cast<int32_t>(answer[5])};
    *flags = answer[2] | answer[6];
    return kOk;
}

// One type can cover several columns, and a separate request goes out for each. The type is mapped
// first, because both the column list and the second-set flag depend on the mapped value.
int16_t clear_tool_offsets(LibHandle* h, uint16_t type) {
    frame::reset_call_context(h);
    const TofsSettings s = tofs_settings(h);
    const int16_t t = map_legacy_offset_type(s, static_cast<int16_t>(type));
    const bool second = is_second_offset_set(t);
    int16_t n = 0, columns[kMaxColumns] = {};
    if (const int16_t r = map_offset_columns(s, t, &n, columns); r != kOk) return r;
    const uint8_t flags = static_cast<uint8_t>((second ? kFlagSecondSet : 0) | option_flag(h));
    // Every column is cleared, also after a refusal; the last answer stands.
    int16_t result = kOk;
    for (int16_t i = 0; i < n; ++i) {
        // Placeholders in the column list get no request. If the list holds nothing else, the call
        // returns kOk without having sent anything.
        if (columns[i] == kNoColumn) continue;
        result = exchange(h, 1, kCmdClear, static_cast<uint32_t>(static_cast<int32_t>(columns[i])), 0, 0, 0, 0, flags,
                          nullptr, 0);
    }
    return result;
}

int16_t read_tlms_info(LibHandle* h, uint32_t out[5]) {
    frame::reset_call_context(h);
    uint8_t answer[kTlmsAnswerBytes] = {};
    const int16_t r = exchange(h, 0, kCmdTlmsInfo, 0, 0, 0, 0, 0, 0, answer, sizeof answer);
    if (r != kOk) return r;
    for (int i = 0; i < 5; ++i) {
        uint32_t w;
        // Copied out bytewise, since the answer is a byte array with no promise of alignment for
        // 32-bit access.
        std::memcpy(&w, answer + kTlmsWordAt[i], 4);
        out[i] = frame::swap_dword(w);
    }
    return kOk;
}

int16_t read_tofs_enable(LibHandle* h, uint8_t* out) {
    frame::reset_call_context(h);
    uint8_t answer[4] = {};
    const int16_t r = exchange(h, 0, kCmdEnable, 0, 0, 0, 0, 0, 0, answer, sizeof answer);
    // Of the four answer bytes the first alone is handed on, and only on success.
    if (r == kOk) *out = answer[0];
    return r;
}

int16_t write_tofs_ms(LibHandle* h, uint32_t a, uint32_t b) {
    frame::reset_call_context(h);
    return exchange(h, 1, kCmdMs, a, b, 0, 0, 0, option_flag(h), nullptr, 0);
}

// Numbers outside 1..2000 are refused here, before a request is made.
int16_t set_qset_tool_number(LibHandle* h, int16_t number) {
    frame::reset_call_context(h);
    if (number < 1 || number > kQsetToolLast) return frame::kBadData;
    return exchange(h, 0, kCmdQsetTool, static_cast<uint32_t>(static_cast<int32_t>(number)), 0, 0, 0, 0, option_flag(h),
                    nullptr, 0);
}

int16_t set_qset_zofs_number(LibHandle* h, int16_t number) {
    frame::reset_call_context(h);
    // Accepts 0, 54..59 and 1001..1300. So 60 and 1000 are refused without a request.
    const bool ok = number == 0 || (number >= 54 && number <= 59) || (number >= 1001 && number <= 1300);
    if (!ok) return frame::kBadData;
    return exchange(h, 0, kCmdQsetZofs, static_cast<uint32_t>(static_cast<int32_t>(number)), 0, 0, 0, 0, 0, nullptr, 0);
}

int16_t get_qset_tool_number(LibHandle* h, int16_t* number) { return read_qset(h, dt::read_dt_qset_tool_num, number); }
int16_t get_qset_zofs_number(LibHandle* h, int16_t* number) { return read_qset(h, dt::read_dt_qset_zofs_num, number); }

// `values` must point to eight 8-byte elements, since 64 bytes are read whatever the type.
// `number` is passed on unchecked by this function.
int16_t write_tofs_direct_input(LibHandle* h, int16_t number, int16_t type, const void* values) {
    frame::reset_call_context(h);
    uint32_t a2, a3;
    // Types 1..3 and 4..6 select the same three targets and differ in the last argument: type 2
    // gives a2 = 2, a3 = 1, and type 5 gives a2 = 2, a3 = 0.
    if (type >= 1 && type <= 3) {
        a2 = static_cast<uint32_t>(type);
        a3 = 1;
    } else if (type >= 4 && type <= 6) {
        a2 = static_cast<uint32_t>(type - 3);
        a3 = 0;
    } else {
        return frame::kBadAttribute;
    }
    // Each 8-byte element travels as two 32-bit words, low word first.
    uint32_t payload[2 * kDirectValues];
    const auto* v = static_cast<const uint8_t*>(values);
    for (uint32_t i = 0; i < kDirectValues; ++i) {
        uint64_t e;
        std::memcpy(&e, v + 8 * i, 8);
        // The element 0x0000000100000002 becomes the words 2 and 1. A negative value keeps its
        // two's complement bits, so -1 becomes two words of 0xFFFFFFFF.
        payload[2 * i] = static_cast<uint32_t>(e);
        payload[2 * i + 1] = static_cast<uint32_t>(e >> 32);
    }
    return exchange(h, 1, kCmdDirectInput, static_cast<uint32_t>(static_cast<int32_t>(number)), a2, a3,
                    frame::kPayloadU32Pairs, kDirectValues, option_flag(h), payload, sizeof payload);
}

int16_t read_ofs_length(LibHandle* h, uint32_t out[2]) {
    frame::reset_call_context(h);
    // Read into locals first, so `out` is left alone when the table reader fails.
    uint32_t a = 0, b = 0;
    if (dt::read_dt_ofs_length(&a, &b, h, h->wPathIndex) != dt::kDone) return kTableMissing;
    out[0] = a;
    out[1] = b;
    return kOk;
}

}  // namespace offsets

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdtofsinfo2(uint16_t handle, TofsInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdtofsinfo2), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        uint8_t out[8];
        const int16_t r = offsets::read_tofs_info(h, out);
        if (r != frame::kOk) return r;
        uint32_t count;
        std::memcpy(&count, out, 4);
        std::memcpy(&info->wMemoryType, out + 4, 2);
        // The record has a 16-bit count, so just the low 16 bits of the 32-bit count are kept.
        info->wCount = static_cast<uint16_t>(count);
        std::memcpy(&info->wOptions, out + 6, 2);
        return r;
    });
}

NCL_API int16_t cnc_rdtofsinfo(uint16_t handle, uint16_t* info) {
    TofsInfoRecord got{};
    // A null `info` is passed on as null, which lets the inner call produce the error. The early
    // return then keeps the two writes below from being reached with a null pointer.
    const int16_t r = cnc_rdtofsinfo2(handle, info ? &got : nullptr);
    if (r != frame::kOk) return r;
    info[0] = got.wMemoryType;
    info[1] = got.wCount;
    return r;
}

NCL_API int16_t cnc_tofs_rnge(uint16_t handle, int16_t number, int16_t type, InputRangeRecord* range) {
    return guarded(handle, NCL_GUARD(cnc_tofs_rnge), [&](LibHandle* h) -> int16_t {
        if (range == nullptr) return frame::kBadData;
        ScaledValue start{}, end{};
        uint32_t flags = 0;
        // The type is shifted by kLegacyBase before it is mapped. A negative number is
        // sign-extended and becomes very large: -1 turns into 4294967295, which fails the test
        // against the count.
        const int16_t r = offsets::read_tofs_input_range(h, static_cast<uint32_t>(static_cast<int32_t>(number)),
                                                         static_cast<uint16_t>(type + offsets::kLegacyBase), &start,
                                                         &end, &flags);
        if (r != frame::kOk) return r;
        // The record receives the bare values; the second member of each ScaledValue is not passed
        // on.
        range->iRangeStart = start.iValue;
        range->iRangeEnd = end.iValue;
        range->iFlags = static_cast<int32_t>(flags);
        return r;
    });
}

NCL_API int16_t cnc_rdtlmsinfo(uint16_t handle, TlmsInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdtlmsinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        uint32_t out[5];
        const int16_t r = offsets::read_tlms_info(h, out);
        if (r == frame::kOk) std::memcpy(info->dwWords, out, sizeof out);
        return r;
    });
}

NCL_API int16_t cnc_rdtofsenbl(uint16_t handle, uint8_t* enable) {
    return guarded(handle, NCL_GUARD(cnc_rdtofsenbl), [&](LibHandle* h) -> int16_t {
        if (enable == nullptr) return frame::kBadData;
        return offsets::read_tofs_enable(h, enable);
    });
}

NCL_API int16_t cnc_wrtofsms(uint16_t handle, uint32_t a, uint32_t b) {
    return guarded(handle, NCL_GUARD(cnc_wrtofsms), [&](LibHandle* h) { return offsets::write_tofs_ms(h, a, b); });
}

NCL_API int16_t cnc_clrtofs(uint16_t handle, uint16_t type) {
    // The type goes in unchanged, whereas cnc_tofs_rnge adds kLegacyBase first.
    return guarded(handle, NCL_GUARD(cnc_clrtofs), [&](LibHandle* h) { return offsets::clear_tool_offsets(h, type); });
}

NCL_API int16_t cnc_settolnum_qset(uint16_t handle, int16_t number) {
    return guarded(handle, NCL_GUARD(cnc_settolnum_qset),
                   [&](LibHandle* h) { return offsets::set_qset_tool_number(h, number); });
}

NCL_API int16_t cnc_setzofsnum_qset(uint16_t handle, int16_t number) {
    return guarded(handle, NCL_GUARD(cnc_setzofsnum_qset),
                   [&](LibHandle* h) { return offsets::set_qset_zofs_number(h, number); });
}

NCL_API int16_t cnc_gettolnum_qset(uint16_t handle, int16_t* number) {
    return guarded(handle, NCL_GUARD(cnc_gettolnum_qset), [&](LibHandle* h) -> int16_t {
        if (number == nullptr) return frame::kBadData;
        // After kNoCapability or kWrongMode *number has still been overwritten, so callers must
        // look at the result before using it.
        return offsets::get_qset_tool_number(h, number);
    });
}

NCL_API int16_t cnc_getzofsnum_qset(uint16_t handle, int16_t* number) {
    return guarded(handle, NCL_GUARD(cnc_getzofsnum_qset), [&](LibHandle* h) -> int16_t {
        if (number == nullptr) return frame::kBadData;
        return offsets::get_qset_zofs_number(h, number);
    });
}

NCL_API int16_t cnc_wrtofsdrctinp(uint16_t handle, int16_t number, int16_t type, int64_t v1, int64_t v2, int64_t v3,
                                  int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8) {
    return guarded(handle, NCL_GUARD(cnc_wrtofsdrctinp), [&](LibHandle* h) {
        // Gathers the eight arguments into the contiguous 64-byte block that
        // write_tofs_direct_input reads through its untyped pointer.
        const int64_t values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
        return offsets::write_tofs_direct_input(h, number, type, values);
    });
}

NCL_API int16_t cnc_rdofslength(uint16_t handle, OfsLengthRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdofslength), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t out[2];
        const int16_t r = offsets::read_ofs_length(h, out);
        // The record changes only after a successful read.
        if (r == frame::kOk) {
            record->dwWord1 = out[0];
            record->dwWord2 = out[1];
        }
        return r;
    });
}

}  // extern "C"

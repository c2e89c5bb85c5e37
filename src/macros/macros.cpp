#include "src/macros/macros.h"

#include <algorithm>
#include <cstring>

#include "src/datatables/dtaccess.h"
#include "src/datatables/queries.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/macros/macro_areas.h"
#include "src/macros/macro_float.h"

namespace macros {
namespace {

using frame::kOk;

constexpr uint32_t kNamesTable = 154;  // 28 bytes per path
constexpr uint32_t kNamesStride = 28;
constexpr uint32_t kLevelTable = 132;  // 8 bytes per path
constexpr uint32_t kLevelStride = 8;
constexpr uint32_t kFrameTable = 133;  // shared

// Offsets in an entry of the areas table.
constexpr uint32_t kLocalSizeAt = 0, kCommonSizeAt = 2, kShared100At = 4, kShared500At = 8, kPresentAt = 12,
                   kHas150At = 13, kShiftAt = 14, kLocalAddressAt = 20, kArea100At = 32, kArea500At = 44;

constexpr uint16_t kCmdReadSystem = 0x1006;
constexpr uint16_t kCmdReadSystemBg = 0x10CD;
constexpr uint16_t kCmdReadSystemDbl = 0x106C;
constexpr uint16_t kCmdWrite = 0x2008;
constexpr uint16_t kCmdWriteBg = 0x216B;
constexpr uint16_t kCmdWriteDbl = 0x208D;
constexpr uint8_t kFlagOption = 0x40;

constexpr uint32_t kRequestBatch = 32;
constexpr uint32_t kFirstSystem = 1000;
constexpr uint32_t kFrames = 11, kFrameSlots = 33, kTopLevel = 10;
constexpr uint32_t kNameFirst = 500, kNameLast = 549, kNameBytesRead = 16;

uint32_t path_of(const LibHandle* h) { return h->wPathIndex; }

const PathRecord* path_record(LibHandle* h) { return frame::get_path_record(h); }
uint32_t lowest_number(LibHandle* h) { return path_record(h)->dwPair16[0]; }
uint32_t highest_local(LibHandle* h) { return path_record(h)->dwPair16[1]; }
uint16_t layout_kind(LibHandle* h) { return path_record(h)->wWord17; }

// A path of type " W" reports kinds above 4 as that kind less 4; any other
// kind outside 0..3 names no layout this library knows.
int32_t effective_kind(LibHandle* h, uint16_t kind, uint32_t* out) {
    if (kind <= 3) {
        *out = kind;
        return kOk;
    }
    if (kind > 4 && frame::query_path_type_w(h) && kind - 4u <= 3) {
        *out = kind - 4u;
        return kOk;
    }
    return frame::kBadNumber;
}

uint8_t option_flags(const LibHandle* h) { return h->cLibOpt2048 == 1 ? kFlagOption : 0; }

double as_double(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double fetch_double(uint32_t address, LibHandle* h) {
    uint64_t bits = 0;
    dt::fetch_u64(address, &bits, 1, h);
    return as_double(bits);
}

double shifted(double v, uint8_t shift) {
    if (settings::is_vacant_double(v)) return v;
    for (uint8_t i = 0; i < shift; ++i) v /= 10;
    return v;
}

// Reads up to *count doubles of variables number.. from the macro areas.
int32_t read_dt_macro_values(LibHandle* h, uint32_t number, uint32_t* count, double* out) {
    if (*count < 1) return dt::kTooSmall;
    const uint32_t t = dt::locate_data_table(kAreasTable, h);
    if (t == 0) return dt::kAbsent;
    const uint32_t own = t + kAreasStride * path_of(h);
    uint8_t present = 0;
    dt::fetch_bytes(own + kPresentAt, &present, 1, h);
    if (present == 0) return dt::kAbsent;
    int64_t index, limit;
    uint32_t address_at, size_at, shared_at = 0;
    bool local = false;
    if (number >= 1 && number <= 33) {
        index = number - 1;
        limit = dt::fetch_one_u32(own + kLocalCountAt, h);
        address_at = kLocalAddressAt;
        size_at = kLocalSizeAt;
        local = true;
    } else if (number >= 100 && number < 500) {
        index = number - 100;
        uint8_t has150 = 0;
        dt::fetch_bytes(own + kHas150At, &has150, 1, h);
        limit = int64_t{dt::fetch_one_u32(own + kLast100At, h)} - 99;
        if (number < 200 && has150 == 0) limit = 149 - 99;
        address_at = kArea100At;
        size_at = kCommonSizeAt;
        shared_at = kShared100At;
    } else if (number >= 500 && number < 1000) {
        index = number - 500;
        limit = int64_t{dt::fetch_one_u32(own + kLast500At, h)} - 499;
        address_at = kArea500At;
        size_at = kCommonSizeAt;
        shared_at = kShared500At;
    } else {
        return dt::kPastEnd;
    }
    if (index >= limit) return dt::kPastEnd;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(*count, limit - index));
    const uint32_t size = dt::fetch_one_u16(own + size_at, h);
    const int64_t shared_count = shared_at ? int64_t{dt::fetch_one_u32(own + shared_at, h)} : 0;
    const uint32_t shared = index < shared_count ? static_cast<uint32_t>(std::min<int64_t>(n, shared_count - index)) : 0;
    const uint32_t shared_base = dt::fetch_one_u32(t + address_at, h);
    const uint32_t own_base = dt::fetch_one_u32(own + address_at, h);
    const uint16_t shift_at = local ? dt::fetch_one_u16(own + kShiftAt, h) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = (i < shared ? shared_base : own_base) + size * static_cast<uint32_t>(index + i);
        double v = fetch_double(a, h);
        if (local) {
            uint8_t k = 0;
            dt::fetch_bytes(a + shift_at, &k, 1, h);
            v = shifted(v, k);
        }
        out[i] = v;
    }
    *count = n;
    return dt::kDone;
}

// One system variable by request, as {value, decimals}; {0, 1} is vacant.
int32_t read_system_pair(LibHandle* h, uint16_t command, uint32_t number, ScaledValue* out) {
    frame::MailboxRequest r = frame::make_request(0, command, number, number);
    int32_t pair[2] = {};
    const int16_t result = frame::exchange_request(h, &r, pair, sizeof pair);
    if (result != kOk) return result;
    *out = {pair[0], pair[1]};
    if (pair[0] == 0 && pair[1] == 1) out->iDecimals = -1;
    return kOk;
}

int32_t read_system_macro_var_dbl(LibHandle* h, uint32_t number, double* out) {
    frame::MailboxRequest r = frame::make_request(0, kCmdReadSystemDbl, number, number);
    uint64_t bits = 0;
    const int16_t result = frame::exchange_request(h, &r, &bits, sizeof bits);
    if (result == kOk) *out = as_double(bits);
    return result;
}

// Pairs toward the controller: how a caller's vacant and zero forms travel.
enum class VacantMap { Standard, BackgroundOnly };

int32_t write_pairs(LibHandle* h, uint16_t command, uint8_t flags, VacantMap map, uint32_t first, uint32_t* last,
                    uint32_t count, const ScaledValue* in) {
    frame::reset_call_context(h);
    bool by_request = false;
    const int32_t r = check_macro_range(h, &by_request, first, last);
    if (r != kOk) return r;
    const uint32_t n = *last - first + 1;
    if (count < n) return frame::kBadLength;
    for (uint32_t done = 0; done < n; done += kRequestBatch) {
        const uint32_t c = std::min(n - done, kRequestBatch);
        int32_t pairs[2 * kRequestBatch];
        for (uint32_t i = 0; i < c; ++i) {
            ScaledValue v = in[done + i];
            if (settings::check_decimal_digits(v.iValue) != 0) return frame::kBadData;
            if (v.iValue == 0 && v.iDecimals == -1) {
                v.iDecimals = 1;
            } else if (map == VacantMap::Standard && v.iValue == 0 && v.iDecimals == 1) {
                v.iDecimals = 0;
            }
            pairs[2 * i] = v.iValue;
            pairs[2 * i + 1] = v.iDecimals;
        }
        frame::MailboxRequest q =
            frame::make_request(1, command, first + done, first + done + c - 1, frame::kPayloadU32Pairs, c, flags);
        const int16_t result = frame::exchange_request(h, &q, pairs, sizeof pairs);
        if (result != kOk) return result;
    }
    return kOk;
}

// The checks of the double functions: count numbers from first.
int32_t check_dbl_range(LibHandle* h, uint32_t first, uint32_t count, uint32_t* last, bool* by_request) {
    frame::reset_call_context(h);
    if (count == 0) return frame::kBadLength;
    *last = first + count - 1;
    return check_macro_range(h, by_request, first, last);
}

}  // namespace

int32_t check_macro_range(LibHandle* h, bool* by_request, uint32_t first, uint32_t* last) {
    const uint16_t raw = layout_kind(h);
    if (raw == kNoCustomMacro) return frame::kNoCapability;
    if (first > *last) return frame::kBadNumber;
    *by_request = false;
    if (first < lowest_number(h)) return frame::kBadNumber;
    uint32_t kind = 0;
    if (first >= 100 && first < kFirstSystem) {
        const int32_t r = effective_kind(h, raw, &kind);
        if (r != kOk) return r;
    }
    static constexpr uint32_t kLast100[4] = {149, 199, 149, 499};
    static constexpr uint32_t kLast200[4] = {149, 199, 499, 499};
    static constexpr uint32_t kLast500[4] = {549, 999, 549, 999};
    if (first < 100) {
        *last = std::min(*last, highest_local(h));
    } else if (first < 200) {
        *last = std::min(*last, kLast100[kind]);
    } else if (first < 500) {
        *last = std::min(*last, kLast200[kind]);
    } else if (first < kFirstSystem) {
        *last = std::min(*last, kLast500[kind]);
    } else {
        *by_request = true;
        if (*last != first) return frame::kBadNumber;
    }
    return first > *last ? frame::kBadNumber : kOk;
}

int32_t read_macro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    bool by_request = false;
    const int32_t r = check_macro_range(h, &by_request, first, last);
    if (r != kOk) return r;
    const uint32_t n = *last - first + 1;
    if (*count < n) return frame::kBadLength;
    if (by_request) {
        *count = 1;
        return read_system_pair(h, kCmdReadSystem, first, out);
    }
    *count = 0;
    for (uint32_t done = 0; done < n; done += kRequestBatch) {
        double values[kRequestBatch];
        uint32_t c = std::min(n - done, kRequestBatch);
        const uint32_t asked = c;
        if (read_dt_macro_values(h, first + done, &c, values) != dt::kDone) return frame::kSystemError;
        for (uint32_t i = 0; i < c; ++i) {
            settings::double_to_decimal(values[i], &out[done + i].iValue, &out[done + i].iDecimals);
        }
        *count += c;
        if (c < asked) break;  // the area ends here
    }
    return kOk;
}

int32_t write_macro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in) {
    return write_pairs(h, kCmdWrite, option_flags(h), VacantMap::Standard, first, last, count, in);
}

int32_t read_macro_vars_bg(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    bool by_request = false;
    const int32_t r = check_macro_range(h, &by_request, first, last);
    if (r != kOk) return r;
    if (*count < *last - first + 1) return frame::kBadLength;
    if (!by_request) return frame::kBadNumber;
    *count = 1;
    return read_system_pair(h, kCmdReadSystemBg, first, out);
}

int32_t write_macro_vars_bg(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in) {
    return write_pairs(h, kCmdWriteBg, 0, VacantMap::BackgroundOnly, first, last, count, in);
}

int32_t read_macro_vars_dbl(LibHandle* h, uint32_t first, uint32_t* count, double* out) {
    uint32_t last = 0;
    bool by_request = false;
    const int32_t r = check_dbl_range(h, first, *count, &last, &by_request);
    if (r != kOk) return r;
    if (by_request) {
        *count = 1;
        return read_system_macro_var_dbl(h, first, out);
    }
    uint32_t c = std::min(*count, last - first + 1);
    if (read_dt_macro_values(h, first, &c, out) != dt::kDone) return frame::kSystemError;
    *count = c;
    return kOk;
}

int32_t write_macro_vars_dbl(LibHandle* h, uint32_t first, uint32_t* count, double* in) {
    uint32_t last = 0;
    bool by_request = false;
    const int32_t r = check_dbl_range(h, first, *count, &last, &by_request);
    if (r != kOk) return r;
    const uint32_t n = std::min(*count, last - first + 1);
    *count = n;
    for (uint32_t done = 0; done < n; done += kRequestBatch) {
        const uint32_t c = std::min(n - done, kRequestBatch);
        double values[kRequestBatch];
        std::memcpy(values, in + done, sizeof(double) * c);
        frame::MailboxRequest q = frame::make_request(1, kCmdWriteDbl, first + done, first + done + c - 1,
                                                      frame::kPayloadU64, c, option_flags(h));
        const int16_t result = frame::exchange_request(h, &q, values, sizeof values);
        if (result != kOk) return result;
    }
    return kOk;
}

int32_t read_macro_names(LibHandle* h, uint32_t first, uint32_t* count, uint8_t* entries24) {
    frame::reset_call_context(h);
    if (layout_kind(h) == kNoCustomMacro) {
        *count = 0;
        return frame::kNoCapability;
    }
    if (*count == 0 || first < kNameFirst || uint64_t{first} + *count - 1 > kNameLast) {
        *count = 0;
        return frame::kBadNumber;
    }
    const uint32_t t = dt::locate_data_table(kAreasTable, h);
    const uint32_t names = dt::locate_data_table(kNamesTable, h);
    if (t == 0 || names == 0) return frame::kNoCapability;
    uint8_t present = 0;
    dt::fetch_bytes(t + kAreasStride * path_of(h) + kPresentAt, &present, 1, h);
    const uint32_t entry = names + kNamesStride * path_of(h);
    const uint16_t name_size = dt::fetch_one_u16(entry, h);
    if (present == 0 || name_size == 0) return frame::kNoCapability;
    const uint32_t area = dt::fetch_one_u32(t + kArea500At, h);
    const uint16_t size = dt::fetch_one_u16(t + kCommonSizeAt, h);
    const uint32_t name_base = dt::fetch_one_u32(entry + 8, h);
    const uint32_t name_bytes = std::min<uint32_t>(name_size - 1u, kNameBytesRead);
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t index = first - kNameFirst + i;
        uint8_t* e = entries24 + 24 * i;
        const double v = fetch_double(area + size * index, h);
        std::memcpy(e, &v, 8);
        std::memset(e + 8, 0, kNameBytesRead);
        if (name_bytes > 0) dt::fetch_bytes(name_base + name_size * index, e + 8, name_bytes, h);
    }
    return kOk;
}

int32_t read_macro_vars_attr(LibHandle* h, uint32_t first, uint32_t* count, uint8_t* names, double* values) {
    frame::reset_call_context(h);
    if (layout_kind(h) == kNoCustomMacro) {
        *count = 0;
        return frame::kNoCapability;
    }
    if (*count < 1) return frame::kBadLength;
    uint32_t last = first + *count - 1;
    bool by_request = false;
    const int32_t r = check_macro_range(h, &by_request, first, &last);
    if (r != kOk) {
        *count = 0;
        return r;
    }
    if (by_request) {
        const int32_t s = read_system_macro_var_dbl(h, first, values);
        *count = s == kOk ? 1 : 0;
        return s;
    }
    uint32_t n = std::min(*count, last - first + 1);
    if (read_dt_macro_values(h, first, &n, values) != dt::kDone) return frame::kSystemError;
    *count = n;
    if (first >= kNameFirst && first <= kNameLast) {
        const uint32_t table = dt::locate_data_table(kNamesTable, h);
        if (table != 0) {
            const uint32_t entry = table + kNamesStride * path_of(h);
            const uint16_t word = dt::fetch_one_u16(entry, h);
            // Short entries carry 10 name bytes, long ones 32.
            const uint32_t stride = word != 0 ? word : kNameBytes;
            const uint32_t bytes = std::min<uint32_t>(word != 0 ? 10 : kNameBytes, stride);
            const uint32_t base = dt::fetch_one_u32(entry + 8, h);
            const uint32_t named = std::min(n, kNameLast + 1 - first);
            for (uint32_t i = 0; i < named; ++i) {
                dt::fetch_bytes(base + stride * (first - kNameFirst + i), names + kNameBytes * i, bytes, h);
            }
        }
    }
    return kOk;
}

int32_t read_macro_info(LibHandle* h, MacroInfoBlock* out) {
    frame::reset_call_context(h);
    const uint16_t kind = layout_kind(h);
    if (kind == kNoCustomMacro) return frame::kNoCapability;
    out->count = highest_local(h) - lowest_number(h) + 1;
    out->kind = kind;
    return kOk;
}

int32_t read_macro_local_level(LibHandle* h, uint16_t* level) {
    frame::reset_call_context(h);
    const uint32_t t = dt::locate_data_table(kLevelTable, h);
    if (t == 0) return frame::kNoCapability;
    uint8_t b = 0;
    dt::fetch_bytes(t + kLevelStride * path_of(h), &b, 1, h);
    *level = b;
    return kOk;
}

int32_t read_macro_local_values(LibHandle* h, int16_t level, int16_t first, int16_t last, double* out) {
    frame::reset_call_context(h);
    if (level < 0 || level > static_cast<int16_t>(kTopLevel) || first > last || first < 1 || first > 33 || last < 1 ||
        last > 33) {
        return frame::kBadNumber;
    }
    const uint32_t levels = dt::locate_data_table(kLevelTable, h);
    const uint32_t frames = dt::locate_data_table(kFrameTable, h);
    if (levels == 0 || frames == 0) return frame::kNoCapability;
    const uint32_t frame_index = level == 0 ? 0 : kFrames - static_cast<uint32_t>(level);
    const uint32_t base = dt::fetch_one_u32(levels + kLevelStride * path_of(h) + 4, h);
    const uint32_t frame0 = dt::fetch_one_u32(frames, h);
    const uint32_t slot = dt::fetch_one_u32(frames + 4, h);
    const uint32_t value_at = dt::fetch_one_u32(frames + 8, h);
    const uint32_t shift_at = dt::fetch_one_u32(frames + 12, h);
    uint32_t a = base + frame0 + slot * kFrameSlots * frame_index + slot * static_cast<uint32_t>(first - 1);
    for (int16_t i = 0; i <= last - first; ++i, a += slot) {
        uint8_t k = 0;
        dt::fetch_bytes(a + shift_at, &k, 1, h);
        out[i] = shifted(fetch_double(a + value_at, h), k);
    }
    return kOk;
}

}  // namespace macros

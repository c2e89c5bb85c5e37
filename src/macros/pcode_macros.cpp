#include "src/macros/pcode_macros.h"

#include <algorithm>
#include <cstring>

#include "src/datatables/dtaccess.h"
#include "src/datatables/queries.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/macros/macro_float.h"

namespace macros {
namespace {

using frame::kOk;

constexpr uint32_t kAreasTable = 82;  // 40 bytes per path
constexpr uint32_t kAreasStride = 40;
constexpr uint32_t kArea1At = 4, kArea2At = 20, kArea90000At = 36;  // address, then count (+4), size (+8)
constexpr uint32_t kBgTable = 107;  // 8 bytes per path
constexpr uint32_t kBgStride = 8, kBgAddressAt = 4;
constexpr uint32_t kExtTable = 168;  // 24 bytes per path
constexpr uint32_t kExtStride = 24, kExtAddressAt = 12;

constexpr uint16_t kCmdRead = 0x105D;
constexpr uint16_t kCmdReadDbl = 0x108A;
constexpr uint16_t kCmdWrite = 0x2072;
constexpr uint16_t kCmdWriteDbl = 0x20E2;
constexpr uint8_t kFlagOption = 0x40;
constexpr uint8_t kFlagDouble = 0x80;

constexpr uint32_t kRequestBatch = 32;
constexpr uint32_t kArea90000 = 90000, kArea90000Count = 8000;
constexpr uint32_t kSets = 3;
constexpr uint16_t kWordForm = 1, kExtNumbering = 2, kExtPresent = 2;

enum class Access { Request, Memory };

const PathRecord* path_record(LibHandle* h) { return frame::get_path_record(h); }
uint32_t path_of(const LibHandle* h) { return h->wPathIndex; }
bool has_ext(LibHandle* h) { return path_record(h)->cPcodeExt != 0; }
bool ext_numbering(LibHandle* h) { return has_ext(h) && path_record(h)->cPcodeExtByte != 0; }
uint32_t ext_count(LibHandle* h) { return path_record(h)->dwPcodeExtCount; }
uint8_t option_flags(const LibHandle* h) { return h->cLibOpt2048 == 1 ? kFlagOption : 0; }
uint16_t area_form(LibHandle* h, int area) { return path_record(h)->wPcodeAreaWords[area] < 3 ? kWordForm : 0; }

bool within(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

int64_t clamp_u32(int64_t v) { return std::min<int64_t>(v, UINT32_MAX); }

// Clamps *last to what set `set` holds from `first` on; 0, 3 or 6.
int32_t check_pmacro_range(LibHandle* h, uint16_t set, uint32_t first, uint32_t* last, Access* access) {
    if (first > *last) return frame::kBadNumber;
    const PathRecord* p = path_record(h);
    const int64_t c100 = p->dwPcodeLimits[set][1], c500 = p->dwPcodeLimits[set][2];
    int64_t limit = 0;
    bool single = false;
    *access = Access::Request;
    if (first == 0) {
        return frame::kBadNumber;
    } else if (first < 100) {
        limit = 99;
    } else if (first < 500) {
        limit = c100 + 99;
    } else if (first < 1000) {
        limit = c500 + 499;
    } else if (first < 10000) {
        single = true;
    } else if (first < 20000) {
        *access = Access::Memory;
        limit = int64_t{p->dwPcodeAreaCounts[0]} + 9999;
    } else if (first < 90000) {
        if (ext_numbering(h)) {
            limit = std::min<int64_t>(int64_t{ext_count(h)} + 20000, 85535);
        } else {
            *access = Access::Memory;
            limit = int64_t{p->dwPcodeAreaCounts[1]} + 19999;
        }
    } else if (first < 98000) {
        *access = Access::Memory;
        limit = 97999;
    } else if (first < 99100) {
        return frame::kBadNumber;
    } else if (first < 99500) {
        limit = c100 + 99099;
    } else if (first < 100000) {
        limit = c500 + 99499;
    } else if (first < 200000) {
        single = true;
    } else if (first < 4000000) {
        if (!has_ext(h)) return frame::kBadNumber;
        limit = first <= 986432 ? std::min<int64_t>(int64_t{ext_count(h)} + 200000, 986432)
                                : int64_t{ext_count(h)} + 2000000;
    } else {
        return frame::kBadNumber;
    }
    if (single) return *last == first ? kOk : frame::kBadNumber;
    *last = static_cast<uint32_t>(clamp_u32(std::min<int64_t>(*last, limit)));
    return first > *last ? frame::kBadNumber : kOk;
}

bool select_pmacro_word_form(LibHandle* h, uint32_t first) {
    const PathRecord* p = path_record(h);
    if (within(first, 10000, 19999)) return p->wPcodeAreaWords[0] <= 2;
    if (within(first, 20000, 89999)) return ext_numbering(h) || p->wPcodeAreaWords[1] <= 2;
    return within(first, 200000, 986432) || within(first, 2000000, 3999999);
}

// The word index of an extended number, with the count cut at its range.
int32_t map_pmacro_ext_number(LibHandle* h, uint32_t first, uint32_t* count, uint32_t* index) {
    const int64_t n = ext_count(h);
    if (n == 0) return frame::kBadNumber;
    struct Window {
        uint32_t base;
        int64_t top;
    };
    const Window windows[] = {{20000, 85535}, {200000, 986432}, {2000000, 3999999}};
    for (const Window& w : windows) {
        const int64_t limit = std::min<int64_t>(n + w.base - 1, w.top);
        if (first >= w.base && first <= limit) {
            *index = first - w.base;
            *count = static_cast<uint32_t>(std::min<int64_t>(*count, limit - first + 1));
            return kOk;
        }
    }
    return frame::kBadNumber;
}

// ---- Controller memory ----

struct AreaPlace {
    uint32_t address;
    uint32_t index;
    uint32_t limit;
    uint16_t size;
};

int32_t locate_area(LibHandle* h, uint32_t number, AreaPlace* a) {
    const uint32_t t = dt::locate_data_table(kAreasTable, h);
    if (t == 0) return dt::kAbsent;
    const uint32_t e = t + kAreasStride * path_of(h);
    uint32_t at;
    if (within(number, 10000, 19999)) {
        at = kArea1At;
        a->index = number - 10000;
    } else if (within(number, 20000, 89999)) {
        at = kArea2At;
        a->index = number - 20000;
    } else if (within(number, kArea90000, kArea90000 + kArea90000Count - 1)) {
        a->address = dt::fetch_one_u32(e + kArea90000At, h);
        a->index = number - kArea90000;
        a->limit = kArea90000Count;
        a->size = 8;
        return a->address == 0 ? dt::kPastEnd : dt::kDone;
    } else {
        return dt::kPastEnd;
    }
    a->address = dt::fetch_one_u32(e + at, h);
    if (a->address == 0) return dt::kPastEnd;
    a->limit = dt::fetch_one_u32(e + at + 4, h);
    a->size = dt::fetch_one_u16(e + at + 8, h);
    return dt::kDone;
}

double as_double(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int32_t read_dt_pmacro_values(LibHandle* h, uint32_t number, uint32_t* count, double* out) {
    if (*count < 1) return dt::kTooSmall;
    AreaPlace a{};
    const int32_t r = locate_area(h, number, &a);
    if (r != dt::kDone) return r;
    if (a.index >= a.limit) return dt::kPastEnd;
    *count = std::min(*count, a.limit - a.index);
    const uint32_t size = a.size == 2 ? 2 : 8;
    dt::PageCursor cursor;
    dt::open_page_cursor(&cursor, h);
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t at = a.address + size * (a.index + i);
        if (size == 2) {
            uint16_t w = 0;
            dt::read_paged_u16(at, &w, 1, &cursor);
            out[i] = static_cast<double>(static_cast<int16_t>(w));
        } else {
            uint64_t bits = 0;
            dt::read_paged_u64(at, &bits, 1, &cursor);
            out[i] = as_double(bits);
        }
    }
    return dt::kDone;
}

int32_t write_dt_pmacro_values(LibHandle* h, uint32_t number, uint32_t* count, const double* in) {
    if (*count < 1) return dt::kTooSmall;
    const uint32_t t = dt::locate_data_table(kAreasTable, h);
    if (t == 0) return dt::kAbsent;
    if (number < kArea90000 || number >= kArea90000 + kArea90000Count) return dt::kPastEnd;
    const uint32_t address = dt::fetch_one_u32(t + kAreasStride * path_of(h) + kArea90000At, h);
    if (address == 0) return dt::kAbsent;
    const uint32_t index = number - kArea90000;
    *count = std::min(*count, kArea90000Count - index);
    for (uint32_t i = 0; i < *count; ++i) dt::store_u64(&in[i], address + 8 * (index + i), 1, h);
    return dt::kDone;
}

int32_t locate_bg_area(LibHandle* h, uint32_t number, uint32_t* count, uint32_t* address) {
    if (*count < 1) return dt::kTooSmall;
    if (number < kArea90000 || number >= kArea90000 + kArea90000Count) return dt::kPastEnd;
    const uint32_t t = dt::locate_data_table(kBgTable, h);
    if (t == 0) return dt::kAbsent;
    const uint32_t base = dt::fetch_one_u32(t + kBgStride * path_of(h) + kBgAddressAt, h);
    if (base == 0) return dt::kAbsent;
    const uint32_t index = number - kArea90000;
    *count = std::min(*count, kArea90000Count - index);
    *address = base + 8 * index;
    return dt::kDone;
}

int32_t read_dt_pmacro_bg_values(LibHandle* h, uint32_t number, uint32_t* count, double* out) {
    uint32_t address = 0;
    const int32_t r = locate_bg_area(h, number, count, &address);
    if (r == dt::kDone) dt::fetch_u64(address, out, *count, h);
    return r;
}

int32_t write_dt_pmacro_bg_values(LibHandle* h, uint32_t number, uint32_t* count, const double* in) {
    uint32_t address = 0;
    const int32_t r = locate_bg_area(h, number, count, &address);
    if (r == dt::kDone) dt::store_u64(in, address, *count, h);
    return r;
}

int32_t locate_ext_words(LibHandle* h, uint32_t index, uint32_t* address) {
    const uint32_t t = dt::locate_data_table(kExtTable, h);
    if (t == 0) return dt::kAbsent;
    const uint32_t base = dt::fetch_one_u32(t + kExtStride * path_of(h) + kExtAddressAt, h);
    if (base == 0) return dt::kPastEnd;
    *address = base + 2 * index;
    return dt::kDone;
}

int32_t read_dt_pmacro_ext_words(LibHandle* h, uint32_t index, uint32_t count, uint16_t* words) {
    uint32_t address = 0;
    const int32_t r = locate_ext_words(h, index, &address);
    if (r == dt::kDone) dt::fetch_u16(address, words, count, h);
    return r;
}

int32_t write_dt_pmacro_ext_words(LibHandle* h, uint32_t index, uint32_t count, const uint16_t* words) {
    uint32_t address = 0;
    const int32_t r = locate_ext_words(h, index, &address);
    if (r == dt::kDone) dt::store_u16(words, address, count, h);
    return r;
}

// What a request answered, never more than the batch asked.
int32_t answered(const frame::MailboxRequest& q, uint32_t asked, uint32_t* got) {
    if (q.wCount < 0 || static_cast<uint32_t>(q.wCount) > asked) return frame::kControllerData;
    *got = static_cast<uint32_t>(q.wCount);
    return kOk;
}

// What a write request took: minus the answer count, never more than sent.
int32_t taken(const frame::MailboxRequest& q, uint32_t sent, uint32_t* got) {
    const int32_t t = -int32_t{q.wCount};
    if (t < 0 || static_cast<uint32_t>(t) > sent) return frame::kControllerData;
    *got = static_cast<uint32_t>(t);
    return kOk;
}

// The set checks of the double functions: numbers of the shared areas use the
// path's first set whatever the caller named.
int32_t check_dbl_call(LibHandle* h, uint32_t first, uint16_t* set, uint32_t count, uint32_t* last, Access* access) {
    if (*set >= kSets) return frame::kBadAttribute;
    if (count == 0) return frame::kBadLength;
    if (within(first, 10000, 89999) || within(first, 200000, 986432) || within(first, 2000000, 3999999)) {
        const int32_t r = get_pmacro_kind(h, set);
        if (r != kOk) return r;
    } else if (path_record(h)->cPcodeKinds[*set] == 0) {
        return frame::kNoCapability;
    }
    *last = static_cast<uint32_t>(clamp_u32(int64_t{first} + count - 1));
    return check_pmacro_range(h, *set, first, last, access);
}

// A memory reader's or writer's result as the double functions give it.
int32_t memory_result(int32_t m, uint32_t moved, uint32_t* count) {
    if (m == dt::kAbsent || m == dt::kPastEnd) return frame::kBadNumber;
    if (m != dt::kDone) return frame::kSystemError;
    *count = moved;
    return kOk;
}

}  // namespace

int32_t get_pmacro_kind(LibHandle* h, uint16_t* set) {
    const PathRecord* p = path_record(h);
    for (uint16_t k = 0; k < kSets; ++k) {
        if (p->cPcodeKinds[k] != 0) {
            *set = k;
            return kOk;
        }
    }
    return frame::kNoCapability;
}

int32_t read_pmacro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    uint16_t set = 0;
    int32_t r = get_pmacro_kind(h, &set);
    if (r != kOk) return r;
    Access access;
    r = check_pmacro_range(h, set, first, last, &access);
    if (r != kOk) return r;
    const uint32_t n = *last - first + 1;
    if (*count < n) return frame::kBadLength;
    const bool word = select_pmacro_word_form(h, first);
    uint32_t done = 0;
    if (access == Access::Memory) {
        while (done < n) {
            const uint32_t asked = std::min(n - done, kRequestBatch);
            uint32_t c = asked;
            double values[kRequestBatch];
            const int32_t m = read_dt_pmacro_values(h, first + done, &c, values);
            if (m == dt::kPastEnd && done > 0) break;
            if (m == dt::kAbsent) return frame::kBadNumber;
            if (m != dt::kDone) return frame::kSystemError;
            for (uint32_t i = 0; i < c; ++i) {
                ScaledValue& v = out[done + i];
                if (word) {
                    settings::double_to_word_value(values[i], &v.iValue, &v.iDecimals);
                } else {
                    settings::double_to_decimal(values[i], &v.iValue, &v.iDecimals);
                }
            }
            done += c;
            if (c < kRequestBatch) break;
        }
    } else {
        while (done < n) {
            const uint32_t asked = std::min(n - done, kRequestBatch);
            int32_t pairs[2 * kRequestBatch] = {};
            frame::MailboxRequest q =
                frame::make_request(0, kCmdRead, first + done, first + done + asked - 1, 0, 0, 0, set);
            const int16_t result = frame::exchange_request(h, &q, pairs, sizeof pairs);
            if (result == frame::kBadNumber && done > 0) break;
            if (result != kOk) return result;
            uint32_t got = 0;
            if ((r = answered(q, asked, &got)) != kOk) return r;
            for (uint32_t i = 0; i < got; ++i) {
                ScaledValue v{pairs[2 * i], pairs[2 * i + 1]};
                if (word) {
                    if (settings::drop_decimal_places(&v.iValue, &v.iDecimals) != 0) return frame::kBadData;
                } else {
                    settings::trim_decimal_digits(&v.iValue, &v.iDecimals);
                }
                if (v.iValue == 0 && v.iDecimals == 1) v.iDecimals = -1;
                out[done + i] = v;
            }
            done += got;
            if (got < asked) break;
        }
    }
    *count = done;
    *last = first + done - 1;
    return kOk;
}

int32_t write_pmacro_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, ScaledValue* in) {
    frame::reset_call_context(h);
    uint16_t set = 0;
    int32_t r = get_pmacro_kind(h, &set);
    if (r != kOk) return r;
    Access access;
    r = check_pmacro_range(h, set, first, last, &access);
    if (r != kOk) return r;
    const uint32_t n = *last - first + 1;
    if (count < n) return frame::kBadLength;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t c = std::min(n - done, kRequestBatch);
        int32_t pairs[2 * kRequestBatch];
        for (uint32_t i = 0; i < c; ++i) {
            ScaledValue v = in[done + i];
            if (settings::check_decimal_digits(v.iValue) != 0) return frame::kBadData;
            if (v.iValue == 0 && v.iDecimals == -1) {
                v.iDecimals = 1;
            } else if (v.iValue == 0 && v.iDecimals == 1) {
                v.iDecimals = 0;
            }
            pairs[2 * i] = v.iValue;
            pairs[2 * i + 1] = v.iDecimals;
        }
        frame::MailboxRequest q = frame::make_request(1, kCmdWrite, first + done, first + done + c - 1,
                                                      frame::kPayloadU32Pairs, c, option_flags(h), set);
        const int16_t result = frame::exchange_request(h, &q, pairs, sizeof pairs);
        if (result == frame::kBadNumber && done > 0) break;
        if (result != kOk) return result;
        uint32_t took = 0;
        if ((r = taken(q, c, &took)) != kOk) return r;
        done += took;
        if (took < c) break;
    }
    *last = first + done - 1;
    return kOk;
}

int32_t read_pmacro_vars_dbl(LibHandle* h, uint32_t first, uint16_t set, uint32_t* count, double* out) {
    frame::reset_call_context(h);
    uint32_t last = 0;
    Access access;
    int32_t r = check_dbl_call(h, first, &set, *count, &last, &access);
    if (r != kOk) return r;
    const uint32_t n = last - first + 1;
    if (access == Access::Memory) {
        uint32_t c = n;
        return memory_result(read_dt_pmacro_values(h, first, &c, out), c, count);
    }
    uint32_t done = 0;
    while (done < n) {
        const uint32_t asked = std::min(n - done, kRequestBatch);
        double values[kRequestBatch] = {};
        frame::MailboxRequest q =
            frame::make_request(0, kCmdReadDbl, first + done, first + done + asked - 1, 0, 0, kFlagDouble, set);
        const int16_t result = frame::exchange_request(h, &q, values, sizeof values);
        const bool cut = result == frame::kBadLength || result == frame::kBadNumber;
        if (result != kOk && !cut) return result;
        uint32_t got = 0;
        if (q.wCount != 0 || result == kOk) {
            if ((r = answered(q, asked, &got)) != kOk) return r;
        }
        if (cut && done + got == 0) return result;
        std::memcpy(out + done, values, sizeof(double) * got);
        done += got;
        if (cut || got < asked) break;
    }
    *count = done;
    return kOk;
}

int32_t write_pmacro_vars_dbl(LibHandle* h, uint32_t first, uint16_t set, uint32_t* count, double* in) {
    frame::reset_call_context(h);
    uint32_t last = 0;
    Access access;
    int32_t r = check_dbl_call(h, first, &set, *count, &last, &access);
    if (r != kOk) return r;
    const uint32_t n = last - first + 1;
    if (within(first, kArea90000, kArea90000 + kArea90000Count - 1)) {
        uint32_t c = n;
        return memory_result(write_dt_pmacro_values(h, first, &c, in), c, count);
    }
    uint32_t done = 0;
    while (done < n) {
        const uint32_t c = std::min(n - done, kRequestBatch);
        double values[kRequestBatch];
        std::memcpy(values, in + done, sizeof(double) * c);
        frame::MailboxRequest q = frame::make_request(1, kCmdWriteDbl, first + done, first + done + c - 1,
                                                      frame::kPayloadU64, c, option_flags(h), set);
        const int16_t result = frame::exchange_request(h, &q, values, sizeof values);
        const bool cut = result == frame::kBadLength || result == frame::kBadNumber;
        if (result != kOk && !cut) return result;
        uint32_t took = 0;
        if (cut) {
            if (taken(q, c, &took) == kOk) done += took;
            if (done == 0) return result;
            break;
        }
        if ((r = taken(q, c, &took)) != kOk) return r;
        done += took;
        if (took < c) break;
    }
    *count = done;
    return kOk;
}

int32_t read_pmacro_vars_bg(LibHandle* h, uint32_t first, uint32_t* count, double* out) {
    frame::reset_call_context(h);
    uint32_t c = *count;
    *count = 0;
    if (!within(first, 10000, 97999)) return frame::kBadNumber;
    if (read_dt_pmacro_bg_values(h, first, &c, out) != dt::kDone) return frame::kSystemError;
    *count = c;
    return kOk;
}

int32_t write_pmacro_vars_bg(LibHandle* h, uint32_t first, uint32_t* count, double* in) {
    frame::reset_call_context(h);
    uint32_t c = *count;
    *count = 0;
    if (!within(first, kArea90000, kArea90000 + kArea90000Count - 1)) return frame::kBadNumber;
    if (write_dt_pmacro_bg_values(h, first, &c, in) != dt::kDone) return frame::kSystemError;
    *count = c;
    return kOk;
}

namespace {

// The shared steps of the extended word readers and writers.
int32_t ext_call(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, uint16_t* words, bool write) {
    frame::reset_call_context(h);
    if (!has_ext(h)) return frame::kNoCapability;
    if (first > *last) return frame::kBadNumber;
    const uint32_t n = *last - first + 1;
    if (*count < n) return frame::kBadLength;
    *count = n;
    uint32_t index = 0;
    const int32_t r = map_pmacro_ext_number(h, first, count, &index);
    if (r != kOk) return r;
    const int32_t m = write ? write_dt_pmacro_ext_words(h, index, *count, words)
                            : read_dt_pmacro_ext_words(h, index, *count, words);
    if (m == dt::kAbsent) return frame::kNotAvailable;
    if (m != dt::kDone) return frame::kSystemError;
    *last = first + *count - 1;
    return kOk;
}

}  // namespace

int32_t read_pmacro_ext_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t* count, uint16_t* words) {
    return ext_call(h, first, last, count, words, false);
}

int32_t write_pmacro_ext_vars(LibHandle* h, uint32_t first, uint32_t* last, uint32_t count, uint16_t* words) {
    return ext_call(h, first, last, &count, words, true);
}

int32_t read_pmacro_info(LibHandle* h, uint16_t, PMacroInfoBlock* out) {
    frame::reset_call_context(h);
    PMacroInfo2Block b{};
    const int32_t r = read_pmacro_info2(h, 0, &b);
    if (r != kOk) return r;
    *out = {b.local_count, b.count100, b.count500, b.area1_count, b.area2_count, b.area1_form, b.area2_form};
    return kOk;
}

int32_t read_pmacro_info2(LibHandle* h, uint16_t, PMacroInfo2Block* out) {
    frame::reset_call_context(h);
    uint16_t set = 0;
    const int32_t r = get_pmacro_kind(h, &set);
    if (r != kOk) return r;
    const PathRecord* p = path_record(h);
    const bool numbering = ext_numbering(h);
    out->local_count = p->dwPcodeLimits[set][0];
    out->count100 = p->dwPcodeLimits[set][1];
    out->count500 = p->dwPcodeLimits[set][2];
    out->area1_count = p->dwPcodeAreaCounts[0];
    out->area2_count = numbering ? ext_count(h) : p->dwPcodeAreaCounts[1];
    out->ext_count = has_ext(h) ? ext_count(h) : 0;
    out->area1_form = area_form(h, 0);
    out->area2_form = numbering ? kExtNumbering : area_form(h, 1);
    out->ext_flag = has_ext(h) ? kExtPresent : 0;
    return kOk;
}

int32_t read_pmacro_kind_flags(LibHandle* h, uint16_t* set0, uint16_t* set1, uint16_t* set2) {
    frame::reset_call_context(h);
    const PathRecord* p = path_record(h);
    *set0 = p->cPcodeKinds[0] != 0;
    *set1 = p->cPcodeKinds[1] != 0;
    *set2 = p->cPcodeKinds[2] != 0;
    return kOk;
}

}  // namespace macros

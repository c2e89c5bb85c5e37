// Exports of compiled-macro (P-code) variables: thin fronts over the
// implementations. The range fronts share the custom macro batching core; the
// extended word area is tried first where its numbers are meant.
#include <algorithm>
#include <cstring>

#include "nclink_macros.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/macros/macro_batches.h"
#include "src/macros/pcode_macros.h"

namespace macros {
namespace {

using frame::guarded;
using frame::kBadData;
using frame::kBadLength;
using frame::kBadNumber;
using frame::kOk;

constexpr RangeLayout kPcodeLayout{4, 8, 12, 10};
constexpr uint16_t kSingleRangeLength = 52;
constexpr uint32_t kWordBatch = 1536;
constexpr uint16_t kMinWriteLength = 12;

struct Clamp {
    int64_t last;
    bool word;      // 16-bit values: no binary floating conversion
    bool extended;  // the extended word area is tried first
};

// The fronts' own clamp of a P-code range, from the path's area forms.
int16_t clamp_range(LibHandle* h, bool write, int64_t first, Clamp* c) {
    PMacroInfo2Block info{};
    if (read_pmacro_info2(h, 0, &info) != kOk) info = {};
    c->word = c->extended = false;
    auto cap = [&](int64_t top) { c->last = std::min(c->last, top); };
    if (first < 1 || (write && first < 100)) return kBadNumber;
    if (first < 100) {
        cap(99);
    } else if (first < 500) {
        cap(499);
    } else if (first < 1000) {
        cap(999);
    } else if (first < 10000) {
        if (c->last != first) return kBadNumber;
    } else if (first < 20000) {
        cap(19999);
        c->word = info.area1_form == 1;
    } else if (first < 90000) {
        cap(99999);
        c->word = info.area2_form != 0;
        if (info.area2_form == 2) {
            cap(85535);
            c->extended = true;
        }
    } else if (first < 100000) {
        cap(99999);
    } else if (first < 200000) {
        cap(199999);
    } else if (first < 986433) {
        cap(986432);
        c->word = c->extended = true;
    } else if (first < 4000000) {
        cap(3999999);
        c->word = c->extended = true;
    } else {
        return kBadNumber;
    }
    return first > c->last ? kBadNumber : kOk;
}

uint8_t* element(void* record, int64_t i) {
    return static_cast<uint8_t*>(record) + kPcodeLayout.elements_at + kElementBytes * static_cast<uint64_t>(i);
}

bool fits(int64_t length, int64_t elements) {
    return length >= static_cast<int64_t>(kPcodeLayout.length_base) + static_cast<int64_t>(kElementBytes) * elements;
}

void put_header(PMacroRangeRecord* record, int64_t first, int64_t done) {
    record->iFirst = static_cast<int32_t>(first);
    record->iLast = static_cast<int32_t>(first + done - 1);
}

// Extended words read in batches; 1 when the area cannot be reached, so the
// caller goes on by request.
int16_t read_ext_range(LibHandle* h, int64_t first, int64_t last, int64_t length, PMacroRangeRecord* record) {
    uint16_t words[kWordBatch];
    int64_t done = 0, start = first;
    while (start <= last) {
        const uint32_t asked = static_cast<uint32_t>(std::min<int64_t>(last - start + 1, kWordBatch));
        uint32_t batch_last = static_cast<uint32_t>(start + asked - 1), count = asked;
        const int32_t r = read_pmacro_ext_vars(h, static_cast<uint32_t>(start), &batch_last, &count, words);
        if (r == kBadNumber && done > 0) break;
        if (r != kOk) return static_cast<int16_t>(r);
        count = std::min(count, asked);
        if (!fits(length, done + count)) return kBadLength;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t v = static_cast<int16_t>(words[i]);
            const int16_t d = 0;
            std::memcpy(element(record, done + i), &v, 4);
            std::memcpy(element(record, done + i) + 4, &d, 2);
        }
        done += count;
        if (count < asked) break;
        start += asked;
    }
    put_header(record, first, done);
    return kOk;
}

int16_t write_ext_range(LibHandle* h, int64_t first, int64_t last, int64_t length, const PMacroRangeRecord* record) {
    uint16_t words[kWordBatch];
    int64_t done = 0, start = first;
    while (start <= last) {
        const uint32_t c = static_cast<uint32_t>(std::min<int64_t>(last - start + 1, kWordBatch));
        if (!fits(length, done + c)) return kBadLength;
        for (uint32_t i = 0; i < c; ++i) {
            int32_t v;
            std::memcpy(&v, element(const_cast<PMacroRangeRecord*>(record), done + i), 4);
            words[i] = static_cast<uint16_t>(v);
        }
        uint32_t batch_last = static_cast<uint32_t>(start + c - 1);
        const int32_t r = write_pmacro_ext_vars(h, static_cast<uint32_t>(start), &batch_last, c, words);
        if (r == kBadNumber && done > 0) return kOk;
        if (r != kOk) return static_cast<int16_t>(r);
        const int64_t took = int64_t{batch_last} - start + 1;
        done += took;
        if (took < c) break;
        start += c;
    }
    return kOk;
}

int16_t read_range(uint16_t handle, uint32_t flags, int32_t first, int32_t last, uint16_t length,
                   PMacroRangeRecord* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        Clamp c{last, false, false};
        int16_t r = clamp_range(h, false, first, &c);
        if (r != kOk) return r;
        if (c.extended) {
            r = read_ext_range(h, first, c.last, length, record);
            if (r != frame::kNotAvailable) return r;
        }
        return read_range_batches(h, kPcodeLayout, read_pmacro_vars, first, c.last, length,
                                  h->wPmcMacType != 0 && !c.word, record);
    });
}

int16_t write_range(uint16_t handle, uint32_t flags, uint16_t length, const PMacroRangeRecord* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        if (length < kMinWriteLength) return kBadLength;
        const int64_t first = record->iFirst;
        Clamp c{record->iLast, false, false};
        int16_t r = clamp_range(h, true, first, &c);
        if (r != kOk) return r;
        if (c.extended) {
            r = write_ext_range(h, first, c.last, length, record);
            if (r != frame::kNotAvailable) return r;
        }
        return write_range_batches(h, kPcodeLayout, write_pmacro_vars, first, c.last, length,
                                   h->wPmcMacType != 0 && !c.word, record);
    });
}

// A range record with room for the five elements a single value may need.
struct SingleRange {
    PMacroRangeRecord record;
    MacroRangeElement more[4];
};
static_assert(sizeof(SingleRange) >= kSingleRangeLength, "room for the single-value length");

}  // namespace
}  // namespace macros

using namespace macros;

NCL_API int16_t cnc_rdpmacror(uint16_t handle, int32_t first, int32_t last, uint16_t length, PMacroRangeRecord* record) {
    return read_range(handle, NCL_GUARD(cnc_rdpmacror), first, last, length, record);
}

NCL_API int16_t cnc_wrpmacror(uint16_t handle, uint16_t length, PMacroRangeRecord* record) {
    return write_range(handle, NCL_GUARD(cnc_wrpmacror), length, record);
}

// The single-value forms run the guarded range fronts.
NCL_API int16_t cnc_rdpmacro(uint16_t handle, int32_t number, PMacroValueRecord* record) {
    if (record == nullptr) return kBadData;
    SingleRange local{};
    const int16_t r = cnc_rdpmacror(handle, number, number, kSingleRangeLength, &local.record);
    if (r != kOk) return r;
    record->iNumber = local.record.iFirst;
    record->iValue = local.record.Data[0].iValue;
    record->wDecimals = local.record.Data[0].wDecimals;
    return kOk;
}

NCL_API int16_t cnc_wrpmacro(uint16_t handle, int32_t number, int32_t value, int16_t decimals) {
    SingleRange local{};
    local.record.iFirst = local.record.iLast = number;
    local.record.Data[0].iValue = value;
    local.record.Data[0].wDecimals = decimals;
    return cnc_wrpmacror(handle, kSingleRangeLength, &local.record);
}

NCL_API int16_t cnc_rdpmacror2(uint16_t handle, uint32_t first, uint32_t* count, uint16_t set, double* values) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacror2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(read_pmacro_vars_dbl(h, first, set, count, values));
    });
}

NCL_API int16_t cnc_wrpmacror2(uint16_t handle, uint32_t first, uint32_t* count, uint16_t set, double* values) {
    return guarded(handle, NCL_GUARD(cnc_wrpmacror2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(write_pmacro_vars_dbl(h, first, set, count, values));
    });
}

NCL_API int16_t cnc_rdpmacror_bg(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacror_bg), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(read_pmacro_vars_bg(h, first, count, values));
    });
}

NCL_API int16_t cnc_wrpmacror_bg(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return guarded(handle, NCL_GUARD(cnc_wrpmacror_bg), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(write_pmacro_vars_bg(h, first, count, values));
    });
}

NCL_API int16_t cnc_rdpmacroinfo(uint16_t handle, PMacroInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacroinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        PMacroInfoBlock b{};
        const int32_t r = read_pmacro_info(h, 0, &b);
        if (r != kOk) return static_cast<int16_t>(r);
        info->wArea1Count = static_cast<uint16_t>(b.area1_count);
        info->wArea2Count = static_cast<uint16_t>(b.area2_form >= 2 ? b.area2_count / 65536 : b.area2_count);
        info->wArea2Form = static_cast<int16_t>(b.area2_form);
        return kOk;
    });
}

NCL_API int16_t cnc_rdpmacroinfo2(uint16_t handle, PMacroInfo2Record* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacroinfo2), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        PMacroInfo2Block b{};
        const int32_t r = read_pmacro_info2(h, 0, &b);
        if (r != kOk) return static_cast<int16_t>(r);
        info->dwArea1Count = b.area1_count;
        info->dwArea2Count = b.area2_count;
        info->dwExtCount = b.ext_count;
        info->wArea1Form = b.area1_form;
        info->wArea2Form = b.area2_form;
        info->wExtFlag = b.ext_flag;
        return kOk;
    });
}

NCL_API int16_t cnc_rdpmacroinfo3(uint16_t handle, PMacroInfo3Record* info) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacroinfo3), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        PMacroInfoBlock b{};
        const int32_t r = read_pmacro_info(h, 0, &b);
        if (r != kOk) return static_cast<int16_t>(r);
        info->wArea1Count = static_cast<uint16_t>(b.area1_count);
        info->dwArea2Count = b.area2_count;
        info->wArea1Form = b.area1_form;
        info->wArea2Form = b.area2_form;
        return kOk;
    });
}

NCL_API int16_t cnc_rdpmacvalflag(uint16_t handle, PMacroKindFlags* flags) {
    return guarded(handle, NCL_GUARD(cnc_rdpmacvalflag), [&](LibHandle* h) -> int16_t {
        if (flags == nullptr) return kBadData;
        uint16_t set0 = 0, set1 = 0, set2 = 0;
        const int32_t r = read_pmacro_kind_flags(h, &set0, &set1, &set2);
        if (r != kOk) return static_cast<int16_t>(r);
        flags->wSet2 = set2;
        flags->wSet1 = set1;
        flags->wSet0 = set0;
        return kOk;
    });
}

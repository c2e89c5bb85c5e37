// Exports of custom macro variables: thin fronts over the implementations.
#include <algorithm>
#include <cstring>

#include "nclink_macros.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/macros/macro_batches.h"
#include "src/macros/macros.h"

namespace macros {
namespace {

using frame::guarded;
using frame::kBadData;
using frame::kBadLength;
using frame::kBadNumber;
using frame::kOk;

// Two-byte numbers at 0 and 4, elements from 8. An element fills only six of its eight bytes, so
// the last one ends at 8 + 8 x (n - 1) + 6 = 6 + 8 x n, which is where the base of 6 comes from.
constexpr RangeLayout kCustomLayout{2, 4, 8, 6};
constexpr int16_t kSingleLength = 10;
// The length given for the local one-element record; the batch core asks for 6 + 8 = 14 of it.
constexpr int16_t kSingleRangeLength = 48;
constexpr uint32_t kNameEntries = 50;
constexpr uint32_t kNamedBatch = 76;
constexpr uint32_t kShownName = 10;
constexpr uint16_t kKindOneRange = 3, kKindSplit = 2, kKindShift = 4;

// The pair of functions that sets the foreground exports apart from the background ones; the rest
// of the path is shared.
struct Readers {
    RangeReader read;
    RangeWriter write;
};
constexpr Readers kForeground{read_macro_vars, write_macro_vars};
constexpr Readers kBackground{read_macro_vars_bg, write_macro_vars_bg};

// The front's own clamp of a custom macro range.
int16_t clamp_range(LibHandle* h, bool write, int32_t first, int32_t* last) {
    // A range may not cross from one block of numbers into the next: the last number is cut to 99,
    // 499 or 999 according to where the first one lies. From 1000 on only a single number is
    // accepted.
    if (first < 0) return kBadNumber;
    if (first < 100) {
        // Numbers below 100 can be written only when this query holds for the handle; reading them
        // has no such condition.
        if (write && !frame::query_path_type_w(h)) return kBadNumber;
        *last = std::min(*last, 99);
    } else if (first < 500) {
        *last = std::min(*last, 499);
    } else if (first < 1000) {
        *last = std::min(*last, 999);
    } else if (*last != first) {
        return kBadNumber;
    }
    // Refuses a reversed range such as 120 to 110, which the cut above leaves as it is.
    return first > *last ? kBadNumber : kOk;
}

// The range is cut before the length is tested, so a caller asking for 95 to 120 needs room only
// for 95 to 99, which is 46 bytes. A nonzero wMacType makes the elements arrive in binary floating
// form.
int16_t read_range(uint32_t flags, uint16_t handle, const Readers& with, int16_t first, int16_t last, int16_t length,
                   MacroRangeRecord* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        int32_t l = last;
        const int16_t r = clamp_range(h, false, first, &l);
        if (r != kOk) return r;
        return read_range_batches(h, kCustomLayout, with.read, first, l, length, h->wMacType != 0, record);
    });
}

int16_t write_range(uint32_t flags, uint16_t handle, const Readers& with, int16_t length, const MacroRangeRecord* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return kBadData;
        // The first and last number lie in the first eight bytes, so the length must cover these
        // before either is read.
        if (length < 8) return kBadLength;
        // The cut works on a copy; the caller's record keeps its own last number.
        int32_t l = record->wLast;
        const int16_t r = clamp_range(h, true, record->wFirst, &l);
        if (r != kOk) return r;
        return write_range_batches(h, kCustomLayout, with.write, record->wFirst, l, length, h->wMacType != 0, record);
    });
}

// Runs as a range of one through a local record and copies the result out only on success, so a
// failed read leaves the caller's record as it was. Because first equals last, numbers from 1000
// on pass the clamp as well.
int16_t read_single(uint32_t flags, uint16_t handle, const Readers& with, int16_t number, int16_t length,
                    MacroValueRecord* record) {
    if (length < kSingleLength) return kBadLength;
    if (record == nullptr) return kBadData;
    // Starts as zeros, so a successful answer without elements yields value 0 with 0 decimals.
    MacroRangeRecord local{};
    const int16_t r = read_range(flags, handle, with, number, number, kSingleRangeLength, &local);
    if (r != kOk) return r;
    record->wNumber = local.wFirst;
    record->iValue = local.Data[0].iValue;
    record->wDecimals = local.Data[0].wDecimals;
    return kOk;
}

// Builds a range record of one element and sends it through the range write, so the clamp, the
// rule for numbers below 100 and the conversion apply to single values too.
int16_t write_single(uint32_t flags, uint16_t handle, const Readers& with, int16_t number, int16_t length,
                     int32_t value, int16_t decimals) {
    if (length < kSingleLength) return kBadLength;
    MacroRangeRecord local{};
    local.wFirst = local.wLast = number;
    local.Data[0].iValue = value;
    local.Data[0].wDecimals = decimals;
    return write_range(flags, handle, with, kSingleRangeLength, &local);
}

}  // namespace
}  // namespace macros

using namespace macros;

NCL_API int16_t cnc_rdmacro(uint16_t handle, int16_t number, int16_t length, MacroValueRecord* record) {
    return read_single(NCL_GUARD(cnc_rdmacro), handle, kForeground, number, length, record);
}

NCL_API int16_t cnc_wrmacro(uint16_t handle, int16_t number, int16_t length, int32_t value, int16_t decimals) {
    return write_single(NCL_GUARD(cnc_wrmacro), handle, kForeground, number, length, value, decimals);
}

NCL_API int16_t cnc_rdmacror(uint16_t handle, int16_t first, int16_t last, int16_t length, MacroRangeRecord* record) {
    return read_range(NCL_GUARD(cnc_rdmacror), handle, kForeground, first, last, length, record);
}

NCL_API int16_t cnc_wrmacror(uint16_t handle, int16_t length, MacroRangeRecord* record) {
    return write_range(NCL_GUARD(cnc_wrmacror), handle, kForeground, length, record);
}

NCL_API int16_t cnc_rdmacro_bg(uint16_t handle, int16_t number, int16_t length, MacroValueRecord* record) {
    return read_single(NCL_GUARD(cnc_rdmacro_bg), handle, kBackground, number, length, record);
}

NCL_API int16_t cnc_wrmacro_bg(uint16_t handle, int16_t number, int16_t length, int32_t value, int16_t decimals) {
    return write_single(NCL_GUARD(cnc_wrmacro_bg), handle, kBackground, number, length, value, decimals);
}

// Doubles bypass the clamp and the batch core: the first number and the count pointer go straight
// to the implementation.
NCL_API int16_t cnc_rdmacror2(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return guarded(handle, NCL_GUARD(cnc_rdmacror2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(read_macro_vars_dbl(h, first, count, values));
    });
}

NCL_API int16_t cnc_wrmacror2(uint16_t handle, uint32_t first, uint32_t* count, double* values) {
    return guarded(handle, NCL_GUARD(cnc_wrmacror2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        return static_cast<int16_t>(write_macro_vars_dbl(h, first, count, values));
    });
}

// Reads up to 50 entries in one call into a staging buffer, so entries and count change only after
// the call has succeeded.
NCL_API int16_t cnc_rdmacror2_name(uint16_t handle, uint32_t first, uint32_t* count, MacroNameEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_rdmacror2_name), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || entries == nullptr) return kBadData;
        if (*count > kNameEntries) return kBadNumber;
        // Each staged entry takes 24 bytes: a double at 0 and the name from byte 8.
        uint8_t staged[24 * kNameEntries] = {};
        uint32_t n = *count;
        const int32_t r = read_macro_names(h, first, &n, staged);
        if (r != kOk) return static_cast<int16_t>(r);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* s = staged + 24 * i;
            std::memcpy(&entries[i].dValue, s, 8);
            entries[i].cName[0] = 0;
            // Copies at most ten characters and stops after a terminating zero; an empty name
            // leaves just that zero.
            for (uint32_t k = 0; k < kShownName; ++k) {
                entries[i].cName[k] = static_cast<char>(s[8 + k]);
                if (s[8 + k] == 0) break;
            }
        }
        *count = n;
        return kOk;
    });
}

// Fetches names and values in batches of up to 76, so 100 entries take calls of 76 and 24. The
// count is updated on success only, though entries from earlier batches may already be filled when
// a later one fails.
NCL_API int16_t cnc_rdmacror3(uint16_t handle, uint32_t first, uint32_t* count, MacroNamedValue* values) {
    return guarded(handle, NCL_GUARD(cnc_rdmacror3), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || values == nullptr) return kBadData;
        if (*count < 1) {
            *count = 0;
            return kBadLength;
        }
        const uint32_t total = *count;
        const uint32_t batch = std::min(total, kNamedBatch);
        uint32_t done = 0;
        while (done < total) {
            uint8_t names[kNameBytes * kNamedBatch] = {};
            double staged[kNamedBatch];
            const uint32_t asked = std::min(batch, total - done);
            uint32_t c = asked;
            const int32_t r = read_macro_vars_attr(h, first + done, &c, names, staged);
            // Running past the valid numbers after a good batch ends the read with what has been
            // collected; in the first batch it is reported.
            if (r == kBadNumber && done > 0) break;
            if (r != kOk) return static_cast<int16_t>(r);
            // The returned count is capped at the number asked for, which keeps the copy loop
            // inside the staging arrays and the caller's array.
            c = std::min(c, asked);
            for (uint32_t i = 0; i < c; ++i) {
                MacroNamedValue& v = values[done + i];
                v.dValue = staged[i];
                // Cleared first so that no old characters remain behind a shorter name.
                std::memset(v.cName, 0, sizeof v.cName);
                const uint8_t* s = names + kNameBytes * i;
                for (uint32_t k = 0; k < kNameBytes; ++k) {
                    v.cName[k] = static_cast<char>(s[k]);
                    if (s[k] == 0) break;
                }
            }
            done += c;
            // A short batch is the end of the data. This also stops the loop when nothing came
            // back, as done would no longer grow.
            if (c < asked) break;
        }
        *count = done;
        return kOk;
    });
}

NCL_API int16_t cnc_rdmacroinfo(uint16_t handle, MacroInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdmacroinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return kBadData;
        MacroInfoBlock block{};
        const int32_t r = read_macro_info(h, &block);
        if (r != kOk) return static_cast<int16_t>(r);
        uint16_t kind = static_cast<uint16_t>(block.kind);
        // The reported kind is adapted to the controller: where the first query holds, 3 becomes
        // 2; otherwise, where the second holds, kinds above 4 are lowered by 4, so 5 becomes 1.
        // Other kinds pass unchanged.
        if (frame::query_alt_controller_type(h) && kind == kKindOneRange) {
            kind = kKindSplit;
        } else if (frame::query_path_type_w(h) && kind > kKindShift) {
            kind = static_cast<uint16_t>(kind - kKindShift);
        }
        info->wCount = static_cast<int16_t>(block.count);
        info->wLayoutKind = static_cast<int16_t>(kind);
        return kOk;
    });
}

NCL_API int16_t cnc_rdmacrolclevel(uint16_t handle, int16_t* level) {
    return guarded(handle, NCL_GUARD(cnc_rdmacrolclevel), [&](LibHandle* h) -> int16_t {
        if (level == nullptr) return kBadData;
        uint16_t l = 0;
        const int32_t r = read_macro_local_level(h, &l);
        // The caller's level is set on success only; the result code is returned either way.
        if (r == kOk) *level = static_cast<int16_t>(l);
        return static_cast<int16_t>(r);
    });
}

// Level and range go to the implementation as given; only the output pointer is checked here.
NCL_API int16_t cnc_rdmacrolcval(uint16_t handle, int16_t level, int16_t first, int16_t last, double* values) {
    return guarded(handle, NCL_GUARD(cnc_rdmacrolcval), [&](LibHandle* h) -> int16_t {
        if (values == nullptr) return kBadData;
        return static_cast<int16_t>(read_macro_local_values(h, level, first, last, values));
    });
}

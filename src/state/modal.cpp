#include "src/state/modal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/commanded.h"

namespace state {
namespace {

constexpr int32_t kOneShotGroupBase = 100;
constexpr int16_t kOneShotLast = 103;
constexpr uint32_t kOtherValueRoom = 20;
constexpr uint32_t kAxisTypeBase = 100;
constexpr uint32_t kFlagHasDigits = 0x800;
constexpr uint32_t kFlagAxisValue = 0x10;
constexpr uint32_t kFlagTwenty = 0x20;
constexpr uint32_t kFlagEntered = 0x8000;
constexpr uint16_t kWordAxisMode = 0x40;
constexpr uint16_t kParamAxisFlag = 3401;
constexpr uint16_t kParamDigitsM = 3030;
constexpr uint16_t kParamDigitsS = 3031;
constexpr uint16_t kParamDigitsT = 3032;
constexpr uint16_t kParamDigitsB = 3033;
constexpr uint16_t kDefaultDigits = 8;
constexpr int kMostDigits = 10;
// Decimal places further from the axis's own than this are not a value
// the controller can mean; such an entry stays zero instead of looping.
constexpr int kMostDecimalSteps = 20;
constexpr uint32_t kFrontValueArea = 50;

// The modal readers of the foreground program, or of the background one.
struct ModalReaders {
    decltype(&dt::read_dt_gcode_modal) gcode_modal;
    decltype(&dt::read_dt_gcode_oneshot) gcode_oneshot;
    decltype(&dt::read_dt_cmd_values) cmd_values;
    decltype(&dt::read_dt_cmd_other_values) cmd_other_values;
    decltype(&dt::read_dt_cmd_axis_values) cmd_axis_values;
};
constexpr ModalReaders kForeground = {dt::read_dt_gcode_modal, dt::read_dt_gcode_oneshot, dt::read_dt_cmd_values,
                                      dt::read_dt_cmd_other_values, dt::read_dt_cmd_axis_values};
constexpr ModalReaders kBackground = {dt::read_dt_gcode_modal_bg, dt::read_dt_gcode_oneshot_bg,
                                      dt::read_dt_cmd_values_bg, dt::read_dt_cmd_other_values_bg,
                                      dt::read_dt_cmd_axis_values_bg};

// Items 0 .. 28: letter and M occurrence.
struct ModalItem {
    uint8_t letter;
    uint32_t occurrence;
};
constexpr ModalItem kModalItemTable[kModalItems] = {
    {'A', 0}, {'B', 0}, {'C', 0}, {'D', 0}, {'E', 0}, {'F', 0}, {'H', 0}, {'I', 0}, {'J', 0}, {'K', 0},
    {'L', 0}, {'M', 0}, {'M', 2}, {'M', 3}, {'M', 4}, {'M', 5}, {'N', 0}, {'O', 0}, {'P', 0}, {'Q', 0},
    {'R', 0}, {'S', 0}, {'T', 0}, {'U', 0}, {'V', 0}, {'W', 0}, {'X', 0}, {'Y', 0}, {'Z', 0},
};

// The packed record's value i is item kRecordItems[i]; a " W" path has the
// first 25 only.
constexpr int32_t kRecordItems[] = {1, 3, 4, 5, 6, 10, 11, 21, 22, 20, 18, 19, 0, 2,
                                    7, 8, 9, 16, 17, 23, 24, 25, 26, 27, 28, 12, 13};
constexpr uint32_t kRecordValues = std::size(kRecordItems);
constexpr uint32_t kRecordValuesW = 25;

int16_t map_gcode_reader(int32_t d) {
    if (d == dt::kDone) return frame::kOk;
    if (d == dt::kOutOfRange) return frame::kBadAttribute;
    if (d == dt::kPastEnd) return frame::kBadNumber;
    return frame::kSystemError;
}

int16_t read_gcode_part(LibHandle* h, bool oneshot, int16_t type, int16_t block, uint32_t* count, GCodeEntry* out) {
    int32_t group = dt::kAllGroups;
    if (oneshot) {
        if (type != -2) group = type - kOneShotGroupBase;
    } else if (type != -1) {
        group = type;
    }
    dt::GCodeReadEntry work[kGCodeArea] = {};
    int32_t n = static_cast<int32_t>(std::min(*count, kGCodeArea));
    const int32_t d = oneshot ? dt::read_dt_gcode_oneshot(1, block, group, &n, work, h, h->wPathIndex)
                              : dt::read_dt_gcode_modal(1, block, group, &n, work, h, h->wPathIndex);
    if (d != dt::kDone) return map_gcode_reader(d);
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(std::min(*count, kGCodeArea)));
    for (int32_t i = 0; i < n; ++i) {
        GCodeEntry& e = out[i];
        e.wGroup = static_cast<uint16_t>(work[i].dwGroup + (oneshot ? kOneShotGroupBase : 0));
        e.iValue = static_cast<int32_t>(work[i].dwCode);
        e.iDecimals = static_cast<int32_t>(work[i].dwWord2);
        e.wFlags = static_cast<uint16_t>(work[i].dwFlags);
    }
    *count = static_cast<uint32_t>(n);
    return frame::kOk;
}

int16_t read_modal_gcodes_with(const ModalReaders& rd, LibHandle* h, int16_t type, int16_t block, uint32_t* count,
                               uint8_t* out) {
    frame::reset_call_context(h);
    if (block > kMostBlock) return frame::kBadAttribute;
    if (*count == 0) return frame::kBadLength;
    const int32_t reader_block = block + 1;
    if (type == -2 || type == kOneShotGroupBase) {
        *count = 1;
        out[0] = out[1] = 0;
        dt::GCodeReadEntry item{};
        int32_t n = 1;
        if (rd.gcode_oneshot(0, reader_block, 0, &n, &item, h, h->wPathIndex) == dt::kDone && n >= 1) {
            out[0] = static_cast<uint8_t>(item.dwCode);
            out[1] = static_cast<uint8_t>(item.dwFlags >> 7);
        }
        return frame::kOk;
    }
    if (type != -1 && (type < 0 || type > 99)) return frame::kBadNumber;
    if (type >= static_cast<int16_t>(kModalGroups)) return frame::kBadNumber;
    const uint32_t need = type == -1 ? kModalGroups : 1;
    if (*count < need) return frame::kBadLength;
    *count = need;
    std::memset(out, 0, 2 * need);
    dt::GCodeReadEntry work[kModalGroups] = {};
    int32_t n = static_cast<int32_t>(need);
    if (rd.gcode_modal(0, reader_block, type, &n, work, h, h->wPathIndex) != dt::kDone) return frame::kOk;
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(need));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t g = type == -1 ? work[i].dwGroup : 0;
        if (g >= need) continue;  // a group the record has no place for
        out[2 * g] = static_cast<uint8_t>(work[i].dwCode);
        out[2 * g + 1] = static_cast<uint8_t>(work[i].dwFlags >> 7);
    }
    return frame::kOk;
}

uint16_t digits_of_param(LibHandle* h, uint16_t number) {
    uint8_t bytes[dt::kMaxPathAxes] = {};
    if (dt::read_prm_byte_array(h, number, bytes, dt::kMaxPathAxes) != dt::kDone || bytes[0] == 0) return kDefaultDigits;
    return bytes[0];
}

uint16_t digits_of_value(int32_t value) {
    int64_t power = 10;
    for (int n = 1; n < kMostDigits; ++n, power *= 10)
        if (static_cast<int64_t>(value) / power == 0) return static_cast<uint16_t>(n);
    return kMostDigits;
}

int16_t read_value_items(const ModalReaders& rd, LibHandle* h, int16_t type, int16_t block, uint32_t* count,
                         ModalValue* out) {
    const int32_t reader_block = block + 1;
    const int32_t path = h->wPathIndex;
    PathRecord* p = frame::get_path_record(h);
    // A copy taken under the list's lock: another handle of the node may
    // rewrite the list meanwhile.
    dt::CommandAddressEntry list[kCommandAddressSlots] = {};
    const uint32_t listed = p ? copy_command_addresses(p, list) : 0;
    if (type != -1) {
        uint8_t letter = 0;
        uint32_t occurrence = 0;
        if (modal_address_of_item(type, &letter, &occurrence) != frame::kOk) return frame::kBadNumber;
        if (*count < 1) return frame::kBadLength;
        *count = 1;
        out[0] = ModalValue{};
        for (uint32_t i = 0; i < listed; ++i) {
            dt::CommandAddressEntry e = list[i];
            dt::read_dt_entry_target(&e, h, path);
            put_command_address(p, i, list[i], e);
            if (e.cLetter != letter || (letter == 'M' && e.dwOccurrence != occurrence)) continue;
            dt::CommandReadEntry item{};
            int32_t n = 1;
            if (rd.cmd_values(reader_block, &e, 1, &n, &item, h, path) == dt::kDone && n >= 1)
                format_modal_value(h, item, false, &out[0]);
            return frame::kOk;
        }
        dt::CommandReadEntry items[kOtherValueRoom] = {};
        int32_t n = kOtherValueRoom;
        if (rd.cmd_other_values(reader_block, &n, items, h, path) != dt::kDone) return frame::kOk;
        n = std::clamp<int32_t>(n, 0, kOtherValueRoom);
        for (int32_t i = 0; i < n; ++i) {
            if (items[i].cLetter != letter) continue;
            format_modal_value(h, items[i], false, &out[0]);
            break;
        }
        return frame::kOk;
    }
    if (*count < kModalItems) return frame::kBadLength;
    *count = kModalItems;
    std::fill(out, out + kModalItems, ModalValue{});
    dt::CommandReadEntry items[kOtherValueRoom] = {};
    int32_t n = kOtherValueRoom;
    if (rd.cmd_other_values(reader_block, &n, items, h, path) == dt::kDone) {
        n = std::clamp<int32_t>(n, 0, kOtherValueRoom);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t l = items[i].cLetter;
            int32_t item = 0;
            if (l == 'M' || l == 'S' || l == 'T') continue;
            if (modal_item_of_address(l, items[i].dwOccurrence, &item) != frame::kOk) continue;
            format_modal_value(h, items[i], false, &out[item]);
        }
    }
    dt::CommandReadEntry values[kCommandAddressSlots] = {};
    n = kCommandAddressSlots;
    if (listed > 0 && rd.cmd_values(reader_block, list, static_cast<int32_t>(listed), &n, values, h, path) == dt::kDone) {
        n = std::clamp<int32_t>(n, 0, kCommandAddressSlots);
        for (int32_t i = 0; i < n; ++i) {
            int32_t item = 0;
            if (modal_item_of_address(values[i].cLetter, values[i].dwOccurrence, &item) != frame::kOk) continue;
            format_modal_value(h, values[i], false, &out[item]);
        }
    }
    return frame::kOk;
}

int16_t read_axis_items(const ModalReaders& rd, LibHandle* h, int16_t type, int16_t block, uint32_t* count,
                        ModalValue* out) {
    const uint32_t need = type == -2 ? kModalAxisItems : 1;
    const int32_t axis = type == -2 ? -2 : type - static_cast<int32_t>(kAxisTypeBase);
    if (*count < need) return frame::kBadLength;
    *count = need;
    std::fill(out, out + need, ModalValue{});
    uint8_t flagged = 0;
    if (dt::test_prm_bit(h, kParamAxisFlag, 1, &flagged) != dt::kDone) flagged = 0;
    dt::CommandReadEntry items[kModalAxisItems] = {};
    int32_t n = static_cast<int32_t>(need);
    if (rd.cmd_axis_values(block + 1, axis, &n, items, h, h->wPathIndex) != dt::kDone) return frame::kOk;
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(need));
    for (int32_t i = 0; i < n; ++i) {
        if (flagged) items[i].dwFlags |= kFlagAxisValue;
        format_modal_value(h, items[i], true, &out[i]);  // a refused value keeps its zero entry
    }
    return frame::kOk;
}

int16_t read_modal_values_with(const ModalReaders& rd, LibHandle* h, int16_t type, int16_t block, uint32_t* count,
                               ModalValue* out) {
    frame::reset_call_context(h);
    if (block > kMostBlock) return frame::kBadAttribute;
    if (type == -1 || (type >= 0 && type < static_cast<int16_t>(kModalItems)))
        return read_value_items(rd, h, type, block, count, out);
    if (type == -2 || (type >= static_cast<int16_t>(kAxisTypeBase) &&
                       type < static_cast<int16_t>(kAxisTypeBase + kModalAxisItems)))
        return read_axis_items(rd, h, type, block, count, out);
    return frame::kBadNumber;
}

using GCodeBytesFn = int16_t (*)(LibHandle*, int16_t, int16_t, uint32_t*, uint8_t*);
using ModalValuesFn = int16_t (*)(LibHandle*, int16_t, int16_t, uint32_t*, ModalValue*);

int16_t modal_gcode_front(LibHandle* h, GCodeBytesFn read, int16_t type, int16_t block, ModalRecord* out) {
    uint8_t work[2 * kGCodeArea] = {};
    uint32_t count = kGCodeArea;
    const int16_t r = read(h, type == -3 ? -1 : type, block, &count, work);
    if (r != frame::kOk) return r;
    if (type == -1 && count >= 21 && count <= 30) count = 21;
    count = std::min(count, kModalGroups);
    for (uint32_t i = 0; i < count; ++i)
        out->u.cCodes[i] = static_cast<uint8_t>(work[2 * i] | ((work[2 * i + 1] & 1) ? 0x80 : 0));
    return frame::kOk;
}

void copy_value(const ModalValue& v, ModalValueEntry* e) {
    e->iValue = v.iValue;
    e->cFlags = static_cast<uint8_t>(v.wFlags);
    e->cDecimals = static_cast<uint8_t>(v.wDecimals);
}

int16_t modal_value_front(LibHandle* h, ModalValuesFn read, int16_t type, int16_t block, ModalRecord* out) {
    const uint32_t items = frame::query_path_type_w(h) ? kRecordValuesW : kRecordValues;
    if (type >= 0 && type <= 99) {
        if (type >= static_cast<int16_t>(items)) return frame::kBadNumber;
        type = static_cast<int16_t>(kRecordItems[type]);
    }
    ModalValue work[kFrontValueArea] = {};
    uint32_t count = kFrontValueArea;
    const int16_t r = read(h, type, block, &count, work);
    if (r != frame::kOk) return r;
    if (type == -1) {
        for (uint32_t i = 0; i < items; ++i) copy_value(work[kRecordItems[i]], &out->u.Values[i]);
    } else {
        count = std::min(count, kRecordValues);
        for (uint32_t i = 0; i < count; ++i) copy_value(work[i], &out->u.Values[i]);
    }
    return frame::kOk;
}

// The packed record: which front a type goes to and with which type.
int16_t modal_dispatch(uint16_t handle, int16_t type, int16_t block, ModalRecord* out, uint32_t flags,
                       GCodeBytesFn gcodes, ModalValuesFn values) {
    if (out != nullptr) {
        out->wType = type;
        out->wBlock = block;
    }
    bool value = false;
    int16_t t = type;
    if (type < -5 || type >= 400) return frame::kBadNumber;
    switch (type) {
        case -5: t = -3; break;
        case -4: t = -2; break;
        case -3: t = -2; value = true; break;
        case -2: t = -1; value = true; break;
        case -1: t = -1; break;
        default:
            if (type >= 100 && type <= 299) {
                t = static_cast<int16_t>(type - 100);
                value = true;
            } else if (type >= 300) {
                t = static_cast<int16_t>(type - 200);
            }
    }
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (out == nullptr) return frame::kBadData;
        return value ? modal_value_front(h, values, t, block, out) : modal_gcode_front(h, gcodes, t, block, out);
    });
}

}  // namespace

int16_t modal_address_of_item(int32_t item, uint8_t* letter, uint32_t* occurrence) {
    if (item < 0 || item >= static_cast<int32_t>(kModalItems)) return frame::kBadNumber;
    *letter = kModalItemTable[item].letter;
    *occurrence = kModalItemTable[item].occurrence;
    return frame::kOk;
}

int16_t modal_item_of_address(uint8_t letter, uint32_t occurrence, int32_t* item) {
    if (letter < 'A' || letter > 'Z' || letter == 'G') return frame::kBadNumber;
    if (letter == 'M') {
        if (occurrence == 0) {
            *item = 11;
            return frame::kOk;
        }
        if (occurrence < 2 || occurrence > 5) return frame::kBadNumber;
        *item = static_cast<int32_t>(10 + occurrence);
        return frame::kOk;
    }
    for (uint32_t i = 0; i < kModalItems; ++i) {
        if (kModalItemTable[i].letter != letter) continue;
        *item = static_cast<int32_t>(i);
        return frame::kOk;
    }
    return frame::kBadNumber;
}

void format_gcode_text(const GCodeEntry& entry, GCodeRecord* out) {
    out->wGroup = entry.wGroup;
    out->wFlags = entry.wFlags;
    char text[32];
    const int32_t d = entry.iDecimals;
    if (d >= 1 && d <= 9) {
        int32_t divisor = 1;
        for (int32_t i = 0; i < d; ++i) divisor *= 10;
        std::snprintf(text, sizeof text, "G%02d.%d", static_cast<int>(entry.iValue / divisor),
                      static_cast<int>(entry.iValue % divisor));
    } else {
        std::snprintf(text, sizeof text, "G%02d", static_cast<int>(entry.iValue));
    }
    text[sizeof out->cCode - 1] = '\0';
    std::memcpy(out->cCode, text, std::strlen(text) + 1);
}

bool format_modal_value(LibHandle* h, const dt::CommandReadEntry& item, bool axis_mode, ModalValue* out) {
    double value = item.dValue;
    int32_t decimals = item.iDecimals;
    if (!std::isfinite(value)) return false;
    const uint32_t f = item.dwFlags;
    if ((f & kFlagHasDigits) && (f & kFlagAxisValue) && axis_mode) {
        const int32_t d = dt::read_dt_axis_decimals(h, static_cast<int32_t>(item.dwOccurrence) - 1);
        for (int i = 0; decimals > d && i < kMostDecimalSteps; ++i, --decimals) value /= 10.0;
        for (int i = 0; decimals < d && i < kMostDecimalSteps; ++i, ++decimals) value *= 10.0;
        if (decimals != d) return false;
    }
    frame::scale_to_9_digits(&value, &decimals);
    ModalValue v{};
    v.iValue = frame::truncate_to_int(value);
    if (axis_mode) {
        v.wFlags = kWordAxisMode;
        v.wDecimals = 0;
    } else {
        v.wDecimals = static_cast<uint16_t>(decimals);
    }
    if (f & kFlagHasDigits) {
        uint8_t letter = item.cLetter;
        if (letter == 'B') letter = 0;
        if (!axis_mode && item.dwOccurrence == 1) letter = 'B';
        uint16_t digits = 0;
        switch (letter) {
            case 'M': digits = digits_of_param(h, kParamDigitsM); break;
            case 'S': digits = digits_of_param(h, kParamDigitsS); break;
            case 'T': digits = digits_of_param(h, kParamDigitsT); break;
            case 'B': digits = digits_of_param(h, kParamDigitsB); break;
            default: digits = digits_of_value(v.iValue);
        }
        v.wFlags = static_cast<uint16_t>(v.wFlags | digits);
    }
    if (f & kFlagTwenty) v.wFlags |= 0x20;
    if (f & kFlagAxisValue) v.wFlags |= 0x40;
    if (f & kFlagEntered) v.wFlags |= 0x80;
    *out = v;
    return true;
}

int16_t read_gcodes(LibHandle* h, int16_t type, int16_t block, uint32_t* count, GCodeEntry* out) {
    frame::reset_call_context(h);
    if (block > kMostBlock) return frame::kBadAttribute;
    if (*count == 0) return frame::kBadLength;
    if (block < 0) block = 1;
    if (type == -1 || (type >= 0 && type <= 99)) return read_gcode_part(h, false, type, block, count, out);
    if (type == -2 || (type >= kOneShotGroupBase && type <= kOneShotLast))
        return read_gcode_part(h, true, type, block, count, out);
    return frame::kBadNumber;
}

int16_t read_modal_gcodes(LibHandle* h, int16_t type, int16_t block, uint32_t* count, uint8_t* out) {
    return read_modal_gcodes_with(kForeground, h, type, block, count, out);
}
int16_t read_modal_gcodes_bg(LibHandle* h, int16_t type, int16_t block, uint32_t* count, uint8_t* out) {
    return read_modal_gcodes_with(kBackground, h, type, block, count, out);
}
int16_t read_modal_values(LibHandle* h, int16_t type, int16_t block, uint32_t* count, ModalValue* out) {
    return read_modal_values_with(kForeground, h, type, block, count, out);
}
int16_t read_modal_values_bg(LibHandle* h, int16_t type, int16_t block, uint32_t* count, ModalValue* out) {
    return read_modal_values_with(kBackground, h, type, block, count, out);
}

// The G codes staged for a caller's list: its count checked and bounded.
static int16_t read_caller_gcodes(LibHandle* h, int16_t type, int16_t block, const int16_t* count,
                                  GCodeEntry* work, uint32_t* n) {
    if (*count < 1) return frame::kBadLength;
    *n = std::min<uint32_t>(static_cast<uint32_t>(*count), kGCodeArea);
    return read_gcodes(h, type, block, n, work);
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdgcode(uint16_t handle, int16_t type, int16_t block, int16_t* count, GCodeRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_rdgcode), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || out == nullptr) return frame::kBadData;
        state::GCodeEntry work[state::kGCodeArea] = {};
        uint32_t n = 0;
        const int16_t r = state::read_caller_gcodes(h, type, block, count, work, &n);
        if (r != frame::kOk) return r;
        *count = static_cast<int16_t>(n);
        for (uint32_t i = 0; i < n; ++i) state::format_gcode_text(work[i], &out[i]);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdgcodem(uint16_t handle, int16_t type, int16_t block, int16_t* count, GCodeRecord* out) {
    return guarded(handle, NCL_GUARD(cnc_rdgcodem), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || out == nullptr) return frame::kBadData;
        state::GCodeEntry work[state::kGCodeArea] = {};
        uint32_t n = 0;
        const int16_t r = state::read_caller_gcodes(h, type, block, count, work, &n);
        if (r == frame::kBadNumber && type >= 0 && type <= 99) {
            *count = 1;
            out[0] = GCodeRecord{static_cast<uint16_t>(type), 0, {}};
            return frame::kOk;
        }
        if (r == frame::kBadNumber && type >= 100 && type <= 199) {
            *count = 0;
            return frame::kOk;
        }
        if (r != frame::kOk) return r;
        if (type != -1) {
            *count = static_cast<int16_t>(n);
            for (uint32_t i = 0; i < n; ++i) state::format_gcode_text(work[i], &out[i]);
            return frame::kOk;
        }
        // Every group in its own place; groups without a code get an empty record.
        uint32_t next = 0;
        for (int16_t i = 0; i < *count; ++i) {
            if (next < n && work[next].wGroup == static_cast<uint16_t>(i)) {
                state::format_gcode_text(work[next++], &out[i]);
                if (next == n) {
                    *count = static_cast<int16_t>(i + 1);
                    break;
                }
            } else {
                out[i] = GCodeRecord{static_cast<uint16_t>(i), 0, {}};
            }
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_modal(uint16_t handle, int16_t type, int16_t block, ModalRecord* out) {
    return state::modal_dispatch(handle, type, block, out, NCL_GUARD(cnc_modal), state::read_modal_gcodes,
                                 state::read_modal_values);
}

NCL_API int16_t cnc_modal_bg(uint16_t handle, int16_t type, int16_t block, ModalRecord* out) {
    return state::modal_dispatch(handle, type, block, out, NCL_GUARD(cnc_modal_bg), state::read_modal_gcodes_bg,
                                 state::read_modal_values_bg);
}

}  // extern "C"

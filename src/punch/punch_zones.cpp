// Punch presses: the safety zones, tool zones, set zone and active tool
// zone. Every zone item is one controller parameter; the numbers come from
// one constant table, and the writes carry the decimal places of the path's
// zone axis.
#include <cstring>
#include <type_traits>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/figures.h"
#include "src/punch/punch_params.h"
#include "src/punch/punch_tools.h"

namespace punch {
namespace {

constexpr int kSafetyZonesMax = 8;
constexpr int kToolZonesMax = 16;

// Parameter numbers by zone number - 1: safety-zone bounds P (P, P + 1,
// P + 2), safety-zone widths W, tool zones T (T, T + 1).
struct ZoneParameterTable {
    uint16_t P[kSafetyZonesMax];
    uint16_t W[kSafetyZonesMax];
    uint16_t T[kToolZonesMax];
};
constexpr ZoneParameterTable kZoneParams = {
    {16505, 16508, 16511, 16514, 16930, 16933, 16936, 16939},
    {16540, 16541, 16542, 16543, 16950, 16951, 16952, 16953},
    {16517, 16519, 16521, 16523, 16525, 16527, 16529, 16531, 16551, 16553, 16555, 16557, 16942, 16944, 16946, 16948},
};
constexpr uint16_t kParamZoneCounts = 16503;
constexpr uint8_t kEightSafetyZonesBit = 0x10;
constexpr uint8_t kSixteenToolZonesBit = 0x20;
constexpr uint16_t kParamSetZone = 16534;
constexpr int16_t kTypeZone = 4;
constexpr int16_t kTypeSetZone = 1;
constexpr int32_t kZoneLimit = 999999999;
constexpr int32_t kStartDecimals = 3;
constexpr int kZoneAxisWord = 4;

// Flags of PunchPathFlags used here.
constexpr int kFlagZones = 3, kFlagEightZones = 4, kFlagCentred = 5;

// Bits of parameter 16503, read only where the flag allows more zones; an
// unreadable parameter counts as clear.
bool more_zones(LibHandle* h, uint8_t bit) {
    if (!path_flag(h, kFlagEightZones)) return false;
    int32_t v = 0, d = 0;
    if (read_param(h, kParamZoneCounts, 0, &v, &d) != frame::kOk) return false;
    return (v & bit) != 0;
}
int safety_zone_count(LibHandle* h) { return more_zones(h, kEightSafetyZonesBit) ? 8 : 4; }
int tool_zone_count(LibHandle* h) { return more_zones(h, kSixteenToolZonesBit) ? 16 : 12; }

bool in_range(int64_t v) { return v >= -kZoneLimit && v <= kZoneLimit; }
bool in_width_range(int64_t v) { return v >= 0 && v <= kZoneLimit; }

int32_t read_zone_parameter(LibHandle* h, uint16_t number, int32_t* value) {
    int32_t d = 0;
    return read_param(h, number, 0, value, &d);
}
int32_t write_zone_parameter(LibHandle* h, uint16_t number, int32_t value, int32_t decimals) {
    return write_param(h, number, 0, kTypeZone, value, decimals);
}

// The zone axis's decimal places, from 3 when the axis or its figures
// cannot be had. False when the table-200 record cannot be read.
bool load_zone_axis(LibHandle* h, uint32_t words[dt::kToolPathWords]) {
    return dt::read_dt_tool_path_record(h, frame::get_path_index(h), words) == dt::kDone;
}
int32_t zone_decimals(LibHandle* h, const uint32_t words[dt::kToolPathWords]) {
    const int32_t node_axis = static_cast<int32_t>(words[kZoneAxisWord]);
    if (node_axis < 0) return kStartDecimals;
    int32_t axis = -1;
    if (dt::search_axis_map(static_cast<uint32_t>(node_axis), h, frame::get_path_index(h), &axis) != dt::kDone ||
        axis < 0 || axis >= NCL_PARAM_MAX_VALUES)
        return kStartDecimals;
    uint16_t figures[NCL_PARAM_MAX_VALUES] = {}, first[NCL_PARAM_MAX_VALUES] = {}, second[NCL_PARAM_MAX_VALUES] = {};
    if (state::read_figures(h, static_cast<int16_t>(-(axis + 1)), figures, first, second) != frame::kOk)
        return kStartDecimals;
    return second[0];
}

// Fails the item: its DetailError and the result.
int32_t fail(LibHandle* h, int item, int zone, int32_t r) {
    set_detail_error(h, static_cast<uint16_t>(item), static_cast<uint16_t>(zone));
    return r;
}

int32_t read_safety_zone_bounds(LibHandle* h, int16_t first, int index, SafetyZoneRecord* rec) {
    const int z = first + index - 1;
    const uint16_t p = kZoneParams.P[z];
    const uint16_t numbers[3] = {static_cast<uint16_t>(p + 1), p, static_cast<uint16_t>(p + 2)};
    for (int k = 0; k < 3; ++k) {
        if (!(rec->wMask & (1 << k))) continue;
        if (int32_t r = read_zone_parameter(h, numbers[k], &rec->iItem[k]); r != frame::kOk) return r;
    }
    return frame::kOk;
}

int32_t read_safety_zone_centred(LibHandle* h, int16_t first, int index, SafetyZoneRecord* rec) {
    const int z = first + index - 1;
    const uint16_t p = kZoneParams.P[z];
    int32_t r = frame::kOk;
    if ((rec->wMask & 1) && (r = read_zone_parameter(h, kZoneParams.W[z], &rec->iItem[0])) != frame::kOk) return r;
    if (rec->wMask & 2) {
        int32_t a = 0, b = 0;
        if ((r = read_zone_parameter(h, p, &a)) != frame::kOk) return r;
        if ((r = read_zone_parameter(h, static_cast<uint16_t>(p + 1), &b)) != frame::kOk) return r;
        rec->iItem[1] = static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
    }
    if ((rec->wMask & 4) && (r = read_zone_parameter(h, static_cast<uint16_t>(p + 2), &rec->iItem[2])) != frame::kOk)
        return r;
    return frame::kOk;
}

int32_t write_safety_zone_bounds(LibHandle* h, int16_t first, int index, const SafetyZoneRecord* rec) {
    const int zone = first + index;
    const uint16_t p = kZoneParams.P[zone - 1];
    uint32_t words[dt::kToolPathWords] = {};
    if (!load_zone_axis(h, words)) return frame::kNotAvailable;
    const uint16_t numbers[3] = {static_cast<uint16_t>(p + 1), p, static_cast<uint16_t>(p + 2)};
    for (int k = 0; k < 3; ++k) {
        if (!(rec->wMask & (1 << k))) continue;
        if (!in_range(rec->iItem[k])) return fail(h, k + 1, zone, frame::kBadData);
        const int32_t d = zone_decimals(h, words);
        if (int32_t r = write_zone_parameter(h, numbers[k], rec->iItem[k], d); r != frame::kOk)
            return fail(h, k + 1, zone, r);
    }
    return frame::kOk;
}

int32_t write_safety_zone_centred(LibHandle* h, int16_t first, int index, const SafetyZoneRecord* rec) {
    const int zone = first + index;
    const uint16_t p = kZoneParams.P[zone - 1];
    const uint16_t p1 = static_cast<uint16_t>(p + 1);
    const uint16_t w_param = kZoneParams.W[zone - 1];
    uint32_t words[dt::kToolPathWords] = {};
    if (!load_zone_axis(h, words)) return frame::kNotAvailable;
    int32_t d = kStartDecimals;
    int32_t r = frame::kOk;
    int64_t half = 0;
    if (rec->wMask & 1) {
        const int32_t w = rec->iItem[0];
        if (!in_width_range(w)) return fail(h, 1, zone, frame::kBadData);
        d = zone_decimals(h, words);
        half = w / 2;
        if (!(rec->wMask & 2)) {
            // The centre stays where the stored bounds put it.
            int32_t a = 0, b = 0;
            if ((r = read_zone_parameter(h, p, &a)) != frame::kOk) return fail(h, 1, zone, r);
            if ((r = read_zone_parameter(h, p1, &b)) != frame::kOk) return fail(h, 1, zone, r);
            const int64_t centre = (static_cast<int64_t>(a) + b) / 2;
            if (!in_range(centre + half) || !in_range(centre - half)) return fail(h, 1, zone, frame::kBadData);
            if ((r = write_zone_parameter(h, p, static_cast<int32_t>(centre + half), d)) != frame::kOk)
                return fail(h, 1, zone, r);
            if ((r = write_zone_parameter(h, p1, static_cast<int32_t>(centre - half), d)) != frame::kOk)
                return fail(h, 1, zone, r);
        }
        if ((r = write_zone_parameter(h, w_param, w, d)) != frame::kOk) return fail(h, 1, zone, r);
    }
    if (rec->wMask & 2) {
        const int64_t c = rec->iItem[1];
        if (!(rec->wMask & 1)) {
            int32_t w = 0;
            if ((r = read_zone_parameter(h, w_param, &w)) != frame::kOk) return r;
            half = w / 2;
        }
        if (!in_range(c + half) || !in_range(c - half)) return fail(h, 2, zone, frame::kBadData);
        if (!(rec->wMask & 1)) d = zone_decimals(h, words);
        if ((r = write_zone_parameter(h, p, static_cast<int32_t>(c + half), d)) != frame::kOk)
            return fail(h, 2, zone, r);
        if ((r = write_zone_parameter(h, p1, static_cast<int32_t>(c - half), d)) != frame::kOk)
            return fail(h, 2, zone, r);
    }
    if (rec->wMask & 4) {
        if (!in_range(rec->iItem[2])) return fail(h, 3, zone, frame::kBadData);
        d = zone_decimals(h, words);
        if ((r = write_zone_parameter(h, static_cast<uint16_t>(p + 2), rec->iItem[2], d)) != frame::kOk)
            return fail(h, 3, zone, r);
    }
    return frame::kOk;
}

int32_t read_tool_zone_items(LibHandle* h, int16_t first, int index, ToolZoneRecord* rec) {
    const uint16_t t = kZoneParams.T[first + index - 1];
    for (int k = 0; k < 2; ++k) {
        if (!(rec->wMask & (1 << k))) continue;
        if (int32_t r = read_zone_parameter(h, static_cast<uint16_t>(t + k), &rec->iItem[k]); r != frame::kOk)
            return r;
    }
    return frame::kOk;
}

int32_t write_tool_zone_items(LibHandle* h, int16_t first, int index, const ToolZoneRecord* rec) {
    const int zone = first + index;
    const uint16_t t = kZoneParams.T[zone - 1];
    uint32_t words[dt::kToolPathWords] = {};
    if (!load_zone_axis(h, words)) return frame::kNotAvailable;
    for (int k = 0; k < 2; ++k) {
        if (!(rec->wMask & (1 << k))) continue;
        if (!in_width_range(rec->iItem[k])) return fail(h, k + 1, zone, frame::kBadData);
        const int32_t d = zone_decimals(h, words);
        if (int32_t r = write_zone_parameter(h, static_cast<uint16_t>(t + k), rec->iItem[k], d); r != frame::kOk)
            return fail(h, k + 1, zone, r);
    }
    return frame::kOk;
}

// The checks every zone list runs: 6, 3 or 2 (with *count 0), else 0.
int32_t check_list(int zones, int16_t first, int16_t* count) {
    if (first < 1 || first > zones) {
        *count = 0;
        return frame::kBadNumber;
    }
    if (*count < 1 || first + *count - 1 > zones) {
        *count = 0;
        return frame::kBadLength;
    }
    return frame::kOk;
}

template <typename Rec, typename Step>
int32_t run_zones(LibHandle* h, bool safety, int16_t first, int16_t* count, Rec* records, int16_t read_mask,
                  Step step) {
    frame::reset_call_context(h);
    if (!path_flag(h, kFlagZones)) return frame::kNoCapability;
    const int zones = safety ? safety_zone_count(h) : tool_zone_count(h);
    if (int32_t r = check_list(zones, first, count); r != frame::kOk) return r;
    const int16_t n = *count;
    for (int16_t i = 0; i < n; ++i) {
        if constexpr (!std::is_const_v<Rec>) records[i].wMask = read_mask;
        if (int32_t r = step(h, first, i, &records[i]); r != frame::kOk) {
            *count = i;
            return r;
        }
    }
    return frame::kOk;
}

}  // namespace

int32_t read_safety_zones(LibHandle* h, int16_t first, int16_t* count, SafetyZoneRecord* records) {
    return run_zones(h, true, first, count, records, 7, [](LibHandle* hh, int16_t f, int i, SafetyZoneRecord* r) {
        return path_flag(hh, kFlagCentred) ? read_safety_zone_centred(hh, f, i, r)
                                           : read_safety_zone_bounds(hh, f, i, r);
    });
}

int32_t write_safety_zones(LibHandle* h, int16_t first, int16_t* count, const SafetyZoneRecord* records) {
    return run_zones(h, true, first, count, records, 0,
                     [](LibHandle* hh, int16_t f, int i, const SafetyZoneRecord* r) {
                         return path_flag(hh, kFlagCentred) ? write_safety_zone_centred(hh, f, i, r)
                                                       : write_safety_zone_bounds(hh, f, i, r);
                     });
}

int32_t read_tool_zones(LibHandle* h, int16_t first, int16_t* count, ToolZoneRecord* records) {
    return run_zones(h, false, first, count, records, 3, read_tool_zone_items);
}

int32_t write_tool_zones(LibHandle* h, int16_t first, int16_t* count, const ToolZoneRecord* records) {
    return run_zones(h, false, first, count, records, 0, write_tool_zone_items);
}

int32_t read_set_zone(LibHandle* h, int16_t* zone) {
    frame::reset_call_context(h);
    if (!path_flag(h, kFlagZones)) return frame::kNoCapability;
    const int zones = safety_zone_count(h);
    int32_t v = 0;
    if (int32_t r = read_zone_parameter(h, kParamSetZone, &v); r != frame::kOk) return r;
    *zone = v >= 0 && v <= zones ? static_cast<int16_t>(v) : static_cast<int16_t>(-1);
    return frame::kOk;
}

int32_t write_set_zone(LibHandle* h, int16_t zone) {
    frame::reset_call_context(h);
    if (!path_flag(h, kFlagZones)) return frame::kNoCapability;
    if (zone < 0 || zone > safety_zone_count(h)) return frame::kBadData;
    return write_param(h, kParamSetZone, 0, kTypeSetZone, zone, 0);
}

int32_t read_active_tool_zone(LibHandle* h, ActiveToolZoneRecord* record) {
    frame::reset_call_context(h);
    if (!path_flag(h, kFlagZones)) return frame::kNoCapability;
    int16_t zone = 0;
    if (dt::read_dt_active_tool_zone(h, frame::get_path_index(h), &zone) != dt::kDone) return frame::kNotAvailable;
    // A number the path has no tool zone for indexes nothing.
    if (zone < 1 || zone > tool_zone_count(h)) return frame::kNotAvailable;
    const uint16_t t = kZoneParams.T[zone - 1];
    int32_t items[2] = {};
    for (int k = 0; k < 2; ++k)
        if (int32_t r = read_zone_parameter(h, static_cast<uint16_t>(t + k), &items[k]); r != frame::kOk) return r;
    record->wZone = zone;
    record->wPad = 0;
    record->iItem[0] = items[0];
    record->iItem[1] = items[1];
    return frame::kOk;
}

}  // namespace punch

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdsafetyzone(uint16_t handle, int16_t first, int16_t* count, SafetyZoneRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdsafetyzone), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::read_safety_zones(h, first, count, records));
    });
}

NCL_API int16_t cnc_wrsafetyzone(uint16_t handle, int16_t first, int16_t* count, SafetyZoneRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrsafetyzone), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::write_safety_zones(h, first, count, records));
    });
}

NCL_API int16_t cnc_rdtoolzone(uint16_t handle, int16_t first, int16_t* count, ToolZoneRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolzone), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::read_tool_zones(h, first, count, records));
    });
}

NCL_API int16_t cnc_wrtoolzone(uint16_t handle, int16_t first, int16_t* count, ToolZoneRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtoolzone), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::write_tool_zones(h, first, count, records));
    });
}

NCL_API int16_t cnc_rdsetzone(uint16_t handle, int16_t* zone) {
    return guarded(handle, NCL_GUARD(cnc_rdsetzone), [&](LibHandle* h) -> int16_t {
        if (zone == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::read_set_zone(h, zone));
    });
}

NCL_API int16_t cnc_wrsetzone(uint16_t handle, int16_t zone) {
    return guarded(handle, NCL_GUARD(cnc_wrsetzone),
                   [&](LibHandle* h) -> int16_t { return static_cast<int16_t>(punch::write_set_zone(h, zone)); });
}

NCL_API int16_t cnc_rdacttlzone(uint16_t handle, ActiveToolZoneRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdacttlzone), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::read_active_tool_zone(h, record));
    });
}

}  // extern "C"

/*
 * Narrows the range-based parameter calls to a single value, each function building its record in
 * a zeroed local buffer and using the first value slot.
 */
#include "src/punch/punch_params.h"

#include "src/settings/params.h"

namespace punch {

int32_t read_param(LibHandle* h, uint16_t number, int16_t axis, int32_t* value, int32_t* decimals) {
    alignas(8) uint8_t buffer[settings::kMaxRecordBytes] = {};
    auto* rec = reinterpret_cast<settings::ParamRangeRecord*>(buffer);
    uint32_t start = number, end = number, count = 1;
    const int16_t r = settings::read_prm_records(h, &start, axis, &end, &count, rec);
    if (r != 0) return r;
    // Reached only on success, so a failed read leaves both outputs as they were.
    const ScaledValue v = settings::range_values(rec)[0];
    *value = v.iValue;
    *decimals = v.iDecimals;
    return 0;
}

int32_t write_param(LibHandle* h, uint16_t number, int16_t axis, int16_t type, int32_t value, int32_t decimals) {
    alignas(8) uint8_t buffer[settings::kMaxRecordBytes] = {};
    auto* rec = reinterpret_cast<settings::ParamRangeRecord*>(buffer);
    rec->dwNumber = number;
    rec->wAxis = axis;
    rec->wType = type;
    ScaledValue* values = settings::range_values(rec);
    const uint32_t slots = settings::range_slots(h);
    // Marks the slots as not supplied before the first gets its value; the second bound stops the
    // loop at NCL_PARAM_MAX_VALUES.
    for (uint32_t i = 0; i < slots && i < NCL_PARAM_MAX_VALUES; ++i) values[i] = ScaledValue{0, settings::kNotSupplied};
    values[0] = ScaledValue{value, decimals};
    return settings::write_prm_records(h, 1, rec);
}

}  // namespace punch

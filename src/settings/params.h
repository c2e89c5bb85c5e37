// Parameters, settings and diagnosis data: the internal range record every
// implementation fills, the implementations that other families call
// directly, and the front cores they share.
#pragma once

#include <cstdint>

#include "nclink_settings.h"
#include "src/frame/libhandle.h"

namespace settings {

// One number of a range read or write. `wType` is the value type for
// parameters and settings and the stored code for diagnosis. The values
// follow the header: get_max_axes slots, so records lie at range_stride().
struct ParamRangeRecord {
    uint32_t dwNumber;
    int16_t wAxis;
    int16_t wType;
};
static_assert(sizeof(ParamRangeRecord) == 8);

inline ScaledValue* range_values(ParamRangeRecord* r) { return reinterpret_cast<ScaledValue*>(r + 1); }
inline const ScaledValue* range_values(const ParamRangeRecord* r) {
    return reinterpret_cast<const ScaledValue*>(r + 1);
}
// Value slots of a record on this handle's node, and the record stride.
uint32_t range_slots(LibHandle* h);
inline uint32_t range_stride(uint32_t slots) { return 8 + 8 * slots; }
inline ParamRangeRecord* range_at(void* base, uint32_t stride, uint32_t i) {
    return reinterpret_cast<ParamRangeRecord*>(static_cast<uint8_t*>(base) + static_cast<size_t>(stride) * i);
}

// The largest batch a core hands to an implementation, in bytes.
constexpr uint32_t kBatchBytes = 3072;
// The largest single record and the largest batch a core keeps on its stack.
constexpr uint32_t kMaxRecordBytes = 8 + 8 * NCL_PARAM_MAX_VALUES;
constexpr uint32_t kBatchBuffer = kBatchBytes + kMaxRecordBytes;
// The highest number the parameter implementations look at.
constexpr int32_t kCatalogueLimit = 29999;

// The decimals of a value slot the caller did not supply. The write path
// fills every slot of a record with it first and sends only the slots the
// caller's record replaced; no decimal count a controller accepts is this low.
constexpr int32_t kNotSupplied = INT32_MIN;
inline int32_t catalogue_limit(const LibHandle* h) { return h->cPrmCatalogueLimit ? kCatalogueLimit : 0; }

// Bytes of one value of a caller's type (-1: a 32-bit value whose writer
// decides between long and real); 0 for types without values.
constexpr uint32_t value_width(int32_t type) {
    switch (type) {
        case 0:
        case 1: return 1;
        case 2: return 2;
        case -1:
        case 3: return 4;
        case 4: return 8;
        default: return 0;
    }
}

// Range reads: in *start, *end the range and *count the room in records of
// `out`; out the first and last number returned and the records written.
// 0 range exhausted, 2 room ran out, 3 nothing in the range, 4 axis does not
// fit, 7 a protected value was withheld (the records are still filled and
// counted), -7 catalogue or table unreadable.
using RangeReader = int16_t (*)(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                                ParamRangeRecord* out);
int16_t read_prm_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                         ParamRangeRecord* out);
int16_t read_set_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                         ParamRangeRecord* out);
int16_t read_diag_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                          ParamRangeRecord* out);

// Writes: `count` records at range_stride(); type -1 means real when the
// parameter is real, else 32-bit.
using RangeWriter = int16_t (*)(LibHandle* h, uint32_t count, ParamRangeRecord* records);
int16_t write_prm_records(LibHandle* h, uint32_t count, ParamRangeRecord* records);
int16_t write_set_records(LibHandle* h, uint32_t count, ParamRangeRecord* records);
int16_t write_prm_async(LibHandle* h, uint32_t count, ParamRangeRecord* records);
int16_t end_async_wrparam(LibHandle* h, int16_t* result);
int16_t read_async_busy_state(LibHandle* h, uint16_t* state);

// Number ranges {first, last, count}.
int16_t get_prm_num_range(LibHandle* h, uint32_t* out);
int16_t get_set_num_range(LibHandle* h, uint32_t* out);
int16_t get_diag_num_range(LibHandle* h, uint32_t* out);

struct ParamInfoEntry {
    uint32_t dwNumber;
    uint32_t dwType;
};
struct ParamInfo2Record {
    uint32_t dwNumber;
    uint16_t wType;
    uint16_t wKind;
    uint16_t wCode1;
    uint16_t wFlags1;
    uint16_t wCode2;
    uint16_t wFlags2;
    uint16_t wFlags3;
    uint16_t wUnused;
};
static_assert(sizeof(ParamInfo2Record) == 20);
// *count: room in, records out.
using Info2Reader = int16_t (*)(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out,
                                uint32_t* previous, uint32_t* next);
int16_t read_prm_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                       uint32_t* next);
int16_t read_set_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                       uint32_t* next);
int16_t read_diag_info2(LibHandle* h, uint32_t start, uint32_t* count, ParamInfo2Record* out, uint32_t* previous,
                        uint32_t* next);
using InfoReader = int16_t (*)(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out,
                               uint32_t* previous, uint32_t* next);
int16_t read_prm_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                      uint32_t* next);
int16_t read_set_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                      uint32_t* next);
int16_t read_diag_info(LibHandle* h, uint32_t start, uint32_t* count, ParamInfoEntry* out, uint32_t* previous,
                       uint32_t* next);

// Diagnosis start index for a number: -1 above the last number.
int32_t find_diag_start_index(LibHandle* h, uint32_t number);
// 0 value read, 1 not served from memory, 3, 4.
int16_t read_diag_value_direct(LibHandle* h, uint32_t number, uint32_t element, ScaledValue* out);

// Front cores: each runs the guard with the export's `flags`.
int16_t read_prm_core(uint32_t flags, uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record,
                      RangeReader impl);
int16_t read_prm_range_core(uint32_t flags, uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length,
                            void* buffer, RangeReader impl);
int16_t write_prm_core(uint32_t flags, uint16_t handle, int16_t length, const ParamDataRecord* record, RangeWriter impl);
using NumRangeReader = int16_t (*)(LibHandle* h, uint32_t* out);
int16_t read_num_range_core(uint32_t flags, uint16_t handle, ParamNumRange* range, NumRangeReader impl);
int16_t read_info_core(uint32_t flags, uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block,
                       InfoReader impl);
int16_t read_info2_core(uint32_t flags, uint16_t handle, int16_t start, int16_t* count, uint16_t* previous,
                        uint16_t* next, ParamAttrRecord* records, Info2Reader impl);
int16_t write_prm_multi_core(uint32_t flags, uint16_t handle, int16_t length, const void* buffer, RangeWriter impl);

// Runs `core` with the common parameter flag set to `common`, then clears it.
template <typename Core>
int16_t with_common_flag(uint16_t handle, int16_t common, Core core);

// The fixed requests of the parameter services and measurement readers.
int16_t set_cutcnd_exval(LibHandle* h);
int16_t set_smth_exval(LibHandle* h);
int16_t preset_prm(LibHandle* h, uint16_t count, const void* records);
int16_t validate_prm(LibHandle* h, uint16_t value);
int16_t cancel_prm(LibHandle* h, uint16_t value);
int16_t write_ftl(LibHandle* h, int16_t value, uint8_t value2);
// `words` holds NCL_CNC_ID_WORDS.
int16_t read_cnc_id(LibHandle* h, uint32_t* words);
int16_t read_sram_status(LibHandle* h, SramStatusRecord* records, int16_t start, int16_t* count);

int16_t read_dravel(LibHandle* h, DravelRecord* record);
int16_t read_enblinfo(LibHandle* h, uint8_t* info);
int16_t read_cenblinfo(LibHandle* h, uint8_t* info);
int16_t read_zofsmes(LibHandle* h, uint32_t first, uint32_t second, uint32_t third, int32_t* result1,
                     int32_t* result2);
int16_t read_tldata(LibHandle* h, int32_t* data);
int16_t write_tldata(LibHandle* h, uint32_t first, uint32_t second, uint32_t third);
int16_t read_center(LibHandle* h, int32_t* out6);
// `buffer` holds NCL_PALAXIS_WORDS.
int16_t read_palaxis(LibHandle* h, int16_t axis, uint32_t* buffer);

}  // namespace settings

#include "nclink_cnc.h"

template <typename Core>
int16_t settings::with_common_flag(uint16_t handle, int16_t common, Core core) {
    const int32_t value = common;
    const int32_t zero = 0;
    cnc_setlibopt(handle, 2, &value, 4);
    const int16_t result = core();
    // The option calls' own refusals do not matter, but a link that failed
    // while clearing the flag must not leave a dead handle reporting success.
    const int16_t cleared = cnc_setlibopt(handle, 2, &zero, 4);
    return result == 0 && cleared < 0 ? cleared : result;
}

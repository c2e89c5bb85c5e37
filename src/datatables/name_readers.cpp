// Axis and spindle names and the name words beside them.
#include <cstdint>

#include "src/datatables/text_and_exec_readers.h"

namespace dt {
namespace {

constexpr uint32_t kAxisNames = 44;
constexpr uint32_t kAxisNamesExt = 181;
constexpr uint32_t kSpindleNames = 77;
constexpr uint32_t kSpindleSignals = 35;

constexpr uint32_t kAxisNameStride = 16;
constexpr uint32_t kAxisNameLength = 0;
constexpr uint32_t kAxisNameWord = 4;
constexpr uint32_t kAxisNameText = 8;

constexpr uint32_t kExtNameStride = 8;
constexpr uint32_t kExtNameLength = 0;
constexpr uint32_t kExtNameText = 4;

constexpr uint32_t kSpindleNameStride = 36;
constexpr uint32_t kSpindleNameLength = 4;  // + 4 per form
constexpr uint32_t kSpindleNameWord = 12;
constexpr uint32_t kSpindleNameText = 20;  // + 8 per form
constexpr uint32_t kSignalStride = 8;
constexpr uint32_t kSignalFormByte = 5;
constexpr uint8_t kSignalFormBit = 0x02;

constexpr int32_t kCurrentSpindle = -1;

uint32_t at(uint32_t table, uint32_t stride, int32_t index, uint32_t field) {
    return table + stride * static_cast<uint32_t>(index) + field;
}

// A path's axis checked and mapped; without data table 41 the axis number
// stays in place.
int32_t node_axis_of(int32_t axis, LibHandle* h, int32_t path, int32_t* node_axis) {
    const int32_t r = check_axis_number(axis, h, path);
    if (r != kDone) return r;
    *node_axis = axis;
    lookup_axis_map(axis, h, path, node_axis);
    return kDone;
}

int32_t node_spindle_of(int32_t spindle, LibHandle* h, int32_t path, int32_t* node_spindle) {
    if (spindle == kCurrentSpindle) {
        int32_t s = kCurrentSpindle;
        int32_t p = path;
        read_path_current_spindle(&s, &p, h, path);
        spindle = s;
        path = p;
    }
    const int32_t r = check_spindle_number(spindle, h, path);
    if (r != kDone) return r;
    *node_spindle = spindle;
    lookup_spindle_map(spindle, h, path, node_spindle);
    return kDone;
}

// The name bytes of a name whose length was just read: never more than the
// record's field holds nor the caller's buffer.
int32_t copy_name(int32_t length, uint32_t address, uint32_t field_bytes, uint8_t* name, uint32_t capacity,
                  LibHandle* h) {
    const int64_t count = name_byte_count(length);
    if (count < 0 || count > static_cast<int64_t>(field_bytes)) return kPastEnd;
    if (count > static_cast<int64_t>(capacity)) return kTooSmall;
    if (count > 0) fetch_bytes(address, name, static_cast<uint32_t>(count), h);
    return kDone;
}

}  // namespace

int64_t name_byte_count(int32_t length) {
    // The controller keeps a pad byte after a name of 3 (or 7) bytes; the
    // remainder keeps the sign of the length.
    return length % 4 == 3 ? static_cast<int64_t>(length) + 1 : length;
}

int32_t read_dt_axis_name(int32_t axis, uint8_t* name, uint32_t capacity, uint32_t* length, LibHandle* h,
                          int32_t path) {
    const uint32_t t = locate_data_table(kAxisNames, h);
    if (t == 0) return kAbsent;
    int32_t n = 0;
    const int32_t r = node_axis_of(axis, h, path, &n);
    if (r != kDone) return r;
    *length = fetch_one_u32(at(t, kAxisNameStride, n, kAxisNameLength), h);
    return copy_name(static_cast<int32_t>(*length), at(t, kAxisNameStride, n, kAxisNameText), kNameFieldBytes, name,
                     capacity, h);
}

int32_t read_dt_axis_name_ext(int32_t axis, uint8_t* name, uint32_t capacity, int16_t* length, LibHandle* h,
                              int32_t path) {
    const uint32_t t = locate_data_table(kAxisNamesExt, h);
    if (t == 0) return kAbsent;
    int32_t n = 0;
    const int32_t r = node_axis_of(axis, h, path, &n);
    if (r != kDone) return r;
    *length = static_cast<int16_t>(fetch_one_u16(at(t, kExtNameStride, n, kExtNameLength), h));
    return copy_name(*length, at(t, kExtNameStride, n, kExtNameText), kExtNameFieldBytes, name, capacity, h);
}

int32_t read_dt_axis_name_node(int32_t axis, uint8_t* name, uint32_t capacity, uint32_t* length, uint16_t node_index,
                               LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kAxisNames, h);
    if (t == 0) return kAbsent;
    // Unchecked by the path's counts, but kept inside the node's axis rows.
    if (axis < 0 || axis >= get_axis_row_width(h)) return kOutOfRange;
    int32_t n = axis;
    if (node_index == 0) lookup_axis_map(axis, h, path, &n);
    *length = fetch_one_u32(at(t, kAxisNameStride, n, kAxisNameLength), h);
    return copy_name(static_cast<int32_t>(*length), at(t, kAxisNameStride, n, kAxisNameText), kNameFieldBytes, name,
                     capacity, h);
}

int32_t read_dt_axis_name_word(int32_t axis, uint32_t* word, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kAxisNames, h);
    if (t == 0) return kAbsent;
    int32_t n = 0;
    const int32_t r = node_axis_of(axis, h, path, &n);
    if (r != kDone) return r;
    *word = fetch_one_u32(at(t, kAxisNameStride, n, kAxisNameWord), h);
    return kDone;
}

int32_t read_dt_spindle_name(int32_t spindle, uint8_t* name, uint32_t capacity, uint32_t* length, LibHandle* h,
                             int32_t path) {
    int32_t n = 0;
    const int32_t r = node_spindle_of(spindle, h, path, &n);
    if (r != kDone) return r;
    uint32_t form = 0;
    if (const uint32_t t35 = locate_data_table(kSpindleSignals, h)) {
        uint8_t signals = 0;
        fetch_bytes(at(t35, kSignalStride, n, kSignalFormByte), &signals, 1, h);
        if (signals & kSignalFormBit) form = 1;
    }
    const uint32_t t = locate_data_table(kSpindleNames, h);
    if (t == 0) return kAbsent;
    *length = fetch_one_u32(at(t, kSpindleNameStride, n, kSpindleNameLength + 4 * form), h);
    return copy_name(static_cast<int32_t>(*length), at(t, kSpindleNameStride, n, kSpindleNameText + 8 * form),
                     kNameFieldBytes, name, capacity, h);
}

int32_t read_dt_spindle_name_word(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kSpindleNames, h);
    if (t == 0) return kAbsent;
    int32_t n = 0;
    const int32_t r = node_spindle_of(spindle, h, path, &n);
    if (r != kDone) return r;
    *word = fetch_one_u32(at(t, kSpindleNameStride, n, kSpindleNameWord), h);
    return kDone;
}

}  // namespace dt

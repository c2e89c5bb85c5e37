// Node and path configuration readers: data table 0 (node-wide), data table
// 40 (per path), and the related tables 91, 236 and 2.
#include "src/datatables/count_fields.h"
#include "src/datatables/readers.h"

namespace dt {
namespace {

constexpr uint32_t kAxisAttributes = 2;
constexpr uint32_t kModelWord = 236;

// Node-wide u32 of data table 0.
int32_t node_word(uint32_t offset, uint32_t* value, LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeConfig, h);
    if (t == 0) return kAbsent;
    *value = fetch_one_u32(t + offset, h);
    return kDone;
}

// Per-path u32 of data table 40.
int32_t path_word(uint32_t offset, uint32_t* value, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kPathConfig, h);
    if (t == 0) return kAbsent;
    *value = fetch_one_u32(t + kPathConfigStride * static_cast<uint32_t>(path) + offset, h);
    return kDone;
}

int32_t path_count_cached(CountCache selector, uint32_t offset, uint32_t* value, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kPathConfig, h);
    if (t == 0) return kAbsent;
    read_cached_u32(selector, t + kPathConfigStride * static_cast<uint32_t>(path) + offset, value, h, path);
    return kDone;
}

}  // namespace

int32_t read_dt_node_axis_count(uint32_t* v, LibHandle* h) { return node_word(kNodeAxisCount, v, h); }
int32_t read_dt_node_servo_axis_count(uint32_t* v, LibHandle* h) { return node_word(kNodeServoAxisCount, v, h); }
int32_t read_dt_node_spindle_count(uint32_t* v, LibHandle* h) { return node_word(kNodeSpindleCount, v, h); }
int32_t read_dt_node_path_count(uint32_t* v, LibHandle* h) { return node_word(kNodePathCount, v, h); }
int32_t read_dt_node_word36(uint32_t* v, LibHandle* h) { return node_word(36, v, h); }

int32_t read_dt_path_axis_count(uint32_t* v, LibHandle* h, int32_t path) {
    return path_count_cached(kCacheAxisCount, kPathAxisCount, v, h, path);
}
int32_t read_dt_path_servo_axis_count(uint32_t* v, LibHandle* h, int32_t path) {
    return path_count_cached(kCacheServoAxisCount, kPathServoAxisCount, v, h, path);
}
int32_t read_dt_path_spindle_count(uint32_t* v, LibHandle* h, int32_t path) {
    return path_count_cached(kCacheSpindleCount, kPathSpindleCount, v, h, path);
}
int32_t read_dt_path_unit_flag_a(uint32_t* v, LibHandle* h, int32_t path) { return path_word(20, v, h, path); }
int32_t read_dt_path_unit_flag_b(uint32_t* v, LibHandle* h, int32_t path) { return path_word(24, v, h, path); }
int32_t read_dt_path_word40(uint32_t* v, LibHandle* h, int32_t path) { return path_word(40, v, h, path); }
int32_t read_dt_path_gcode_system(uint32_t* v, LibHandle* h, int32_t path) { return path_word(44, v, h, path); }

int32_t read_dt_path_type(uint8_t* type, LibHandle* h, int32_t path) {
    uint32_t v = 0;
    const int32_t r = path_word(0, &v, h, path);
    if (r == kDone) *type = v == 1 ? 1 : 2;
    return r;
}

int32_t read_dt_path_kind(uint32_t* kind, LibHandle* h, int32_t path) {
    uint32_t v = 0;
    const int32_t r = path_word(4, &v, h, path);
    if (r == kDone) *kind = v == 1 ? 1 : 2;
    return r;
}

int32_t read_dt_node_kind_texts(uint8_t* kind, uint8_t* text1, uint8_t* text2, uint8_t* text3, LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeConfig, h);
    if (t == 0) return kAbsent;
    switch (fetch_one_u32(t, h)) {
        case 1: *kind = 1; break;
        case 2: *kind = 3; break;
        default: *kind = 2; break;
    }
    fetch_bytes(t + 40, text1, 4, h);
    fetch_bytes(t + 44, text2, 4, h);
    fetch_bytes(t + 48, text3, 4, h);
    return kDone;
}

int32_t read_dt_node_model_kind(uint32_t* kind, LibHandle* h) {
    const uint32_t t = locate_data_table(kModelWord, h);
    if (t == 0) return kAbsent;
    switch (fetch_one_u32(t, h)) {
        case 1: *kind = 1; break;
        case 2: *kind = 3; break;
        case 10: *kind = 4; break;
        case 11: *kind = 5; break;
        default: *kind = 2; break;
    }
    return kDone;
}

int32_t read_dt_axis_count(uint32_t* count, int32_t node_scope, LibHandle* h, int32_t path) {
    return node_scope ? node_word(kNodeAxisCount, count, h) : path_word(kPathAxisCount, count, h, path);
}

int32_t read_dt_spindle_count(uint32_t* count, int32_t node_scope, LibHandle* h, int32_t path) {
    if (node_scope) return node_word(52, count, h);
    const uint32_t t = locate_data_table(kSpindleMapLengths, h);
    if (t == 0) return kAbsent;
    *count = fetch_one_u32(t + 4u * static_cast<uint32_t>(path), h);
    return kDone;
}

int32_t read_dt_directory_header(uint32_t* state, uint32_t* count, LibHandle* h) {
    *state = read_directory_flag(h);
    *count = read_directory_count(h);
    return kDone;
}

int32_t read_dt_current_spindle(int32_t* spindle, int32_t* spindle_path, LibHandle* h, int32_t path) {
    const int32_t r = read_path_current_spindle(spindle, spindle_path, h, path);
    if (r != kDone) return r;
    return check_spindle_number(*spindle, h, *spindle_path);
}

int32_t resolve_axis_index(int32_t axis, int32_t* node_axis, LibHandle* h, int32_t path) {
    const int32_t r = check_axis_number(axis, h, path);
    if (r != kDone) return r;
    return lookup_axis_map(axis, h, path, node_axis);
}

int32_t resolve_spindle_index(int32_t spindle, int32_t* node_spindle, LibHandle* h, int32_t path) {
    const int32_t r = check_spindle_number(spindle, h, path);
    if (r != kDone) return r;
    return lookup_spindle_map(spindle, h, path, node_spindle);
}

int32_t resolve_node_spindle(int32_t node_spindle, LibHandle* h, int32_t* spindle, int32_t* path) {
    uint32_t count = 0;
    if (read_dt_node_spindle_count(&count, h) != kDone) return kAbsent;
    // Only a spindle at or above the count is refused without a search; a
    // negative one is searched for and found nowhere (-2).
    if (node_spindle >= 0 && static_cast<uint32_t>(node_spindle) >= count) return kAbsent;
    return search_spindle_map(static_cast<uint32_t>(node_spindle), h, path, spindle);
}

int32_t read_dt_path_ref_axis_attr(uint32_t* word, LibHandle* h, int32_t path) {
    uint32_t k = 0;
    if (path_word(36, &k, h, path) != kDone) return kAbsent;
    const uint32_t t = locate_data_table(kAxisAttributes, h);
    if (t == 0) return kAbsent;
    *word = fetch_one_u32(t + 4u * k, h);
    return kDone;
}

}  // namespace dt

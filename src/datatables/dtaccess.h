// Access to the controller's numbered data tables: the directory and its
// caches, axis and spindle number checks and maps, sequence bytes, the paged
// memory region and typed transfers at link addresses.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/node_context.h"

namespace dt {

// Direct-reader results.
constexpr int32_t kDone = 0;
constexpr int32_t kAbsent = -1;
constexpr int32_t kOutOfRange = -2;
constexpr int32_t kPastEnd = -3;
constexpr int32_t kTooSmall = -4;
constexpr int32_t kInconsistent = -5;
// A count from the controller beyond what the reader's records can describe.
constexpr int32_t kCountTooLarge = -7;

// Table numbers the frame itself uses.
constexpr uint32_t kNodeConfig = 0;
constexpr uint32_t kPathConfig = 40;
constexpr uint32_t kAxisMap = 41;
constexpr uint32_t kSpindleMap = 42;
constexpr uint32_t kSpindleMapLengths = 91;
constexpr uint32_t kPageEntries = 131;
constexpr uint32_t kPageGeometry = 135;
constexpr uint32_t kSequenceBytes = 148;
constexpr uint32_t kNodeLimits = 166;
constexpr uint32_t kPathConfigStride = 56;

// Per-call and node count caches of read_cached_u32.
enum CountCache : int32_t {
    kCacheAxisCount = 0,
    kCacheServoAxisCount = 1,
    kCacheSpindleCount = 2,
    kCacheAxisMax = 3,
    kCacheSpindleMax = 4,
};

uint32_t get_directory_address(LibHandle* h);
uint32_t locate_data_table(uint32_t table, LibHandle* h);
uint32_t resolve_dt_address(uint32_t directory, int32_t table, LibHandle* h);
void read_dt_entry_cached(int32_t table, uint32_t entry_address, uint32_t* entry, LibHandle* h);
uint32_t read_directory_flag(LibHandle* h);
uint32_t read_directory_count(LibHandle* h);

// Per-call caches are filled for one path; `path` is that path index (the
// node caches ignore it).
void read_cached_u32(int32_t selector, uint32_t address, uint32_t* value, LibHandle* h, int32_t path = -1);

int32_t check_axis_number(int32_t axis, LibHandle* h, int32_t path);
int32_t check_servo_axis_number(int32_t axis, LibHandle* h, int32_t path);
int32_t check_spindle_number(int32_t spindle, LibHandle* h, int32_t path);
int32_t lookup_axis_map(int32_t axis, LibHandle* h, int32_t path, int32_t* node_axis);
int32_t lookup_spindle_map(int32_t spindle, LibHandle* h, int32_t path, int32_t* node_spindle);
int32_t search_axis_map(uint32_t node_axis, LibHandle* h, int32_t path, int32_t* axis);
int32_t search_spindle_map(uint32_t node_spindle, LibHandle* h, int32_t* path, int32_t* spindle);
int32_t read_path_current_spindle(int32_t* spindle, int32_t* spindle_path, LibHandle* h, int32_t path);
int32_t get_axis_row_width(LibHandle* h);
int32_t get_spindle_row_width(LibHandle* h);
uint8_t read_path_sequence_byte(uint32_t k, LibHandle* h, int32_t path);

uint16_t lookup_gcode_entry(uint32_t row_address, uint32_t base_index, uint32_t path_type_word, uint32_t item,
                            int32_t group, uint8_t convert, int32_t* value, int32_t* flag, LibHandle* h);

// Paged region.
struct PageCursor {
    LibHandle* pHandle;
    const PageMap* pMap;  // null for an unpaged cursor
    int32_t iCachedPage;  // -2 unknown, -1 no relocated page cached, else the entry
    uint32_t dwEntryAddress;
    uint32_t dwEntryValue;
    uint32_t dwLogicalBase;
    uint32_t dwPhysicalBase;
    uint32_t Bitmap[kMaxPageBitmapWords];
};
void init_page_map(LibHandle* h);
const PageMap* get_node_page_map(LibHandle* h);
void open_page_cursor(PageCursor* cursor, LibHandle* h);
void open_unpaged_cursor(PageCursor* cursor, LibHandle* h);
uint32_t translate_paged_address(PageCursor* cursor, uint32_t logical);
uint32_t confirm_paged_entry(PageCursor* cursor, uint32_t logical);
void read_paged_bytes(uint32_t logical, void* buffer, uint32_t n, PageCursor* cursor);
void read_paged_u16(uint32_t logical, void* buffer, uint32_t n, PageCursor* cursor);
void read_paged_u32(uint32_t logical, void* buffer, uint32_t n, PageCursor* cursor);
void read_paged_u64(uint32_t logical, void* buffer, uint32_t n, PageCursor* cursor);

// Typed transfers at link addresses.
void fetch_bytes(uint32_t address, void* buffer, uint32_t n, LibHandle* h);
void fetch_u16(uint32_t address, void* buffer, uint32_t n, LibHandle* h);
void fetch_u32(uint32_t address, void* buffer, uint32_t n, LibHandle* h);
void fetch_u64(uint32_t address, void* buffer, uint32_t n, LibHandle* h);
void store_bytes(const void* source, uint32_t address, uint32_t n, LibHandle* h);
void store_u16(const void* source, uint32_t address, uint32_t n, LibHandle* h);
void store_u64(const void* source, uint32_t address, uint32_t n, LibHandle* h);
uint32_t fetch_one_u32(uint32_t address, LibHandle* h);
uint16_t fetch_one_u16(uint32_t address, LibHandle* h);

// Numeric helpers.
void clear_low_bit(uint32_t* value);
int32_t double_to_int(double value);
double i32_to_double(int32_t value);
int32_t check_i32_range(const double* value);
void sleep_one_ms();

}  // namespace dt

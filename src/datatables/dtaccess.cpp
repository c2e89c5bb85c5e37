#include "src/datatables/dtaccess.h"

#include <array>
#include <cmath>
#include <cstring>

#include "src/datatables/count_fields.h"

#include "src/frame/memio.h"
#include "src/frame/session.h"

namespace dt {
namespace {

constexpr uint32_t kDirEntries = 128;
constexpr int kUnbound = -1;

// Table numbers bound to the slots of the table-address cache, in slot order.
constexpr int kCachedTables[kTableCacheSlots] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  25,  27,  28,  29,  30,  36,  37,
    38,  40,  41,  42,  44,  45,  46,  47,  48,  49,  50,  51,  52,  54,  55,  56,  57,  58,  59,
    60,  61,  62,  63,  64,  65,  68,  77,  90,  91,  94,  95,  96,  151, 152, 153, 157, 158, 164,
    166, 174, 182, 183, 184, kUnbound, kUnbound, kUnbound, 192, 193, 197, 198, 199, 200, 218, 236, 237,
};

constexpr int kTableNumberLimit = 238;

constexpr std::array<int8_t, kTableNumberLimit> make_slot_index() {
    std::array<int8_t, kTableNumberLimit> slots{};
    for (auto& s : slots) s = -1;
    for (int i = 0; i < kTableCacheSlots; ++i) {
        if (kCachedTables[i] != kUnbound) slots[static_cast<size_t>(kCachedTables[i])] = static_cast<int8_t>(i);
    }
    return slots;
}

constexpr std::array<int8_t, kTableNumberLimit> kSlotOfTable = make_slot_index();

int cache_slot(int32_t table) {
    if (table < 0 || table >= kTableNumberLimit) return -1;
    return kSlotOfTable[static_cast<size_t>(table)];
}

constexpr uint16_t link_space(uint32_t address) { return static_cast<uint16_t>((address >> 26) & 0x1F); }
constexpr uint32_t link_offset(uint32_t address) { return address & 0x3FFFFFFu; }

int32_t check_count(int32_t number, CountCache selector, uint32_t field, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kPathConfig, h);
    if (t == 0) return kAbsent;
    uint32_t count = 0;
    read_cached_u32(selector, t + kPathConfigStride * static_cast<uint32_t>(path) + field, &count, h, path);
    return (number >= 0 && number < static_cast<int32_t>(count)) ? kDone : kOutOfRange;
}

int32_t lookup_map(uint32_t table, int32_t number, int32_t (*width)(LibHandle*), LibHandle* h, int32_t path,
                   int32_t* out) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    const int32_t row_width = width(h);
    const uint32_t address =
        t + 4u * static_cast<uint32_t>(row_width) * static_cast<uint32_t>(path) + 4u * static_cast<uint32_t>(number);
    *out = static_cast<int32_t>(fetch_one_u32(address, h));
    return kDone;
}

bool in_page(uint32_t a, uint32_t base, uint32_t size) { return a >= base && a - base < size; }

}  // namespace

uint32_t get_directory_address(LibHandle* h) {
    const NodeContext* ctx = h->pNodeContext;
    return 0x80000000u | (static_cast<uint32_t>(ctx->wDirSpace & 0x1F) << 26) | (ctx->dwDirOffset & 0x3FFFFFFu);
}

uint32_t read_directory_flag(LibHandle* h) { return fetch_one_u32(get_directory_address(h), h); }
uint32_t read_directory_count(LibHandle* h) { return fetch_one_u32(get_directory_address(h) + 4, h); }

void read_dt_entry_cached(int32_t table, uint32_t entry_address, uint32_t* entry, LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    if (ctx->iDirStateCopy >= 1 || table >= ctx->iDirCountCopy) {
        *entry = 0;
        return;
    }
    const int slot = cache_slot(table);
    if (slot < 0) {
        *entry = fetch_one_u32(entry_address, h);
        return;
    }
    if (ctx->TableAddressCache[slot] == 0) ctx->TableAddressCache[slot] = fetch_one_u32(entry_address, h);
    *entry = ctx->TableAddressCache[slot];
}

uint32_t resolve_dt_address(uint32_t directory, int32_t table, LibHandle* h) {
    uint32_t entry = 0;
    read_dt_entry_cached(table, directory + kDirEntries + 4u * static_cast<uint32_t>(table), &entry, h);
    return static_cast<int32_t>(entry) > 0 ? directory + entry : 0;
}

uint32_t locate_data_table(uint32_t table, LibHandle* h) {
    if (h->pNodeContext == nullptr) return 0;
    const uint32_t directory = get_directory_address(h);
    const int32_t count = static_cast<int32_t>(fetch_one_u32(directory + 4, h));
    if (static_cast<int32_t>(table) >= count || static_cast<int32_t>(table) < 0) return 0;
    return resolve_dt_address(directory, static_cast<int32_t>(table), h);
}

void read_cached_u32(int32_t selector, uint32_t address, uint32_t* value, LibHandle* h, int32_t path) {
    int32_t* cache = nullptr;
    uint16_t* cache_path = nullptr;
    switch (selector) {
        case kCacheAxisCount:
            cache = &h->iAxisCountCache;
            cache_path = &h->wAxisCountCachePath;
            break;
        case kCacheServoAxisCount:
            cache = &h->iServoAxisCountCache;
            cache_path = &h->wServoAxisCountCachePath;
            break;
        case kCacheSpindleCount:
            cache = &h->iSpindleCountCache;
            cache_path = &h->wSpindleCountCachePath;
            break;
        case kCacheAxisMax: cache = &h->pNodeContext->iAxisMaxCache; break;
        case kCacheSpindleMax: cache = &h->pNodeContext->iSpindleMaxCache; break;
        default: *value = fetch_one_u32(address, h); return;
    }
    // A per-call count belongs to the path that filled it: a call that
    // checks numbers on two paths reads each path's own count.
    const bool other_path = cache_path != nullptr && path >= 0 && *cache_path != static_cast<uint16_t>(path);
    if (*cache < 0 || other_path) {
        *cache = static_cast<int32_t>(fetch_one_u32(address, h));
        if (cache_path != nullptr && path >= 0) *cache_path = static_cast<uint16_t>(path);
    }
    *value = static_cast<uint32_t>(*cache);
}

int32_t check_axis_number(int32_t axis, LibHandle* h, int32_t path) {
    return check_count(axis, kCacheAxisCount, kPathAxisCount, h, path);
}
int32_t check_servo_axis_number(int32_t axis, LibHandle* h, int32_t path) {
    return check_count(axis, kCacheServoAxisCount, kPathServoAxisCount, h, path);
}
int32_t check_spindle_number(int32_t spindle, LibHandle* h, int32_t path) {
    return check_count(spindle, kCacheSpindleCount, kPathSpindleCount, h, path);
}

int32_t lookup_axis_map(int32_t axis, LibHandle* h, int32_t path, int32_t* node_axis) {
    return lookup_map(kAxisMap, axis, get_axis_row_width, h, path, node_axis);
}

int32_t lookup_spindle_map(int32_t spindle, LibHandle* h, int32_t path, int32_t* node_spindle) {
    return lookup_map(kSpindleMap, spindle, get_spindle_row_width, h, path, node_spindle);
}

int32_t search_axis_map(uint32_t node_axis, LibHandle* h, int32_t path, int32_t* axis) {
    const uint32_t t = locate_data_table(kAxisMap, h);
    if (t == 0) return kAbsent;
    const int32_t w = get_axis_row_width(h);
    const uint32_t row = t + 4u * static_cast<uint32_t>(w) * static_cast<uint32_t>(path);
    for (int32_t j = 0; j < w; ++j) {
        if (fetch_one_u32(row + 4u * static_cast<uint32_t>(j), h) == node_axis) {
            *axis = j;
            return kDone;
        }
    }
    return kOutOfRange;
}

int32_t search_spindle_map(uint32_t node_spindle, LibHandle* h, int32_t* path, int32_t* spindle) {
    const uint32_t t0 = locate_data_table(kNodeConfig, h);
    if (t0 == 0) return kOutOfRange;
    int32_t paths = static_cast<int32_t>(fetch_one_u32(t0 + 32, h));
    if (paths > kMaxPaths) paths = kMaxPaths;  // the lengths below are kept for ten paths
    const uint32_t t91 = locate_data_table(kSpindleMapLengths, h);
    if (t91 == 0) return kAbsent;
    uint32_t lengths[kMaxPaths] = {};
    for (int32_t p = 0; p < paths; ++p) lengths[p] = fetch_one_u32(t91 + 4u * static_cast<uint32_t>(p), h);
    const uint32_t t42 = locate_data_table(kSpindleMap, h);
    if (t42 == 0) return kAbsent;
    const int32_t s = get_spindle_row_width(h);
    for (int32_t p = 0; p < paths; ++p) {
        // A used length above the row width would read the next path's row.
        const uint32_t used = lengths[p] < static_cast<uint32_t>(s) ? lengths[p] : static_cast<uint32_t>(s);
        for (uint32_t j = 0; j < used; ++j) {
            const uint32_t a = t42 + 4u * static_cast<uint32_t>(s) * static_cast<uint32_t>(p) + 4u * j;
            if (fetch_one_u32(a, h) == node_spindle) {
                *path = p;
                *spindle = static_cast<int32_t>(j);
                return kDone;
            }
        }
    }
    return kOutOfRange;
}

int32_t read_path_current_spindle(int32_t* spindle, int32_t* spindle_path, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kPathConfig, h);
    if (t == 0) return kAbsent;
    const uint32_t r = t + kPathConfigStride * static_cast<uint32_t>(path);
    *spindle = static_cast<int32_t>(fetch_one_u32(r + 28, h));
    *spindle_path = static_cast<int32_t>(fetch_one_u32(r + 32, h));
    return kDone;
}

int32_t get_axis_row_width(LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeConfig, h);
    if (t == 0) return 32;
    uint32_t v = 0;
    read_cached_u32(kCacheAxisMax, t + 4, &v, h);
    return static_cast<int32_t>(v) < 32 ? 32 : static_cast<int32_t>(v);
}

int32_t get_spindle_row_width(LibHandle* h) {
    const uint32_t t = locate_data_table(kNodeLimits, h);
    if (t == 0) return 8;
    uint32_t v = 0;
    read_cached_u32(kCacheSpindleMax, t + 20, &v, h);
    return static_cast<int32_t>(v) < 8 ? 8 : static_cast<int32_t>(v);
}

uint8_t read_path_sequence_byte(uint32_t k, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kSequenceBytes, h);
    if (t == 0) return 0;
    uint8_t b = 0;
    fetch_bytes(t + 32u * static_cast<uint32_t>(path) + k, &b, 1, h);
    return b;
}

uint16_t lookup_gcode_entry(uint32_t row_address, uint32_t base_index, uint32_t path_type_word, uint32_t item,
                            int32_t group, uint8_t convert, int32_t* value, int32_t* flag, LibHandle* h) {
    if (path_type_word != 0) {
        if (group == 13 && (item < 1 || item > 5)) item = 0;
        if ((group == 22 || group == 29) && item <= 8) item = 0;
        if (group == 1 && item >= 10) item = 10;
    } else {
        if (group == 13 && (item < 1 || item > 5)) item = 0;
        if (group == 15 && item >= 10 && item <= 29) item = 10;
    }
    const uint16_t e = fetch_one_u16(row_address + 2u * (base_index + item), h);
    if ((e & 0x8000) == 0) {
        *value = e;
        *flag = 0;
    } else if (e == 0xFFFF) {
        return 1;
    } else {
        *value = e & 0x7FFF;
        *flag = 1;
    }
    if (path_type_word == 1 && convert) {
        if (*value == 20) *value = 70;
        else if (*value == 21) *value = 71;
    }
    return 0;
}

void init_page_map(LibHandle* h) {
    PageMap& map = h->pNodeContext->Pages;
    map = PageMap{};
    const uint32_t t = locate_data_table(kPageGeometry, h);
    if (t == 0) return;
    uint32_t words[5] = {};
    fetch_u32(t + 4, words, 5, h);
    map.dwPhysicalBase = words[0];
    map.dwSlotStride = words[1];
    map.dwLogicalBase = words[2];
    map.dwPageSize = words[3];
    map.dwEntryCount = words[4];
    const uint32_t bitmap_words = (map.dwEntryCount / 32u) + ((map.dwEntryCount % 32u) != 0 ? 1u : 0u);
    map.dwBitmapWords = bitmap_words > kMaxPageBitmapWords ? kMaxPageBitmapWords : bitmap_words;
    map.dwBitmapAddress = t + 24;
    // Pages of size 0 cannot hold an address: such a region counts as absent.
    if (map.dwPageSize == 0) return;
    map.dwEntriesAddress = locate_data_table(kPageEntries, h);
}

const PageMap* get_node_page_map(LibHandle* h) { return &h->pNodeContext->Pages; }

void open_page_cursor(PageCursor* c, LibHandle* h) {
    c->pHandle = h;
    c->pMap = get_node_page_map(h);
    c->iCachedPage = -2;
    if (c->pMap->dwEntriesAddress != 0 && c->pMap->dwBitmapWords > 0) {
        fetch_u32(c->pMap->dwBitmapAddress, c->Bitmap, c->pMap->dwBitmapWords, h);
    }
}

void open_unpaged_cursor(PageCursor* c, LibHandle* h) {
    c->pHandle = h;
    c->pMap = nullptr;
    c->iCachedPage = -2;
}

uint32_t translate_paged_address(PageCursor* c, uint32_t a) {
    const PageMap* m = c->pMap;
    if (m == nullptr || m->dwEntriesAddress == 0) {
        c->iCachedPage = -1;
        return a;
    }
    if (c->iCachedPage == -1 && in_page(a, c->dwLogicalBase, m->dwPageSize)) return a;
    if (c->iCachedPage >= 0 && in_page(a, c->dwLogicalBase, m->dwPageSize)) return c->dwPhysicalBase + (a - c->dwLogicalBase);

    // Only entries the bitmap copy holds can be scanned.
    const uint32_t limit = m->dwEntryCount < m->dwBitmapWords * 32u ? m->dwEntryCount : m->dwBitmapWords * 32u;
    uint32_t word = 0;
    for (uint32_t i = 0; i < limit; ++i) {
        if (i % 32u == 0) {
            word = c->Bitmap[i / 32u];
            if (word == 0) {
                i += 31;
                continue;
            }
        }
        const bool set = (word & 1u) != 0;
        word >>= 1;
        if (!set) {
            if (word == 0) i = (i / 32u) * 32u + 31;
            continue;
        }
        c->dwEntryAddress = m->dwEntriesAddress + 16 + 4 * i;
        c->dwEntryValue = fetch_one_u32(c->dwEntryAddress, c->pHandle);
        if (c->dwEntryValue == 0) {
            c->Bitmap[i / 32u] &= ~(1u << (i % 32u));
            if (word == 0) i = (i / 32u) * 32u + 31;
            continue;
        }
        const uint32_t base = ((c->dwEntryValue & 0xFFFFFu) - 1u) * m->dwPageSize + m->dwLogicalBase;
        if (in_page(a, base, m->dwPageSize)) {
            c->iCachedPage = static_cast<int32_t>(i);
            c->dwLogicalBase = base;
            c->dwPhysicalBase = ((c->dwEntryValue >> 20) & 0xFFFu) * m->dwSlotStride + m->dwPhysicalBase;
            return c->dwPhysicalBase + (a - base);
        }
        if (word == 0) i = (i / 32u) * 32u + 31;
    }
    c->iCachedPage = -1;
    c->dwLogicalBase = ((a - m->dwLogicalBase) / m->dwPageSize) * m->dwPageSize + m->dwLogicalBase;
    return a;
}

uint32_t confirm_paged_entry(PageCursor* c, uint32_t) {
    if (c->iCachedPage < 0) return 0;
    return fetch_one_u32(c->dwEntryAddress, c->pHandle) != c->dwEntryValue ? 1u : 0u;
}

namespace {

using FetchFn = void (*)(uint32_t, void*, uint32_t, LibHandle*);

void read_paged(uint32_t a, void* buffer, uint32_t n, PageCursor* c, FetchFn fetch) {
    const uint32_t t = translate_paged_address(c, a);
    if (c->iCachedPage >= 0) {
        fetch(t, buffer, n, c->pHandle);
        if (confirm_paged_entry(c, a) == 0) return;
        const int32_t i = c->iCachedPage;
        c->Bitmap[i / 32] &= ~(1u << (i % 32));
        c->iCachedPage = -1;
    }
    fetch(a, buffer, n, c->pHandle);
}

}  // namespace

void read_paged_bytes(uint32_t a, void* b, uint32_t n, PageCursor* c) { read_paged(a, b, n, c, fetch_bytes); }
void read_paged_u16(uint32_t a, void* b, uint32_t n, PageCursor* c) { read_paged(a, b, n, c, fetch_u16); }
void read_paged_u32(uint32_t a, void* b, uint32_t n, PageCursor* c) { read_paged(a, b, n, c, fetch_u32); }
void read_paged_u64(uint32_t a, void* b, uint32_t n, PageCursor* c) { read_paged(a, b, n, c, fetch_u64); }

void fetch_bytes(uint32_t address, void* buffer, uint32_t n, LibHandle* h) {
    if (buffer != nullptr) frame::read_mem_bytes(h, link_space(address), link_offset(address), buffer, n);
}
void fetch_u16(uint32_t address, void* buffer, uint32_t n, LibHandle* h) {
    if (buffer != nullptr) {
        frame::read_mem_u16(h, link_space(address), link_offset(address), static_cast<uint16_t*>(buffer), n);
    }
}
void fetch_u32(uint32_t address, void* buffer, uint32_t n, LibHandle* h) {
    if (buffer != nullptr) {
        frame::read_mem_u32(h, link_space(address), link_offset(address), static_cast<uint32_t*>(buffer), n);
    }
}
void fetch_u64(uint32_t address, void* buffer, uint32_t n, LibHandle* h) {
    if (buffer != nullptr) {
        frame::read_mem_u64(h, link_space(address), link_offset(address), static_cast<uint64_t*>(buffer), n);
    }
}
void store_bytes(const void* source, uint32_t address, uint32_t n, LibHandle* h) {
    if (address != 0) frame::write_mem_bytes(h, link_space(address), link_offset(address), source, n);
}
void store_u16(const void* source, uint32_t address, uint32_t n, LibHandle* h) {
    if (address != 0) {
        frame::write_mem_u16(h, link_space(address), link_offset(address), static_cast<const uint16_t*>(source), n);
    }
}
void store_u64(const void* source, uint32_t address, uint32_t n, LibHandle* h) {
    if (address != 0) {
        frame::write_mem_u64(h, link_space(address), link_offset(address), static_cast<const uint64_t*>(source), n);
    }
}

uint32_t fetch_one_u32(uint32_t address, LibHandle* h) {
    uint32_t v = 0;
    fetch_u32(address, &v, 1, h);
    return v;
}

uint16_t fetch_one_u16(uint32_t address, LibHandle* h) {
    uint16_t v = 0;
    fetch_u16(address, &v, 1, h);
    return v;
}

void clear_low_bit(uint32_t* value) { *value &= ~1u; }
int32_t double_to_int(double value) { return frame::truncate_to_int(value); }
double i32_to_double(int32_t value) { return static_cast<double>(value); }
int32_t check_i32_range(const double* value) {
    if (std::isnan(*value)) return -3;
    if (*value < -2147483648.0) return -2;
    if (*value > 2147483647.0) return -3;
    return 0;
}
void sleep_one_ms() { frame::sleep_ms(1); }

}  // namespace dt

#include "src/frame/handleless.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "nclink_pmc.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/results.h"
#include "src/frame/work_areas.h"
#include "src/pmc/services/font.h"

namespace pmc {
namespace {

constexpr uint32_t kAreaRecordsFirst = 4;
constexpr uint32_t kAreaRecordBytes = 36;

struct PathCache {
    bool filled = false;
    int32_t count = 0;
    uint32_t types[kMaxPmcPaths] = {};
};

// The records live in a block of their own, freed only when the cache is
// refilled or reset: process exit destroys nothing here, so a thread still
// inside a lookup while the process exits reads intact memory.
struct AreaCache {
    bool filled = false;
    PmcAreaRecord* records = nullptr;
    uint32_t first[kMaxPmcPaths] = {};
    uint32_t count[kMaxPmcPaths] = {};
};
static_assert(std::is_trivially_destructible_v<PathCache> && std::is_trivially_destructible_v<AreaCache>,
              "the caches outlive the static objects exit destroys");

// The caches are filled and read under this lock only; it is taken before
// GlobalLibLock and never while that lock is held. It is never destroyed, so
// a lookup at exit still finds it, and it lives in static storage, so that an
// unload leaves no block of it behind.
alignas(std::mutex) unsigned char g_cache_lock_storage[sizeof(std::mutex)];
std::mutex& cache_lock() {
    static std::mutex* const lock = new (g_cache_lock_storage) std::mutex;
    return *lock;
}
PathCache g_paths;
AreaCache g_areas;

// A stand-in handle for the reads: only the node matters to a transfer.
struct Source {
    LibHandle handle{};
    PmcHandleWorkArea area{};
};

// The lowest node with an open handle of this process. Called with
// GlobalLibLock held, which also keeps that node open during the fill.
bool find_source(Source* s) {
    const LibHandle* table = frame::handle_table();
    if (table == nullptr) return false;
    int node = -1;
    for (int i = 0; i < frame::kHandleCount; ++i) {
        const LibHandle& h = table[i];
        if (h.dwInUse != 0 && h.StickyLinkError == 0 && h.wNode < kNodes && (node < 0 || h.wNode < node)) {
            node = h.wNode;
        }
    }
    if (node < 0) return false;
    s->handle.wNode = static_cast<uint16_t>(node);
    s->area.pOwner = &s->handle;
    return true;
}

// Runs `fill` against the source node; false when there is none or a
// transfer failed, and then nothing is kept.
template <typename F>
bool with_source(F&& fill) {
    frame::global_lock();
    bool ok = false;
    try {
        Source s;
        ok = find_source(&s) && fill(&s.area);
    } catch (...) {
        ok = false;
    }
    frame::global_unlock();
    return ok;
}

void fill_pmc_path_cache() {
    if (g_paths.filled) return;
    PathCache fresh;
    const bool ok = with_source([&](PmcHandleWorkArea* hwa) {
        const uint32_t stated = rd_pmc_path_count(hwa);
        // No PMC tables to read is no answer to keep.
        if (stated == 0) return false;
        fresh.count = static_cast<int32_t>(stated > kMaxPmcPaths ? kMaxPmcPaths : stated);
        for (int32_t p = 0; p < fresh.count; ++p) {
            uint32_t size = 0;
            const uint32_t unit = rd_pmc_unit_pair(hwa, static_cast<uint32_t>(p), &size);
            fresh.types[p] = unit != 0 ? rd_pmcmem_be_u32(hwa, unit) : 0;
        }
        return true;
    });
    if (!ok) return;
    g_paths = fresh;
    g_paths.filled = true;
}

void fill_pmc_area_cache() {
    if (g_areas.filled) return;
    AreaCache fresh;
    const bool ok = with_source([&](PmcHandleWorkArea* hwa) {
        uint32_t size = 0;
        const uint32_t item = rd_pmc_area_table(hwa, &size);
        if (item == 0) return false;
        const uint32_t n = std::min(rd_pmcmem_be_u32(hwa, item), kMaxAreaRecords);
        if (n == 0) return false;
        fresh.records = new (std::nothrow) PmcAreaRecord[n]();
        if (fresh.records == nullptr) return false;
        for (uint32_t i = 0; i < n; ++i) read_area_record(hwa, item + kAreaRecordsFirst + kAreaRecordBytes * i, &fresh.records[i]);
        uint32_t r = 0;
        for (uint32_t p = 0; p < static_cast<uint32_t>(kMaxPmcPaths); ++p) {
            fresh.first[p] = r;
            while (r < n && fresh.records[r].wPath == p) ++r;
            fresh.count[p] = r - fresh.first[p];
        }
        return true;
    });
    if (!ok) {
        delete[] fresh.records;
        return;
    }
    delete[] g_areas.records;
    g_areas = fresh;
    g_areas.filled = true;
}

int16_t lookup_pmc_address_info(uint32_t path, uint8_t letter, uint32_t byte_number, bool base, uint32_t* address,
                                uint32_t* size, uint32_t* first_byte, uint32_t* attribute) {
    if (address == nullptr || size == nullptr || first_byte == nullptr || attribute == nullptr) return kBadData;
    std::lock_guard<std::mutex> lock(cache_lock());
    fill_pmc_area_cache();
    if (path >= static_cast<uint32_t>(kMaxPmcPaths)) return kNotConfigured;
    bool seen = false;
    if (g_areas.filled) {
        for (uint32_t i = 0; i < g_areas.count[path]; ++i) {
            const PmcAreaRecord& r = g_areas.records[g_areas.first[path] + i];
            if (r.wLetter != letter) continue;
            seen = true;
            if (r.dwFirstByte <= byte_number && uint64_t{byte_number} < uint64_t{r.dwFirstByte} + r.dwByteCount) {
                *address = base ? r.dwLinkAddress : r.dwStatedAddress;
                *size = r.dwByteCount;
                *first_byte = r.dwFirstByte;
                *attribute = r.wAttributes;
                return kOk;
            }
        }
    }
    return seen ? kOutOfRange : kRefused;
}

}  // namespace

int16_t get_pmc_address_base_info(uint32_t path, uint8_t letter, uint32_t byte_number, uint32_t* address,
                                  uint32_t* size, uint32_t* first_byte, uint32_t* attribute) {
    return lookup_pmc_address_info(path, letter, byte_number, true, address, size, first_byte, attribute);
}

void reset_pmc_query_caches() {
    std::lock_guard<std::mutex> lock(cache_lock());
    g_paths = PathCache{};
    delete[] g_areas.records;
    g_areas = AreaCache{};
}

void release_pmc_query_caches() {
    // At unload no call of this library runs any more; one that still did
    // keeps the block (this never waits).
    if (!cache_lock().try_lock()) return;
    g_paths = PathCache{};
    delete[] g_areas.records;
    g_areas = AreaCache{};
    cache_lock().unlock();
}

}  // namespace pmc

extern "C" {

int16_t pmc_get_font_information(const PmcFontInformation** font) {
    if (font == nullptr) return pmc::kBadData;
    *font = pmc::pmc_font();
    return pmc::kOk;
}

int16_t pmc_get_number_of_pmc_path(uint32_t* count) {
    if (count == nullptr) return pmc::kBadData;
    try {
        std::lock_guard<std::mutex> lock(pmc::cache_lock());
        pmc::fill_pmc_path_cache();
        *count = pmc::g_paths.filled ? static_cast<uint32_t>(pmc::g_paths.count) : 0;
    } catch (...) {
        return pmc::kFailed;
    }
    return pmc::kOk;
}

int16_t pmc_get_pmc_path_types(uint32_t* types) {
    if (types == nullptr) return pmc::kBadData;
    try {
        std::lock_guard<std::mutex> lock(pmc::cache_lock());
        pmc::fill_pmc_path_cache();
        if (pmc::g_paths.filled) {
            for (int32_t p = 0; p < pmc::g_paths.count; ++p) types[p] = pmc::g_paths.types[p];
        }
    } catch (...) {
        return pmc::kFailed;
    }
    return pmc::kOk;
}

int16_t pmc_get_pmc_address_info(uint32_t path, uint8_t letter, uint32_t byte_number, uint32_t* address,
                                 uint32_t* size, uint32_t* first_byte, uint32_t* attribute) {
    try {
        return pmc::lookup_pmc_address_info(path, letter, byte_number, false, address, size, first_byte, attribute);
    } catch (...) {
        return pmc::kFailed;
    }
}

}  // extern "C"

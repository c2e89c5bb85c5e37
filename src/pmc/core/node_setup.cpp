#include "src/pmc/core/node_setup.h"

#include <algorithm>

#include "src/frame/boards.h"
#include "src/frame/session.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr uint32_t kRootEntryOffsets = 4;   // entry k's offset at 4 + 4k
constexpr uint32_t kEntry1Language = 4;
constexpr uint32_t kEntry3PmcTable = 12;
constexpr uint32_t kTablePathRecords = 0;
constexpr uint32_t kTableGlobalDirectory = 4;
constexpr uint32_t kTableFirstPathRecord = 16;
constexpr uint32_t kPathRecordBytes = 16;
constexpr uint32_t kDirCount = 0;
constexpr uint32_t kDirFirstPair = 8;
constexpr uint32_t kPairBytes = 8;
constexpr uint32_t kPairSize = 4;
constexpr uint32_t kPathInfoMinLength = 8;
constexpr uint32_t kPathInfoCount = 4;
constexpr uint32_t kAreaRecordsFirst = 4;
constexpr uint32_t kAreaRecordBytes = 36;
constexpr uint32_t kOverrideHeader = 8;
constexpr uint32_t kOverrideGroupBytes = 48;
constexpr uint32_t kOverrideItemsPerGroup = 6;
constexpr uint32_t kUnitTypeOffset = 0;
constexpr uint32_t kUnitDtLimitOffset = 96;
constexpr uint32_t kUnitErLimitOffset = 110;
constexpr uint32_t kVersionEntryBytes = 4;
constexpr uint32_t kVersionStateInvalid = 0xFFFF;
constexpr uint32_t kVersionStateChanging = 1;

uint32_t be32(PmcHandleWorkArea* hwa, uint32_t a) { return rd_pmcmem_be_u32(hwa, a); }
uint16_t be16(PmcHandleWorkArea* hwa, uint32_t a) { return rd_pmcmem_be_u16(hwa, a); }
uint32_t ptr(PmcHandleWorkArea* hwa, uint32_t a) { return rd_pmcmem_be_ptr(hwa, a); }


// Reads the records into the table and groups them by path. Records must
// come sorted by path index: one out of order ends its path's group, and
// the records after it that match no following path belong to none.
void rd_pmc_area_records(PmcHandleWorkArea* hwa, uint32_t item, uint32_t count) {
    PmcNodeWorkArea* node = hwa->pNodeArea;
    for (uint32_t i = 0; i < count; ++i) {
        read_area_record(hwa, item + kAreaRecordsFirst + kAreaRecordBytes * i, &node->pAreaTable[i]);
    }
    uint32_t r = 0;
    for (uint32_t p = 0; p < node->wPathCount; ++p) {
        const uint32_t first = r;
        while (r < count && node->pAreaTable[r].wPath == p) ++r;
        node->wAreaCount[p] = static_cast<uint16_t>(r - first);
        node->pFirstArea[p] = r > first ? &node->pAreaTable[first] : nullptr;
    }
}

void setup_window(PmcHandleWorkArea* hwa) {
    uint32_t size = 0;
    const uint32_t dir = rd_pmc_global_pair(hwa, kGlobalWindowDirectory, &size);
    if (dir == 0) return;
    uint32_t window_size = 0;
    const uint32_t window = rd_pmc_dir_subpair(hwa, dir, 1, &window_size);
    if (window == 0) return;
    hwa->pNodeArea->qwWindowAddress = window;
    hwa->pNodeArea->dwWindowSize = window_size;
}

void setup_cnc_areas(PmcHandleWorkArea* hwa) {
    uint32_t size = 0;
    const uint32_t dir = rd_pmc_global_pair(hwa, kGlobalCncAreas, &size);
    if (dir == 0 || size == 0) return;
    const uint32_t described = be32(hwa, dir + kDirCount) / 2;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kMaxCncPaths); ++i) {
        PmcCncSignalArea& e = hwa->pNodeArea->CncArea[i];
        if (i >= described) {
            e = PmcCncSignalArea{};
            continue;
        }
        uint32_t size0 = 0, size1 = 0;
        e.dwAddress0 = rd_pmc_dir_subpair(hwa, dir, 2 * i, &size0);
        e.dwAddress1 = rd_pmc_dir_subpair(hwa, dir, 2 * i + 1, &size1);
        e.wSize0 = static_cast<uint16_t>(size0);
        e.wSize1 = static_cast<uint16_t>(size1);
    }
}

PmcOverrideBlock override_block(PmcHandleWorkArea* hwa, uint32_t dir, uint32_t first_item) {
    PmcOverrideBlock b{};
    uint32_t smallest = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        uint32_t size = 0;
        b.dwAddress[k] = rd_pmc_dir_subpair(hwa, dir, first_item + k, &size);
        smallest = k == 0 ? size : std::min(smallest, size);
    }
    b.dwSize = smallest;
    return b;
}

void setup_overrides(PmcHandleWorkArea* hwa, uint32_t p, uint32_t pair) {
    uint32_t dir = 0, size = 0;
    rd_pmc_dir_pair(hwa, pair, &dir, &size);
    // A directory smaller than its header holds no group.
    const uint32_t groups =
        size < kOverrideHeader ? 0 : std::min<uint32_t>((size - kOverrideHeader) / kOverrideGroupBytes, kOverrideGroups);
    PmcOverrideBlock* blocks = hwa->pNodeArea->Override[p];
    for (uint32_t i = 0; i < groups; ++i) {
        const uint32_t item = kOverrideItemsPerGroup * i;
        blocks[kOverrideGroups + i] = override_block(hwa, dir, item);
        blocks[i] = override_block(hwa, dir, item + 3);
    }
}

}  // namespace

void read_area_record(PmcHandleWorkArea* hwa, uint32_t a, PmcAreaRecord* r) {
    r->wPath = be16(hwa, a + 0);
    r->wLetter = be16(hwa, a + 2);
    r->dwFirstByte = be32(hwa, a + 4);
    r->dwByteCount = be32(hwa, a + 8);
    r->dwStatedAddress = be32(hwa, a + 12);
    r->dwLinkAddress = be32(hwa, a + 16);
    r->wAttributes = be16(hwa, a + 20);
    r->cReserved22 = rd_pmcmem_be_u8(hwa, a + 22);
    r->cVioType = rd_pmcmem_be_u8(hwa, a + 23);
    r->dwVioFirstByte = be32(hwa, a + 24);
    r->dwReserved28 = be32(hwa, a + 28);
    r->dwBitImageAddress = be32(hwa, a + 32);
}

uint32_t get_ctrl_dir_entry(PmcHandleWorkArea* hwa, uint32_t k) {
    const uint32_t root = frame::get_controller_directory_address();
    return root + be32(hwa, root + kRootEntryOffsets + 4 * k);
}

uint32_t get_pmc_table(PmcHandleWorkArea* hwa) { return ptr(hwa, get_ctrl_dir_entry(hwa, 3) + kEntry3PmcTable); }

uint32_t rd_pmc_global_pair(PmcHandleWorkArea* hwa, uint16_t n, uint32_t* size) {
    const uint32_t dir = ptr(hwa, get_pmc_table(hwa) + kTableGlobalDirectory);
    if (n >= be32(hwa, dir + kDirCount)) return 0;
    const uint32_t pair = dir + kDirFirstPair + kPairBytes * n;
    const uint32_t address = ptr(hwa, pair);
    *size = be32(hwa, pair + kPairSize);
    return address;
}

uint32_t rd_pmc_path_count(PmcHandleWorkArea* hwa) {
    uint32_t size = 0;
    const uint32_t info = rd_pmc_global_pair(hwa, kGlobalPathInfo, &size);
    if (info == 0 || be32(hwa, info) < kPathInfoMinLength) return 0;
    return be32(hwa, info + kPathInfoCount);
}

uint32_t rd_pmc_area_table(PmcHandleWorkArea* hwa, uint32_t* size) {
    return rd_pmc_global_pair(hwa, kGlobalAreaRecords, size);
}

uint32_t get_pmc_path_entry(PmcHandleWorkArea* hwa, uint32_t p, uint16_t n) {
    const uint32_t table = get_pmc_table(hwa);
    if (p >= be32(hwa, table + kTablePathRecords)) return 0;
    const uint32_t dir = ptr(hwa, table + kTableFirstPathRecord + kPathRecordBytes * p);
    if (n >= be32(hwa, dir + kDirCount)) return 0;
    return dir + kDirFirstPair + kPairBytes * n;
}

void rd_pmc_dir_pair(PmcHandleWorkArea* hwa, uint32_t pair, uint32_t* address, uint32_t* size) {
    *address = ptr(hwa, pair);
    *size = be32(hwa, pair + kPairSize);
}

uint32_t rd_pmc_dir_subpair(PmcHandleWorkArea* hwa, uint32_t directory, uint32_t n, uint32_t* size) {
    *size = 0;
    if (n >= be32(hwa, directory + kDirCount)) return 0;
    uint32_t address = 0;
    rd_pmc_dir_pair(hwa, directory + kDirFirstPair + kPairBytes * n, &address, size);
    return address;
}

uint32_t rd_pmc_unit_pair(PmcHandleWorkArea* hwa, uint32_t p, uint32_t* size) {
    *size = 0;
    const uint32_t pair = get_pmc_path_entry(hwa, p, kPathUnitBlock);
    if (pair == 0) return 0;
    uint32_t address = 0;
    rd_pmc_dir_pair(hwa, pair, &address, size);
    return address;
}

void setup_pmc_object_versions(PmcHandleWorkArea* hwa, uint32_t p) {
    uint32_t address = 0, size = 0;
    const uint32_t pair = get_pmc_path_entry(hwa, p, kPathVersions);
    if (pair != 0) rd_pmc_dir_pair(hwa, pair, &address, &size);
    PmcNodeWorkArea* node = hwa->pNodeArea;
    node->dwVersionCount[p] = address != 0 && size != 0 ? std::min(size / kVersionEntryBytes, kMaxObjectVersions) : 0;
    node->dwVersionTable[p] = address;
}

bool rd_pmc_object_version_entry(PmcHandleWorkArea* hwa, uint32_t p, uint32_t n, uint32_t* entry) {
    const PmcNodeWorkArea* node = hwa->pNodeArea;
    if (node == nullptr || p >= static_cast<uint32_t>(kMaxPmcPaths)) return false;
    if (node->dwVersionTable[p] == 0 || n >= node->dwVersionCount[p]) return false;
    *entry = be32(hwa, node->dwVersionTable[p] + kVersionEntryBytes * n);
    return true;
}

int16_t rd_pmc_object_version(PmcHandleWorkArea* hwa, uint32_t p, uint32_t n, uint16_t* version) {
    uint32_t entry = 0;
    if (!rd_pmc_object_version_entry(hwa, p, n, &entry)) {
        *version = 0;
        return kNoSuchTable;
    }
    *version = static_cast<uint16_t>(entry >> 16);
    const uint32_t state = entry & 0xFFFFu;
    if (state == kVersionStateInvalid) return kBadData;
    if (state == kVersionStateChanging) return kVersionChanged;
    return kOk;
}

namespace {

// A control table's size bounds its groups: one too large for the stored
// word keeps the largest it can hold rather than its low bits.
uint16_t control_size(uint32_t size) { return static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFFu)); }

}  // namespace

void setup_pmc_path(PmcHandleWorkArea* hwa, uint32_t p) {
    PmcNodeWorkArea* node = hwa->pNodeArea;
    uint32_t address = 0, size = 0;
    if (const uint32_t pair = get_pmc_path_entry(hwa, p, kPathDtControl)) {
        rd_pmc_dir_pair(hwa, pair, &address, &size);
        node->dwDtControlAddress[p] = address;
        node->wDtControlSize[p] = control_size(size);
    }
    if (const uint32_t pair = get_pmc_path_entry(hwa, p, kPathErControl)) {
        rd_pmc_dir_pair(hwa, pair, &address, &size);
        node->dwErControlAddress[p] = address;
        node->wErControlSize[p] = control_size(size);
    }
    // Titles, programs and entries 8 and 9 change while the node is open:
    // only where their pairs lie is kept.
    node->dwTitlePairSlot[p] = get_pmc_path_entry(hwa, p, kPathTitle);
    node->dwProgramPairSlot[p] = get_pmc_path_entry(hwa, p, kPathProgram);
    node->dwEntry8PairSlot[p] = get_pmc_path_entry(hwa, p, kPathEntry8);
    node->dwEntry9PairSlot[p] = get_pmc_path_entry(hwa, p, kPathEntry9);
    if (const uint32_t pair = get_pmc_path_entry(hwa, p, kPathOverrides)) setup_overrides(hwa, p, pair);
    if (const uint32_t pair = get_pmc_path_entry(hwa, p, kPathUnitBlock)) {
        rd_pmc_dir_pair(hwa, pair, &address, &size);
        node->qwUnitBlockAddress[p] = address;
        node->dwUnitBlockSize[p] = size;
        node->dwUnitType[p] = be32(hwa, address + kUnitTypeOffset);
        node->dwDtGroupLimit[p] = be16(hwa, address + kUnitDtLimitOffset);
        node->dwErGroupLimit[p] = be16(hwa, address + kUnitErLimitOffset);
    }
    setup_pmc_object_versions(hwa, p);
}

void release_area_table(PmcNodeWorkArea* node) {
    if (node->pAreaTable != nullptr) frame::free_lib_memory(node->pAreaTable);
    node->pAreaTable = nullptr;
    for (int p = 0; p < kMaxPmcPaths; ++p) {
        node->pFirstArea[p] = nullptr;
        node->wAreaCount[p] = 0;
    }
}

int16_t initialize_node_work_area(LibHandle* h) {
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (hwa == nullptr) return kFailed;
    hwa->pOwner = h;
    hwa->pNodeArea = static_cast<PmcNodeWorkArea*>(h->pPmcNodeArea);
    PmcNodeWorkArea* node = hwa->pNodeArea;
    if (node == nullptr) return kFailed;

    // The path count decides first: a node without a usable one reads
    // nothing further and keeps only that count.
    const uint32_t paths = rd_pmc_path_count(hwa);
    if (paths == 0 || paths > static_cast<uint32_t>(kMaxPmcPaths)) {
        node->wPathCount = static_cast<uint16_t>(paths);
        return kNoPmcPath;
    }
    node->iPollLimit = kDefaultPollLimit;

    // The table is sized for the records that are read, never for a count
    // the controller states beyond them.
    uint32_t size = 0;
    const uint32_t item = rd_pmc_area_table(hwa, &size);
    const uint32_t records = item != 0 ? std::min(be32(hwa, item), kMaxAreaRecords) : 0;
    if (records != 0) {
        node->pAreaTable = static_cast<PmcAreaRecord*>(frame::alloc_lib_memory(records * kAreaRecordBytes));
        if (node->pAreaTable == nullptr) {
            node->iPollLimit = 0;
            return kFailed;
        }
    }

    node->wPathCount = static_cast<uint16_t>(paths);
    if (records != 0) rd_pmc_area_records(hwa, item, records);
    setup_window(hwa);
    setup_cnc_areas(hwa);
    node->dwLanguage = be32(hwa, get_ctrl_dir_entry(hwa, 1) + kEntry1Language);
    for (uint32_t p = 0; p < paths; ++p) setup_pmc_path(hwa, p);

    hwa->wCurrentPath = 0;
    hwa->pParamTextState = nullptr;
    return kOk;
}

}  // namespace pmc

// A node's PMC description, read from the tables the controller publishes:
// ControllerDirectory -> PMC table -> global directory and one directory per
// PMC path. All reads are big-endian; a stored address gets bit 31 set, so a
// stored 0 reads as 0x80000000 and counts as present. An item is absent only
// when its index is not below its directory's count.
#pragma once

#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

// Global directory items and path directory entries.
constexpr uint16_t kGlobalPathInfo = 0;
constexpr uint16_t kGlobalAreaRecords = 1;
constexpr uint16_t kGlobalWindowDirectory = 2;
constexpr uint16_t kGlobalCncAreas = 3;
constexpr uint16_t kPathDtControl = 0;
constexpr uint16_t kPathTitle = 2;
constexpr uint16_t kPathProgram = 3;
constexpr uint16_t kPathVersions = 4;
constexpr uint16_t kPathOverrides = 5;
constexpr uint16_t kPathUnitBlock = 6;
constexpr uint16_t kPathErControl = 7;
constexpr uint16_t kPathEntry8 = 8;
constexpr uint16_t kPathEntry9 = 9;

// Window polls before an exchange gives up with -1: a PMC that never answers
// must not hold the call and the node's window mutex for ever.
constexpr int32_t kDefaultPollLimit = 10000;
// The node area counts a path's records in 16 bits; a controller that
// announces more is read up to this many.
constexpr uint32_t kMaxAreaRecords = 0xFFFF;

uint32_t get_ctrl_dir_entry(PmcHandleWorkArea* hwa, uint32_t k);
uint32_t get_pmc_table(PmcHandleWorkArea* hwa);
// Address of global item n, 0 when absent (*size then untouched).
uint32_t rd_pmc_global_pair(PmcHandleWorkArea* hwa, uint16_t n, uint32_t* size);
uint32_t rd_pmc_path_count(PmcHandleWorkArea* hwa);
uint32_t rd_pmc_area_table(PmcHandleWorkArea* hwa, uint32_t* size);
// Link address of the pair of entry n of path p's directory, 0 when absent.
uint32_t get_pmc_path_entry(PmcHandleWorkArea* hwa, uint32_t p, uint16_t n);
void rd_pmc_dir_pair(PmcHandleWorkArea* hwa, uint32_t pair, uint32_t* address, uint32_t* size);
// Item n of a directory; address and size 0 when absent.
uint32_t rd_pmc_dir_subpair(PmcHandleWorkArea* hwa, uint32_t directory, uint32_t n, uint32_t* size);
// One 36-byte area record at link address a, field by field.
void read_area_record(PmcHandleWorkArea* hwa, uint32_t a, PmcAreaRecord* r);
uint32_t rd_pmc_unit_pair(PmcHandleWorkArea* hwa, uint32_t p, uint32_t* size);

bool rd_pmc_object_version_entry(PmcHandleWorkArea* hwa, uint32_t p, uint32_t n, uint32_t* entry);
// 0, 5 (state 0xFFFF), 13 (state 1), or -7 with version 0 when unreadable.
int16_t rd_pmc_object_version(PmcHandleWorkArea* hwa, uint32_t p, uint32_t n, uint16_t* version);

// The whole set-up of a zeroed node area: 0, 11 (no usable path count),
// -6 (no work area, or no memory for the area records). Raises
// frame::LinkDownException from any read.
int16_t initialize_node_work_area(LibHandle* h);
void setup_pmc_path(PmcHandleWorkArea* hwa, uint32_t p);
void setup_pmc_object_versions(PmcHandleWorkArea* hwa, uint32_t p);

// Frees the area record table and forgets every pointer into it.
void release_area_table(PmcNodeWorkArea* node);

}  // namespace pmc

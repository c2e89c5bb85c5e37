// The control groups of a PMC path's data table (area D) and extra relays
// (area E): two little-endian control tables of one format in controller
// memory, each a u16 group count and 8 bytes per group. One core serves
// both; a CntlKind row says which table, limit, area, object version entry,
// permission target and initialise command it works on.
//
// First generation: groups numbered from 1, no permission. Second
// generation: indexes from 0 and a PmcHandle id (writes need a write
// permission; reads without an id are guarded by the object version).
// Everything works on the table of the handle's current PMC path.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kMaxCntlRecords = 100;

// One group in host order, the form the implementations exchange.
struct PmcControl {
    uint16_t StartAdr;
    uint16_t DataLen;
    uint16_t DataType;
    uint16_t TableParam;
};
static_assert(sizeof(PmcControl) == 8, "PmcControl is 8 bytes");

struct CntlKind {
    uint32_t (PmcNodeWorkArea::*control)[kMaxPmcPaths];
    uint32_t (PmcNodeWorkArea::*limit)[kMaxPmcPaths];
    uint16_t (PmcNodeWorkArea::*size)[kMaxPmcPaths];  // the table's bytes, as published
    uint16_t area_letter;
    uint32_t version_entry;
    uint32_t perm_target;
    uint16_t init_command;
};

extern const CntlKind kDataTableKind;
extern const CntlKind kExtraRelayKind;

// Implementations; each opens and closes a PMC call and checks its own
// arguments (null pointers give 5).
int16_t read_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t* count);
int16_t write_cntl_group_count(LibHandle* h, const CntlKind& k, int32_t count);
// last: in the last number asked, out the last number read; capacity: in
// the records' room, out the records read.
int16_t read_cntl_data(LibHandle* h, const CntlKind& k, int32_t first, uint32_t* last, uint32_t* capacity,
                       PmcControl* records);
int16_t write_cntl_data(LibHandle* h, const CntlKind& k, uint32_t first, uint32_t last, uint32_t capacity,
                        const PmcControl* records);
int16_t get_cntl_max_group_count(LibHandle* h, const CntlKind& k, uint32_t* maximum);
int16_t get_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t id, uint32_t* count);
int16_t read_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count,
                             PmcCntlEntry* entries);
int16_t set_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t id, int32_t count);
int16_t write_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count,
                              const PmcCntlEntry* entries, uint8_t insert);
int16_t delete_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count);
int16_t initialize_cntl_group(LibHandle* h, const CntlKind& k, uint32_t id);

}  // namespace pmc

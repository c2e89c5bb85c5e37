// PMC signals by range, by address and in the CNC's own signal areas, and the
// lists of a path's areas. The implementations open and close a PMC call and
// check their own arguments, so that the remote executor can call them
// without an export's front.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kPmcInfoPlaces = 64;
constexpr uint16_t kAllRangeCodes = 0xFFFF;
constexpr uint32_t kRangeHeaderBytes = 8;

struct PmcInfoEntry {
    uint16_t wLetter;     // low byte of the record's letter, sign-extended
    uint16_t wAttribute;  // low byte of the record's attribute, sign-extended
    uint32_t dwFirstByte;
    uint32_t dwLastByte;  // 0 for an area of size 0
};

struct PmcInfo {
    uint32_t dwCount;
    PmcInfoEntry Entry[kPmcInfoPlaces];
};
static_assert(sizeof(PmcInfoEntry) == 12 && sizeof(PmcInfo) == 772, "PmcInfo layout");

// Range access on the handle's current PMC path: 0, 1, 2 (run longer than
// room, or a listing that would pass the 64 places), 3, 4.
int16_t access_pmc_range(PmcHandleWorkArea* hwa, uint16_t area_code, uint16_t data_type, uint32_t first,
                         uint32_t last, uint32_t room, void* data, bool write);
int16_t rd_pmc_range(LibHandle* h, uint16_t area_code, uint16_t data_type, uint32_t first, uint32_t last,
                     uint32_t room, void* data);
int16_t wr_pmc_range(LibHandle* h, uint16_t area_code, uint16_t data_type, uint32_t first, uint32_t last,
                     uint32_t room, const void* data);

int16_t list_pmc_info(PmcHandleWorkArea* hwa, uint16_t area_code, PmcInfo* info, uint32_t path);
int16_t rd_pmc_info(LibHandle* h, uint16_t area_code, PmcInfo* info);

int16_t get_number_of_address_entries(LibHandle* h, uint32_t* count);
int16_t get_address_entry(LibHandle* h, uint32_t first_entry, uint32_t entry_count, PmcAddressEntry* entries);

// kind 0: area 0 (read and write); kind 1: area 1 (read only).
int16_t resolve_cnc_dido(PmcHandleWorkArea* hwa, uint16_t cnc_path, uint16_t kind, uint32_t first,
                         uint32_t count, bool write, uint32_t* address);
int16_t read_cnc_dido(LibHandle* h, uint16_t cnc_path, uint16_t kind, uint32_t first, uint32_t count, uint8_t* data);
int16_t write_cnc_dido(LibHandle* h, uint16_t cnc_path, uint16_t kind, uint32_t first, uint32_t count,
                       const uint8_t* data);

// One value at a PmcAdr or a VirtualAdr (on the current PMC path). Writes
// refuse with 4 what a range write refuses, and bit writes also an area
// without bit access.
struct AddressAccess {
    bool vio;
    uint32_t width;
    bool write;
};
int16_t access_pmc_address(LibHandle* h, const AddressAccess& access, uint32_t address, void* value);

}  // namespace pmc

// PMC addresses and their resolution into controller memory.
//
// A PmcAdr packs bit (0-2), byte (3-19), area type (20-27) and PMC path
// (29-31); a VirtualAdr packs bit, virtual byte (3-19) and virtual I/O area
// type (20-24) and works on a path given beside it. Both resolve through the
// path's area records into the link address of the signal's byte, or of its
// byte in the area's bit image (one byte per signal bit: 0xFF sets the bit,
// 0x00 clears it).
//
// Nothing here takes a lock or uses the request window; a failed resolution
// transfers nothing and leaves every out value untouched. Transfers raise
// frame::LinkDownException.
#pragma once

#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

// Width codes of the one-value access.
constexpr uint32_t kWidthByte = 0;
constexpr uint32_t kWidthWord = 1;
constexpr uint32_t kWidthLong = 2;
constexpr uint32_t kWidthBit = 3;

// Attribute bits of an area record.
constexpr uint16_t kAttrReadOnly = 0x80;
constexpr uint16_t kAttrNoBitAccess = 0x40;
constexpr uint16_t kAttrHidden = 0x20;
constexpr uint16_t kAttrRangeWritable = 0x10;  // with kAttrReadOnly: range writes allowed
constexpr uint16_t kAttrNoText = 0x08;

constexpr uint16_t kNoRangeCode = 0xFFFF;

constexpr uint32_t adr_bit(uint32_t a) { return a & 0x7u; }
constexpr uint32_t adr_byte(uint32_t a) { return (a >> 3) & 0x1FFFFu; }
constexpr uint32_t adr_area_type(uint32_t a) { return (a >> 20) & 0xFFu; }
constexpr uint32_t adr_path(uint32_t a) { return a >> 29; }
constexpr uint32_t vio_area_type(uint32_t v) { return (v >> 20) & 0x1Fu; }

// The node's PMC path count as the services may use it: a node whose set-up
// refused its count (more paths than the work areas hold) has none.
uint32_t usable_path_count(const PmcNodeWorkArea* node);
// The handle's current PMC path is below the usable path count.
bool current_path_valid(const PmcHandleWorkArea* hwa);

// Tables.
uint8_t pmc_area_letter(uint32_t pmc_adr);
uint32_t pmc_area_type(uint8_t letter);
uint8_t range_code_letter(uint16_t code);
uint16_t range_code_of_type(uint32_t pmc_adr);
uint32_t get_pmc_width_size(uint32_t width);
int16_t to_sync_type(uint32_t pmc_adr, uint32_t* sync_adr);
int16_t from_sync_type(uint32_t sync_adr, uint32_t* pmc_adr);

// Is the area refused to range writes (read-only without the range-write bit)?
constexpr bool is_range_write_locked(uint16_t attributes) {
    return (attributes & (kAttrReadOnly | kAttrRangeWritable)) == kAttrReadOnly;
}

// Resolution: 0, 1 (path), 3 (run outside the records of the letter), 4
// (no such area). offset may be null.
int16_t search_pmc_map(PmcHandleWorkArea* hwa, uint32_t path, uint16_t letter, uint32_t byte, uint32_t length,
                       const PmcAreaRecord** record, uint32_t* offset);
int16_t find_pmc_adr_map(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t length, const PmcAreaRecord** record,
                         uint32_t* offset);
int16_t resolve_pmc_phy_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t length, uint32_t* byte_address,
                            uint32_t* bit_number, const PmcAreaRecord** record = nullptr);
int16_t resolve_pmc_bit_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* bit_address,
                            const PmcAreaRecord** record = nullptr);
int16_t check_effective_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr);
// 0, 1 or 3 (a virtual I/O type that no record carries gives 3 too).
int16_t search_vio_map(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t length,
                       const PmcAreaRecord** record, uint32_t* offset);
int16_t resolve_vio_phy_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, uint32_t length, uint32_t* byte_address,
                            uint32_t* bit_number, const PmcAreaRecord** record = nullptr);
int16_t resolve_vio_bit_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, uint32_t* bit_address);

// One value at a resolved byte: widths 0-2 move 1, 2 or 4 bytes as the
// link's block transfers deliver them; width 3 reads the byte and gives 0 or
// 1, or reads, changes one bit and writes the byte back.
void rd_pmc_phy_value(PmcHandleWorkArea* hwa, uint32_t width, uint32_t size, void* buffer, uint32_t byte_address,
                      uint32_t bit_number);
void wr_pmc_phy_value(PmcHandleWorkArea* hwa, uint32_t width, uint32_t size, uint32_t byte_address,
                      const void* buffer, uint32_t bit_number);
// One byte, 0xFF or 0x00, into a bit image.
void wr_pmc_bit_image(PmcHandleWorkArea* hwa, uint32_t bit_address, bool set);

// One value at an address, with no attribute check (the signal override
// forces read-only signals on purpose). Bit writes at a PmcAdr go through
// the bit image.
int16_t rd_pmc_adr_value(PmcHandleWorkArea* hwa, uint32_t pmc_adr, void* buffer, uint32_t width);
int16_t wr_pmc_adr_value(PmcHandleWorkArea* hwa, uint32_t pmc_adr, const void* buffer, uint32_t width);
int16_t rd_vio_adr_value(PmcHandleWorkArea* hwa, uint32_t vio_adr, void* buffer, uint32_t width);
int16_t wr_vio_adr_value(PmcHandleWorkArea* hwa, uint32_t vio_adr, const void* buffer, uint32_t width);

// Conversions; the out values are written only on success. A negative path
// means the handle's current PMC path.
int16_t vio_to_pmc_adr(PmcHandleWorkArea* hwa, uint32_t vio_adr, int32_t path, uint32_t* pmc_adr);
int16_t pmc_to_vio_adr(PmcHandleWorkArea* hwa, uint32_t pmc_adr, uint32_t* vio_adr, uint32_t* path);

}  // namespace pmc

// The signal override of X and Y: two mask bytes per signal byte in
// controller memory (OR mask: a clear bit is overridden; AND mask: the value
// forced on it) next to the machine-side byte. The masks are the whole
// state; the library keeps none. Setting and resetting need a work
// permission on the override object of the path.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kOverrideTarget = 161;

struct OverrideBytes {
    uint32_t or_mask;
    uint32_t and_mask;
    uint32_t machine;
    uint32_t block_count;  // bytes of the block that holds the byte
};

// 0, 1 (no such path), 3 (in no block), 4 (neither X nor Y).
int16_t find_override_bytes(PmcHandleWorkArea* hwa, uint32_t pmc_adr, OverrideBytes* out);

int16_t can_apply_override(LibHandle* h, uint32_t pmc_adr);
int16_t set_override(LibHandle* h, uint32_t id, uint32_t pmc_adr, uint8_t mask);
int16_t reset_override(LibHandle* h, uint32_t id, uint32_t pmc_adr, uint8_t mask);
int16_t reset_all_override(LibHandle* h, uint32_t id);
int16_t get_override_status(LibHandle* h, uint32_t pmc_adr, uint32_t count, uint8_t* status);
int16_t force_status_bit(LibHandle* h, uint32_t pmc_adr, uint8_t value);
int16_t force_status_byte(LibHandle* h, uint32_t pmc_adr, uint8_t value);
int16_t read_machine_signal(LibHandle* h, uint32_t pmc_adr, uint32_t count, uint8_t* buffer);

}  // namespace pmc

// Memory the PMC keeps for applications: the keep memory (a block the
// controller directory publishes, read and written directly) and the
// numbered nonvolatile areas (window requests on the current PMC path).
// Implementations check their own arguments: null pointers give 5.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"

namespace pmc {

int16_t read_keep_memory(LibHandle* h, uint32_t offset, uint8_t* buffer, uint16_t length);
int16_t write_keep_memory(LibHandle* h, uint32_t offset, const uint8_t* data, uint16_t length);
int16_t keep_memory_size(LibHandle* h, uint32_t* size);

int16_t reserve_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t value2, uint8_t value3, uint32_t value4);
int16_t get_nonvolatile_memory_status(LibHandle* h, uint32_t id, uint32_t* value, uint8_t* status);
int16_t read_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t length, uint32_t offset, uint8_t* buffer);
int16_t write_nonvolatile_memory(LibHandle* h, uint32_t id, uint32_t length, uint32_t offset, const uint8_t* data);
int16_t initialize_nonvolatile_memory(LibHandle* h, uint32_t id);

}  // namespace pmc

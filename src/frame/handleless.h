// The PMC queries that take no handle: the drawing-symbol font, the PMC
// paths and their unit types, and where a PMC area lies. The path and area
// answers come from process-wide caches, filled once from the controller of
// the lowest node that has an open handle in this process.
#pragma once

#include <cstdint>

namespace pmc {

// The variant that answers the area's byte base instead of its stated
// address (not exported).
int16_t get_pmc_address_base_info(uint32_t path, uint8_t letter, uint32_t byte_number, uint32_t* address,
                                  uint32_t* size, uint32_t* first_byte, uint32_t* attribute);

// Forgets both caches (tests).
void reset_pmc_query_caches();
// Unload: frees what the caches hold, without waiting for their lock.
void release_pmc_query_caches();

}  // namespace pmc

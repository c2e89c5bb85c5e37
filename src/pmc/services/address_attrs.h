// Attribute queries, conversions between PMC and virtual I/O addresses, the
// instruction monitor, copies of area records, timer types and runs of PMC
// memory by area code. None of them consults the object permissions. Each
// implementation opens and closes a PMC call and checks its own arguments
// (null pointers give 5), so that the remote executor can call it.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint16_t kCmdInstructionMonitor = 4;
constexpr uint32_t kMonitorBytes = 12;
constexpr uint16_t kTimerAreaCode = 6;
constexpr uint16_t kTimerDataType = 1;
constexpr uint32_t kTimerTypeBase = 8998;  // timer n at byte 8998 + 2n
constexpr int16_t kMaxTimerType = 5;

// Which attribute bit a query refuses.
enum class AreaAttr : uint16_t { Writable = 0x80, BitAccessible = 0x40, Visible = 0x20 };

int16_t check_area_attr(LibHandle* h, uint32_t pmc_adr, AreaAttr attr);
int16_t is_effective_pmc_adr(LibHandle* h, uint32_t pmc_adr);
int16_t convert_pmc_to_vio(LibHandle* h, uint32_t pmc_adr, uint32_t* vio_adr, uint32_t* path);
int16_t convert_vio_to_pmc(LibHandle* h, uint32_t vio_adr, int32_t path, uint32_t* pmc_adr);

int16_t rd_instr_monitor(LibHandle* h, uint32_t kind, const uint8_t* request, uint8_t* status);
int16_t get_pmc_adr_map(LibHandle* h, uint32_t unit_type, uint16_t letter, uint32_t byte, ::PmcAreaRecord* record);
int16_t set_timer_type(LibHandle* h, uint16_t first, uint16_t last, const int16_t* types);
int16_t get_timer_type(LibHandle* h, uint16_t first, uint16_t last, int16_t* types);
int16_t get_pmc_ptr(LibHandle* h, uint16_t area_code, uint32_t first, uint32_t length, PmcPtrRecord* record);

// The barred-P test between a PMC call's begin and end (not exported).
int16_t query_barred_p_address(LibHandle* h, uint32_t pmc_adr);
int16_t pmc_query_barred_p_address_front(uint16_t handle, uint32_t pmc_adr);

}  // namespace pmc

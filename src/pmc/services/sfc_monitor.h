// The PMC's SFC monitor: the diagram memory, the monitor times and their
// status, each one window request on the current PMC path. Replies come
// big-endian and are handed out in host order; nothing else is interpreted.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"

namespace pmc {

// What command 148 sends: a count and the caller's entries, whose numbers
// go out in host order, as many as the exchange buffer holds.
struct SfcStatusRequest {
    uint32_t count;
    const SfcMonitorStatus* entries;
};
uint32_t put_sfc_status_numbers(uint8_t* buffer, uint32_t room, SfcStatusRequest* request);

int16_t get_sfc_diagram_memory(LibHandle* h, uint64_t* first, uint32_t* second);
int16_t get_max_sfc_monitor_time_count(LibHandle* h, uint32_t* count);
int16_t set_sfc_monitor_time(LibHandle* h, uint32_t number, const SfcMonitorTime* record);
int16_t get_sfc_monitor_status(LibHandle* h, SfcMonitorStatus* entries, uint32_t* count);
int16_t get_sfc_monitor_time_information(LibHandle* h, uint32_t selector, SfcMonitorTimeInfo* entries, uint32_t* count);
int16_t reset_sfc_monitor_time(LibHandle* h, uint32_t number);
int16_t delete_sfc_monitor_time(LibHandle* h, uint32_t number);

}  // namespace pmc

// The PMC's signal trace (its specification, sizing, start, abort, status,
// result parameter and result in parts), the trace parameter kept in
// nonvolatile area 513, and raw PMC memory. Every implementation opens and
// closes its PMC call and checks its own arguments: a null pointer gives 5
// with nothing sent.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kTraceParameterArea = 513;

// The path and controller semaphore an id's requests go with: 19 for a
// nonzero id this handle does not hold, 1 for a path outside the node's
// count. Id 0 goes with the current path and semaphore 0 (the controller
// decides).
int16_t perm_object_of(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore);

int16_t get_trace_specification(LibHandle* h, uint32_t* word0, uint32_t* word1, uint32_t* word2);
int16_t is_trace_function_active(LibHandle* h, uint8_t* active);
int16_t get_maximum_trace_frames(LibHandle* h, const TraceParameter* parameter, uint32_t* frames);
int16_t start_trace_function(LibHandle* h, uint32_t id, const TraceParameter* parameter);
int16_t abort_trace_function(LibHandle* h, uint32_t id);
int16_t get_result_trace_parameter(LibHandle* h, uint32_t id, TraceParameter* parameter);
int16_t get_trace_status(LibHandle* h, uint32_t id, TraceStatus* status);
int16_t get_trace_result(LibHandle* h, uint32_t id, uint8_t* result, uint32_t position0, uint32_t position1,
                         uint32_t* result1, uint32_t* result2, uint8_t* data);
int16_t read_trace_parameter(LibHandle* h, TraceParameter* parameter);
int16_t write_trace_parameter(LibHandle* h, const TraceParameter* parameter);

// Forgets the traces this process started (tests: a fresh controller).
void forget_started_traces_for_tests();
// A closing handle's started trace is no longer anybody's to read.
void forget_started_trace(const PmcHandleWorkArea* hwa);

int16_t read_raw_memory(LibHandle* h, uint32_t address, uint32_t length, uint8_t* buffer);
int16_t write_raw_memory(LibHandle* h, uint32_t address, uint32_t length, const uint8_t* data);
int16_t allocate_work_memory(LibHandle* h, uint32_t size, uint32_t* address);

}  // namespace pmc

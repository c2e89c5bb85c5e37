/* PMC signal trace, raw PMC memory and the PMC parameter text. Included by
 * nclink_pmc.h. */
#ifndef NCLINK_PMC_TRACE_H
#define NCLINK_PMC_TRACE_H

#include "nclink_pmc.h"

NCL_EXTERN_C_BEGIN

/* ---- Signal trace ----
 * The trace records travel between the application and the controller byte
 * for byte: the library neither converts nor interprets them. */

typedef struct TraceParameter {
    uint8_t abData[304];
} TraceParameter;

typedef struct TraceStatus {
    uint8_t abData[60];
} TraceStatus;

/* The most data bytes one result part carries; a result has at most 255
 * parts, so pmc_get_trace_result's data buffer needs room for
 * NCL_TRACE_RESULT_MAX bytes unless the caller knows the trace's size. */
#define NCL_TRACE_PART_DATA 464
#define NCL_TRACE_RESULT_MAX (255 * NCL_TRACE_PART_DATA)

#ifdef __cplusplus
static_assert(sizeof(TraceParameter) == 304, "TraceParameter layout");
static_assert(sizeof(TraceStatus) == 60, "TraceStatus layout");
#endif

NCL_API int16_t pmc_get_trace_specification(uint16_t handle, uint32_t* word0, uint32_t* word1, uint32_t* word2);
NCL_API int16_t pmc_is_trace_function_active(uint16_t handle, uint8_t* active);
NCL_API int16_t pmc_get_maximum_trace_frames(uint16_t handle, const TraceParameter* parameter, uint32_t* frames);
NCL_API int16_t pmc_start_trace_function(uint16_t handle, uint32_t id, const TraceParameter* parameter);
NCL_API int16_t pmc_abort_trace_function(uint16_t handle, uint32_t id);
NCL_API int16_t pmc_get_result_trace_parameter(uint16_t handle, uint32_t id, TraceParameter* parameter);
NCL_API int16_t pmc_get_trace_status(uint16_t handle, uint32_t id, TraceStatus* status);
/* data: the parts' data bytes one after the other (see NCL_TRACE_RESULT_MAX). */
NCL_API int16_t pmc_get_trace_result(uint16_t handle, uint32_t id, uint8_t* result, uint32_t position0,
                                     uint32_t position1, uint32_t* result1, uint32_t* result2, uint8_t* data);
NCL_API int16_t pmc_read_trace_parameter(uint16_t handle, TraceParameter* parameter);
NCL_API int16_t pmc_write_trace_parameter(uint16_t handle, const TraceParameter* parameter);

/* ---- Raw PMC memory ---- */

NCL_API int16_t pmc_read_raw_memory(uint16_t handle, uint32_t address, uint32_t length, uint8_t* buffer);
NCL_API int16_t pmc_write_raw_memory(uint16_t handle, uint32_t address, uint32_t length, const uint8_t* data);
NCL_API int16_t pmc_allocate_work_memory(uint16_t handle, uint32_t size, uint32_t* address);

/* ---- PMC parameter text ----
 * The timer, counter, keep relay, data table and extra relay values of the
 * current PMC path as lines of text, read or written in pieces between a
 * start and an end. *length: in the room (reading) or the characters offered
 * (writing); out the bytes written or the characters taken. The text is not
 * zero-terminated. */

NCL_API int16_t pmc_rdprmstart(uint16_t handle);
NCL_API int16_t pmc_rdpmcparam(uint16_t handle, int32_t* length, char* buffer);
NCL_API int16_t pmc_rdprmend(uint16_t handle);
NCL_API int16_t pmc_wrprmstart(uint16_t handle);
NCL_API int16_t pmc_wrpmcparam(uint16_t handle, int32_t* length, const char* text);
NCL_API int16_t pmc_wrprmend(uint16_t handle);

NCL_EXTERN_C_END

#endif

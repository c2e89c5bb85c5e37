// Real-time macro variables and their I/O write enables: the
// implementations behind their exports.
#pragma once

#include <cstdint>

#include "nclink_macros.h"
#include "src/frame/libhandle.h"

namespace macros {

int32_t get_rtmrvars_count(LibHandle* h, uint32_t* count);
int32_t get_rtmrvar_count(LibHandle* h, uint32_t* count);
int32_t read_rtmrvars(LibHandle* h, uint32_t first, uint32_t* count, double* out);
int32_t read_rtmrvar(LibHandle* h, uint32_t first, uint32_t* count, double* out);
int32_t write_rtmrvars(LibHandle* h, uint32_t first, uint32_t* count, double* in);
int32_t write_rtmrvar(LibHandle* h, uint32_t first, uint32_t* count, double* in);
int32_t read_rtm_io_info(LibHandle* h, RtmIoInfoRecord* records, uint16_t kind, uint32_t* count);
int32_t read_rtm_io_range_count(LibHandle* h, uint32_t* number);
int32_t read_rtm_io_enable(LibHandle* h, const RtmIoAddress* a, uint32_t* count, uint8_t* bytes);
int32_t write_rtm_io_enable(LibHandle* h, const RtmIoAddress* a, uint32_t* count, uint8_t* bytes);
int32_t read_rtm_io_enable_bit(LibHandle* h, const RtmIoAddress* a, uint8_t* value);
int32_t write_rtm_io_enable_bit(LibHandle* h, const RtmIoAddress* a, uint8_t* result, uint32_t value);
int32_t read_rtm_io_ranges(LibHandle* h, RtmIoRangeRecord* records, uint32_t start, uint32_t* count);
int32_t write_rtm_io_ranges(LibHandle* h, RtmIoRangeRecord* records, uint32_t start, uint32_t* count);

}  // namespace macros

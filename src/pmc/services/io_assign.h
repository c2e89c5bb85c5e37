// The PMC's I/O assignment (12-byte entries the controller keeps per PMC
// path, read and changed under a permission on it) and its SNP driver
// (status, control, and parameters kept in nonvolatile memory).
#pragma once

#include <cstdint>

#include "nclink_pmc_transfers.h"
#include "src/frame/libhandle.h"

namespace pmc {

constexpr uint32_t kIoAssignTarget = 3;
constexpr uint32_t kIoAssignVersion = 2;
constexpr uint32_t kSnpParamArea = 512;
constexpr uint32_t kRawChunk = 384;

int16_t get_programable_io_channels(LibHandle* h, uint32_t* value);
int16_t get_io_assignment_address(LibHandle* h, uint32_t selector, uint32_t* first, uint32_t* second, uint32_t* third);
int16_t read_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count, IoAssignEntry* entries);
int16_t check_io_assignment_empty(LibHandle* h, uint32_t id, uint32_t value1, uint32_t value2);
int16_t write_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count, const IoAssignEntry* entries);
// `all`: from `first` to the end (count unused).
int16_t delete_io_assignment_data(LibHandle* h, uint32_t id, uint32_t first, int32_t count, bool all);
int16_t write_raw_io_assignment_data(LibHandle* h, uint32_t id, uint32_t value, uint32_t offset, uint32_t length,
                                     const uint8_t* data);
int16_t get_snp_driver_status(LibHandle* h, uint32_t selector, uint32_t* first, uint32_t* second);
int16_t get_snp_communication_status(LibHandle* h, uint32_t kind, SnpCommStatus* status);
int16_t control_snp_driver(LibHandle* h, uint32_t value1, uint32_t value2);
int16_t read_snp_parameter(LibHandle* h, SnpParam* param);
int16_t write_snp_parameter(LibHandle* h, const SnpParam* param);

}  // namespace pmc

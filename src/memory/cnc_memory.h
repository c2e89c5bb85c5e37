// Controller memory as raw data: bus memory at a space and offset, items by
// request at a 32-bit address, the C-executor's SRAM area and information
// records, and the file-SRAM areas. The remote command executor calls the
// item, C-executor and file-SRAM implementations directly.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace memory {

constexpr uint32_t kItemBatch = 128;
constexpr uint32_t kFileSramMaxLength = 960;
constexpr int16_t kCexeInfoKinds = 6;

int16_t read_bus_memory(LibHandle* h, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer);
int16_t write_bus_memory(LibHandle* h, int16_t type, uint16_t space, uint32_t offset, int32_t count, const void* buffer);

int16_t check_cnc_memory_range(int16_t type, uint32_t address, uint32_t count);
int16_t read_cnc_memory(LibHandle* h, int16_t type, uint32_t address, uint32_t count, void* buffer);
int16_t write_cnc_memory(LibHandle* h, int16_t type, uint32_t address, uint32_t count, const void* buffer);
int16_t read_cnc_memory2(LibHandle* h, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode);
int16_t write_cnc_memory2(LibHandle* h, int16_t type, uint32_t address, uint32_t count, const void* buffer,
                          int16_t mode);

int16_t read_cexec_sram_size(LibHandle* h, uint32_t* address, uint32_t* size);
int16_t transfer_cexec_sram(LibHandle* h, int32_t offset, void* buffer, uint32_t* length, int16_t write);
int16_t read_cexec_info(LibHandle* h, int16_t kind, uint32_t record[4]);

int16_t read_file_sram_info(LibHandle* h, uint32_t kind, uint32_t* size);
int16_t read_file_sram_info2(LibHandle* h, uint32_t kind, uint32_t* address, uint32_t* size);
int16_t read_file_sram(LibHandle* h, uint32_t kind, uint32_t offset, int32_t length, void* buffer);
int16_t write_file_sram(LibHandle* h, uint32_t kind, uint32_t offset, int32_t length, const void* buffer);

}  // namespace memory

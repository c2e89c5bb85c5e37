// Data-server files: device information, directory listings, folder and file
// operations and the file-transfer requests, all by class-1 requests.
#pragma once

#include <cstdint>

#include "nclink_memory.h"
#include "src/frame/libhandle.h"

namespace memory {

constexpr uint32_t kDsEntriesPerRequest = 5;
constexpr int16_t kDsMaxEntries = 32;

int16_t read_ds_text(LibHandle* h, uint16_t command, const char* text, uint16_t* word, char* out);
int16_t write_ds_texts(LibHandle* h, uint16_t command, uint32_t arg1, const char* first, const char* second);
int16_t read_ds_device_info(LibHandle* h, int16_t kind, DsDeviceInfo* info);
int16_t read_ds_listing(LibHandle* h, const char* device, const DsListRequest* request, DsListHeader* header,
                        DsFileEntry* entries);
int16_t change_ds_directory(LibHandle* h, const char* device, const char* path, const DsListRequest* request,
                            DsListHeader* header, DsFileEntry* entries);
int16_t rename_ds_file(LibHandle* h, const char* first, const char* second, const char* third);
int16_t request_ds_transfer(LibHandle* h, uint16_t command, int16_t mode, const char* first, const char* second);
int16_t post_ds_buffer(LibHandle* h, uint16_t command, void* buffer);
int16_t ask_ds_state(LibHandle* h, uint16_t command);

}  // namespace memory

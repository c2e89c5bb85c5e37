// Flash-ROM files: the directory, a file copied out as an image (start, read
// in pieces, end), an image written back as a file (start, write in pieces,
// end) and a delete, all over the flash service block. A get or a put holds
// LockCode 0x8003 and keeps the service open from its start to its end.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace files {

constexpr uint32_t kFlashEntryBytes = 28;
constexpr uint32_t kFlashDeviceNameBytes = 16;
constexpr uint32_t kFlashMaxEntries = 128;
constexpr uint32_t kAnyDevice = 0xFFFFFFFF;  // taken as device 0
constexpr int16_t kImageDelivered = -2;

// The caller's name as the 8-byte field, zero-padded; 5 (DetailError 5) for
// a longer name.
int16_t flash_name_field(LibHandle* h, const char* name, uint8_t out[8]);

// The device name then at most `count` 28-byte entries from entry `first`;
// out holds 16 + count x 28 bytes; count gives the number written.
int16_t read_flash_directory(LibHandle* h, uint32_t device, uint32_t first, uint32_t* count, char* out);
int16_t start_flash_file_get(LibHandle* h, uint32_t device, const uint8_t name[8], uint32_t* size);
int16_t read_flash_image(LibHandle* h, uint32_t* length, void* buffer);
int16_t end_flash_file_get(LibHandle* h);
int16_t start_flash_file_put(LibHandle* h, uint32_t device);
int16_t write_flash_image(LibHandle* h, uint32_t* length, const void* buffer);
int16_t end_flash_file_put(LibHandle* h);
int16_t remove_flash_file(LibHandle* h, uint32_t device, const uint8_t name[8]);
// A transfer call failed on the link: the transfer cannot go on soundly, so
// it ends here, the service closed where the link allows and its lock given
// back (a link that reads alive again gives up nothing else the handle keeps).
void end_flash_transfer_after_fault(LibHandle* h);

}  // namespace files

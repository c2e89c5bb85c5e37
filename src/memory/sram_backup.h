// The controller's SRAM as one backup file, read through the upload stream;
// the gateway reads the same file and tracks it with the handle's transfer
// state.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/datatables/flash_block.h"

namespace memory {

struct SramBackupEntry {
    uint32_t number;
    char device_name[16];
    uint32_t size;
    uint32_t file_count;
    char file_name[16];
};

// The handle's transfer state while the gateway reads the backup: the
// flash transfers' own state, so a flash get or put and the backup exclude
// each other on one handle.
constexpr uint8_t kTransferSramBackup = files::kSramUpload;

int16_t read_sram_backup_info(LibHandle* h, uint32_t* count, SramBackupEntry* entry);
int16_t start_sram_backup(LibHandle* h);
int16_t read_sram_backup(LibHandle* h, uint16_t* more, void* buffer, uint32_t* length);
int16_t end_sram_backup(LibHandle* h);

int16_t start_sram_backup_upload(LibHandle* h, uint32_t, uint32_t);
int16_t read_sram_backup_data(LibHandle* h, uint32_t* length, void* buffer);
int16_t end_sram_backup_upload(LibHandle* h);

}  // namespace memory

// The USB-memory file service: listings, searches, folders, removes and
// renames through the USB command block.
#pragma once

#include <cstdint>

#include "nclink_files.h"
#include "src/frame/libhandle.h"

namespace files {

enum class UsbSelector : uint8_t { DeviceInfo = 0, List = 1, MakeFolder = 2, RemoveFolder = 3, Remove = 4,
                                   Rename = 5, Check = 6, Search = 8 };

struct UsbCall {
    const char* path = nullptr;      // at most 256 bytes are looked at
    const char* second = nullptr;    // new name (rename)
    UsbFileListRequest* list = nullptr;
    UsbFileListHeader* header = nullptr;
    UsbFileEntry* entries = nullptr;
    UsbFileSearchRequest* search = nullptr;
    uint32_t* index = nullptr;
    uint8_t* answer = nullptr;
};

int16_t run_usb_service(LibHandle* h, UsbSelector selector, const UsbCall& call);

// The path as the controller is given it (256 bytes, NUL-padded): 0, or 5
// with the DetailError of the refusal.
int16_t check_usb_path(LibHandle* h, const char* path, char out[256], uint32_t* length);

}  // namespace files

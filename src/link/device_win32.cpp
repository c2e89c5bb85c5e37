// The real link driver, opened as a device by name. Every transfer is one
// synchronous ReadFile or WriteFile whose OVERLAPPED record carries the link
// address (Offset) and the node (OffsetHigh).
#include <windows.h>

#include "src/link/link_backend.h"

namespace linkb {
namespace {

void* dev_open(void*, const char* name) {
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : static_cast<void*>(h);
}

void dev_close(void*, void* device) { CloseHandle(static_cast<HANDLE>(device)); }

OVERLAPPED transfer_record(uint32_t address, uint32_t node) {
    OVERLAPPED ov{};
    ov.Offset = address;
    ov.OffsetHigh = node;
    return ov;
}

bool dev_read(void*, void* device, uint32_t address, uint32_t node, void* buffer, uint32_t length) {
    OVERLAPPED ov = transfer_record(address, node);
    DWORD done = 0;
    return ReadFile(static_cast<HANDLE>(device), buffer, length, &done, &ov) && done == length;
}

bool dev_write(void*, void* device, uint32_t address, uint32_t node, const void* buffer, uint32_t length) {
    OVERLAPPED ov = transfer_record(address, node);
    DWORD done = 0;
    return WriteFile(static_cast<HANDLE>(device), buffer, length, &done, &ov) && done == length;
}

bool dev_control(void*, void* device, uint32_t code, const void* in, uint32_t in_length, void* out,
                 uint32_t out_length, uint32_t* returned) {
    DWORD done = 0;
    const BOOL ok = DeviceIoControl(static_cast<HANDLE>(device), code, const_cast<void*>(in), in_length, out,
                                    out_length, &done, nullptr);
    if (returned != nullptr) *returned = done;
    return ok != FALSE;
}

const Backend kDevice = {dev_open, dev_close, dev_read, dev_write, dev_control, nullptr};

}  // namespace

const Backend& default_backend() { return kDevice; }

}  // namespace linkb

// Other programs' mappings and windows on Windows.
#include <windows.h>

#include <cstring>
#include <string>

#include "src/platform/platform.h"

namespace plat {

namespace {
volatile LONG g_attempts = 0;
HWND as_hwnd(WindowHandle w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); }
}  // namespace

bool open_foreign_mapping(const char* name, ForeignView* view) {
    InterlockedIncrement(&g_attempts);
    std::memset(view, 0, sizeof *view);
    const std::string full = std::string(object_prefix() != nullptr ? object_prefix() : "") + name;
    HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, full.c_str());
    if (m == nullptr) return false;
    void* p = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    if (p == nullptr) {
        CloseHandle(m);
        return false;
    }
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(p, &info, sizeof info) == 0) {
        UnmapViewOfFile(p);
        CloseHandle(m);
        return false;
    }
    view->data = p;
    view->size = info.RegionSize;
    view->handles[0] = m;
    view->handles[1] = p;
    return true;
}

void close_foreign_mapping(ForeignView* view) {
    if (view->handles[1] != nullptr) UnmapViewOfFile(view->handles[1]);
    if (view->handles[0] != nullptr) CloseHandle(static_cast<HANDLE>(view->handles[0]));
    std::memset(view, 0, sizeof *view);
}

uint32_t foreign_mapping_attempts() { return static_cast<uint32_t>(g_attempts); }

bool send_window_message(WindowHandle window, uint32_t msg, uint64_t wparam, int64_t lparam, uint64_t* answer) {
    DWORD_PTR result = 0;
    const LRESULT ok = SendMessageTimeoutA(as_hwnd(window), msg, static_cast<WPARAM>(wparam),
                                           static_cast<LPARAM>(lparam), SMTO_BLOCK, kWindowMessageTimeoutMs, &result);
    if (ok == 0) return false;
    *answer = result;
    return true;
}

void show_window(WindowHandle window, int32_t command) { ShowWindow(as_hwnd(window), command); }

bool is_window(WindowHandle window) { return IsWindow(as_hwnd(window)) != FALSE; }

}  // namespace plat

// Loads the built shared library by name at run time, as a client would, and
// finds every export that the family headers declare; then makes one call
// that needs no controller and unloads the library again.
//
// The names come from the NCL_API declarations of include/*.h, extracted by
// CMake into ncl_header_exports.inc. With no link driver (Windows) and no
// simulator program serving the shared-memory link (Linux), opening a handle
// on node 0 must fail with -3. A simulator program serves the production
// link only while it holds the link's turn, so on Linux the open waits for
// that turn: then nobody serves it.
#include <cstdint>
#include <cstdio>

#include "nclink_cnc.h"
#include "tests/support/production_link.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

const char* const kHeaderExports[] = {
#define NCL_HEADER_EXPORT(name) #name,
#include "ncl_header_exports.inc"
#undef NCL_HEADER_EXPORT
    nullptr};

int g_failed = 0;
int g_passed = 0;

void check(bool ok, const char* what, const char* detail = "") {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s %s\n", what, detail);
    }
}

#ifdef _WIN32
const char* const kLibName = "nclink.dll";
void* open_lib() { return reinterpret_cast<void*>(LoadLibraryA(kLibName)); }
void* find(void* lib, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
bool close_lib(void* lib) { return FreeLibrary(static_cast<HMODULE>(lib)) != 0; }
bool still_loaded() { return GetModuleHandleA(kLibName) != nullptr; }
const char* last_error() {
    static char text[64];
    std::snprintf(text, sizeof text, "(error %lu)", static_cast<unsigned long>(GetLastError()));
    return text;
}
#else
const char* const kLibName = NCL_SHARED_LIB_PATH;
void* open_lib() { return dlopen(kLibName, RTLD_NOW | RTLD_LOCAL); }
void* find(void* lib, const char* name) { return dlsym(lib, name); }
bool close_lib(void* lib) { return dlclose(lib) == 0; }
bool still_loaded() {
    void* again = dlopen(kLibName, RTLD_NOW | RTLD_NOLOAD);
    if (again != nullptr) {
        dlclose(again);
        return true;
    }
    return false;
}
const char* last_error() {
    const char* e = dlerror();
    return e != nullptr ? e : "";
}
#endif

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("loading %s\n", kLibName);
    void* lib = open_lib();
    if (lib == nullptr) {
        std::printf("FAILED: cannot load %s %s\n0 passed, 1 failed\n", kLibName, last_error());
        return 1;
    }

    int names = 0;
    for (const char* const* name = kHeaderExports; *name != nullptr; ++name) {
        ++names;
        check(find(lib, *name) != nullptr, "export not found:", *name);
    }
    check(names > 0, "no NCL_API declarations found in include/*.h");
    std::printf("looked up %d exports of the family headers\n", names);

    using AllocFn = decltype(&cnc_allclibhndl2);
    using FreeFn = decltype(&cnc_freelibhndl);
    auto alloc = reinterpret_cast<AllocFn>(find(lib, "cnc_allclibhndl2"));
    auto release = reinterpret_cast<FreeFn>(find(lib, "cnc_freelibhndl"));
    if (alloc != nullptr) {
#ifdef _WIN32
        const ncltest::ProductionLinkTurn turn(nullptr);
#else
        const ncltest::ProductionLinkTurn turn(NCL_PRODUCTION_LINK_LOCK);
#endif
        check(turn.held(), "could not take the production link's turn:", NCL_PRODUCTION_LINK_LOCK);
        uint16_t handle = 0;
        int16_t rc = alloc(0, &handle);
        std::printf("cnc_allclibhndl2(0, &h) = %d\n", rc);
        char detail[64];
        std::snprintf(detail, sizeof detail, "(got %d, want -3)", rc);
        check(rc == -3, "cnc_allclibhndl2 without a controller", detail);
        if (rc == 0 && release != nullptr) {
            release(handle);
        }
    }

    check(close_lib(lib), "unloading the library failed", last_error());
    check(!still_loaded(), "the library stayed loaded after unloading it");

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

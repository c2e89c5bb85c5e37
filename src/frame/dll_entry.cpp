// Load and unload of the shared library. Only the shared library contains
// this file: the static core that tests link is attached and detached by the
// tests themselves.
#include "src/frame/attach.h"
#include "src/platform/platform.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            plat::use_loader_thread_detach();
            return frame::process_attach() ? TRUE : FALSE;
        // Under the loader lock: nothing waits, neither for the controller
        // nor for GlobalLibLock.
        case DLL_THREAD_DETACH: frame::thread_detach(GetCurrentThreadId(), true); break;
        // A non-null reserved pointer means the process is ending rather than
        // the library being unloaded.
        case DLL_PROCESS_DETACH: frame::process_detach(reserved != nullptr); break;
        default: break;
    }
    return TRUE;
}

#else

__attribute__((constructor)) static void library_loaded() { frame::process_attach(); }
// Runs at dlclose and at process exit alike: at exit other threads may still
// be inside the library, so only an unload closes and frees everything.
__attribute__((destructor)) static void library_unloaded() { frame::process_detach(plat::process_exiting()); }

#endif

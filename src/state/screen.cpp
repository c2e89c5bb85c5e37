// The screen-display program's window control, the screen select and the
// print-file name.
#include "src/state/screen.h"

#include <cstdio>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace screen {

namespace {

using frame::kNotAvailable;
using frame::kOk;

// Sends one message; delivered means answered, and answered 0 in its low 32
// bits. A handle that names no window gets nothing.
int16_t deliver(plat::WindowHandle window, uint32_t msg, uint64_t wparam, int64_t lparam) {
    if (!plat::is_window(window)) return kNotAvailable;
    uint64_t answer = 1;
    if (!plat::send_window_message(window, msg, wparam, lparam, &answer)) return kNotAvailable;
    return static_cast<uint32_t>(answer) == 0 ? kOk : kNotAvailable;
}

}  // namespace

int16_t wait_display_window(LibHandle* h, plat::WindowHandle* window, uint32_t timeout_ms, uint32_t* elapsed) {
    char name[64];
    std::snprintf(name, sizeof name, "Ovarn Veduta - Node %d", static_cast<int>(h->wNode));
    const uint32_t start = frame::read_tick_count();
    for (;;) {
        *elapsed = frame::read_tick_count() - start;
        plat::ForeignView view;
        if (plat::open_foreign_mapping(name, &view)) {
            // The first 8 bytes hold the window; a shorter view holds none.
            const bool whole = view.size >= sizeof(uint64_t);
            uint64_t w = 0;
            if (whole) std::memcpy(&w, view.data, sizeof w);
            plat::close_foreign_mapping(&view);
            if (whole) {
                *window = w;
                return kOk;
            }
        }
        if (*elapsed >= timeout_ms) return kNotAvailable;
        frame::sleep_ms(kWindowPollMs);
    }
}

int16_t send_screen_select(LibHandle* h, uint16_t screen) {
    frame::MailboxRequest q = frame::make_request(1, kScreenSelectCommand, screen);
    return frame::exchange_request(h, &q, nullptr, 0);
}

int16_t change_display_app_state(LibHandle* h, int16_t mode, uint16_t screen, uint32_t show_cmd, uint32_t timeout_s) {
    frame::reset_call_context(h);
    // Seconds to milliseconds without wrapping.
    const uint64_t ms = uint64_t{timeout_s} * 1000;
    const uint32_t timeout_ms = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
    plat::WindowHandle window = 0;
    uint32_t elapsed = 0;
    if (wait_display_window(h, &window, timeout_ms, &elapsed) != kOk) return kNotAvailable;
    switch (mode) {
        case 0: return deliver(window, kMsgClose, 0, 0);
        case 1: {
            // A window that only just appeared gets time to come up.
            if (elapsed > kWindowPollMs) frame::sleep_ms(kLateWindowPauseMs);
            const int16_t r = send_screen_select(h, screen);
            if (plat::is_window(window)) plat::show_window(window, static_cast<int32_t>(show_cmd));
            return r;
        }
        case 2:
            return deliver(window, kMsgState, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(show_cmd))),
                           0);
        default: return frame::kBadAttribute;
    }
}

int16_t send_display_app_message(LibHandle* h, int16_t msg_kind, uintptr_t wparam, uint32_t lparam) {
    frame::reset_call_context(h);
    plat::WindowHandle window = 0;
    uint32_t elapsed = 0;
    if (wait_display_window(h, &window, kMessageWaitMs, &elapsed) != kOk) return kNotAvailable;
    if (msg_kind != 0 && msg_kind != 1) return frame::kBadAttribute;
    if (lparam > kMaxAppLparam) return frame::kBadNumber;
    return deliver(window, kMsgApp + static_cast<uint32_t>(msg_kind), wparam, lparam);
}

int16_t set_current_screen(LibHandle* h, uint16_t screen) {
    frame::reset_call_context(h);
    return send_screen_select(h, screen);
}

int16_t read_print_file_name(LibHandle* h, char* file_name) {
    frame::reset_call_context(h);
    char name[64];
    std::snprintf(name, sizeof name, "File Name for BPRNT/DPRNT - node %d", static_cast<int>(h->wNode));
    plat::ForeignView view;
    if (!plat::open_foreign_mapping(name, &view)) return kNotAvailable;
    // Another program's bytes: the name with its NUL inside the view and
    // inside the caller's 260 bytes, or nothing.
    const size_t limit = view.size < kPrintNameBytes ? view.size : kPrintNameBytes;
    const void* nul = std::memchr(view.data, '\0', limit);
    int16_t r = kNotAvailable;
    if (nul != nullptr) {
        std::memcpy(file_name, view.data, static_cast<size_t>(static_cast<const char*>(nul) - static_cast<const char*>(view.data)) + 1);
        r = kOk;
    }
    plat::close_foreign_mapping(&view);
    return r;
}

}  // namespace screen

using frame::guarded;

NCL_API int16_t cnc_zhqstatchg(uint16_t handle, int16_t mode, uint16_t screen, uint32_t show_cmd, uint32_t timeout_s) {
    return guarded(handle, NCL_GUARD(cnc_zhqstatchg), [&](LibHandle* h) {
        return screen::change_display_app_state(h, mode, screen, show_cmd, timeout_s);
    });
}

NCL_API int16_t cnc_zhqmnghwnd(uint16_t handle, int16_t msg_kind, uintptr_t wparam, uint32_t lparam) {
    return guarded(handle, NCL_GUARD(cnc_zhqmnghwnd),
                   [&](LibHandle* h) { return screen::send_display_app_message(h, msg_kind, wparam, lparam); });
}

NCL_API int16_t cnc_setcurscrn(uint16_t handle, uint16_t screen) {
    return guarded(handle, NCL_GUARD(cnc_setcurscrn), [&](LibHandle* h) { return screen::set_current_screen(h, screen); });
}

NCL_API int16_t cnc_getprntname(uint16_t handle, char* file_name) {
    return guarded(handle, NCL_GUARD(cnc_getprntname), [&](LibHandle* h) -> int16_t {
        if (file_name == nullptr) return frame::kBadData;
        return screen::read_print_file_name(h, file_name);
    });
}

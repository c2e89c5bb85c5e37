// The screen-display program's window and the print-file name: what the
// display program and the print-output program publish in named mappings
// per node, and the controller's screen select.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/platform/platform.h"

namespace screen {

constexpr uint16_t kScreenSelectCommand = 0x2142;
constexpr uint32_t kWindowPollMs = 32;
constexpr uint32_t kLateWindowPauseMs = 500;
constexpr uint32_t kMessageWaitMs = 3000;
constexpr uint32_t kMsgClose = 16;
constexpr uint32_t kMsgState = 0x80C8;
constexpr uint32_t kMsgApp = 0x8064;
constexpr uint32_t kMaxAppLparam = 16383;
constexpr uint32_t kPrintNameBytes = 260;

// 0 with the published window, or 1 when the mapping did not appear within
// `timeout_ms` (0: one try); `elapsed` the milliseconds waited.
int16_t wait_display_window(LibHandle* h, plat::WindowHandle* window, uint32_t timeout_ms, uint32_t* elapsed);
int16_t send_screen_select(LibHandle* h, uint16_t screen);

int16_t change_display_app_state(LibHandle* h, int16_t mode, uint16_t screen, uint32_t show_cmd, uint32_t timeout_s);
int16_t send_display_app_message(LibHandle* h, int16_t msg_kind, uintptr_t wparam, uint32_t lparam);
int16_t set_current_screen(LibHandle* h, uint16_t screen);
int16_t read_print_file_name(LibHandle* h, char* file_name);

}  // namespace screen

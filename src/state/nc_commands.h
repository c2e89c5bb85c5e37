// NC commands and operator input: one fixed request each.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

int16_t start_nc_command(LibHandle* h, const char* text, uint32_t length);
int16_t stop_nc_command(LibHandle* h);
int16_t get_display_mode(LibHandle* h, uint16_t* mode);
int16_t send_key(LibHandle* h, const uint8_t* key);
int16_t send_pwoff_alarm_request(LibHandle* h);

}  // namespace state

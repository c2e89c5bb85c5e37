// Operation commands: one request each, without payload.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

int16_t send_start_request(LibHandle* h);
int16_t send_reset_request(LibHandle* h);
int16_t send_reset2_request(LibHandle* h);
// Only id 0 (every alarm) is known; another id gives 4 before any request.
int16_t clear_alarms(LibHandle* h, int16_t id);
int16_t send_tpnlcalib_request(LibHandle* h, int16_t value);

}  // namespace state

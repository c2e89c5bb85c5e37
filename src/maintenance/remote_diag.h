// Remote diagnosis: start, stop, read and change the inquiry, one request
// each on mailbox class 1. The 52-byte area goes out zeroed and comes back
// with the controller's answer.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace maintenance {

constexpr uint32_t kRemoteDiagnosisArea = 52;

int16_t start_remote_diagnosis(LibHandle* h, int8_t selector, int16_t value, uint8_t area[kRemoteDiagnosisArea]);
int16_t stop_remote_diagnosis(LibHandle* h, int8_t selector, int16_t value);
int16_t read_remote_diagnosis(LibHandle* h, int8_t selector, uint16_t* word, uint8_t area[kRemoteDiagnosisArea]);
int16_t change_remote_inquiry(LibHandle* h, int8_t selector, int16_t value);

}  // namespace maintenance

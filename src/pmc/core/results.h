// Result codes of the PMC part beyond those the frame defines.
#pragma once

#include <cstdint>

#include "src/frame/results.h"

namespace pmc {

constexpr int16_t kOk = 0;
constexpr int16_t kNotConfigured = 1;    // no such PMC path, unit or command
constexpr int16_t kTooLong = 2;          // a length, room or reply too long for its buffer
constexpr int16_t kOutOfRange = 3;
constexpr int16_t kRefused = 4;
constexpr int16_t kBadData = 5;
constexpr int16_t kNothingThere = 6;
constexpr int16_t kNoPmcPath = 11;       // node set-up found no usable path count
constexpr int16_t kVersionChanged = 13;
constexpr int16_t kWindowNotObtained = -1;
constexpr int16_t kFailed = frame::kSystemError;         // -6
constexpr int16_t kNoWindow = frame::kControllerData;    // -7
constexpr int16_t kMutexError = frame::kLockError;       // -101

}  // namespace pmc

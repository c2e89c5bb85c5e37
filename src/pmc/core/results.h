// Result codes of the PMC part beyond those the frame defines.
#pragma once

#include <cstdint>

#include "src/frame/permission_result.h"
#include "src/frame/results.h"

namespace pmc {

constexpr int16_t kOk = 0;
constexpr int16_t kNotConfigured = 1;    // no such PMC path, unit or command
constexpr int16_t kTooLong = 2;          // a length, room or reply too long for its buffer
constexpr int16_t kOutOfRange = 3;
// The area (its letter, its record on the path) is not there, or it does
// not allow the access asked for.
constexpr int16_t kNoSuchArea = 4;
constexpr int16_t kRefused = kNoSuchArea;  // the older name, still used by the handle-less queries
constexpr int16_t kBadData = 5;
constexpr int16_t kNothingThere = 6;
constexpr int16_t kNoPmcPath = 11;       // node set-up found no usable path count
constexpr int16_t kVersionChanged = 13;
constexpr int16_t kPermissionRefused = frame::kPermissionRefused;  // 19
constexpr int16_t kWindowNotObtained = -1;
constexpr int16_t kFailed = frame::kSystemError;         // -6
// The controller lacks what a request needs: the PMC window, an object
// version table or entry, a control table, an object's address pair.
constexpr int16_t kNoSuchTable = frame::kControllerData;  // -7
constexpr int16_t kMutexError = frame::kLockError;       // -101

}  // namespace pmc

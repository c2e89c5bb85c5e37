// Result codes of the library, as the exports return them.
#pragma once

#include <cstdint>

namespace frame {

constexpr int16_t kOk = 0;
constexpr int16_t kNotAvailable = 1;
constexpr int16_t kBadLength = 2;
constexpr int16_t kBadNumber = 3;
constexpr int16_t kBadAttribute = 4;
constexpr int16_t kBadData = 5;
constexpr int16_t kNoCapability = 6;
constexpr int16_t kCallAgain = 10;  // a stream call moved nothing yet: call again
constexpr int16_t kBadPath = 11;

constexpr int16_t kBusy = -1;
constexpr int16_t kStreamEnded = -2;  // a stream's normal end
constexpr int16_t kNodeError = -3;
constexpr int16_t kLinkFault = -4;
constexpr int16_t kLinkState = -5;
constexpr int16_t kSystemError = -6;
constexpr int16_t kControllerData = -7;
constexpr int16_t kBadHandle = -8;
constexpr int16_t kLinkDown = -9;
constexpr int16_t kLinkOther = -10;
constexpr int16_t kLinkBit0 = -11;
constexpr int16_t kLockError = -101;
constexpr int16_t kMemoryError = -102;

}  // namespace frame

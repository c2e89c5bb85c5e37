// The result of every PMC service whose permission id does not allow what
// it asks (not held by the handle, another object or path, another mode).
#pragma once

#include <cstdint>

namespace frame {

constexpr int16_t kPermissionRefused = 19;

}  // namespace frame

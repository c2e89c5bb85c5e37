#include "src/state/items.h"

#include "src/frame/results.h"

namespace state {

int16_t check_items(int16_t number, uint32_t max, uint32_t* count, int16_t bad_number, ItemRange* range) {
    if (number >= 1 && static_cast<uint32_t>(number) <= max) {
        if (*count < 1) return frame::kBadLength;
        *count = 1;
        *range = ItemRange{number - 1, 1};
        return frame::kOk;
    }
    if (number == kAllItems) {
        if (*count < max) return frame::kBadLength;
        *count = max;
        *range = ItemRange{0, max};
        return frame::kOk;
    }
    return bad_number;
}

}  // namespace state

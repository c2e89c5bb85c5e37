#include "src/state/items.h"

#include "src/datatables/readers.h"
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

int16_t check_spindle_items(LibHandle* h, int16_t spindle, uint32_t max, uint32_t* count, int16_t bad_number,
                            ItemRange* range, int32_t* path) {
    if (spindle != 0) return check_items(spindle, max, count, bad_number, range);
    if (*count < 1) return frame::kBadLength;
    *count = 1;
    int32_t current = 0;
    const int32_t r = dt::read_dt_current_spindle(&current, path, h, *path);
    if (r == dt::kOutOfRange) return frame::kBadAttribute;
    if (r != dt::kDone) return frame::kControllerData;
    *range = ItemRange{current, 1};
    return frame::kOk;
}

}  // namespace state

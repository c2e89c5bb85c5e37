// The handle's DetailError pair, and an argument refused with 5 that it
// explains.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/results.h"

namespace frame {

inline void set_detail_error(LibHandle* h, uint16_t number, uint16_t data_number = 0) {
    h->DetailError.wNumber = number;
    h->DetailError.wDataNumber = data_number;
}

// The detail number names the fault; the data number is left as it was.
inline int16_t refuse_with_detail(LibHandle* h, uint16_t number) {
    h->DetailError.wNumber = number;
    return kBadData;
}

// The detail number names the fault, the data number the record that has it.
inline int16_t refuse_with_detail(LibHandle* h, uint16_t number, uint16_t data_number) {
    h->DetailError.wNumber = number;
    h->DetailError.wDataNumber = data_number;
    return kBadData;
}

}  // namespace frame

// The PMC's detail pair of a refused or failed call, kept in the handle's
// PMC work area.
#pragma once

#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

inline void set_pmc_detail(PmcHandleWorkArea* hwa, uint16_t number, uint16_t data = 0) {
    hwa->wDetailNumber = number;
    hwa->wDetailData = data;
}

}  // namespace pmc

// The PMC's drawing-symbol font, a constant of the library.
#pragma once

#include "nclink_pmc.h"

namespace pmc {

const PmcFontInformation* pmc_font();

}  // namespace pmc

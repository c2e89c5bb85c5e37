// The command table of the PMC records, in the row vocabulary of the CNC
// records (src/frame/remote_rows.h): per command its implementation, the
// reply room it needs, the request payload and text it reads, and its
// conversions between the wire's big-endian records and the
// implementations' host order. The same runner applies both tables.
#pragma once

#include <cstdint>
#include <span>

#include "src/frame/remote_rows.h"

namespace pmc {

// Null for a command that has no row.
const gateway::RowSpec* find_pmc_record_row(uint16_t command);
// Every row, in command order (tests and the table lint).
std::span<const gateway::RowSpec> pmc_record_rows();

}  // namespace pmc

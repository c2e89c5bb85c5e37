// OR, AND and XOR of a mask into the byte that holds a PMC or virtual I/O
// address. Each changed bit is one byte written into the area's bit image
// (0xFF sets, 0x00 clears), so bits the mask leaves alone keep what others
// write to them meanwhile; the byte itself is then read back. XOR decides
// every toggled bit from one reading before its writes and is not atomic.
// Areas that refuse bit writes (read-only without range writes, or without
// bit access) refuse these with 4.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace pmc {

enum class LogicOp : uint8_t { Or, And, Xor };

int16_t logic_pmc_adr_bits(LibHandle* h, LogicOp op, uint32_t pmc_adr, uint8_t mask, uint8_t* byte);
int16_t logic_vio_adr_bits(LibHandle* h, LogicOp op, uint32_t vio_adr, uint8_t mask, uint8_t* byte);

}  // namespace pmc

// The two searches the controller runs over the sequence program: the
// cross reference (where an address or instruction is used) and the
// multiple-write check (signals written more than once). A search is named
// by the id of a work permission on it; the controller keeps its state.
#pragma once

#include <cstdint>

#include "nclink_pmc_transfers.h"
#include "src/frame/libhandle.h"

namespace pmc {

constexpr uint32_t kXrefTarget = 162;
constexpr uint32_t kMultiCheckTarget = 165;
constexpr uint32_t kSeqProgramTarget = 6;

// Key words: two for an address, three for an instruction.
int16_t start_xref(LibHandle* h, uint32_t search, uint32_t program, const uint32_t* keys, bool instruction);
int16_t get_xref_status(LibHandle* h, uint32_t search, uint8_t* status);
int16_t get_xref_address_result(LibHandle* h, uint32_t search, XrefAddressResult* result);
int16_t get_xref_instruction_result(LibHandle* h, uint32_t search, uint8_t* data);

// kind 1: coils, 2: instructions.
enum class CheckKind : uint32_t { kCoil = 1, kInstruction = 2 };
int16_t start_multiple_check(LibHandle* h, uint32_t search, CheckKind kind, const uint8_t (&param)[16], uint32_t last,
                             bool negative);
int16_t get_multiple_check_result(LibHandle* h, uint32_t search, CheckKind kind, uint32_t count, uint32_t option,
                                  MultiCheckResult* result);
int16_t abort_multiple_write_check(LibHandle* h, uint32_t search);

}  // namespace pmc

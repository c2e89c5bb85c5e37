// The command table of the PMC records: per command its implementation, the
// reply room it needs, the request payload it reads, and its conversions
// between the wire's big-endian records and the implementations' host order.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace pmc {

// What one command sees: the arguments in host order, an aligned copy of the
// request payload (converted where the command says so, and followed by a
// zero byte) and an aligned, zeroed reply area of at least the command's room.
struct PmcRecordCall {
    LibHandle* h;
    uint32_t a1, a2, a3, a4;
    uint8_t* in;
    uint32_t in_length;
    uint8_t* out;
    uint32_t out_length;  // set by the command: the reply's bytes
};

struct PmcRecordRow {
    uint16_t command;
    // Reply bytes the room left must hold (64 bits: products of arguments).
    uint64_t (*room)(const PmcRecordCall& c);
    // Request payload bytes the command reads; null: none.
    uint64_t (*reads)(const PmcRecordCall& c);
    // The payload is a text that must end within its bytes.
    bool text;
    // Converts the payload copy from big-endian before the call; null: none.
    void (*convert_in)(PmcRecordCall& c);
    int16_t (*run)(PmcRecordCall& c);
};

// Null for a command that has no row.
const PmcRecordRow* find_pmc_record_row(uint16_t command);
// Every row, in command order (tests).
const PmcRecordRow* pmc_record_rows(uint32_t* count);

}  // namespace pmc

// Exports that are one request each: a row says the command, the mailbox
// class, where each argument comes from, how the payload is laid out from
// the input words and how the answer lands in the output record; one
// function runs every row. Whether an export needs the extended-function
// flag is its capability row's business, not the relay's.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/record_codec.h"

namespace frame::relay {

// Where an argument comes from: an input word (index 0..7) or a constant.
struct Arg {
    int8_t input = -1;  // -1: the constant (an argument a row leaves out is 0)
    int32_t value = 0;
};
constexpr Arg in(int8_t i) { return Arg{i, 0}; }
constexpr Arg constant(int32_t v) { return Arg{-1, v}; }
constexpr Arg kZero = Arg{-1, 0};

constexpr uint32_t kMaxInputs = 8;

struct Row {
    uint16_t cls;
    uint16_t command;
    Arg args[3];
    uint16_t type;           // element type sent
    int16_t count;           // element count sent
    uint16_t payload_bytes;  // bytes of the request payload (zeroed, then laid out)
    codec::Table request;    // payload fields from the input words (host offset = 4 x word)
    uint16_t answer_bytes;   // room for the answer: a longer answer is -7 from the exchange
    codec::Table answer;     // answer fields into the output record
    bool answer_sign_extend; // Signed answer fields sign-extended (else zero-extended)
    // Byte order of payload and answer fields: big-endian for byte payloads,
    // the host's for 32-bit value payloads (the exchange turns those).
    codec::Order order = codec::Order::Big;
};

// Runs one row: resets the call context, builds arguments and payload from
// `inputs` (nin words), exchanges, and on success decodes the answer into
// `out` (out_size bytes). *answered (optional) receives the element count
// standing in the request after the exchange, *answer_bytes (optional) the
// bytes the answer's payload holds.
int16_t run(LibHandle* h, const Row& row, const uint32_t* inputs, uint32_t nin, void* out, uint32_t out_size,
            int16_t* answered = nullptr, uint32_t* answer_bytes = nullptr);

// The raw form for rows whose answer a caller reads itself: the payload
// buffer (at least max(payload_bytes, answer_bytes)) stays with the caller.
int16_t exchange_row(LibHandle* h, const Row& row, const uint32_t* inputs, uint32_t nin, uint8_t* buffer,
                     uint32_t capacity, int16_t* answered = nullptr, uint32_t* answer_bytes = nullptr);

}  // namespace frame::relay

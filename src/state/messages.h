// Operator messages: the presence table and one text per message type.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/state/records.h"

namespace state {

// `count` in: the room of `records`; out: the records stored.
int16_t read_operator_messages(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                               OperatorMessageRecord* records);
int16_t read_operator_messages3(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                                OperatorMessageRecord* records);
int16_t read_opmsg_by_request(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                              OperatorMessageRecord* records);
int16_t read_opmsg_by_status(LibHandle* h, uint32_t first, int16_t number, uint32_t* count,
                             OperatorMessageRecord* records);

}  // namespace state

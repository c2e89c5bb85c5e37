// One PMC record of a gateway batch, run on the same implementations as the
// pmc_ exports with the gateway's work area standing in for a handle.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace pmc {

constexpr uint32_t kRemoteRequestHeader = 28;
constexpr uint32_t kRemoteResponseHeader = 16;
constexpr int16_t kRecordWritten = 0;
constexpr int16_t kRecordNoRoom = 1;
constexpr int16_t kRecordShort = 2;

// 0 when a response record was written, 1 when `room` cannot hold it, 2
// when the record's length words do not hold (28 <= length <= 3004, the
// payload inside the record) or the request payload is shorter than its
// command reads. The request header (and the payloads a command converts)
// are put into host order in place. Nothing is allocated; the copies of the
// record are wiped. A link failure inside a command gives back the work
// area's PMC mutexes and raises frame::LinkDownException to the caller
// (PmcProcessCB gives it as the link's error).
int16_t process_pmc_record(LibHandle* work, uint8_t* request, uint8_t* response, uint32_t room);

}  // namespace pmc

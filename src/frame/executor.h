// Batches of remote command records: big-endian request records in, one
// big-endian response record per executed request out.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/remote_rows.h"

namespace gateway {

constexpr uint32_t kRequestHeaderBytes = 28;
constexpr uint32_t kResponseHeaderBytes = 16;
constexpr uint32_t kMaxRequestRecord = 3004;  // what the alignment scratch can hold
constexpr uint32_t kResponseBudget = 2908;    // all response records of one batch
constexpr uint32_t kResponseBufferBytes = 2 + kResponseBudget;
constexpr uint32_t kAlignScratchBytes = 3008;
constexpr uint16_t kPmcRecordClass = 2;
constexpr int16_t kBatchStopped = -17;

// Executor codes that end a batch.
constexpr int16_t kNoRoom = 1;
constexpr int16_t kShortRequest = 2;

// Offsets of the record headers.
namespace req {
constexpr uint32_t kLength = 0, kClass = 2, kPath = 4, kCommand = 6, kArg1 = 8, kArg2 = 12, kArg3 = 16,
                   kArg4 = 20, kArg5 = 24, kPayloadLength = 26;
}
namespace resp {
constexpr uint32_t kLength = 0, kClass = 2, kPath = 4, kCommand = 6, kResult = 8, kDetail1 = 10, kDetail2 = 12,
                   kPayloadLength = 14;
}

// A request record's length words, as received: 28 <= length <= 3004 and the
// payload inside the record.
bool request_lengths_ok(const uint8_t* record);

// One record. `scratch` (kRowScratchBytes) is the rows' output scratch.
// Returns 0 when a response record was written, else the code that ends the
// batch. Raises frame::LinkDownException from a transfer.
int16_t execute_remote_record(LibHandle* work, uint8_t* request, uint8_t* response, uint32_t room,
                              const RemoteDispatch& dispatch, uint8_t* scratch);

// The batch: clears the error words, runs the records, and gives the bytes
// written to `responses` or -1 (err -17, detail_no the executor's code).
int32_t run_remote_requests(LibHandle* work, uint8_t* requests, uint8_t* responses, uint16_t* err,
                            uint16_t* detail_no, uint16_t* detail_data, const RemoteDispatch& dispatch);

}  // namespace gateway

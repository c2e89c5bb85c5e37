// cb memory (a 3 MB area located through data table 149, read and written
// directly) and the cb parameters (numbered records by band, through
// mailbox requests in pieces of at most 960 bytes). The memory operations
// check offset and length themselves: the remote executor calls them with a
// peer's values.
#pragma once

#include <cstdint>

#include "nclink_maintenance.h"
#include "src/frame/libhandle.h"

namespace maintenance {

constexpr uint32_t kCbMemoryBytes = NCL_CB_MEMORY_BYTES;
constexpr uint32_t kCbTransferMax = NCL_CB_TRANSFER_MAX;
constexpr uint32_t kCbPieceBytes = 960;
constexpr uint32_t kCbBatchBytes = NCL_CB_BATCH_BYTES;

// 3 offset above 0x2FFFFF; 2 length outside 1..4096 or past the area's end;
// 6 any failure of the direct access (no data table 149).
int16_t read_cb_memory(LibHandle* h, uint32_t offset, uint32_t length, uint8_t* out);
int16_t write_cb_memory(LibHandle* h, uint32_t offset, uint32_t length, const uint8_t* data);

// Parameters first .. last for the axis, *length bytes (at most a batch)
// into `buffer` (kCbBatchBytes).
int16_t read_cb_params(LibHandle* h, const int16_t* first, int16_t axis, const int16_t* last, const int16_t* length,
                       uint16_t type, uint8_t* buffer);
// Writes the first *length bytes of records (at most a batch) from a copy of
// its own; the caller's records are not changed.
int16_t write_cb_params(LibHandle* h, const int16_t* length, uint8_t flags, const uint8_t* buffer);

// The record's type by the narrow bands of the controller, and the axis word
// the conversion takes: 0 or 3 (a number outside the bands).
int16_t classify_cb_param(const uint8_t* record, int16_t* axis_word, uint16_t* type);
// 8, 8, 132, 12, 260 for types 1 to 5; 960 for any other.
uint32_t cb_param_record_size(uint16_t type);
// Records 0 .. count - 1 between host and controller order, in place.
void convert_cb_params(uint8_t* buffer, int16_t axis_word, uint16_t type, uint32_t count);

}  // namespace maintenance

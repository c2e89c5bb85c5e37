// The entries through which a viewer program drives the display-unit
// emulation on a gateway work area. They are the library's own: none is
// exported. Every entry takes the work area first and one error word; the
// callers' records are big-endian and may lie at any byte address. A null
// error word gives -1 with nothing written; a null record gives -1, err 2.
#pragma once

#include <cstdint>

#include "nclink_gateway.h"

namespace gateway::display {

// Bytes of the viewer's stream buffer, of a status record, of a directory
// list entry and of the file data one read collects.
constexpr uint32_t kStreamBufferBytes = 6144;
constexpr uint32_t kStatusRecordBytes = 22;
constexpr uint32_t kDirListEntryBytes = 268;
constexpr uint32_t kFileReadBytes = 1450;
constexpr uint32_t kFileReportBytes = 197;

int32_t display_open(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_close(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_start(GatewayWorkArea* w, const void* request, uint16_t* err, uint16_t x);
int32_t display_post_stop(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_poll_stop(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_update_map(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_bump_counter(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_put_key(GatewayWorkArea* w, const void* key, uint16_t* err, uint16_t x);
int32_t display_put_pointer(GatewayWorkArea* w, const void* pointer, uint16_t* err, uint16_t x);
// `bytes` is the size of the caller's request buffer: its records must lie
// inside it.
int32_t display_apply_writes(GatewayWorkArea* w, void* request, uint32_t bytes, uint16_t* err, uint16_t x);
// `buffer` holds kStreamBufferBytes, `bytes` of them already used (0 for a
// new buffer): the new records are appended and counted.
int32_t display_read_stream(GatewayWorkArea* w, void* buffer, uint32_t bytes, uint16_t* err, uint16_t x);
int32_t display_read_status(GatewayWorkArea* w, void* record, uint16_t* err, uint16_t x);
int32_t display_read_pmc_bit(GatewayWorkArea* w, uint16_t area_code, uint16_t byte_number, uint16_t bit_number,
                             uint8_t* out, uint16_t* err, uint16_t x);
int32_t display_read_aux(GatewayWorkArea* w, uint16_t* out, uint16_t* err, uint16_t x);
int32_t display_write_aux(GatewayWorkArea* w, uint16_t value, uint16_t* err, uint16_t x);
int32_t display_attach(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_answer_pending(GatewayWorkArea* w, uint16_t* err, uint16_t x);
// `report` holds kFileReportBytes.
int32_t display_wait_file_request(GatewayWorkArea* w, uint16_t* kind, void* report, uint16_t* err, uint16_t x);
int32_t display_answer_file_request(GatewayWorkArea* w, uint16_t kind, uint16_t code, void* record, uint16_t,
                                    uint16_t* err, uint16_t x);
// `bytes` is the size of the caller's list: its entries must lie inside it.
int32_t display_put_dir_entries(GatewayWorkArea* w, void* list, uint32_t bytes, uint16_t, uint16_t* err, uint16_t x);
int32_t display_end_listing(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t x);
int32_t display_end_listing_default(GatewayWorkArea* w, uint16_t* err, uint16_t x);
// `length` is big-endian, as the viewer sends it.
int32_t display_write_file_data(GatewayWorkArea* w, const void* data, uint16_t length, uint16_t* err, uint16_t x);
int32_t display_close_file(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t x);
int32_t display_close_file_default(GatewayWorkArea* w, uint16_t* err, uint16_t x);
int32_t display_close_file_result(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t x);
// `buffer` holds kFileReadBytes.
int32_t display_read_file_data(GatewayWorkArea* w, void* buffer, uint16_t* err, uint16_t x, int32_t* more);

}  // namespace gateway::display

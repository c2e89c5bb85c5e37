// Transfer streams of the gateway: a start that reads a big-endian start
// packet and its transfer target, then segments and an end, through the hooks
// that the start keeps in the work area.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/gateway/work_area.h"

namespace gateway {

constexpr uint16_t kFlashFileType = 0x8002;
constexpr uint16_t kSramBackupType = 0x8003;
constexpr uint32_t kUploadSegmentBytes = 1450;  // the most one upload segment delivers
constexpr uint32_t kUploadMinRoom = 256;        // below this room the segment stops, more set
constexpr uint32_t kSpecTextBytes = 256;        // a target's NUL must lie within these
constexpr uint32_t kSpecNameBytes = 64;         // file and SRAM names: 63 characters and the NUL

// Transfer targets. Each gives 0 or 5 (syntax).
struct ProgramSpec {
    int kind = 1;                       // 1 numbers, 2 name
    int32_t start = 0, end = 0;
    const char* name = nullptr;         // kind 2: into the target text
};
int16_t parse_program_spec(const char* target, ProgramSpec* out);
int16_t parse_flash_spec(const char* target, uint32_t* device, char name[kSpecNameBytes]);
int16_t parse_sram_spec(const char* target, char name[kSpecNameBytes]);

// The hooks a start keeps in the work area, with the direction they serve:
// an entry of the other direction never runs them.
using SegmentOp = int16_t (*)(LibHandle* work, uint32_t* count, void* data);
using EndOp = int16_t (*)(LibHandle* work);
enum class StreamDirection : uint8_t { None, Download, Upload };
struct GatewayStreamHooks {
    SegmentOp segment;
    EndOp end;
    uint8_t* end_of_data;
    StreamDirection direction = StreamDirection::None;
};
void store_stream_hooks(LibHandle* work, const GatewayStreamHooks& hooks);
GatewayStreamHooks stream_hooks(const LibHandle* work);

// The implementations of the stream entries (inside the gateway guard).
int32_t start_gateway_download(LibHandle* work, const void* packet, const ErrorWords& e);
int32_t put_gateway_download_segment(LibHandle* work, const void* data, uint16_t length, const ErrorWords& e);
int32_t end_gateway_download(LibHandle* work, const ErrorWords& e);
int32_t terminate_gateway_download(LibHandle* work, const ErrorWords& e);
int32_t start_gateway_upload(LibHandle* work, const void* packet, void* reply, const ErrorWords& e);
int32_t get_gateway_upload_segment(LibHandle* work, void* buffer, uint8_t* more, const ErrorWords& e);
int32_t end_gateway_upload(LibHandle* work, const ErrorWords& e);
int32_t start_gateway_dnc(LibHandle* work, const void* packet, void* reply, const ErrorWords& e);
int32_t put_gateway_dnc_segment(LibHandle* work, const void* data, uint16_t length, const ErrorWords& e);
int32_t abort_gateway_dnc(LibHandle* work, const ErrorWords& e);
int32_t terminate_gateway_dnc(LibHandle* work, const ErrorWords& e);

// The DNC ring's state and error words (not exported).
int32_t read_gateway_dnc_state(LibHandle* work, uint16_t* state, uint16_t* error, const ErrorWords& e);

}  // namespace gateway

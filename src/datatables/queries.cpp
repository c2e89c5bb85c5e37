#include "src/datatables/queries.h"

#include "src/datatables/dtaccess.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/link.h"

namespace frame {
namespace {

constexpr uint16_t kCompatMaxAxes = 8;
constexpr uint16_t kCompatMaxSpindles = 4;

uint16_t path_index(const LibHandle* h) {
    return h->wPathIndex < kMaxPaths ? h->wPathIndex : static_cast<uint16_t>(kMaxPaths - 1);
}

uint16_t live_count(LibHandle* h, dt::CountCache selector, uint32_t field) {
    const uint32_t t = dt::locate_data_table(dt::kPathConfig, h);
    if (t == 0) return 0;
    uint32_t v = 0;
    dt::read_cached_u32(selector, t + dt::kPathConfigStride * h->wPathIndex + field, &v, h, h->wPathIndex);
    return static_cast<uint16_t>(v);
}

bool type_code_in(uint16_t code, const uint16_t* codes, int n) {
    for (int i = 0; i < n; ++i) {
        if (codes[i] == code) return true;
    }
    return false;
}

uint16_t compat_count(LibHandle* h, int info_word, uint16_t cap, int node_max_codes, uint16_t (*node_max)(LibHandle*),
                      int32_t* cache, uint16_t (*live)(LibHandle*)) {
    reset_call_path(h);
    if (h->cLibOpt0) {
        const uint16_t v = h->pNodeContext->PathInfo[path_index(h)][info_word];
        return v > cap ? cap : v;
    }
    if (type_code_in(get_controller_type_code(h), kTypeCodesNodeMax, node_max_codes)) return node_max(h);
    *cache = -1;
    return live(h);
}

}  // namespace

NodeContext* get_node_context(LibHandle* h) { return h->pNodeContext; }
PathRecord* get_path_record(LibHandle* h) { return &h->pNodeContext->Paths[path_index(h)]; }

void select_path(LibHandle* h, uint16_t number) {
    h->wPathNo = number;
    h->wPathIndex = static_cast<uint16_t>(number - 1);
    h->iAxisCountCache = -1;
    h->iServoAxisCountCache = -1;
    h->iSpindleCountCache = -1;
}

int16_t read_transfer_descriptor(LibHandle* h, uint16_t n, TransferDescriptor* out) {
    const uint16_t p = path_index(h);
    const NodeContext* ctx = h->pNodeContext;
    if (n >= ctx->wTransferCount[p]) return kControllerData;
    const uint32_t at = ctx->dwTransferTableOffset[p] + 8u * n + h->dwAddrBias;
    uint16_t words[2] = {};
    uint32_t offset = 0;
    read_mem_u16(h, kSpaceWindow, at, words, 2);
    read_mem_u32(h, kSpaceWindow, at + 4, &offset, 1);
    if (words[0] == 0 || offset == 0) return kNoCapability;
    out->wWord0 = words[0];
    out->wWord1 = words[1];
    out->dwOffset = offset;
    return kOk;
}

uint16_t get_controller_type_code(LibHandle* h) {
    const NodeContext* ctx = h->pNodeContext;
    return static_cast<uint16_t>((static_cast<uint8_t>(ctx->cTypeCode[0]) << 8) | static_cast<uint8_t>(ctx->cTypeCode[1]));
}

uint16_t get_path_kind_code(LibHandle* h) {
    return h->pNodeContext->PathInfo[path_index(h)][1] == 2 ? kKindCodeT : kKindCodeM;
}

uint16_t get_path_type_code(LibHandle* h) { return h->pNodeContext->PathInfo[path_index(h)][0]; }

uint16_t get_path_axis_count(LibHandle* h) { return live_count(h, dt::kCacheAxisCount, 8); }
uint16_t get_path_servo_axis_count(LibHandle* h) { return live_count(h, dt::kCacheServoAxisCount, 12); }
uint16_t get_path_spindle_count(LibHandle* h) { return live_count(h, dt::kCacheSpindleCount, 16); }
uint16_t get_node_axis_total(LibHandle* h) { return h->pNodeContext->wAxisTotal; }
uint16_t get_node_servo_axis_total(LibHandle* h) { return h->pNodeContext->wServoAxisTotal; }
uint16_t get_node_spindle_total(LibHandle* h) { return h->pNodeContext->wSpindleTotal; }
uint16_t get_max_axes(LibHandle* h) { return h->pNodeContext->wMaxAxes; }
uint16_t get_max_spindles(LibHandle* h) { return h->pNodeContext->wMaxSpindles; }
bool has_8digit_prog_numbers(LibHandle* h) { return get_path_record(h)->cEightDigitPrograms != 0; }

uint16_t get_tool_offset_kind_code(LibHandle* h) {
    const uint16_t code = get_path_kind_code(h);
    return (code == kKindCodeM && get_path_record(h)->wOffsetKind == 4) ? kKindCodeT : code;
}

uint16_t query_alt_controller_type(LibHandle* h) {
    reset_call_path(h);
    return type_code_in(get_controller_type_code(h), kTypeCodesAlt, 2) ? 1 : 0;
}

uint16_t query_path_type_w(LibHandle* h) {
    reset_call_path(h);
    return get_path_type_code(h) == kKindCodeW ? 1 : 0;
}

uint16_t query_path_kind_code(LibHandle* h) {
    reset_call_path(h);
    return get_path_kind_code(h);
}

uint16_t query_live_spindle_count(LibHandle* h) {
    reset_call_path(h);
    h->iSpindleCountCache = -1;
    return get_path_spindle_count(h);
}

uint16_t query_node_spindle_total(LibHandle* h) {
    reset_call_path(h);
    return get_node_spindle_total(h);
}

uint16_t query_max_axes(LibHandle* h) {
    reset_call_path(h);
    return get_max_axes(h);
}

uint16_t query_max_spindles(LibHandle* h) {
    reset_call_path(h);
    return get_max_spindles(h);
}

uint16_t query_path_axis_count(LibHandle* h) {
    return compat_count(h, 3, kCompatMaxAxes, 5, get_max_axes, &h->iAxisCountCache, get_path_axis_count);
}

uint16_t query_path_servo_axis_count(LibHandle* h) {
    return compat_count(h, 4, kCompatMaxAxes, 5, get_max_axes, &h->iServoAxisCountCache, get_path_servo_axis_count);
}

uint16_t query_path_spindle_count(LibHandle* h) {
    return compat_count(h, 5, kCompatMaxSpindles, kTypeCodesNodeMaxSpindles, get_max_spindles, &h->iSpindleCountCache,
                        get_path_spindle_count);
}

uint16_t query_max_axes_compat(LibHandle* h) {
    reset_call_path(h);
    return h->cLibOpt0 ? kCompatMaxAxes : get_max_axes(h);
}

uint16_t query_program_digits(LibHandle* h) {
    reset_call_path(h);
    return has_8digit_prog_numbers(h) ? 8 : 4;
}

uint16_t query_tool_offset_kind_code(LibHandle* h) {
    reset_call_path(h);
    return get_tool_offset_kind_code(h);
}

uint16_t query_offset_kind10_flag(LibHandle* h) {
    reset_call_path(h);
    return get_path_record(h)->cOffsetKind10 ? 1 : 0;
}

}  // namespace frame

// Diagnosis data: numbers and types from the controller's diagnosis range
// table, a few values straight from controller memory, all others by
// request, 32 values per request.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/params.h"

namespace settings {
namespace {

using frame::kBadAttribute;
using frame::kBadNumber;
using frame::kControllerData;
using frame::kOk;

constexpr uint16_t kCmdDiagValues = 0x1039;
constexpr uint32_t kDiagBatch = 32;
constexpr uint32_t kMaxUnits = 128;

// Diagnosis type (of the range table reader) to the stored code.
int16_t stored_code(int32_t diag_type) {
    switch (diag_type) {
        case 3: return 2;
        case 2: return 1;
        case 1: return 0;
        case 0: return 3;
        case 5: return 4;
        default: return 5;
    }
}

struct DiagConfig {
    uint32_t axes, spindles, paths, units;
    int32_t path;
    uint32_t unit_element;
    int16_t spindle_map[kMaxUnits];
};

int16_t build_config(LibHandle* h, DiagConfig* cfg) {
    const int32_t path = h->wPathIndex;
    uint32_t word40 = 0;
    if (dt::read_dt_path_axis_count(&cfg->axes, h, path) != dt::kDone ||
        dt::read_dt_path_spindle_count(&cfg->spindles, h, path) != dt::kDone ||
        dt::read_dt_node_path_count(&cfg->paths, h) != dt::kDone || dt::read_dt_node_word36(&cfg->units, h) != dt::kDone ||
        dt::read_dt_path_word40(&word40, h, path) != dt::kDone) {
        return kControllerData;
    }
    if (cfg->axes > kMaxUnits || cfg->spindles > kMaxUnits) return kControllerData;
    cfg->path = path;
    cfg->unit_element = word40 & 0xFF;
    for (uint32_t s = 0; s < cfg->spindles; ++s) {
        int32_t node_spindle = 0;
        // A map entry of -1: the spindle has no node-wide index.
        const bool mapped =
            dt::resolve_spindle_index(static_cast<int32_t>(s), &node_spindle, h, path) == dt::kDone && node_spindle >= 0;
        cfg->spindle_map[s] = mapped ? static_cast<int16_t>(s) : -1;
    }
    return kOk;
}

struct Pending {
    uint32_t number;
    uint32_t element;
    ScaledValue* destination;
};

struct PendingList {
    Pending items[kDiagBatch];
    uint32_t n = 0;
};

int16_t fetch_diag_values(LibHandle* h, PendingList* list) {
    if (list->n == 0) return kOk;
    uint32_t payload[kDiagBatch * 4] = {};
    for (uint32_t i = 0; i < list->n; ++i) {
        payload[4 * i + 2] = list->items[i].number;
        payload[4 * i + 3] = list->items[i].element;
    }
    frame::MailboxRequest r{};
    r.wClass = 0;
    r.wCommand = kCmdDiagValues;
    r.wType = frame::kPayloadU32Quads;
    r.wCount = static_cast<int16_t>(list->n);
    const int16_t result = frame::exchange_request(h, &r, payload, sizeof payload);
    if (result != kOk) return result;
    for (uint32_t i = 0; i < list->n; ++i) {
        const int32_t decimals = static_cast<int32_t>(payload[4 * i + 1]);
        *list->items[i].destination = ScaledValue{static_cast<int32_t>(payload[4 * i]), decimals < 0 ? 0 : decimals};
    }
    list->n = 0;
    return kOk;
}

}  // namespace

int32_t find_diag_start_index(LibHandle* h, uint32_t number) {
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t first = ctx->DiagHeader[0];
    const uint32_t last = ctx->DiagHeader[1];
    const uint16_t samples = ctx->wDiagRangeCount < kDiagRangeStarts ? ctx->wDiagRangeCount : kDiagRangeStarts;
    if (number > last) return -1;
    if (samples == 0) return 0;
    if (number < first) return ctx->DiagRanges[0].iRecord;
    int32_t index = ctx->DiagRanges[0].iRecord;
    for (uint16_t i = 0; i < samples; ++i) {
        if (static_cast<uint32_t>(ctx->DiagRanges[i].iStartNumber) > number) break;
        index = ctx->DiagRanges[i].iRecord;
    }
    return index;
}

int16_t read_diag_value_direct(LibHandle* h, uint32_t number, uint32_t element, ScaledValue* out) {
    int32_t value = 0, decimals = 0;
    const int32_t r = dt::read_dt_diag_direct(static_cast<int32_t>(number), static_cast<int32_t>(element), &value,
                                              &decimals, h, h->wPathIndex);
    if (r == dt::kDone) {
        *out = ScaledValue{value, decimals < 0 ? 0 : decimals};
        return kOk;
    }
    if (r == -3) return kBadNumber;
    if (r == -2) return kBadAttribute;
    return 1;
}

int16_t read_diag_records(LibHandle* h, uint32_t* start, int16_t axis, uint32_t* end, uint32_t* count,
                          ParamRangeRecord* out) {
    const uint32_t first = *start;
    const uint32_t last = *end;
    const uint32_t room = *count;
    frame::reset_call_context(h);
    DiagConfig cfg{};
    if (build_config(h, &cfg) != kOk) return kControllerData;
    if (first > last) return kBadNumber;
    if (first > h->pNodeContext->DiagHeader[1]) return kBadNumber;
    int32_t index = find_diag_start_index(h, first);
    if (index < 0) return kBadNumber;
    if (room == 0) return 2;
    *count = 0;

    const uint32_t slots = range_slots(h);
    const uint32_t stride = range_stride(slots);
    PendingList pending;
    uint32_t number = first;
    bool inside = false;
    for (uint32_t i = 0; i < room; ++i) {
        dt::DiagRangeInfo info{};
        const int32_t f = dt::find_dt_diag_range(static_cast<int32_t>(number), index, &info, h);
        if (f == dt::kPastEnd) return kBadNumber;
        if (f != dt::kDone) return kControllerData;
        number = static_cast<uint32_t>(info.iFirstNumber);
        index = info.iRecord;
        if (i == 0) {
            if (number < first || number > last) return kBadNumber;
            *start = number;
        }
        uint32_t values = 1;
        const int16_t* map = nullptr;
        uint32_t single = 0;
        switch (info.iByte79) {
            case 1: values = cfg.axes; break;
            case 2: values = cfg.spindles; map = cfg.spindle_map; break;
            case 3: single = static_cast<uint32_t>(cfg.path); break;
            case 4: single = cfg.unit_element; break;
            default: break;
        }
        const bool multi = info.iByte79 == 1 || info.iByte79 == 2;
        if (!multi) values = 1;
        uint32_t from = 0, n = values;
        if (axis != -1) {
            if (multi ? (axis < 1 || static_cast<uint32_t>(axis) > values) : axis != 0) return kBadAttribute;
            if (multi) from = static_cast<uint32_t>(axis) - 1;
            n = 1;
        }
        if (n > slots) return kControllerData;
        ParamRangeRecord* rec = range_at(out, stride, i);
        rec->dwNumber = number;
        rec->wAxis = multi ? axis : 0;
        rec->wType = stored_code(info.iTypeCode);
        ScaledValue* dst = range_values(rec);
        std::memset(dst, 0, sizeof(ScaledValue) * slots);
        for (uint32_t v = 0; v < n; ++v) {
            const uint32_t position = from + v;
            int32_t element = multi ? static_cast<int32_t>(position) : static_cast<int32_t>(single);
            if (map != nullptr) element = map[position];
            if (element < 0) continue;
            const int16_t d = read_diag_value_direct(h, number, static_cast<uint32_t>(element), &dst[v]);
            if (d == kOk) continue;
            if (d != 1) return d;
            pending.items[pending.n++] = Pending{number, static_cast<uint32_t>(element), &dst[v]};
            if (pending.n == kDiagBatch) {
                const int16_t r = fetch_diag_values(h, &pending);
                if (r != kOk) return r;
            }
        }
        *count = i + 1;
        *end = number;
        const uint32_t next = static_cast<uint32_t>(info.iWord32);
        inside = next > first && next <= last;
        if (!inside) break;
        number = next;
        ++index;
    }
    const int16_t r = fetch_diag_values(h, &pending);
    if (r != kOk) return r;
    return inside ? 2 : kOk;
}

}  // namespace settings

extern "C" {

NCL_API int16_t cnc_diagnoss(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record) {
    return settings::read_prm_core(NCL_GUARD(cnc_diagnoss), handle, number, axis, length, record,
                                   settings::read_diag_records);
}

NCL_API int16_t cnc_diagnosr(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length,
                             void* buffer) {
    return settings::read_prm_range_core(NCL_GUARD(cnc_diagnosr), handle, start, axis, end, length, buffer,
                                         settings::read_diag_records);
}

}  // extern "C"

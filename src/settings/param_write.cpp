// Parameter and setting writes: one number, a packed list, or one number
// without waiting for the controller. The cores turn the caller's records
// into range records; the implementations expand them into write entries,
// 32 per request.
#include <climits>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/params.h"
#include "src/state/values.h"

namespace settings {
namespace {

using frame::kBadAttribute;
using frame::kBadLength;
using frame::kBadNumber;
using frame::kControllerData;
using frame::kOk;

constexpr uint16_t kCmdWriteParams = 0x2017;
constexpr uint32_t kEntriesPerRequest = 32;
constexpr uint8_t kFlagParams = 0x20;
constexpr uint8_t kFlagSettings = 0xA0;
constexpr uint8_t kFlagOption2048 = 0x40;
constexpr uint32_t kSingleValueIndex = 0xFF;
constexpr uint32_t kCompatValues = 8;

struct WriteEntry {
    int32_t iValue;
    int32_t iDecimals;
    uint32_t dwNumber;
    uint32_t dwTarget;
};
static_assert(sizeof(WriteEntry) == 16);

struct EntryBatch {
    WriteEntry entries[kEntriesPerRequest];
    uint32_t n = 0;
};

uint32_t target_word(int32_t path, uint32_t type, uint32_t index) {
    return (static_cast<uint32_t>(path + 1) << 16) | ((type & 0xFF) << 8) | (index & 0xFF);
}

int16_t send_batch(LibHandle* h, EntryBatch* b, uint8_t flags) {
    if (b->n == 0) return kOk;
    frame::MailboxRequest r{};
    r.wClass = 1;
    r.wCommand = kCmdWriteParams;
    r.wType = frame::kPayloadU32Quads;
    r.wCount = static_cast<int16_t>(b->n);
    r.cFlags = flags;
    const int16_t result = frame::exchange_request(h, &r, b->entries, sizeof b->entries);
    b->n = 0;
    return result;
}

// The entries of one record, appended by `add`: 0, 4 (axis), -7.
template <typename Add>
int16_t expand_record(dt::ParameterCatalogue* c, const dt::ParamDescriptor& d, const ParamRangeRecord* rec,
                      bool single_on_bad_axis, Add add) {
    uint32_t type = 0, kind = 0, count = 0;
    const uint8_t* map = nullptr;
    int32_t axis = rec->wAxis;
    int32_t r = dt::get_prm_value_layout(c, d.dwAttribute, axis, &type, &kind, &count, &map);
    if (r == dt::kPrmBadAxis && single_on_bad_axis) {
        axis = 0;
        r = dt::get_prm_value_layout(c, d.dwAttribute & ~(dt::kPrmAttrPerAxis | dt::kPrmAttrPerSpindle |
                                                         dt::kPrmAttrPerPath | dt::kPrmAttrPerUnit),
                                     0, &type, &kind, &count, &map);
    }
    if (r == dt::kPrmBadAxis) return kBadAttribute;
    if (r != dt::kPrmDone) return kControllerData;
    const uint32_t value_type = rec->wType == -1 ? (d.dwType == dt::kPrmTypeReal ? 4u : 3u)
                                                  : static_cast<uint32_t>(rec->wType);
    const ScaledValue* values = range_values(rec);
    const uint32_t slots = range_slots(c->pHandle);
    for (uint32_t i = 0; i < count && i < slots; ++i) {
        const uint32_t position = axis >= 1 ? static_cast<uint32_t>(axis) - 1 : i;
        const int32_t element = static_cast<int8_t>(map[position]);
        if (element < 0) continue;
        ScaledValue v = values[i];
        if (v.iDecimals == kNotSupplied) continue;
        if (value_type != 4) {
            v.iDecimals = 0;
        } else if (v.iDecimals < 0) {
            int32_t ignored = 0;
            if (dt::convert_prm_real(c, d.dwAttribute, element, 0.0, &ignored, &v.iDecimals) != dt::kPrmDone) {
                return kControllerData;
            }
        }
        const uint32_t index = axis < 0 ? i : axis >= 1 ? static_cast<uint32_t>(axis) - 1 : kSingleValueIndex;
        const int16_t a = add(WriteEntry{v.iValue, v.iDecimals, d.dwNumber, target_word(c->cPath, value_type, index)});
        if (a != kOk) return a;
    }
    return kOk;
}

int16_t open_cursor(LibHandle* h, dt::ParameterCatalogue* c, bool common) {
    frame::reset_call_context(h);
    if (dt::open_prm_catalogue(c, h, common ? -1 : h->wPathIndex) != dt::kPrmDone) return kControllerData;
    dt::set_prm_catalogue_limit(c, catalogue_limit(h));
    return kOk;
}

int16_t write_body(LibHandle* h, uint32_t count, ParamRangeRecord* records, uint32_t settings_only) {
    dt::ParameterCatalogue c;
    int16_t r = open_cursor(h, &c, settings_only ? h->cParamFlag != 0 : h->cLibOpt2 != 0);
    if (r != kOk) return r;
    if (count == 0) return kBadLength;
    uint8_t flags = settings_only ? kFlagSettings : kFlagParams;
    if (h->cLibOpt2048 == 1) flags |= kFlagOption2048;
    const uint32_t stride = range_stride(range_slots(h));
    EntryBatch batch;
    for (uint32_t k = 0; k < count; ++k) {
        const ParamRangeRecord* rec = range_at(records, stride, k);
        dt::ParamDescriptor d{};
        const int32_t found = dt::read_prm_descriptor(&c, static_cast<int32_t>(rec->dwNumber), &d, settings_only);
        if (found == dt::kPrmBadNumber) return kBadNumber;
        if (found != dt::kPrmDone) return kControllerData;
        if (d.dwNumber != rec->dwNumber) return kBadNumber;
        r = expand_record(&c, d, rec, false, [&](const WriteEntry& e) -> int16_t {
            batch.entries[batch.n++] = e;
            return batch.n == kEntriesPerRequest ? send_batch(h, &batch, flags) : kOk;
        });
        if (r != kOk) return r;
    }
    return send_batch(h, &batch, flags);
}

// Values of `type` packed at `src` into the slots of a range record; the
// slots after n stay unsupplied.
void unpack_values(ScaledValue* dst, uint32_t slots, const uint8_t* src, uint32_t n, int32_t type) {
    for (uint32_t k = 0; k < slots; ++k) dst[k] = ScaledValue{0, kNotSupplied};
    for (uint32_t k = 0; k < n && k < slots; ++k) {
        switch (type) {
            case 0:
            case 1: state::make_value_unset_i8(&dst[k], static_cast<int8_t>(src[k])); break;
            case 2: {
                int16_t w;
                std::memcpy(&w, src + 2 * k, 2);
                state::make_value_unset_i16(&dst[k], w);
                break;
            }
            case 3:
            case -1: {
                const uint32_t v = state::load_u32(src + 4 * k);
                state::make_value_unset(&dst[k], &v);
                break;
            }
            case 4: {
                int32_t pair[2];
                std::memcpy(pair, src + 8 * k, 8);
                dst[k] = ScaledValue{pair[0], static_cast<int16_t>(pair[1] & 0xFFFF)};
                break;
            }
            default: break;
        }
    }
}

}  // namespace

int16_t write_prm_records(LibHandle* h, uint32_t count, ParamRangeRecord* records) {
    return write_body(h, count, records, 0);
}

int16_t write_set_records(LibHandle* h, uint32_t count, ParamRangeRecord* records) {
    return write_body(h, count, records, 1);
}

int16_t write_prm_async(LibHandle* h, uint32_t count, ParamRangeRecord* records) {
    dt::ParameterCatalogue c;
    int16_t r = open_cursor(h, &c, h->cLibOpt2 != 0);
    if (r != kOk) return r;
    if (count < 1 || count > kEntriesPerRequest) return kBadLength;
    const uint32_t stride = range_stride(range_slots(h));
    EntryBatch batch;
    for (uint32_t k = 0; k < count; ++k) {
        const ParamRangeRecord* rec = range_at(records, stride, k);
        auto add = [&](const WriteEntry& e) -> int16_t {
            // One request holds 32 entries: a longer write cannot be posted.
            if (batch.n == kEntriesPerRequest) return kBadLength;
            batch.entries[batch.n++] = e;
            return kOk;
        };
        dt::ParamDescriptor d{};
        const int32_t found = dt::read_prm_descriptor(&c, static_cast<int32_t>(rec->dwNumber), &d, 0);
        if (found == dt::kPrmDone && d.dwNumber == rec->dwNumber) {
            r = expand_record(&c, d, rec, true, add);
            if (r != kOk) return r;
        } else {
            const uint32_t type = rec->wType == -1 ? 3u : static_cast<uint32_t>(rec->wType);
            const ScaledValue v = range_values(rec)[0];
            r = add(WriteEntry{v.iValue, v.iDecimals, rec->dwNumber, target_word(c.cPath, type, kSingleValueIndex)});
            if (r != kOk) return r;
        }
    }
    frame::MailboxRequest req{};
    req.wClass = 1;
    req.wCommand = kCmdWriteParams;
    req.wType = frame::kPayloadU32Quads;
    req.wCount = static_cast<int16_t>(batch.n);
    req.cFlags = kFlagParams;
    return frame::start_async_request(h, &req, batch.entries, sizeof batch.entries);
}

int16_t end_async_wrparam(LibHandle* h, int16_t* result) {
    frame::reset_call_context(h);
    frame::MailboxRequest req{};
    req.wClass = 1;
    req.wCommand = kCmdWriteParams;
    WriteEntry answer[kEntriesPerRequest];
    return frame::finish_async_request(h, &req, answer, sizeof answer, result);
}

int16_t read_async_busy_state(LibHandle* h, uint16_t* state) {
    frame::reset_call_context(h);
    *state = h->cAsyncBusy ? 1 : 0;
    return kOk;
}

int16_t write_prm_core(uint32_t flags, uint16_t handle, int16_t length, const ParamDataRecord* record,
                       RangeWriter impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        ParamInfo2Record info{};
        uint32_t one = 1, previous = 0, next = 0;
        const uint32_t number = static_cast<uint32_t>(static_cast<int32_t>(record->wNumber));
        int16_t r = read_prm_info2(h, number, &one, &info, &previous, &next);
        if (r != kOk) return r;
        if (one == 0) return kBadNumber;
        if (length < 4) return kBadNumber;
        const uint32_t slots = range_slots(h);
        alignas(8) uint8_t buffer[kMaxRecordBytes];
        auto* rec = reinterpret_cast<ParamRangeRecord*>(buffer);
        rec->dwNumber = number;
        rec->wType = static_cast<int16_t>(info.wType);
        rec->wAxis = static_cast<int8_t>(record->wAxis & 0xFF);
        uint32_t n = 1;
        if (rec->wAxis < 0) {
            const bool per_spindle = info.wKind == dt::kPrmKindSpindle &&
                                     frame::query_path_axis_count(h) != frame::query_max_axes(h);
            n = per_spindle ? frame::query_path_spindle_count(h) : frame::query_path_axis_count(h);
        }
        if (n > slots) return kControllerData;
        int32_t type = rec->wType;
        if (h->cLibOpt0 && type == 4) type = 3;
        const uint32_t width = value_width(type);
        if (width != 0 && static_cast<uint32_t>(length) != 4 + n * width) return kBadLength;
        unpack_values(range_values(rec), slots, reinterpret_cast<const uint8_t*>(record) + 4, width ? n : 0, type);
        return impl(h, 1, rec);
    });
}

int16_t write_prm_multi_core(uint32_t flags, uint16_t handle, int16_t length, const void* buffer, RangeWriter impl) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (buffer == nullptr) return frame::kBadData;
        const uint32_t slots = range_slots(h);
        const uint32_t stride = range_stride(slots);
        const uint32_t batch = kBatchBytes / stride;
        const uint32_t all_count = h->cLibOpt0 ? kCompatValues : frame::query_max_axes_compat(h);
        const auto* in = static_cast<const uint8_t*>(buffer);
        alignas(8) uint8_t records[kBatchBuffer];
        int32_t used = 0;
        while (length - used > 0) {
            uint32_t filled = 0;
            while (filled < batch && length - used > 0) {
                const int32_t at = used;
                used += 4;
                if (length < used) return kBadLength;
                ParamRangeRecord* rec = range_at(records, stride, filled);
                int16_t number;
                std::memcpy(&number, in + at, 2);
                rec->dwNumber = static_cast<uint32_t>(static_cast<int32_t>(number));
                rec->wAxis = static_cast<int8_t>(in[at + 2]);
                int32_t type = in[at + 3];
                if (h->cLibOpt0 && type == 4) return kBadAttribute;
                if (h->cLibOpt0 && type == 3) type = -1;
                rec->wType = static_cast<int16_t>(type);
                uint32_t n = rec->wAxis < 0 ? all_count : 1;
                if (n > slots) n = slots;
                const uint32_t width = value_width(type);
                used += static_cast<int32_t>(n * width);
                if (type >= 0 && type <= 2) used = (used + 3) & ~3;
                if (length < used) return kBadLength;
                unpack_values(range_values(rec), slots, in + at + 4, width ? n : 0, type);
                ++filled;
            }
            const int16_t r = impl(h, filled, reinterpret_cast<ParamRangeRecord*>(records));
            if (r != kOk) return r;
        }
        return kOk;
    });
}

}  // namespace settings

using settings::with_common_flag;
using settings::write_prm_core;
using settings::write_prm_multi_core;

extern "C" {

NCL_API int16_t cnc_wrparam(uint16_t handle, int16_t length, const ParamDataRecord* record) {
    return write_prm_core(NCL_GUARD(cnc_wrparam), handle, length, record, settings::write_prm_records);
}

NCL_API int16_t cnc_wrparam3(uint16_t handle, int16_t length, int16_t common, const ParamDataRecord* record) {
    return with_common_flag(handle, common, [&] {
        return write_prm_core(NCL_GUARD(cnc_wrparam3), handle, length, record, settings::write_prm_records);
    });
}

NCL_API int16_t cnc_wrset(uint16_t handle, int16_t length, const ParamDataRecord* record) {
    return write_prm_core(NCL_GUARD(cnc_wrset), handle, length, record, settings::write_set_records);
}

NCL_API int16_t cnc_wrparas(uint16_t handle, int16_t length, const void* buffer) {
    return write_prm_multi_core(NCL_GUARD(cnc_wrparas), handle, length, buffer, settings::write_prm_records);
}

NCL_API int16_t cnc_wrparas3(uint16_t handle, int16_t length, int16_t common, const void* buffer) {
    return with_common_flag(handle, common, [&] {
        return write_prm_multi_core(NCL_GUARD(cnc_wrparas3), handle, length, buffer, settings::write_prm_records);
    });
}

NCL_API int16_t cnc_wrsets(uint16_t handle, int16_t length, const void* buffer) {
    return write_prm_multi_core(NCL_GUARD(cnc_wrsets), handle, length, buffer, settings::write_set_records);
}

NCL_API int16_t cnc_start_async_wrparam(uint16_t handle, const AsyncParamRecord* record) {
    return frame::guarded(handle, NCL_GUARD(cnc_start_async_wrparam), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        int32_t type = record->wType;
        if (h->cLibOpt0 && type == 4) return frame::kBadAttribute;
        if (h->cLibOpt0 && type == 3) type = -1;
        const uint32_t slots = settings::range_slots(h);
        uint32_t n = h->cLibOpt0 ? 8 : slots;
        if (n > NCL_PARAM_MAX_VALUES) n = NCL_PARAM_MAX_VALUES;
        alignas(8) uint8_t buffer[8 + 8 * NCL_PARAM_MAX_VALUES];
        auto* rec = reinterpret_cast<settings::ParamRangeRecord*>(buffer);
        rec->dwNumber = record->dwNumber;
        rec->wType = static_cast<int16_t>(type);
        rec->wAxis = record->wAxis;
        ScaledValue* values = settings::range_values(rec);
        for (uint32_t k = 0; k < slots; ++k) values[k] = ScaledValue{0, settings::kNotSupplied};
        for (uint32_t k = 0; k < n && k < slots; ++k) {
            values[k] = type == 4 ? record->Values[k] : ScaledValue{record->Values[k].iValue, -1};
        }
        return settings::write_prm_async(h, 1, rec);
    });
}

NCL_API int16_t cnc_end_async_wrparam(uint16_t handle, int16_t* result) {
    return frame::guarded(handle, NCL_GUARD(cnc_end_async_wrparam), [&](LibHandle* h) -> int16_t {
        if (result == nullptr) return frame::kBadData;
        return settings::end_async_wrparam(h, result);
    });
}

NCL_API int16_t cnc_async_busy_state(uint16_t handle, uint16_t* state) {
    return frame::guarded(handle, NCL_GUARD(cnc_async_busy_state), [&](LibHandle* h) -> int16_t {
        if (state == nullptr) return frame::kBadData;
        return settings::read_async_busy_state(h, state);
    });
}

}  // extern "C"

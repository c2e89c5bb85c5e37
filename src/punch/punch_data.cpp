// Punch presses: the tool control data (five items in six parameters), the
// description of the tool tables, and the punch tool and multi-tool lists
// (read straight from the controller's tables, written by mailbox request).
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "src/frame/record_codec.h"
#include "src/frame/session.h"
#include "src/frame/list_chunks.h"
#include "src/tools/common.h"
#include "src/punch/punch_params.h"
#include "src/punch/punch_tools.h"

namespace punch {

using tools::kClass1;
using tools::kTypeBytes;
using frame::sign_extend16;

namespace {

using frame::codec::Field;
using frame::codec::Kind;

constexpr uint16_t kCmdWriteTools = 0x21B4;
constexpr uint16_t kCmdWriteMultiTools = 0x21B5;
constexpr uint8_t kFlagsToolWrite = 0x14;
constexpr uint16_t kControlMaskAll = 0x1F;

// The control items: parameter, write type, valid range, axis-bound.
struct ControlItem {
    uint16_t number;
    int16_t type;
    int32_t low, high;
};
constexpr uint16_t kParamToolAxis = 1260;
constexpr ControlItem kControlParams[5] = {
    {16265, 2, 0, 9999},
    {16266, 2, 0, 9999},
    {16267, 3, 0, 99999999},
    {kParamToolAxis, 4, 0, 999999999},
    {16269, 3, 0, 999999999},  // and 16270
};
constexpr uint16_t kParamItem5Second = 16270;
constexpr int kToolAxisWord = 2;

// Wire forms of the write payloads (big-endian; reserved bytes stay 0).
constexpr Field kToolWire[] = {
    {0, 2, 0, 2, Kind::Unsigned},   {4, 4, 4, 4, Kind::Unsigned},   {8, 4, 8, 4, Kind::Unsigned},
    {12, 4, 12, 4, Kind::Unsigned}, {16, 4, 16, 4, Kind::Unsigned}, {20, 4, 20, 4, Kind::Unsigned},
    {24, 4, 24, 4, Kind::Unsigned}, {28, 4, 28, 4, Kind::Unsigned}, {32, 4, 32, 4, Kind::Unsigned},
    {36, 4, 36, 4, Kind::Unsigned}, {40, 1, 40, 1, Kind::Unsigned}, {44, 4, 44, 4, Kind::Unsigned},
    {48, 4, 48, 4, Kind::Unsigned}, {52, 4, 52, 4, Kind::Unsigned}, {56, 8, 56, 8, Kind::Bytes},
};
constexpr Field kMultiWire[] = {
    {0, 2, 0, 2, Kind::Unsigned},   {2, 2, 2, 2, Kind::Unsigned},   {4, 4, 4, 4, Kind::Unsigned},
    {8, 4, 8, 4, Kind::Unsigned},   {12, 4, 12, 4, Kind::Unsigned}, {16, 4, 16, 4, Kind::Unsigned},
    {20, 1, 20, 1, Kind::Unsigned}, {24, 4, 24, 4, Kind::Unsigned}, {28, 4, 28, 4, Kind::Unsigned},
    {32, 4, 32, 4, Kind::Unsigned}, {36, 7, 36, 7, Kind::Bytes},
};

// The tool axis of control item 4 as the path's axis number + 1; 0 when
// the path has none (word 2 negative, or an axis the path does not have).
// -1 when the table-200 record cannot be read.
int32_t tool_axis(LibHandle* h) {
    uint32_t words[dt::kToolPathWords] = {};
    if (dt::read_dt_tool_path_record(h, frame::get_path_index(h), words) != dt::kDone) return -1;
    const int32_t node_axis = static_cast<int32_t>(words[kToolAxisWord]);
    if (node_axis < 0) return 0;
    int32_t axis = -1;
    if (dt::search_axis_map(static_cast<uint32_t>(node_axis), h, frame::get_path_index(h), &axis) != dt::kDone ||
        axis < 0)
        return 0;
    return axis + 1;
}

bool in_range(int32_t v, const ControlItem& item) { return v >= item.low && v <= item.high; }

// One control item written, or its DetailError and 5.
int32_t write_control_value(LibHandle* h, int item, uint16_t number, int16_t axis, int32_t value, int32_t decimals) {
    const ControlItem& c = kControlParams[item - 1];
    if (!in_range(value, c) || write_param(h, number, axis, c.type, value, decimals) != frame::kOk) {
        set_detail_error(h, static_cast<uint16_t>(item), 0);
        return frame::kBadData;
    }
    return frame::kOk;
}

struct ListShape {
    int32_t chunk;
    uint32_t size;
};
constexpr ListShape shape_of(PunchList kind) {
    return kind == PunchList::Tools ? ListShape{kPunchChunk, kPunchToolBytes} : ListShape{kMultiChunk, kMultiToolBytes};
}

// One write request: n records of `size` bytes encoded by `fields`.
int32_t write_records(LibHandle* h, uint16_t command, frame::codec::Table fields, uint32_t size, int32_t limit,
                      int16_t start, int16_t* chunk, int16_t* total, const void* records) {
    frame::reset_call_context(h);
    const int32_t n = *chunk;
    if (n < 1 || n > limit) return frame::kBadLength;
    // Room for either chunk: 14 tools (952 bytes) or 15 multi-tools (960).
    uint8_t buffer[kMultiChunk * kMultiToolBytes] = {};
    static_assert(sizeof buffer >= kPunchChunk * kPunchToolBytes);
    const auto* src = static_cast<const uint8_t*>(records);
    for (int32_t i = 0; i < n; ++i)
        frame::codec::encode(fields, src + static_cast<size_t>(i) * size, size, buffer + static_cast<size_t>(i) * size,
                             size);
    const uint32_t bytes = static_cast<uint32_t>(n) * size;
    frame::MailboxRequest req = frame::make_request(kClass1, command, sign_extend16(start), static_cast<uint32_t>(n),
                                                    kTypeBytes, bytes, kFlagsToolWrite, 0);
    const int16_t r = frame::exchange_request(h, &req, buffer, bytes);
    // The answer counts bytes: the records done are whole records of what it
    // took, never more than were sent.
    const int32_t done = r == frame::kOk ? std::clamp<int32_t>(req.wCount / static_cast<int32_t>(size), 0, n) : 0;
    *chunk = static_cast<int16_t>(done);
    *total = static_cast<int16_t>(*total + done);
    if (r != frame::kOk)
        set_detail_error(h, static_cast<uint16_t>(req.wAnswerWord1), static_cast<uint16_t>(req.wAnswerWord2));
    return r;
}

template <typename Rec, typename Reader>
int32_t read_records(LibHandle* h, uint16_t start, int16_t* chunk, int16_t* total, Rec* records,
                     const PunchToolInfoRecord* info, int32_t limit, int16_t count, Reader reader) {
    const uint8_t flags3[3] = {path_flag(h, 0), path_flag(h, 1), path_flag(h, 2)};
    frame::reset_call_context(h);
    const int32_t n = *chunk;
    if (start < 1 || start > count) return frame::kBadNumber;
    if (n < 1 || n > limit || start + n - 1 > count) return frame::kBadLength;
    uint16_t words[dt::kToolInfoWords] = {};
    std::memcpy(words, info, sizeof words);
    const int16_t k = static_cast<int16_t>(n);
    if (reader(h, static_cast<uint32_t>(frame::get_path_index(h)), start, &k, flags3, records, words) != dt::kDone)
        return frame::kNotAvailable;
    *total = static_cast<int16_t>(*total + n);
    return frame::kOk;
}

}  // namespace

uint8_t path_flag(LibHandle* h, int index) {
    const int32_t p = frame::get_path_index(h);
    if (h->pNodeContext == nullptr || p < 0 || p >= kMaxPaths || index < 0 || index >= kPathFlagCount) return 0;
    return h->pNodeContext->Paths[p].PunchPathFlags[index];
}

int16_t get_tool_data_flag(LibHandle* h) { return path_flag(h, 0); }
int16_t get_multi_tool_flag(LibHandle* h) { return path_flag(h, 1); }
int16_t get_multi_tool_flag2(LibHandle* h) { return path_flag(h, 2); }

bool multi_tools_available(LibHandle* h) {
    if (get_tool_data_flag(h)) return get_multi_tool_flag(h) && get_multi_tool_flag2(h);
    return get_multi_tool_flag(h) != 0;
}

int32_t read_tool_control_data(LibHandle* h, PunchControlRecord* record) {
    frame::reset_call_context(h);
    record->wMask = kControlMaskAll;
    int32_t v = 0, d = 0;
    if (read_param(h, kControlParams[0].number, 0, &v, &d) != frame::kOk) return frame::kBadData;
    record->wItem1 = static_cast<int16_t>(v);
    if (read_param(h, kControlParams[1].number, 0, &v, &d) != frame::kOk) return frame::kBadData;
    record->wItem2 = static_cast<int16_t>(v);
    if (read_param(h, kControlParams[2].number, 0, &v, &d) != frame::kOk) return frame::kBadData;
    record->iItem3 = v;
    const int32_t axis = tool_axis(h);
    if (axis < 0) return frame::kBadData;
    record->iItem4 = 0;
    record->cItem4Decimals = 0;
    if (axis > 0) {
        if (read_param(h, kParamToolAxis, static_cast<int16_t>(axis), &v, &d) != frame::kOk) return frame::kBadData;
        record->iItem4 = v;
        record->cItem4Decimals = static_cast<int8_t>(d);
    }
    if (read_param(h, kControlParams[4].number, 0, &v, &d) != frame::kOk) return frame::kBadData;
    record->iItem5[0] = v;
    if (read_param(h, kParamItem5Second, 0, &v, &d) != frame::kOk) return frame::kBadData;
    record->iItem5[1] = v;
    record->wPad = 0;
    record->cReserved = 0;
    std::memset(record->wReserved, 0, sizeof record->wReserved);
    record->wPadEnd = 0;
    return frame::kOk;
}

int32_t write_tool_control_data(LibHandle* h, const PunchControlRecord* record) {
    frame::reset_call_context(h);
    const uint16_t mask = record->wMask;
    int32_t r = frame::kOk;
    if ((mask & 0x01) && (r = write_control_value(h, 1, kControlParams[0].number, 0, record->wItem1, 0)) != 0) return r;
    if ((mask & 0x02) && (r = write_control_value(h, 2, kControlParams[1].number, 0, record->wItem2, 0)) != 0) return r;
    if ((mask & 0x04) && (r = write_control_value(h, 3, kControlParams[2].number, 0, record->iItem3, 0)) != 0) return r;
    if (mask & 0x08) {
        const int32_t axis = tool_axis(h);
        if (axis < 0) return frame::kBadData;
        // No tool axis: item 4 has nowhere to go and is skipped.
        if (axis > 0 && (r = write_control_value(h, 4, kParamToolAxis, static_cast<int16_t>(axis), record->iItem4,
                                                 record->cItem4Decimals)) != 0)
            return r;
    }
    if (mask & 0x10) {
        if ((r = write_control_value(h, 5, kControlParams[4].number, 0, record->iItem5[0], 0)) != 0) return r;
        if ((r = write_control_value(h, 5, kParamItem5Second, 0, record->iItem5[1], 0)) != 0) return r;
    }
    return frame::kOk;
}

int32_t read_punch_tool_info(LibHandle* h, PunchToolInfoRecord* record) {
    frame::reset_call_context(h);
    uint16_t words[dt::kToolInfoWords] = {};
    static_assert(sizeof words == sizeof(PunchToolInfoRecord));
    if (dt::read_dt_tool_info(h, static_cast<uint32_t>(frame::get_path_index(h)), words) != dt::kDone)
        return frame::kNotAvailable;
    std::memcpy(record, words, sizeof words);
    return frame::kOk;
}

int32_t read_punch_tool_data(LibHandle* h, uint16_t start, int16_t* chunk, int16_t* total, PunchToolRecord* records,
                             const PunchToolInfoRecord* info) {
    return read_records(h, start, chunk, total, records, info, kPunchChunk, info->wToolCount, dt::read_dt_tool_data);
}

int32_t read_multi_tool_data(LibHandle* h, uint16_t start, int16_t* chunk, int16_t* total, MultiToolRecord* records,
                             const PunchToolInfoRecord* info) {
    return read_records(h, start, chunk, total, records, info, kMultiChunk, info->wMultiToolCount,
                        dt::read_dt_multi_tool_data);
}

int32_t write_punch_tool_data(LibHandle* h, int16_t start, int16_t* chunk, int16_t* total,
                              const PunchToolRecord* records) {
    return write_records(h, kCmdWriteTools, frame::codec::table(kToolWire), kPunchToolBytes, kPunchChunk, start, chunk,
                         total, records);
}

int32_t write_multi_tool_data(LibHandle* h, int16_t start, int16_t* chunk, int16_t* total,
                              const MultiToolRecord* records) {
    return write_records(h, kCmdWriteMultiTools, frame::codec::table(kMultiWire), kMultiToolBytes, kMultiChunk, start,
                         chunk, total, records);
}

int32_t run_punch_list(LibHandle* h, PunchList kind, bool write, int16_t start, int16_t* count, void* records) {
    const ListShape s = shape_of(kind);
    PunchToolInfoRecord info{};
    if (read_punch_tool_info(h, &info) != frame::kOk) {
        *count = 0;
        return frame::kNotAvailable;
    }
    const int32_t limit = kind == PunchList::Tools ? info.wToolCount : info.wMultiToolCount;
    if (start < 1 || start > limit) {
        *count = 0;
        return frame::kBadNumber;
    }
    const int32_t wanted = *count;
    if (wanted < 1 || start + wanted - 1 > limit) {
        *count = 0;
        return frame::kBadLength;
    }
    auto* base = static_cast<uint8_t*>(records);
    const settings::list::FrontPlan plan{s.chunk, settings::list::NextStart::ByReturned,
                                         settings::list::FailureCount::DoneAndK, false};
    const settings::list::FrontResult fr = settings::list::run_calls(
        plan, start, wanted, [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            int16_t chunk = static_cast<int16_t>(n);
            int16_t total = 0;
            uint8_t* at = base + static_cast<size_t>(done) * s.size;
            int32_t r;
            if (kind == PunchList::Tools) {
                r = write ? write_punch_tool_data(h, static_cast<int16_t>(next), &chunk, &total,
                                                  reinterpret_cast<const PunchToolRecord*>(at))
                          : read_punch_tool_data(h, static_cast<uint16_t>(next), &chunk, &total,
                                                 reinterpret_cast<PunchToolRecord*>(at), &info);
            } else {
                r = write ? write_multi_tool_data(h, static_cast<int16_t>(next), &chunk, &total,
                                                  reinterpret_cast<const MultiToolRecord*>(at))
                          : read_multi_tool_data(h, static_cast<uint16_t>(next), &chunk, &total,
                                                 reinterpret_cast<MultiToolRecord*>(at), &info);
            }
            // A call that did fewer records than asked ends the list.
            *k = r == frame::kOk ? total : 0;
            return r;
        });
    *count = static_cast<int16_t>(fr.count);
    return fr.result;
}

}  // namespace punch

using frame::guarded;

namespace {

int16_t list_front(uint16_t handle, uint32_t flags, punch::PunchList kind, bool write, int16_t start, int16_t* count,
                   void* records) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (kind == punch::PunchList::MultiTools && !punch::multi_tools_available(h)) return frame::kNoCapability;
        return static_cast<int16_t>(punch::run_punch_list(h, kind, write, start, count, records));
    });
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdtlctldata(uint16_t handle, PunchControlRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtlctldata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::read_tool_control_data(h, record));
    });
}

NCL_API int16_t cnc_wrtlctldata(uint16_t handle, PunchControlRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtlctldata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return static_cast<int16_t>(punch::write_tool_control_data(h, record));
    });
}

NCL_API int16_t cnc_rdtoolinfo(uint16_t handle, PunchToolInfoRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolinfo), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (!punch::get_tool_data_flag(h)) return frame::kNoCapability;
        return static_cast<int16_t>(punch::read_punch_tool_info(h, record));
    });
}

NCL_API int16_t cnc_rdtooldata(uint16_t handle, int16_t start, int16_t* count, PunchToolRecord* records) {
    return list_front(handle, NCL_GUARD(cnc_rdtooldata), punch::PunchList::Tools, false, start, count, records);
}

NCL_API int16_t cnc_wrtooldata(uint16_t handle, int16_t start, int16_t* count, PunchToolRecord* records) {
    return list_front(handle, NCL_GUARD(cnc_wrtooldata), punch::PunchList::Tools, true, start, count, records);
}

NCL_API int16_t cnc_rdmultitldt(uint16_t handle, int16_t start, int16_t* count, MultiToolRecord* records) {
    return list_front(handle, NCL_GUARD(cnc_rdmultitldt), punch::PunchList::MultiTools, false, start, count, records);
}

NCL_API int16_t cnc_wrmultitldt(uint16_t handle, int16_t start, int16_t* count, MultiToolRecord* records) {
    return list_front(handle, NCL_GUARD(cnc_wrmultitldt), punch::PunchList::MultiTools, true, start, count, records);
}

}  // extern "C"

#include "src/tools/tools.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tool_records.h"

namespace tools {

namespace {

constexpr uint16_t kCmdRegister = 0x20B4;
constexpr uint16_t kCmdDelete = 0x20B5;
constexpr uint16_t kCmdRead = 0x1082;
constexpr uint16_t kCmdWrite = 0x20B6;
constexpr uint16_t kCmdWriteItem = 0x20B7;
constexpr int32_t kPerRequest = 4;

int32_t register_wide(LibHandle* h, uint32_t start, uint32_t* count, const uint32_t* records, uint32_t words) {
    frame::reset_call_context(h);
    if (start == 0) {
        *count = 0;  // nothing registered
        return frame::kBadNumber;
    }
    const int32_t total = wide_count(*count);
    if (total < 1) {
        *count = 0;
        return frame::kBadLength;
    }
    // Tool numbers are signed 32-bit: a range that passes the largest is refused.
    if (uint64_t{start} + static_cast<uint32_t>(total) - 1 > static_cast<uint64_t>(INT32_MAX)) {
        *count = 0;
        return frame::kBadNumber;
    }
    uint8_t buffer[kPerRequest * kToolWireBytes];
    int32_t done_count = 0;
    const int16_t r = list::run_requests(
        {kPerRequest, false, false}, total, &done_count, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            for (int32_t i = 0; i < m; ++i)
                encode_tool(records + static_cast<size_t>(done + i) * words, words, buffer + i * kToolWireBytes);
            int16_t answered = 0;
            const uint32_t bytes = static_cast<uint32_t>(m) * kToolWireBytes;
            const int16_t res = exchange_in_buffer(h, kClass1, kCmdRegister, start + static_cast<uint32_t>(done),
                                                   static_cast<uint32_t>(m), 0, kTypeBytes, static_cast<int32_t>(bytes),
                                                   buffer, bytes, nullptr, &answered);
            *got = res == frame::kOk ? m : records_reported(answered, kToolWireBytes);
            return res;
        });
    *count = static_cast<uint32_t>(done_count);
    return r;
}

int32_t read_wide(LibHandle* h, uint32_t start, uint32_t* count, uint32_t* records, uint32_t words) {
    frame::reset_call_context(h);
    const int32_t total = wide_count(*count);
    *count = 0;
    if (total < 1) return frame::kBadLength;
    uint8_t buffer[kPerRequest * kToolWireBytes];
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {kPerRequest, true, true}, total, &taken, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            uint32_t bytes = 0;
            const uint32_t room = static_cast<uint32_t>(m) * kToolWireBytes;
            const int16_t res = exchange_in_buffer(h, kClass0, kCmdRead, start + static_cast<uint32_t>(done),
                                                   static_cast<uint32_t>(m), 0, kTypeBytes, 0, buffer, room, &bytes);
            if (res != frame::kOk) return res;
            *got = std::min(records_in(bytes, kToolWireBytes), m);
            for (int32_t i = 0; i < *got; ++i)
                decode_tool(buffer + i * kToolWireBytes, records + static_cast<size_t>(done + i) * words, words);
            return res;
        });
    *count = static_cast<uint32_t>(taken);
    return r;
}

int32_t write_wide(LibHandle* h, uint32_t number, const uint32_t* record, uint32_t words, uint32_t bytes) {
    frame::reset_call_context(h);
    uint8_t wire[kToolWireBytes];
    encode_tool(record, words, wire);
    return exchange_in_buffer(h, kClass1, kCmdWrite, number, 0, 0, kTypeBytes, static_cast<int32_t>(bytes), wire,
                              bytes);
}

}  // namespace

int32_t register_tools(LibHandle* h, uint32_t start, uint32_t* count, const uint32_t* records) {
    return register_wide(h, start, count, records, kWideWords);
}
int32_t register_tools_f2(LibHandle* h, uint32_t start, uint32_t* count, const uint32_t* records) {
    return register_wide(h, start, count, records, kWideWordsF2);
}

int32_t delete_tools(LibHandle* h, uint32_t start, uint32_t* count) {
    frame::reset_call_context(h);
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdDelete, start, *count, 0, kTypeU32, 0, nullptr, 0);
    if (r != frame::kOk) return r;
    *count = sign_extend16(static_cast<int16_t>(*count));
    return frame::kOk;
}

int32_t read_tools(LibHandle* h, uint32_t start, uint32_t* count, uint32_t* records) {
    return read_wide(h, start, count, records, kWideWords);
}
int32_t read_tools_f2(LibHandle* h, uint32_t start, uint32_t* count, uint32_t* records) {
    return read_wide(h, start, count, records, kWideWordsF2);
}

int32_t write_tool(LibHandle* h, uint32_t number, const uint32_t* record) {
    return write_wide(h, number, record, kWideWords, kToolBytes);
}
int32_t write_tool_f2(LibHandle* h, uint32_t number, const uint32_t* record) {
    return write_wide(h, number, record, kWideWordsF2, kToolWireBytes);
}

int32_t write_tool_item(LibHandle* h, uint32_t number, const uint32_t item[2]) {
    frame::reset_call_context(h);
    uint8_t payload[kItemPayloadBytes];
    build_item_payload(item[0], item[1], payload);
    return exchange_in_buffer(h, kClass1, kCmdWriteItem, number, 0, 0, kTypeBytes, kItemPayloadBytes, payload,
                              sizeof payload);
}

}  // namespace tools

namespace {

using frame::guarded;
using tools::kWideWords;
using tools::kWideWordsF2;
namespace list = settings::list;

constexpr int32_t kPerCall = 19;
constexpr int32_t kPerCallF2 = 13;
// One call's wide records: 19 of 39 words or 13 of 59.
constexpr uint32_t kFrontWords = std::max(kPerCall * kWideWords, kPerCallF2 * kWideWordsF2);

template <typename Rec>
int16_t register_front(LibHandle* h, int16_t start, int16_t* count, const Rec* records, bool f2) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    const uint32_t words = f2 ? kWideWordsF2 : kWideWords;
    uint32_t wide[kFrontWords];
    const list::FrontResult res = list::run_calls(
        {f2 ? kPerCallF2 : kPerCall, list::NextStart::ByAsked, list::FailureCount::DoneAndK, false}, start, *count,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            for (int32_t i = 0; i < n; ++i) tools::widen_tool(&records[done + i], sizeof(Rec), wide + i * words, words);
            uint32_t c = static_cast<uint32_t>(n);
            const uint32_t s = static_cast<uint32_t>(next);
            const int32_t r = f2 ? tools::register_tools_f2(h, s, &c, wide) : tools::register_tools(h, s, &c, wide);
            *k = static_cast<int32_t>(c);
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

template <typename Rec>
int16_t read_tools_front(LibHandle* h, int16_t start, int16_t* count, Rec* records, bool f2) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    const uint32_t words = f2 ? kWideWordsF2 : kWideWords;
    uint32_t wide[kFrontWords];
    const list::FrontResult res = list::run_calls(
        {f2 ? kPerCallF2 : kPerCall, list::NextStart::ByAsked, list::FailureCount::Keep, true}, start, *count,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            uint32_t c = static_cast<uint32_t>(n);
            const uint32_t s = static_cast<uint32_t>(next);
            const int32_t r = f2 ? tools::read_tools_f2(h, s, &c, wide) : tools::read_tools(h, s, &c, wide);
            if (r != frame::kOk) return r;
            *k = std::min(static_cast<int32_t>(c), n);
            for (int32_t i = 0; i < *k; ++i) {
                tools::narrow_tool(wide + i * words, words, &records[done + i], sizeof(Rec));
                if constexpr (sizeof(Rec) == tools::kToolBytes) records[done + i].wReserved = 0;
            }
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

template <typename Rec>
int16_t write_front(LibHandle* h, int16_t number, const Rec* record, bool f2) {
    if (record == nullptr) return frame::kBadData;
    uint32_t wide[kWideWordsF2];
    const uint32_t words = f2 ? kWideWordsF2 : kWideWords;
    tools::widen_tool(record, sizeof(Rec), wide, words);
    return static_cast<int16_t>(f2 ? tools::write_tool_f2(h, frame::sign_extend16(number), wide)
                                   : tools::write_tool(h, frame::sign_extend16(number), wide));
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_regtool(uint16_t handle, int16_t start, int16_t* count, const ToolRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_regtool),
                   [&](LibHandle* h) { return register_front(h, start, count, records, false); });
}

NCL_API int16_t cnc_regtool_f2(uint16_t handle, int16_t start, int16_t* count, const ToolRecordF2* records) {
    return guarded(handle, NCL_GUARD(cnc_regtool_f2),
                   [&](LibHandle* h) { return register_front(h, start, count, records, true); });
}

NCL_API int16_t cnc_deltool(uint16_t handle, int16_t start, const int16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_deltool), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        uint32_t c = frame::sign_extend16(*count);
        return static_cast<int16_t>(tools::delete_tools(h, frame::sign_extend16(start), &c));
    });
}

NCL_API int16_t cnc_rdtool(uint16_t handle, int16_t start, int16_t* count, ToolRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtool),
                   [&](LibHandle* h) { return read_tools_front(h, start, count, records, false); });
}

NCL_API int16_t cnc_rdtool_f2(uint16_t handle, int16_t start, int16_t* count, ToolRecordF2* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtool_f2),
                   [&](LibHandle* h) { return read_tools_front(h, start, count, records, true); });
}

NCL_API int16_t cnc_wrtool(uint16_t handle, int16_t number, const ToolRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtool), [&](LibHandle* h) { return write_front(h, number, record, false); });
}

NCL_API int16_t cnc_wrtool_f2(uint16_t handle, int16_t number, const ToolRecordF2* record) {
    return guarded(handle, NCL_GUARD(cnc_wrtool_f2),
                   [&](LibHandle* h) { return write_front(h, number, record, true); });
}

NCL_API int16_t cnc_wrtool2(uint16_t handle, int16_t number, const ToolItemValue* item) {
    return guarded(handle, NCL_GUARD(cnc_wrtool2), [&](LibHandle* h) -> int16_t {
        if (item == nullptr) return frame::kBadData;
        const uint32_t wide[2] = {frame::sign_extend16(item->wItem), tools::widen_item_storage(item->wItem, &item->u)};
        return static_cast<int16_t>(tools::write_tool_item(h, frame::sign_extend16(number), wide));
    });
}

}  // extern "C"

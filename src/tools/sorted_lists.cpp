// Sorted tool lists, tool-management names and the decimal figures of
// customisation data.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tool_records.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;
using frame::relay::in;
using frame::relay::kZero;
using frame::relay::Row;

constexpr uint16_t kCmdSortedCount = 0x10BE;
constexpr uint16_t kCmdSortedData = 0x10BF;
constexpr uint16_t kCmdNames = 0x10CB;
constexpr uint16_t kCmdDecFig = 0x10CC;

constexpr int32_t kSortedPerRequest = 4;
constexpr uint32_t kSortedWire = 224;
constexpr int32_t kNamesMax = NCL_TLMGR_NAMES_MAX;
constexpr uint32_t kNameBytes = sizeof(TlmgrNameEntry);
constexpr int32_t kFiguresMax = NCL_CSTM_DECFIG_MAX;

// Inputs: key, first value, second value; eight 32-bit elements sent.
constexpr Field kCountRequest[] = {{0, 4, 4, 4, Kind::Unsigned}, {4, 4, 8, 4, Kind::Unsigned}};
constexpr Field kCountAnswer[] = {{0, 4, 0, 2, Kind::Unsigned}};
constexpr Row kCountRow = {kClass0, kCmdSortedCount, {kZero, kZero, in(0)}, kTypeU32, 8, 32,
                           frame::codec::table(kCountRequest), 32, frame::codec::table(kCountAnswer), false,
                           Order::Host};

}  // namespace

int32_t read_sorted_tool_count(LibHandle* h, int16_t key, const uint32_t values[2], uint16_t* number) {
    const uint32_t inputs[3] = {sign_extend16(key), values[0], values[1]};
    uint16_t n = 0;
    const int16_t r = frame::relay::run(h, kCountRow, inputs, 3, &n, sizeof n);
    if (r == frame::kOk) *number = n;
    return r;
}

int32_t read_sorted_tools(LibHandle* h, uint32_t start, uint32_t* count, int16_t key, const uint32_t values[2],
                          WideSortedToolRecord* records) {
    frame::reset_call_context(h);
    const int32_t total = wide_count(*count);
    if (total < 1) return frame::kBadLength;
    *count = 0;
    uint8_t buffer[kSortedPerRequest * kSortedWire];
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {kSortedPerRequest, true, true}, total, &taken, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            frame::store_be32(buffer, values[0]);
            frame::store_be32(buffer + 4, values[1]);
            uint32_t bytes = 0;
            const int16_t res = exchange_in_buffer(h, kClass0, kCmdSortedData, start + static_cast<uint32_t>(done),
                                                   static_cast<uint32_t>(m), sign_extend16(key), kTypeBytes, 8, buffer,
                                                   static_cast<uint32_t>(m) * kSortedWire, &bytes);
            if (res != frame::kOk) return res;
            *got = std::min(records_in(bytes, kSortedWire), m);
            for (int32_t i = 0; i < *got; ++i) {
                const uint8_t* wire = buffer + i * kSortedWire;
                WideSortedToolRecord& rec = records[done + i];
                rec.wWord1 = frame::load_be16(wire);
                rec.wWord2 = frame::load_be16(wire + 2);
                decode_tool(wire + 4, rec.dwTool, kWideWordsF2);
            }
            return res;
        });
    *count = static_cast<uint32_t>(taken);
    return r;
}

int32_t read_tlmgr_names(LibHandle* h, int16_t selector1, int16_t selector2, int16_t* count, TlmgrNameEntry* names) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    const int32_t n = std::min<int32_t>(*count, kNamesMax);
    *count = 0;
    uint8_t buffer[kNamesMax * kNameBytes] = {};
    uint32_t bytes = 0;
    const uint32_t room = static_cast<uint32_t>(n) * kNameBytes;
    const int16_t r =
        exchange_in_buffer(h, kClass0, kCmdNames, sign_extend16(selector1), sign_extend16(selector2),
                           static_cast<uint32_t>(n), kTypeText, static_cast<int32_t>(room), buffer, room, &bytes);
    if (r != frame::kOk) return r;
    const int32_t m = std::min(records_in(bytes, kNameBytes), n);
    for (int32_t i = 0; i < m; ++i) copy_zero_padded(names[i].cName, buffer + i * kNameBytes, kNameBytes);
    *count = static_cast<int16_t>(m);
    return frame::kOk;
}

int32_t read_cstm_dec_fig_items(LibHandle* h, int16_t selector1, int16_t selector2, int16_t* count, uint8_t* figures) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    const int32_t n = std::min<int32_t>(*count, kFiguresMax);
    *count = 0;
    uint8_t buffer[kFiguresMax] = {};
    uint32_t bytes = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass0, kCmdDecFig, sign_extend16(selector1), sign_extend16(selector2),
                           static_cast<uint32_t>(n), kTypeText, kFiguresMax, buffer, sizeof buffer, &bytes);
    if (r != frame::kOk) return r;
    // Never more than asked, whatever the answer holds.
    const int32_t m = std::min<int32_t>(static_cast<int32_t>(bytes), n);
    std::memcpy(figures, buffer, static_cast<size_t>(m));
    *count = static_cast<int16_t>(m);
    return frame::kOk;
}

}  // namespace tools

namespace {

using frame::guarded;
namespace list = settings::list;

constexpr int32_t kSortedPerCall = 12;

}  // namespace

extern "C" {

NCL_API int16_t cnc_srttl_getnum(uint16_t handle, int16_t key, uint32_t value1, uint32_t value2, uint16_t* number) {
    return guarded(handle, NCL_GUARD(cnc_srttl_getnum), [&](LibHandle* h) -> int16_t {
        if (number == nullptr) return frame::kBadData;
        const uint32_t values[2] = {value1, value2};
        return static_cast<int16_t>(tools::read_sorted_tool_count(h, key, values, number));
    });
}

NCL_API int16_t cnc_srttl_getdata(uint16_t handle, int16_t start, int16_t* count, int16_t key, uint32_t value1,
                                  uint32_t value2, SortedToolRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_srttl_getdata), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        const uint32_t values[2] = {value1, value2};
        tools::WideSortedToolRecord wide[kSortedPerCall];
        const int32_t total = *count;
        if (total >= 1) *count = 0;
        const list::FrontResult res = list::run_calls(
            {kSortedPerCall, list::NextStart::ByAsked, list::FailureCount::Zero, true}, start, total,
            [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
                uint32_t c = static_cast<uint32_t>(n);
                const int32_t r = tools::read_sorted_tools(h, static_cast<uint32_t>(next), &c, key, values, wide);
                if (r != frame::kOk) return r;
                *k = std::min(static_cast<int32_t>(c), n);
                for (int32_t i = 0; i < *k; ++i) {
                    records[done + i].wWord1 = wide[i].wWord1;
                    records[done + i].wWord2 = wide[i].wWord2;
                    tools::narrow_tool(wide[i].dwTool, tools::kWideWordsF2, &records[done + i].Tool,
                                       sizeof(ToolRecordF2));
                }
                return r;
            });
        if (res.write_count) *count = static_cast<int16_t>(res.count);
        return res.result;
    });
}

NCL_API int16_t cnc_rdtlmgr_name(uint16_t handle, int16_t selector1, int16_t selector2, int16_t* count,
                                 TlmgrNameEntry* names) {
    return guarded(handle, NCL_GUARD(cnc_rdtlmgr_name), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || names == nullptr) return frame::kBadData;
        int16_t k = *count;
        *count = 0;
        if (k < 1) return frame::kBadLength;
        TlmgrNameEntry local[NCL_TLMGR_NAMES_MAX];
        const int16_t r = static_cast<int16_t>(tools::read_tlmgr_names(h, selector1, selector2, &k, local));
        if (r != frame::kOk) return r;
        std::memcpy(names, local, sizeof(TlmgrNameEntry) * static_cast<size_t>(k));
        *count = k;
        return r;
    });
}

NCL_API int16_t cnc_rdcstm_decfig(uint16_t handle, int16_t selector1, int16_t selector2, int16_t* count,
                                  uint8_t* figures) {
    return guarded(handle, NCL_GUARD(cnc_rdcstm_decfig), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || figures == nullptr) return frame::kBadData;
        int16_t k = *count;
        *count = 0;
        if (k < 1) return frame::kBadLength;
        uint8_t local[NCL_CSTM_DECFIG_MAX];
        const int16_t r = static_cast<int16_t>(tools::read_cstm_dec_fig_items(h, selector1, selector2, &k, local));
        if (r != frame::kOk) return r;
        std::memcpy(figures, local, static_cast<size_t>(k));
        *count = k;
        return r;
    });
}

}  // extern "C"

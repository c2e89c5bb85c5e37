// The tool-life view of tool management: counts, two lists of 24-byte
// records, the record of one T code and a check record, all by request.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kCmdCount = 0x2117;
constexpr uint16_t kCmdData = 0x2118;
constexpr uint16_t kCmdDCount = 0x2119;
constexpr uint16_t kCmdDData = 0x211A;
constexpr uint16_t kCmdTcode = 0x211F;
constexpr uint16_t kCmdCheck = 0x2120;

constexpr int32_t kPerRequest = 40;
constexpr uint32_t kRecordBytes = 24;
constexpr uint32_t kListBytes = kPerRequest * kRecordBytes;

constexpr Field kDataFields[] = {
    {0, 4, 0, 4, Kind::Unsigned},  {4, 4, 4, 4, Kind::Unsigned},  {8, 4, 8, 4, Kind::Unsigned},
    {12, 4, 12, 4, Kind::Unsigned}, {16, 4, 16, 4, Kind::Unsigned}, {20, 2, 20, 2, Kind::Unsigned},
    {22, 1, 22, 1, Kind::Unsigned}, {23, 1, 23, 1, Kind::Unsigned},
};
constexpr Field kDDataFields[] = {
    {0, 2, 0, 2, Kind::Unsigned},   {2, 2, 2, 2, Kind::Unsigned},   {4, 4, 4, 4, Kind::Unsigned},
    {8, 4, 8, 4, Kind::Unsigned},   {12, 4, 12, 4, Kind::Unsigned}, {16, 4, 16, 4, Kind::Unsigned},
    {20, 1, 20, 1, Kind::Unsigned}, {21, 1, 21, 1, Kind::Unsigned},
};
constexpr Field kCountField[] = {{0, 4, 0, 2, Kind::Unsigned}};
constexpr Field kCheckFields[] = {
    {0, 4, 0, 4, Kind::Unsigned}, {4, 2, 4, 4, Kind::Unsigned}, {6, 2, 8, 4, Kind::Unsigned}};

constexpr Row kCountRow = {kClass1, kCmdCount, {in(0)}, kTypeU32, 0, 0, {}, 4,
                           frame::codec::table(kCountField), false, Order::Host};
constexpr Row kDCountRow = {kClass1, kCmdDCount, {in(0)}, kTypeU32, 0, 0, {}, 4,
                            frame::codec::table(kCountField), false, Order::Host};
constexpr Row kTcodeRow = {kClass1, kCmdTcode, {in(0), in(1)}, kTypeBytes, 6, 6, {}, kRecordBytes,
                           frame::codec::table(kDataFields), false};
constexpr Row kCheckRow = {kClass1, kCmdCheck, {}, kTypeBytes, 8, 8, {}, 8, frame::codec::table(kCheckFields), false};

// The list reads: the 960-byte list buffer goes with every request and every
// answer fills it. `prepare` sets its leading bytes before a request
// (first: the call's first request).
template <typename Rec>
int32_t read_list(LibHandle* h, int16_t start, int16_t* count, Rec* records, frame::codec::Table fields,
                  range::FnRef<void(uint8_t* list, bool first)> prepare,
                  range::FnRef<int16_t(uint8_t* list, int32_t next, int32_t m, uint32_t* bytes)> request) {
    uint8_t buffer[kListBytes] = {};
    frame::reset_call_context(h);
    if (start < 1) return frame::kBadNumber;
    if (*count < 1) return frame::kBadLength;
    const int32_t total = *count;
    *count = 0;
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {kPerRequest, true, true}, total, &taken, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            prepare(buffer, done == 0);
            uint32_t bytes = 0;
            const int16_t res = request(buffer, start + done, m, &bytes);
            if (res != frame::kOk) return res;
            *got = std::min(records_in(bytes, kRecordBytes), m);
            for (int32_t i = 0; i < *got; ++i)
                frame::codec::decode(fields, buffer + i * kRecordBytes, kRecordBytes, &records[done + i], sizeof(Rec));
            return res;
        });
    *count = static_cast<int16_t>(taken);
    return r;
}

}  // namespace

int32_t read_toollife_count(LibHandle* h, int8_t kind, uint16_t* count) {
    const uint32_t inputs[1] = {sign_extend8(kind)};
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kCountRow, inputs, 1, &v, sizeof v);
    if (r == frame::kOk) *count = v;
    return r;
}

int32_t read_toollifed_count(LibHandle* h, uint32_t value, uint16_t* count) {
    const uint32_t inputs[1] = {value};
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kDCountRow, inputs, 1, &v, sizeof v);
    if (r == frame::kOk) *count = v;
    return r;
}

int32_t read_toollife_data(LibHandle* h, int16_t start, int16_t* count, ToolLifeSelect select,
                           ToolLifeDataRecord* records) {
    return read_list(
        h, start, count, records, frame::codec::table(kDataFields),
        [&](uint8_t* list, bool first) {
            std::memset(list, 0, 12);
            list[0] = select.cFirst;
            list[4] = select.cSecond;
            list[8] = first && select.cThird == 0 ? 1 : 0;
        },
        [&](uint8_t* list, int32_t next, int32_t m, uint32_t* bytes) {
            return exchange_in_buffer(h, kClass1, kCmdData, static_cast<uint32_t>(next), static_cast<uint32_t>(m), 0,
                                      kTypeBytes, kListBytes, list, kListBytes, bytes);
        });
}

int32_t read_toollifed_data(LibHandle* h, uint32_t value, int16_t start, int16_t* count, ToolLifeDDataRecord* records) {
    return read_list(
        h, start, count, records, frame::codec::table(kDDataFields),
        [&](uint8_t* list, bool first) {
            // Later requests carry what the previous answer left.
            if (first) list[0] = 1;
        },
        [&](uint8_t* list, int32_t next, int32_t m, uint32_t* bytes) {
            return exchange_in_buffer(h, kClass1, kCmdDData, value, static_cast<uint32_t>(next),
                                      static_cast<uint32_t>(m), kTypeBytes, kListBytes, list, kListBytes, bytes);
        });
}

int32_t read_toollife_tcode_data(LibHandle* h, uint32_t value, uint8_t kind, ToolLifeDataRecord* record) {
    const uint32_t inputs[2] = {value, kind};
    ToolLifeDataRecord local{};
    const int16_t r = frame::relay::run(h, kTcodeRow, inputs, 2, &local, sizeof local);
    if (r == frame::kOk) *record = local;
    return r;
}

int32_t read_tlmgr_check(LibHandle* h, uint32_t words[3]) {
    uint32_t local[3] = {};
    const int16_t r = frame::relay::run(h, kCheckRow, nullptr, 0, local, sizeof local);
    if (r == frame::kOk) std::memcpy(words, local, sizeof local);
    return r;
}

}  // namespace tools

namespace {

using frame::guarded;
namespace list = settings::list;

constexpr int32_t kPerCall = 128;

template <typename Rec>
int16_t list_front(int16_t start, int16_t* count, Rec* records,
                   settings::range::FnRef<int32_t(int16_t next, int16_t* k, Rec* scratch)> impl) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    Rec scratch[kPerCall];
    const list::FrontResult res = list::run_calls(
        {kPerCall, list::NextStart::ByAsked, list::FailureCount::Keep, true}, start, *count,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            int16_t c = static_cast<int16_t>(n);
            const int32_t r = impl(static_cast<int16_t>(next), &c, scratch);
            if (r != frame::kOk) return r;
            *k = std::clamp<int32_t>(c, 0, n);
            std::memcpy(records + done, scratch, sizeof(Rec) * static_cast<size_t>(*k));
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdtoollife_count(uint16_t handle, int8_t kind, uint16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdtoollife_count), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_toollife_count(h, kind, count));
    });
}

NCL_API int16_t cnc_rdtoollife_data(uint16_t handle, int16_t start, int16_t* count, ToolLifeSelect select,
                                    ToolLifeDataRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtoollife_data), [&](LibHandle* h) -> int16_t {
        return list_front<ToolLifeDataRecord>(start, count, records,
                                              [&](int16_t next, int16_t* k, ToolLifeDataRecord* scratch) {
                                                  return tools::read_toollife_data(h, next, k, select, scratch);
                                              });
    });
}

NCL_API int16_t cnc_rdtoollifed_count(uint16_t handle, uint32_t value, uint16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdtoollifed_count), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_toollifed_count(h, value, count));
    });
}

NCL_API int16_t cnc_rdtoollifed_data(uint16_t handle, uint32_t value, int16_t start, int16_t* count,
                                     ToolLifeDDataRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtoollifed_data), [&](LibHandle* h) -> int16_t {
        return list_front<ToolLifeDDataRecord>(start, count, records,
                                               [&](int16_t next, int16_t* k, ToolLifeDDataRecord* scratch) {
                                                   return tools::read_toollifed_data(h, value, next, k, scratch);
                                               });
    });
}

NCL_API int16_t cnc_rdtoollife_tcodedata(uint16_t handle, uint32_t value, uint8_t kind, ToolLifeDataRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtoollife_tcodedata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_toollife_tcode_data(h, value, kind, record));
    });
}

NCL_API int16_t cnc_rdtlmgr_check(uint16_t handle, TlmgrCheckRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdtlmgr_check), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t words[3];
        const int16_t r = static_cast<int16_t>(tools::read_tlmgr_check(h, words));
        if (r != frame::kOk) return r;
        record->dwValue = words[0];
        record->wWord = static_cast<uint16_t>(words[1]);
        return r;
    });
}

}  // extern "C"

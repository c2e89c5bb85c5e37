// Tool geometry records (5 opaque bytes each), the pot search and the two
// interference words. These exports work without the extended-function flag.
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
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kCmdGeomRead = 0x10A7;
constexpr uint16_t kCmdGeomWrite = 0x2107;
constexpr uint16_t kCmdPotSearch = 0x2110;
constexpr uint16_t kCmdInterference = 0x10AD;
constexpr int32_t kGeomMax = NCL_TOOL_GEOM_MAX;
constexpr uint32_t kGeomBytes = sizeof(ToolGeomRecord);
constexpr uint32_t kEmptyPayload = 5;  // five bytes that carry nothing

// Inputs: selector, second value, first value, the in-out value.
constexpr Field kPotRequest[] = {{0, 2, 8, 4, Kind::Unsigned}, {2, 2, 12, 4, Kind::Unsigned}};
constexpr Field kPotAnswer[] = {{2, 2, 0, 2, Kind::Unsigned}};
constexpr Row kPotRow = {kClass1, kCmdPotSearch, {in(0), in(1)}, kTypeBytes, 8, 8, frame::codec::table(kPotRequest),
                         8, frame::codec::table(kPotAnswer), false};
// The two words stay in the buffer's byte order.
constexpr Field kInterferenceAnswer[] = {{0, 2, 0, 2, Kind::Bytes}, {2, 2, 2, 2, Kind::Bytes}};
constexpr Row kInterferenceRow = {kClass0, kCmdInterference, {}, kTypeBytes, kEmptyPayload, kEmptyPayload, {},
                                  kEmptyPayload, frame::codec::table(kInterferenceAnswer), false};

}  // namespace

int32_t read_tool_geom_tlm(LibHandle* h, int16_t number, int16_t* count, ToolGeomRecord* records) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    // The buffers hold 20 records: never ask for more.
    const int32_t n = std::min<int32_t>(*count, kGeomMax);
    *count = 0;
    uint8_t buffer[kGeomMax * kGeomBytes] = {};
    uint32_t bytes = 0;
    const uint32_t room = std::max<uint32_t>(static_cast<uint32_t>(n) * kGeomBytes, kEmptyPayload);
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdGeomRead, sign_extend16(number), static_cast<uint32_t>(n), 0,
                                         kTypeBytes, kEmptyPayload, buffer, room, &bytes);
    if (r != frame::kOk) return r;
    const int32_t got = std::min(records_in(bytes, kGeomBytes), n);
    std::memcpy(records, buffer, static_cast<size_t>(got) * kGeomBytes);
    *count = static_cast<int16_t>(got);
    return frame::kOk;
}

int32_t write_tool_geom_tlm(LibHandle* h, int16_t number, int16_t* count, const ToolGeomRecord* records) {
    frame::reset_call_context(h);
    const int32_t n = *count;
    if (n < 1 || n > kGeomMax) return frame::kBadLength;
    uint8_t buffer[kGeomMax * kGeomBytes] = {};
    std::memcpy(buffer, records, static_cast<size_t>(n) * kGeomBytes);
    *count = 0;
    int16_t answered = 0;
    const uint32_t bytes = static_cast<uint32_t>(n) * kGeomBytes;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdGeomWrite, sign_extend16(number), static_cast<uint32_t>(n), 0,
                                         kTypeBytes, static_cast<int32_t>(bytes), buffer, bytes, nullptr, &answered);
    *count = static_cast<int16_t>(std::min(records_reported(answered, kGeomBytes), n));
    return r;
}

int32_t search_btlf_pot(LibHandle* h, int16_t selector, uint16_t value1, int16_t value2, uint16_t* value) {
    frame::reset_call_context(h);
    if (selector < -1 || selector > 1) return frame::kBadNumber;
    const uint32_t inputs[4] = {sign_extend16(selector), sign_extend16(value2), value1, *value};
    *value = 0;
    uint16_t found = 0;
    const int16_t r = frame::relay::run(h, kPotRow, inputs, 4, &found, sizeof found);
    if (r == frame::kOk) *value = found;
    return r;
}

int32_t read_interference(LibHandle* h, uint16_t words[2]) {
    uint16_t local[2] = {};
    const int16_t r = frame::relay::run(h, kInterferenceRow, nullptr, 0, local, sizeof local);
    if (r == frame::kOk) std::memcpy(words, local, sizeof local);
    return r;
}

}  // namespace tools

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdtoolgeom_tlm(uint16_t handle, int16_t number, int16_t* count, ToolGeomRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolgeom_tlm), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        int16_t k = *count;
        *count = 0;
        ToolGeomRecord local[NCL_TOOL_GEOM_MAX];
        const int16_t r = static_cast<int16_t>(tools::read_tool_geom_tlm(h, number, &k, local));
        if (r != frame::kOk) return r;
        std::memcpy(records, local, sizeof(ToolGeomRecord) * static_cast<size_t>(k));
        *count = k;
        return r;
    });
}

NCL_API int16_t cnc_wrtoolgeom_tlm(uint16_t handle, int16_t number, int16_t* count, const ToolGeomRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtoolgeom_tlm), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        int16_t k = *count;
        *count = 0;
        if (k < 1 || k > NCL_TOOL_GEOM_MAX) return frame::kBadLength;
        ToolGeomRecord local[NCL_TOOL_GEOM_MAX];
        std::memcpy(local, records, sizeof(ToolGeomRecord) * static_cast<size_t>(k));
        const int16_t r = static_cast<int16_t>(tools::write_tool_geom_tlm(h, number, &k, local));
        *count = k;
        return r;
    });
}

NCL_API int16_t cnc_btlfpotsrh(uint16_t handle, int16_t selector, uint16_t value1, int16_t value2, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_btlfpotsrh), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        uint16_t k = *value;
        *value = 0;
        const int16_t r = static_cast<int16_t>(tools::search_btlf_pot(h, selector, value1, value2, &k));
        if (r == frame::kOk) *value = k;
        return r;
    });
}

NCL_API int16_t cnc_rdinterference(uint16_t handle, uint16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdinterference), [&](LibHandle* h) -> int16_t {
        if (words == nullptr) return frame::kBadData;
        uint16_t local[2];
        const int16_t r = static_cast<int16_t>(tools::read_interference(h, local));
        if (r == frame::kOk) std::memcpy(words, local, sizeof local);
        return r;
    });
}

}  // extern "C"

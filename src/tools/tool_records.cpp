#include "src/tools/tool_records.h"

#include <cstring>

#include "src/frame/memio.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;

constexpr uint16_t word(int w) { return static_cast<uint16_t>(4 * (w - 1)); }

constexpr Field kFields[] = {
    {0, 4, word(1), 4, Kind::Unsigned},   {4, 4, word(2), 4, Kind::Unsigned},
    {8, 4, word(3), 4, Kind::Unsigned},   {12, 4, word(4), 4, Kind::Unsigned},
    {16, 1, word(5), 4, Kind::Unsigned},  {17, 1, word(6), 4, Kind::Unsigned},
    {18, 2, word(7), 4, Kind::Unsigned},  {20, 2, word(8), 4, Kind::Signed},
    {22, 2, word(9), 4, Kind::Signed},    {24, 4, word(10), 4, Kind::Unsigned},
    {28, 4, word(11), 4, Kind::Unsigned}, {32, 2, word(12), 4, Kind::Signed},
    {34, 2, word(13), 4, Kind::Signed},   {36, 2, word(14), 4, Kind::Signed},
    {38, 2, word(15), 4, Kind::Signed},   {40, 2, word(16), 4, Kind::Signed},
    {42, 2, word(17), 4, Kind::LowHalf},  {44, 2, word(17), 4, Kind::HighHalf},
    {46, 2, word(18), 4, Kind::Signed},   {48, 2, word(19), 4, Kind::Signed},
#define NCL_TOOL_WORD(i) {static_cast<uint16_t>(60 + 4 * (i)), 4, word(20 + (i)), 4, Kind::Unsigned}
    NCL_TOOL_WORD(0),  NCL_TOOL_WORD(1),  NCL_TOOL_WORD(2),  NCL_TOOL_WORD(3),  NCL_TOOL_WORD(4),
    NCL_TOOL_WORD(5),  NCL_TOOL_WORD(6),  NCL_TOOL_WORD(7),  NCL_TOOL_WORD(8),  NCL_TOOL_WORD(9),
    NCL_TOOL_WORD(10), NCL_TOOL_WORD(11), NCL_TOOL_WORD(12), NCL_TOOL_WORD(13), NCL_TOOL_WORD(14),
    NCL_TOOL_WORD(15), NCL_TOOL_WORD(16), NCL_TOOL_WORD(17), NCL_TOOL_WORD(18), NCL_TOOL_WORD(19),
    NCL_TOOL_WORD(20), NCL_TOOL_WORD(21), NCL_TOOL_WORD(22), NCL_TOOL_WORD(23), NCL_TOOL_WORD(24),
    NCL_TOOL_WORD(25), NCL_TOOL_WORD(26), NCL_TOOL_WORD(27), NCL_TOOL_WORD(28), NCL_TOOL_WORD(29),
    NCL_TOOL_WORD(30), NCL_TOOL_WORD(31), NCL_TOOL_WORD(32), NCL_TOOL_WORD(33), NCL_TOOL_WORD(34),
    NCL_TOOL_WORD(35), NCL_TOOL_WORD(36), NCL_TOOL_WORD(37), NCL_TOOL_WORD(38), NCL_TOOL_WORD(39),
#undef NCL_TOOL_WORD
};

}  // namespace

const frame::codec::Table kToolFields = frame::codec::table(kFields);

void widen_tool(const void* caller, size_t caller_bytes, uint32_t* wide, uint32_t words) {
    std::memset(wide, 0, 4 * words);
    frame::codec::decode(kToolFields, caller, caller_bytes, wide, 4 * words, Order::Host, true);
}

void encode_tool(const uint32_t* wide, uint32_t words, uint8_t* wire) {
    std::memset(wire, 0, kToolWireBytes);
    frame::codec::encode(kToolFields, wide, 4 * words, wire, kToolWireBytes, Order::Big);
}

void decode_tool(const uint8_t* wire, uint32_t* wide, uint32_t words) {
    std::memset(wide, 0, 4 * words);
    frame::codec::decode(kToolFields, wire, kToolWireBytes, wide, 4 * words, Order::Big, false);
}

void narrow_tool(const uint32_t* wide, uint32_t words, void* caller, size_t caller_bytes) {
    frame::codec::encode(kToolFields, wide, 4 * words, caller, caller_bytes, Order::Host);
}

uint32_t tool_item_width(int32_t item) {
    switch (item) {
        case 5: case 6: case 79: case 80: return 1;
        case 7: case 8: case 9: case 12: case 13: case 14: case 15: case 16: case 17: case 18: return 2;
        default: return 4;
    }
}

uint32_t widen_item_storage(int32_t item, const void* storage4) {
    const auto* p = static_cast<const uint8_t*>(storage4);
    switch (tool_item_width(item)) {
        case 1: return p[0];
        case 2: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<uint32_t>(static_cast<int32_t>(v));
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void build_item_payload(uint32_t item, uint32_t value, uint8_t* out8) {
    std::memset(out8, 0, kItemPayloadBytes);
    frame::store_be16(out8, static_cast<uint16_t>(item));
    switch (tool_item_width(static_cast<int32_t>(item))) {
        case 1: out8[4] = static_cast<uint8_t>(value); break;
        case 2: frame::store_be16(out8 + 4, static_cast<uint16_t>(value)); break;
        default: frame::store_be32(out8 + 4, value);
    }
}

void widen_tool_item_value(const void* spec8, uint32_t* value) {
    const auto* p = static_cast<const uint8_t*>(spec8);
    int16_t item;
    std::memcpy(&item, p, 2);
    *value = widen_item_storage(item, p + 4);
}

}  // namespace tools

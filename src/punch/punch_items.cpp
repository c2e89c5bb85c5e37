// Punch presses: single items by tool number. Number 0 is the tool control
// data, ordinary numbers the punch tools, numbers above a threshold the
// multi-tools; each item goes through the list and control-data
// implementations one record at a time, routed by constant tables.
#include <cstddef>
#include <iterator>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/tool_readers.h"
#include "src/frame/guard.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/punch/punch_tools.h"
#include "src/tools/tools.h"

namespace punch {

using frame::exchange_in_buffer;
using tools::kClass1;
using tools::kTypeU32;

namespace {

constexpr uint16_t kCmdResolveTool = 0x220C;
// Tool numbers above the threshold in force go to the multi-tools: 5000 when the tool data flag is
// set, 200 when it is not. multi_number subtracts 5000 in both cases, so with the lower threshold
// 201 to 5000 reach the multi-tool path and end there as kBadNumber.
constexpr uint16_t kThresholdToolData = 5000;
constexpr uint16_t kThresholdPlain = 200;
constexpr uint16_t kMultiToolBase = 5000;
// 255 is what -1 becomes in an unsigned byte: put_value's cast writes it, and take_value turns it
// back into -1.
constexpr uint8_t kOutOfRangeDecimals = 255;

constexpr uint16_t kKindWord = NCL_PUNCH_KIND_WORD, kKindLong = NCL_PUNCH_KIND_LONG, kKindPair = NCL_PUNCH_KIND_PAIR;
constexpr int16_t kTypeWord = NCL_PUNCH_TYPE_WORD, kTypeLong = NCL_PUNCH_TYPE_LONG, kTypePair = NCL_PUNCH_TYPE_PAIR;

// How an item's value is held in its record.
enum class Value : uint8_t {
    BySize,  // an integer of 2 or 4 bytes by the item size `size`
    Real,    // a scaled real with the decimal-places byte `dec`
    Byte,    // one byte, read sign-extended
    Word,    // a 16-bit integer, read sign-extended
};
// The write's type check.
enum class Check : uint8_t { None, BySize, Long };

// The item number is the row's index in its table, not `bit`. `offset` is a uint8_t set in a brace
// initializer, so a field beyond byte 255 fails to compile instead of wrapping. A `size` or `dec`
// of -1 means that the row's `value` does not use that index.
struct ItemRoute {
    uint8_t bit;      // mask bit of the record
    uint8_t offset;   // the field in the record
    Value value;
    int8_t size;      // BySize: index of the item size in the table description
    int8_t dec;       // Real: index into the decimal-places bytes
    Check check;
};

// Positions are the callers' item numbers, so moving or inserting a row renumbers the items: item
// 1 is dwItem6 under bit 5, item 2 is iItem2 under bit 1. Items 0 to 2 have their write type
// checked, the rest take any type.
constexpr ItemRoute kToolItems[] = {
    {0, offsetof(ToolDataRecord, dwItem1), Value::BySize, 0, -1, Check::BySize},
    {5, offsetof(ToolDataRecord, dwItem6), Value::BySize, 5, -1, Check::BySize},
    {1, offsetof(ToolDataRecord, iItem2), Value::Real, -1, 0, Check::Long},
    {2, offsetof(ToolDataRecord, iItem3), Value::Real, -1, 1, Check::None},
    {3, offsetof(ToolDataRecord, iItem4), Value::Real, -1, 2, Check::None},
    {4, offsetof(ToolDataRecord, dwItem5), Value::BySize, 4, -1, Check::None},
    {6, offsetof(ToolDataRecord, dwItem7), Value::BySize, 6, -1, Check::None},
    {9, offsetof(ToolDataRecord, cItem10), Value::Byte, -1, -1, Check::None},
    {10, offsetof(ToolDataRecord, iItem11), Value::Real, -1, 5, Check::None},
    {11, offsetof(ToolDataRecord, iItem12), Value::Real, -1, 6, Check::None},
    {12, offsetof(ToolDataRecord, iItem13), Value::Real, -1, 7, Check::None},
    {8, offsetof(ToolDataRecord, iItem9), Value::Real, -1, 4, Check::None},
    {7, offsetof(ToolDataRecord, iItem8), Value::Real, -1, 3, Check::None},
};
// Position and bit differ here too: item 1 is bit 2, item 7 is bit 1. As no row is BySize, the
// size list passed along with a multi-tool item is not consulted.
constexpr ItemRoute kMultiItems[] = {
    {0, offsetof(MultiToolRecord, wItem17), Value::Word, -1, -1, Check::None},
    {2, offsetof(MultiToolRecord, iItem9), Value::Real, -1, 1, Check::None},
    {4, offsetof(MultiToolRecord, iItem21), Value::Real, -1, 3, Check::None},
    {5, offsetof(MultiToolRecord, cItem22), Value::Byte, -1, -1, Check::None},
    {6, offsetof(MultiToolRecord, iItem23), Value::Real, -1, 4, Check::None},
    {7, offsetof(MultiToolRecord, iItem24), Value::Real, -1, 5, Check::None},
    {8, offsetof(MultiToolRecord, iItem25), Value::Real, -1, 6, Check::None},
    {1, offsetof(MultiToolRecord, iItem8), Value::Real, -1, 0, Check::None},
    {3, offsetof(MultiToolRecord, iItem20), Value::Real, -1, 2, Check::None},
};

// The control items: read kind (0: by tool item size 0) and write type.
struct ControlRoute {
    uint16_t kind;
    int16_t type;
};
// The index is the item number and, in write_punch_control_item, the mask bit too. The zeros of
// item 2 are placeholders: its kind and type come from the size of tool item 0, so the table entry
// must not be used for it.
constexpr ControlRoute kControlRoutes[] = {
    {kKindWord, kTypeWord}, {kKindWord, kTypeWord}, {0, 0}, {kKindLong, kTypeLong}, {kKindPair, kTypePair}};
constexpr uint16_t kControlRouteCount = sizeof kControlRoutes / sizeof kControlRoutes[0];

// Copies the bytes because the field is reached by a byte offset; a cast pointer would depend on
// its alignment and declared type.
int32_t load_i32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store_i32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The kind of an integer item by its size: 2 or 4 bytes, else none (0).
uint16_t kind_of_size(int16_t size) { return size == 2 ? kKindWord : size == 4 ? kKindLong : 0; }

// Reads item `route` of a record into `item`; 4 when the size is not one
// the item can have.
int32_t take_value(const ItemRoute& route, const uint8_t* rec, const uint8_t* decimals, const int16_t* sizes,
                   uint16_t* kind, PunchItem* item) {
    // Cleared before the switch because the integer cases set neither, and a leftover from the
    // caller would go out with the result.
    item->iValue[1] = 0;
    item->wDecimals = 0;
    switch (route.value) {
        case Value::BySize: {
            *kind = kind_of_size(sizes[route.size]);
            // *kind is then 0 and iValue[0] still holds what it held before.
            if (*kind == 0) return frame::kBadAttribute;
            const int32_t v = load_i32(rec + route.offset);
            // Four bytes are loaded for either size. For a 2-byte item the cast keeps the low half
            // and extends its sign, so 0x0000FFFF gives -1, not 65535.
            item->iValue[0] = *kind == kKindWord ? static_cast<int16_t>(v) : v;
            return frame::kOk;
        }
        case Value::Real: {
            *kind = kKindLong;
            item->iValue[0] = load_i32(rec + route.offset);
            const uint8_t d = decimals[route.dec];
            // 3 stays 3, while 255 becomes -1 in the signed 16-bit field.
            item->wDecimals = d == kOutOfRangeDecimals ? -1 : d;
            return frame::kOk;
        }
        case Value::Byte:
            *kind = kKindWord;
            // A byte has no kind of its own and travels as a word: 0xFE comes out as -2.
            item->iValue[0] = static_cast<int8_t>(rec[route.offset]);
            return frame::kOk;
        case Value::Word: {
            *kind = kKindWord;
            int16_t w;
            // Copies two bytes, since a 32-bit load would pull in whatever follows the field.
            std::memcpy(&w, rec + route.offset, 2);
            item->iValue[0] = w;
            return frame::kOk;
        }
    }
    // Reached just for a `value` outside the enumeration; each listed case returns by itself.
    return frame::kBadAttribute;
}

// Puts item `route` of `item` into a zeroed record; 2 for a type the item
// does not take, 4 for an integer item of a size it cannot have.
int32_t put_value(const ItemRoute& route, int16_t type, const PunchItem& item, const int16_t* sizes, uint8_t* rec,
                  uint8_t* decimals) {
    const int32_t v = item.iValue[0];
    switch (route.value) {
        case Value::BySize: {
            // The size is judged before the type, so an item of impossible size gives
            // kBadAttribute even when the type is wrong as well.
            const uint16_t kind = kind_of_size(sizes[route.size]);
            if (kind == 0) return frame::kBadAttribute;
            if (route.check == Check::BySize && type != (kind == kKindWord ? kTypeWord : kTypeLong))
                return frame::kBadLength;
            // Words arrive zero-extended from convert_punch_item_record, so the sign is restored
            // here: a caller's -1 comes in as 65535 and is stored as 0xFFFFFFFF across the 32-bit
            // field.
            store_i32(rec + route.offset, kind == kKindWord ? static_cast<int16_t>(v) : v);
            return frame::kOk;
        }
        case Value::Real:
            // Of the real items, only tool item 2 insists on the long type.
            if (route.check == Check::Long && type != kTypeLong) return frame::kBadLength;
            store_i32(rec + route.offset, v);
            // Keeps the low byte, the reverse of take_value: -1 goes in as 255.
            decimals[route.dec] = static_cast<uint8_t>(item.wDecimals);
            return frame::kOk;
        // Only the low byte is kept, so 65535 from a zero-extended word -1 is stored as 0xFF and
        // reads back as -1.
        case Value::Byte: rec[route.offset] = static_cast<uint8_t>(v); return frame::kOk;
        case Value::Word: {
            // The unsigned cast keeps the low 16 bits, which hold the same pattern whether the
            // value came as -1 or 65535.
            const auto w = static_cast<uint16_t>(v);
            std::memcpy(rec + route.offset, &w, 2);
            return frame::kOk;
        }
    }
    return frame::kBadAttribute;
}

// Both the control data and the table description are read for each item, though just item 2 needs
// the description; a failure of either read therefore fails the whole call.
int32_t read_punch_control_item(LibHandle* h, uint16_t* kind, PunchItem* item) {
    // Bounds the table index and lets the default branches below stand for item 4 alone.
    if (item->wItem >= kControlRouteCount) return frame::kBadAttribute;
    PunchControlRecord rec{};
    if (int32_t r = read_tool_control_data(h, &rec); r != frame::kOk) return r;
    PunchToolInfoRecord info{};
    if (int32_t r = read_punch_tool_info(h, &info); r != frame::kOk) return r;
    item->iValue[1] = 0;
    item->wDecimals = 0;
    switch (item->wItem) {
        // Zero-extended, so the bits 0xFFFF stand as 65535 in the item; the later conversion to a
        // caller's word yields -1 again.
        case 0: item->iValue[0] = static_cast<uint16_t>(rec.wItem1); break;
        case 1: item->iValue[0] = rec.wItem2; break;
        case 2:
            // Tests the size before any value is taken, because a kind of 0 would tell the
            // conversion to copy no value.
            if (kind_of_size(info.wToolItemSizes[0]) == 0) return frame::kBadAttribute;
            // The full field is passed on even when the kind is a word; convert_punch_item_record
            // then cuts it to 16 bits.
            item->iValue[0] = rec.iItem3;
            break;
        case 3:
            item->iValue[0] = rec.iItem4;
            item->wDecimals = rec.cItem4Decimals;
            break;
        default:
            item->iValue[0] = rec.iItem5[0];
            item->iValue[1] = rec.iItem5[1];
            break;
    }
    *kind = item->wItem == 2 ? kind_of_size(info.wToolItemSizes[0]) : kControlRoutes[item->wItem].kind;
    return frame::kOk;
}

// The item number, the table description and the type are all checked before the write, so a
// refused item sends no control data.
int32_t write_punch_control_item(LibHandle* h, int16_t type, const PunchItem* item) {
    if (item->wItem >= kControlRouteCount) return frame::kBadAttribute;
    PunchToolInfoRecord info{};
    if (int32_t r = read_punch_tool_info(h, &info); r != frame::kOk) return r;
    PunchControlRecord rec{};
    // One bit marks the single field filled below, item 3 giving 0x0008; the other fields stay
    // zero.
    rec.wMask = static_cast<uint16_t>(1u << item->wItem);
    int16_t want = kControlRoutes[item->wItem].type;
    if (item->wItem == 2) {
        const uint16_t kind = kind_of_size(info.wToolItemSizes[0]);
        if (kind == 0) return frame::kBadAttribute;
        want = kind == kKindWord ? kTypeWord : kTypeLong;
    }
    // `want` is settled by now, so case 2 below can rely on `type` being either the word or the
    // long type.
    if (type != want) return frame::kBadLength;
    const int32_t v = item->iValue[0];
    switch (item->wItem) {
        case 0: rec.wItem1 = static_cast<int16_t>(v); break;
        case 1: rec.wItem2 = static_cast<int16_t>(v); break;
        // A word has its sign restored from the low half, 65535 becoming -1; a long goes in
        // unchanged.
        case 2: rec.iItem3 = type == kTypeWord ? static_cast<int16_t>(v) : v; break;
        case 3:
            rec.iItem4 = v;
            rec.cItem4Decimals = static_cast<int8_t>(item->wDecimals);
            break;
        default:
            rec.iItem5[0] = v;
            // Item 4 is the one item whose write uses the second value slot.
            rec.iItem5[1] = item->iValue[1];
            break;
    }
    return write_tool_control_data(h, &rec);
}

int32_t read_punch_tool_item(LibHandle* h, uint16_t* kind, PunchItem* item) {
    PunchToolInfoRecord info{};
    if (int32_t r = read_punch_tool_info(h, &info); r != frame::kOk) return r;
    // With a count of 60, tool 61 is refused. Tool 0 would pass when tools exist; route_of keeps
    // it away by sending it to the control items.
    if (item->wTool > info.wToolCount || info.wToolCount < 1) return frame::kBadNumber;
    if (item->wItem >= std::size(kToolItems)) return frame::kBadAttribute;
    const ItemRoute& route = kToolItems[item->wItem];
    // The mask helper takes the description as 16-bit words, and copying avoids viewing the record
    // through a pointer of another type.
    uint16_t words[sizeof info / 2];
    std::memcpy(words, &info, sizeof info);
    // Tests the route's bit, not the item number: item 1 depends on bit 5.
    if (!((dt::get_tool_item_mask(words) >> route.bit) & 1)) return frame::kBadAttribute;
    ToolDataRecord rec{};
    // A chunk of 1 asks the list reader for one record. Both counters are required by its
    // interface and are not looked at afterwards.
    int16_t chunk = 1, total = 0;
    if (int32_t r = read_punch_tool_data(h, item->wTool, &chunk, &total, &rec, &info); r != frame::kOk) return r;
    return take_value(route, reinterpret_cast<const uint8_t*>(&rec), rec.Decimals, info.wToolItemSizes, kind,
                      item);
}

int32_t write_punch_tool_item(LibHandle* h, int16_t type, const PunchItem* item) {
    PunchToolInfoRecord info{};
    if (int32_t r = read_punch_tool_info(h, &info); r != frame::kOk) return r;
    if (item->wTool > info.wToolCount || info.wToolCount < 1) return frame::kBadNumber;
    if (item->wItem >= std::size(kToolItems)) return frame::kBadAttribute;
    const ItemRoute& route = kToolItems[item->wItem];
    uint16_t words[sizeof info / 2];
    std::memcpy(words, &info, sizeof info);
    if (!((dt::get_tool_item_mask(words) >> route.bit) & 1)) return frame::kBadAttribute;
    // Starts zeroed so that the field named by the mask is the sole one carrying data from the
    // caller.
    ToolDataRecord rec{};
    rec.wMask = static_cast<uint16_t>(1u << route.bit);
    // Runs before the request, so a bad size or type is refused without writing.
    if (int32_t r = put_value(route, type, *item, info.wToolItemSizes, reinterpret_cast<uint8_t*>(&rec), rec.Decimals);
        r != frame::kOk)
        return r;
    int16_t chunk = 1, total = 0;
    // Unlike the read, the write takes no table description, so the number check above has to come
    // first.
    return write_punch_tool_data(h, static_cast<int16_t>(item->wTool), &chunk, &total, &rec);
}

// The multi-tool number of a tool number, 0 when it names none.
int16_t multi_number(uint16_t tool, const PunchToolInfoRecord& info) {
    // With three multi-tools, 5003 gives 3, while 5000 gives 0 and 5004 gives 4, both refused.
    // Numbers too large for 16 signed bits wrap to negatives and fail the lower bound: 65535 gives
    // -5001.
    const auto m = static_cast<int16_t>(tool - kMultiToolBase);
    return m >= 1 && m <= info.wMultiToolCount ? m : 0;
}

// The multi tool and the route of an item, once the tool information says
// the tool exists and the controller keeps that item.
int32_t multi_route(LibHandle* h, const PunchItem* item, PunchToolInfoRecord* info, int16_t* m,
                    const ItemRoute** route) {
    // Must come first: the number check needs its multi-tool count and the item check its mask.
    // The callers reuse the filled record afterwards.
    if (int32_t r = read_punch_tool_info(h, info); r != frame::kOk) return r;
    *m = multi_number(item->wTool, *info);
    if (*m == 0) return frame::kBadNumber;
    if (item->wItem >= std::size(kMultiItems)) return frame::kBadAttribute;
    *route = &kMultiItems[item->wItem];
    uint16_t words[sizeof *info / 2];
    std::memcpy(words, info, sizeof *info);
    // As with single tools, the bit comes from the route: item 7 tests bit 1.
    if (!((dt::get_multi_tool_item_mask(words) >> (*route)->bit) & 1)) return frame::kBadAttribute;
    return frame::kOk;
}

int32_t read_multi_tool_item(LibHandle* h, uint16_t* kind, PunchItem* item) {
    PunchToolInfoRecord info{};
    int16_t m = 0;
    // Points into the constant table, so it stays valid after multi_route returns.
    const ItemRoute* found = nullptr;
    if (int32_t r = multi_route(h, item, &info, &m, &found); r != frame::kOk) return r;
    const ItemRoute& route = *found;
    MultiToolRecord rec{};
    int16_t chunk = 1, total = 0;
    // Takes the multi-tool number, 3 for tool 5003, and the description multi_route has already
    // read.
    if (int32_t r = read_multi_tool_data(h, static_cast<uint16_t>(m), &chunk, &total, &rec, &info); r != frame::kOk)
        return r;
    return take_value(route, reinterpret_cast<const uint8_t*>(&rec), rec.Decimals, info.wMultiItemSizes, kind,
                      item);
}

// Has no type parameter because no multi-tool route carries a check; the kTypeLong passed below
// merely fills put_value's argument.
int32_t write_multi_tool_item(LibHandle* h, const PunchItem* item) {
    PunchToolInfoRecord info{};
    int16_t m = 0;
    const ItemRoute* found = nullptr;
    if (int32_t r = multi_route(h, item, &info, &m, &found); r != frame::kOk) return r;
    const ItemRoute& route = *found;
    MultiToolRecord rec{};
    rec.wMask = static_cast<uint16_t>(1u << route.bit);
    // Multi-tool items test no type.
    if (int32_t r = put_value(route, kTypeLong, *item, info.wMultiItemSizes, reinterpret_cast<uint8_t*>(&rec),
                              rec.Decimals);
        r != frame::kOk)
        return r;
    int16_t chunk = 1, total = 0;
    return write_multi_tool_data(h, m, &chunk, &total, &rec);
}

enum class Route : uint8_t { Control, Tool, Multi };
// The flag getters do not reset the call context, so it is done here, after both flags are read
// and before the item functions start their calls.
Route route_of(LibHandle* h, uint16_t tool) {
    const bool tool_data = get_tool_data_flag(h) != 0;
    const bool multi = get_multi_tool_flag(h) != 0;
    frame::reset_call_context(h);
    const uint16_t threshold = tool_data ? kThresholdToolData : kThresholdPlain;
    // The comparison is strict, so the threshold itself is still a tool number. Without the
    // multi-tool flag a number such as 5001 takes the tool path and is measured against the tool
    // count there.
    if (multi && tool > threshold) return Route::Multi;
    return tool == 0 ? Route::Control : Route::Tool;
}

}  // namespace

// wTool and wItem select the item; on kOk the value slots, the decimals and *kind are filled, and
// *kind tells convert_punch_item_record which member to set.
int32_t read_punch_item(LibHandle* h, uint16_t* kind, PunchItem* item) {
    switch (route_of(h, item->wTool)) {
        case Route::Control: return read_punch_control_item(h, kind, item);
        case Route::Tool: return read_punch_tool_item(h, kind, item);
        case Route::Multi: return read_multi_tool_item(h, kind, item);
    }
    return frame::kBadNumber;
}

int32_t write_punch_item(LibHandle* h, int16_t type, PunchItem* item) {
    switch (route_of(h, item->wTool)) {
        case Route::Control: return write_punch_control_item(h, type, item);
        case Route::Tool: return write_punch_tool_item(h, type, item);
        case Route::Multi: return write_multi_tool_item(h, item);
    }
    return frame::kBadNumber;
}

int32_t read_punch_item_indirect(LibHandle* h, uint32_t number, uint16_t* kind, PunchItem* item) {
    frame::reset_call_context(h);
    // Zero is refused before any request is sent.
    if (number == 0) return frame::kBadNumber;
    uint32_t answer[2] = {};
    uint32_t bytes = 0;
    // A failed exchange is reported as kBadNumber whatever its own result was.
    if (exchange_in_buffer(h, kClass1, kCmdResolveTool, number, 0, 0, kTypeU32, 0, answer, sizeof answer, &bytes) !=
        frame::kOk)
        return frame::kBadNumber;
    // At least the first 32-bit word must have arrived before it is used; the buffer has room for
    // two.
    if (bytes < sizeof answer[0]) return frame::kControllerData;
    const auto tool = static_cast<uint16_t>(answer[0]);
    // Item 0 means the resolved tool number itself here and needs no further read. Other item
    // numbers keep the meaning they have in read_punch_item.
    if (item->wItem == 0) {
        item->iValue[0] = tool;
        item->iValue[1] = 0;
        item->wDecimals = 0;
        *kind = kKindWord;
        return frame::kOk;
    }
    // A separate item carries the resolved number, so the caller's item keeps its wTool and takes
    // new values on success only.
    PunchItem resolved{tool, item->wItem, {0, 0}, 0};
    const int32_t r = read_punch_item(h, kind, &resolved);
    if (r == frame::kOk) {
        item->iValue[0] = resolved.iValue[0];
        item->iValue[1] = resolved.iValue[1];
        item->wDecimals = resolved.wDecimals;
    }
    return r;
}

void convert_punch_item_record(uint16_t kind_or_type, PunchItem* item, void* caller, int direction) {
    // Shared by directions 0 and 1, whose record types differ but both have Value and wDecimals.
    auto to_caller = [&](PunchItemValue* v, int16_t* decimals) {
        *decimals = item->wDecimals;
        switch (kind_or_type) {
            case kKindWord: v->wValue = static_cast<int16_t>(item->iValue[0]); break;
            case kKindLong: v->iValue = item->iValue[0]; break;
            case kKindPair:
                v->iPair[0] = item->iValue[0];
                v->iPair[1] = item->iValue[1];
                break;
            default: break;
        }
    };
    if (direction == 0) {
        auto* r = static_cast<PunchItemRecord*>(caller);
        to_caller(&r->Value, &r->wDecimals);
    } else if (direction == 1) {
        auto* r = static_cast<PunchItemIndirectRecord*>(caller);
        to_caller(&r->Value, &r->wDecimals);
    } else {
        const auto* r = static_cast<const PunchItemRecord*>(caller);
        item->wDecimals = r->wDecimals;
        // Clears both slots first, so a word or long leaves no stale second value and an unknown
        // type leaves zeros.
        item->iValue[0] = item->iValue[1] = 0;
        // The type came in as uint16_t; casting it back lets it match the signed constants even if
        // one is negative.
        switch (static_cast<int16_t>(kind_or_type)) {
            // Zero-extended: -1 becomes 65535, and the word cases of the write functions cut it
            // back to 16 bits.
            case kTypeWord: item->iValue[0] = static_cast<uint16_t>(r->Value.wValue); break;
            case kTypeLong: item->iValue[0] = r->Value.iValue; break;
            case kTypePair:
                item->iValue[0] = r->Value.iPair[0];
                item->iValue[1] = r->Value.iPair[1];
                break;
            default: break;
        }
    }
}

}  // namespace punch

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rd1punchtl_ex(uint16_t handle, PunchItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd1punchtl_ex), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        // Working on a local item leaves the caller's record untouched unless the read succeeds.
        punch::PunchItem item{record->wTool, record->wItem, {0, 0}, 0};
        uint16_t kind = 0;
        const auto r = static_cast<int16_t>(punch::read_punch_item(h, &kind, &item));
        if (r == frame::kOk) punch::convert_punch_item_record(kind, &item, record, 0);
        return r;
    });
}

NCL_API int16_t cnc_wrpunchtl_ex(uint16_t handle, int16_t type, PunchItemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrpunchtl_ex), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        punch::PunchItem item{record->wTool, record->wItem, {0, 0}, 0};
        // The value is picked by type before that type has been checked; the write functions
        // compare it with the item afterwards.
        punch::convert_punch_item_record(static_cast<uint16_t>(type), &item, record, 2);
        return static_cast<int16_t>(punch::write_punch_item(h, type, &item));
    });
}

NCL_API int16_t cnc_rd2punchtl_ex(uint16_t handle, PunchItemIndirectRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rd2punchtl_ex), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        // wTool is 0 because the tool is found from dwNumber.
        punch::PunchItem item{0, record->wItem, {0, 0}, 0};
        uint16_t kind = 0;
        const auto r = static_cast<int16_t>(punch::read_punch_item_indirect(h, record->dwNumber, &kind, &item));
        // The record is passed as void*, so direction 1 must match its type; 0 would treat it as a
        // PunchItemRecord.
        if (r == frame::kOk) punch::convert_punch_item_record(kind, &item, record, 1);
        return r;
    });
}

}  // extern "C"

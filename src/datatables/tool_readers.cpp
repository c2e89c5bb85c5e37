#include "src/datatables/tool_readers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/datatables/dtaccess.h"
#include "src/datatables/readers.h"

namespace dt {
namespace {

constexpr uint32_t kToolTable = 198;          // 40 bytes per path
constexpr uint32_t kToolOffsetTable = 199;    // 80 bytes per path
constexpr uint32_t kToolPathTable = 200;      // 60 bytes per path
constexpr uint32_t kSramAreaTable = 129;
constexpr uint32_t kCbMemoryTable = 149;
constexpr uint32_t kRobotTable = 218;
constexpr uint32_t kToolRecordBytes = 40;
constexpr uint32_t kLayoutAt = 4, kBaseAt = 12, kZoneAt = 20;
constexpr uint32_t kSramAddressAt = 64, kSramSizeAt = 68;
// The 16 signal addresses lie 4 bytes apart in bytes 8 to 71, their bit
// numbers at +72.
constexpr uint32_t kRobotSignalsAt = 8, kRobotSignalStride = 4, kRobotExtraAt = 72;

// Words of table 200.
constexpr int kW5 = 5, kW6 = 6, kW7 = 7, kW9 = 9, kW10 = 10, kW11 = 11, kW12 = 12, kW14 = 14;

constexpr double kPowers[10] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kAngleLimit[7] = {0, 0, 35999, 359999, 3599999, 35999999, 359999999};

// Where an item lies: its width word of the info record and its array offset.
struct ItemPlace {
    int width;   // index into the info record
    int offset;  // index into the table-199 offsets
};

struct Context {
    LibHandle* h;
    uint32_t base;
    uint32_t offsets[kToolOffsetWords];
    uint32_t words[kToolPathWords];
    bool unit_a, unit_b;
    const uint16_t* info;
};

uint32_t item_address(const Context& c, const ItemPlace& p, uint16_t tool) {
    return c.base + c.offsets[p.offset] + static_cast<uint32_t>(c.info[p.width]) * (static_cast<uint32_t>(tool) - 1);
}

uint32_t read_integer(const Context& c, const ItemPlace& p, uint16_t tool) {
    const uint32_t a = item_address(c, p, tool);
    switch (c.info[p.width]) {
        case 2: return fetch_one_u16(a, c.h);
        case 4: return fetch_one_u32(a, c.h);
        default: return 0;
    }
}

uint8_t read_byte(const Context& c, const ItemPlace& p, uint16_t tool) {
    uint8_t b = 0;
    fetch_bytes(item_address(c, p, tool), &b, 1, c.h);
    return b;
}

// A scaled item: increment code and no-inch flag from `code_word` and
// `flag_word` of table 200, the defaults where the code is negative.
int32_t read_scaled(const Context& c, const ItemPlace& p, uint16_t tool, ScaledItem kind, int code_word, int flag_word,
                    bool inch, uint8_t* decimals) {
    uint64_t raw = 0;
    fetch_u64(item_address(c, p, tool), &raw, 1, c.h);
    double stored;
    std::memcpy(&stored, &raw, sizeof stored);
    int32_t code = static_cast<int32_t>(c.words[code_word]);
    uint32_t no_inch = c.words[flag_word];
    if (code < 0) {
        code = static_cast<int32_t>(c.words[kW9]);
        no_inch = c.words[kW14];
    }
    return scale_tool_value(stored, kind, code, inch, no_inch != 0, decimals);
}

int32_t load_context(Context* c, LibHandle* h, uint32_t path, const uint16_t* info) {
    c->h = h;
    c->info = info;
    std::memset(c->offsets, 0, sizeof c->offsets);
    std::memset(c->words, 0, sizeof c->words);
    read_dt_tool_path_record(h, static_cast<int32_t>(path), c->words);
    read_dt_tool_array_offsets(h, static_cast<int32_t>(path), c->offsets);
    uint32_t a = 0, b = 0;
    read_dt_path_unit_flag_a(&a, h, static_cast<int32_t>(path));
    read_dt_path_unit_flag_b(&b, h, static_cast<int32_t>(path));
    c->unit_a = a != 0;
    c->unit_b = b != 0;
    const uint32_t t = locate_data_table(kToolTable, h);
    if (t == 0) return kAbsent;
    c->base = fetch_one_u32(t + kToolRecordBytes * path + kBaseAt, h);
    return kDone;
}

// Items 8 and 9 of the tool record take the first width only on a path
// whose option bytes read nonzero, nonzero, zero.
bool first_widths(const uint8_t* options3) { return options3[0] != 0 && options3[1] != 0 && options3[2] == 0; }

}  // namespace

int32_t scale_tool_value(double stored, ScaledItem item, int32_t code, bool inch, bool no_inch, uint8_t* decimals) {
    *decimals = kScaledOutOfRange;
    if (!std::isfinite(stored)) return 0;
    if (item == ScaledItem::Angle) inch = false;
    double value = stored / 1e9;
    if (item == ScaledItem::InchAware) value = inch ? stored / 2.54e9 : stored / 1e8;
    if (item == ScaledItem::Angle) value = stored / 1e8;
    int32_t d = 0;
    switch (code) {
        case 0: d = 3; break;
        case 1: d = 2; break;
        case 2: d = 4; break;
        case 3: d = 5; break;
        case 4: d = 6; break;
        default: d = -1; break;
    }
    if (d < 0) {
        d = 0;
    } else if (inch && !no_inch) {
        ++d;
    }
    const double limit = code == 1 ? 99999999.0 : 999999999.0;
    const double scale = kPowers[d];
    bool ok;
    switch (item) {
        case ScaledItem::LinearSigned: ok = value >= -limit / scale && value <= limit / scale; break;
        case ScaledItem::Angle: ok = value >= 0 && value <= (d < 7 ? kAngleLimit[d] : 0) / scale; break;
        default: ok = value >= 0 && value <= limit / scale; break;
    }
    if (!ok) return 0;
    double product = value * scale;
    product += product > 0 ? 0.5 : -0.5;
    *decimals = static_cast<uint8_t>(d);
    return static_cast<int32_t>(std::trunc(product));
}

int32_t read_dt_tool_info(LibHandle* h, uint32_t path, uint16_t* info) {
    const uint32_t t = locate_data_table(kToolTable, h);
    if (t == 0) return kAbsent;
    const uint32_t block = fetch_one_u32(t + kToolRecordBytes * path + kLayoutAt, h);
    uint16_t words[3 + 32] = {};
    fetch_u16(block, words, 3 + 32, h);
    std::memset(info, 0, sizeof(uint16_t) * kToolInfoWords);
    info[0] = words[0];
    info[1] = words[1];
    std::memcpy(info + 3, words + 3, 32 * sizeof(uint16_t));
    return kDone;
}

uint16_t get_tool_item_mask(const uint16_t* info) {
    uint16_t mask = 0;
    for (int i = 0; i < 13; ++i) {
        if (info[3 + i] != 0) mask = static_cast<uint16_t>(mask | (1u << i));
    }
    return mask;
}

uint16_t get_multi_tool_item_mask(const uint16_t* info) {
    uint16_t mask = 0;
    for (int i = 0; i < 9; ++i) {
        if (info[19 + i] != 0) mask = static_cast<uint16_t>(mask | (1u << i));
    }
    return mask;
}

int32_t read_dt_tool_path_record(LibHandle* h, int32_t path, uint32_t* out15) {
    const uint32_t t = locate_data_table(kToolPathTable, h);
    if (t == 0) return kAbsent;
    fetch_u32(t + 4 * kToolPathWords * static_cast<uint32_t>(path), out15, kToolPathWords, h);
    return kDone;
}

int32_t read_dt_tool_array_offsets(LibHandle* h, int32_t path, uint32_t* out20) {
    const uint32_t t = locate_data_table(kToolOffsetTable, h);
    if (t == 0) return kAbsent;
    fetch_u32(t + 4 * kToolOffsetWords * static_cast<uint32_t>(path), out20, kToolOffsetWords, h);
    return kDone;
}

int32_t read_dt_tool_data(LibHandle* h, uint32_t path, uint16_t first, const int16_t* count, const uint8_t* options3,
                          ToolDataRecord* records, const uint16_t* info) {
    Context c{};
    if (int32_t r = load_context(&c, h, path, info); r != kDone) return r;
    const uint16_t mask = get_tool_item_mask(info) & 0x1FFF;
    const bool first_w = first_widths(options3);
    const ItemPlace item1{3, 15}, item2{4, 0}, item3{5, 1}, item4{6, 2}, item5{7, 16}, item6{8, 13}, item7{9, 14};
    const ItemPlace item8{first_w ? 10 : 20, 3}, item9{first_w ? 11 : 21, 4};
    const ItemPlace item10{12, 18}, item11{13, 5}, item12{14, 6}, item13{15, 7};
    for (int16_t i = 0; i < *count; ++i) {
        const uint16_t t = static_cast<uint16_t>(first + i);
        ToolDataRecord& r = records[i];
        std::memset(&r, 0, sizeof r);
        r.wMask = mask;
        auto on = [&](int bit) { return (mask >> bit) & 1; };
        if (on(0)) r.dwItem1 = read_integer(c, item1, t);
        if (on(1)) r.iItem2 = read_scaled(c, item2, t, ScaledItem::LinearSigned, kW5, kW10, c.unit_b, &r.Decimals[0]);
        if (on(2)) r.iItem3 = read_scaled(c, item3, t, ScaledItem::LinearSigned, kW6, kW11, c.unit_b, &r.Decimals[1]);
        if (on(3)) r.iItem4 = read_scaled(c, item4, t, ScaledItem::LinearUnsigned, kW7, kW12, c.unit_b, &r.Decimals[2]);
        if (on(4)) r.dwItem5 = read_integer(c, item5, t);
        if (on(5)) r.dwItem6 = read_integer(c, item6, t);
        if (on(6)) r.dwItem7 = read_integer(c, item7, t);
        if (on(7)) r.iItem8 = read_scaled(c, item8, t, ScaledItem::LinearUnsigned, kW9, kW14, c.unit_b, &r.Decimals[3]);
        if (on(8)) r.iItem9 = read_scaled(c, item9, t, ScaledItem::Angle, kW9, kW14, false, &r.Decimals[4]);
        if (on(9)) r.cItem10 = read_byte(c, item10, t);
        if (on(10)) r.iItem11 = read_scaled(c, item11, t, ScaledItem::InchAware, kW9, kW14, c.unit_a, &r.Decimals[5]);
        if (on(11)) r.iItem12 = read_scaled(c, item12, t, ScaledItem::InchAware, kW9, kW14, c.unit_a, &r.Decimals[6]);
        if (on(12)) r.iItem13 = read_scaled(c, item13, t, ScaledItem::Angle, kW9, kW14, false, &r.Decimals[7]);
    }
    return kDone;
}

int32_t read_dt_multi_tool_data(LibHandle* h, uint32_t path, uint16_t first, const int16_t* count,
                                const uint8_t* /*options3*/, MultiToolRecord* records, const uint16_t* info) {
    Context c{};
    if (int32_t r = load_context(&c, h, path, info); r != kDone) return r;
    const uint16_t mask = get_multi_tool_item_mask(info) & 0x1FF;
    const ItemPlace item17{19, 17}, item8{20, 3}, item9{21, 4}, item20{22, 8}, item21{23, 9}, item22{24, 19};
    const ItemPlace item23{25, 10}, item24{26, 11}, item25{27, 12};
    for (int16_t i = 0; i < *count; ++i) {
        const uint16_t t = static_cast<uint16_t>(first + i);
        MultiToolRecord& r = records[i];
        std::memset(&r, 0, sizeof r);
        r.wMask = mask;
        auto on = [&](int bit) { return (mask >> bit) & 1; };
        if (on(0)) r.wItem17 = static_cast<uint16_t>(fetch_one_u16(item_address(c, item17, t), h));
        if (on(1)) r.iItem8 = read_scaled(c, item8, t, ScaledItem::LinearUnsigned, kW9, kW14, c.unit_b, &r.Decimals[0]);
        if (on(2)) r.iItem9 = read_scaled(c, item9, t, ScaledItem::Angle, kW9, kW14, false, &r.Decimals[1]);
        if (on(3)) r.iItem20 = read_scaled(c, item20, t, ScaledItem::LinearSigned, kW5, kW10, c.unit_b, &r.Decimals[2]);
        if (on(4)) r.iItem21 = read_scaled(c, item21, t, ScaledItem::LinearSigned, kW6, kW11, c.unit_b, &r.Decimals[3]);
        if (on(5)) r.cItem22 = read_byte(c, item22, t);
        if (on(6)) r.iItem23 = read_scaled(c, item23, t, ScaledItem::InchAware, kW9, kW14, c.unit_a, &r.Decimals[4]);
        if (on(7)) r.iItem24 = read_scaled(c, item24, t, ScaledItem::InchAware, kW9, kW14, c.unit_a, &r.Decimals[5]);
        if (on(8)) r.iItem25 = read_scaled(c, item25, t, ScaledItem::Angle, kW9, kW14, false, &r.Decimals[6]);
    }
    return kDone;
}

int32_t read_dt_active_tool_zone(LibHandle* h, int32_t path, int16_t* out) {
    const uint32_t t = locate_data_table(kToolTable, h);
    if (t == 0) return kAbsent;
    const uint32_t a = fetch_one_u32(t + kToolRecordBytes * static_cast<uint32_t>(path) + kZoneAt, h);
    *out = static_cast<int16_t>(fetch_one_u16(a, h) + 1);
    return kDone;
}

int32_t read_dt_sram_area(uint32_t* address, uint32_t* size, LibHandle* h) {
    const uint32_t t = locate_data_table(kSramAreaTable, h);
    if (t == 0) return kAbsent;
    *address = fetch_one_u32(t + kSramAddressAt, h);
    *size = fetch_one_u32(t + kSramSizeAt, h);
    return kDone;
}

// The cb area is raw bytes: [offset, offset + length) is read and written
// byte for byte at its controller addresses, in one order both ways.
int32_t read_dt_cb_memory(uint32_t offset, uint32_t length, uint8_t* out, LibHandle* h) {
    const uint32_t t = locate_data_table(kCbMemoryTable, h);
    if (t == 0) return kAbsent;
    const uint32_t address = fetch_one_u32(t, h) + offset;
    PageCursor cursor;
    open_page_cursor(&cursor, h);
    // A page is translated by its first address: no piece crosses one.
    const PageMap* m = cursor.pMap;
    const uint32_t page = m != nullptr && m->dwEntriesAddress != 0 ? m->dwPageSize : 0;
    for (uint32_t done = 0; done < length;) {
        const uint32_t a = address + done;
        uint32_t n = length - done;
        if (page != 0) n = std::min(n, page - (a - m->dwLogicalBase) % page);
        read_paged_bytes(a, out + done, n, &cursor);
        done += n;
    }
    return kDone;
}

int32_t write_dt_cb_memory(uint32_t offset, int32_t length, const uint8_t* data, LibHandle* h) {
    const uint32_t t = locate_data_table(kCbMemoryTable, h);
    if (t == 0) return kAbsent;
    if (length <= 0) return kDone;
    const uint32_t address = fetch_one_u32(t, h) + offset;
    store_bytes(data, address, static_cast<uint32_t>(length), h);
    return kDone;
}

int32_t read_dt_robot_signals(LibHandle* h, uint8_t kind, uint8_t* out, uint8_t* extra16) {
    const uint32_t t = locate_data_table(kRobotTable, h);
    if (t == 0) return kAbsent;
    if (kind > 2) return kTooSmall;
    // Single bytes at their exact controller address (the byte fetch undoes
    // the link's exchange of the bytes of each word).
    auto exact_byte = [&](uint32_t a) {
        uint8_t b = 0;
        fetch_bytes(a, &b, 1, h);
        return b;
    };
    if (kind < 2) {
        const uint32_t area = fetch_one_u32(t + 4 * kind, h);
        if (area == 0) return -6;
        for (int i = 0; i < kRobotAreaBytes; ++i) out[i] = exact_byte(area + static_cast<uint32_t>(i));
        return kDone;
    }
    for (int i = 0; i < kRobotSignals; ++i) {
        const uint32_t a = fetch_one_u32(t + kRobotSignalsAt + kRobotSignalStride * static_cast<uint32_t>(i), h);
        out[i] = a != 0 ? exact_byte(a) : 0;
    }
    fetch_bytes(t + kRobotExtraAt, extra16, kRobotSignals, h);
    return kDone;
}

}  // namespace dt

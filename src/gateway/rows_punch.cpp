/*
 * Runs the punch-press commands of the gateway: a handler takes its arguments and payload from a
 * RowCtx, calls the punch layer and returns a result code. Reads let the implementation fill c.out
 * with local records and then widen these in place to wire records, while record writes first
 * narrow c.in in place and pass that same buffer on. The tool data handlers go through list_of and
 * check_list first, which pick the table and refuse a range outside it before the table is read or
 * written. Where a handler sets c.x, it is the number of reply bytes.
 */
#include "src/gateway/rows_punch.h"

namespace gateway::punchrows {
namespace {

using punch::PunchList;

// Binds one tool table to its record size and to its two layout codes, out_code for reads and
// in_code for writes. The size is also the stride of the in-place conversion, so it must match the
// records run_punch_list handles for that kind.
struct ListRow {
    PunchList kind;
    uint32_t size;
    uint16_t out_code, in_code;
};
constexpr ListRow kToolsRow{PunchList::Tools, punch::kPunchToolBytes, kCodeToolsOut, kCodeToolsIn};
constexpr ListRow kMultiRow{PunchList::MultiTools, punch::kMultiToolBytes, kCodeMultiOut, kCodeMultiIn};

// The kind of 156 and 157; false for none of them.
bool list_of(uint32_t a1, const ListRow** row) {
    // Only the low 16 bits of the argument select the table.
    switch (lo(a1)) {
        case 0: *row = &kToolsRow; return true;
        case 1: *row = &kMultiRow; return true;
        default: return false;
    }
}

// The row's own range checks of 156 and 157 against the table description:
// 0, or the refusal (1 when the description cannot be read).
int16_t check_list(LibHandle* h, const ListRow& row, int32_t first, int32_t n) {
    PunchToolInfoRecord info{};
    if (punch::read_punch_tool_info(h, &info) != frame::kOk) return frame::kNotAvailable;
    const int32_t count = row.kind == PunchList::Tools ? info.wToolCount : info.wMultiToolCount;
    // The start is tested before the length, so a bad start wins when both are wrong. With 20
    // tools, first 18 and n 3 end at 18 + 3 - 1 = 20 and pass; n 4 ends at 21 and is refused.
    if (first <= 0 || count < first) return frame::kBadNumber;
    if (n <= 0 || count < first + n - 1) return frame::kBadLength;
    return frame::kOk;
}

}  // namespace

int16_t read_tool_info_row(RowCtx& c) {
    c.x = 0;
    // The capability is tested before the description is read, and c.x is already 0, so a refusal
    // carries no data.
    if (!punch::get_tool_data_flag(c.h)) return frame::kNoCapability;
    PunchToolInfoRecord info{};
    const auto r = static_cast<int16_t>(punch::read_punch_tool_info(c.h, &info));
    if (r != frame::kOk) return r;
    convert_tool_zone_layout(kCodeInfo, &info, c.out, 0, 1);
    c.x = kInfoWireBytes;
    return r;
}

int16_t read_control_row(RowCtx& c) {
    PunchControlRecord rec{};
    const auto r = static_cast<int16_t>(punch::read_tool_control_data(c.h, &rec));
    if (r != frame::kOk) return r;
    // The conversion has to come first, because the decimal places below are taken from the bytes
    // it leaves at 34 and 35.
    convert_tool_zone_layout(kCodeControlOut, &rec, c.out, 0, 1);
    // Bytes 28-31: the base 10 big-endian, then the decimal places of the
    // word at 32 in the PC's order.
    const uint16_t base = frame::swap_word(kControlBase);
    std::memcpy(c.out + 28, &base, 2);
    const auto places = static_cast<uint16_t>((c.out[34] << 8) | c.out[35]);
    std::memcpy(c.out + 30, &places, 2);
    return r;
}

int16_t write_control_row(RowCtx& c) {
    PunchControlRecord rec{};
    convert_tool_zone_layout(kCodeControlIn, c.in, &rec, 0, 1);
    return static_cast<int16_t>(punch::write_tool_control_data(c.h, &rec));
}

int16_t read_tool_data_row(RowCtx& c) {
    c.x = 0;
    const ListRow* row = nullptr;
    if (!list_of(c.a1, &row)) return frame::kControllerData;
    if (row->kind == PunchList::MultiTools && !punch::multi_tools_available(c.h)) return frame::kNoCapability;
    const int32_t n = lo(c.a3);
    if (int16_t r = check_list(c.h, *row, static_cast<int32_t>(c.a2), n); r != frame::kOk) return r;
    // k goes in as the number asked for and comes back as the number handled; the conversion and
    // the reply length both follow the returned value. Three records make 3 * 204 = 612 bytes.
    int16_t k = static_cast<int16_t>(n);
    const auto r = static_cast<int16_t>(punch::run_punch_list(c.h, row->kind, false, lo(c.a2), &k, c.out));
    if (r != frame::kOk) return r;
    records_to_wire(row->out_code, c.out, row->size, static_cast<uint32_t>(k));
    c.x = kWire * static_cast<uint32_t>(k);
    return r;
}

int16_t write_tool_data_row(RowCtx& c) {
    c.x = 0;
    const ListRow* row = nullptr;
    if (!list_of(c.a1, &row)) return frame::kControllerData;
    // From here a refusal still answers with two bytes holding a count of 0, unless a later step
    // sets c.x back to 0.
    c.x = 2;
    put_count(c.out, 0);
    if (row->kind == PunchList::MultiTools && !punch::multi_tools_available(c.h)) return frame::kNoCapability;
    // The count comes from the payload length, not from an argument: 500 bytes hold 2 whole
    // records and the other 92 are ignored. The cap keeps the value within the int16_t used below.
    const uint32_t n = std::min<uint32_t>(c.in_len / kWire, INT16_MAX);
    records_from_wire(row->in_code, c.in, row->size, n);
    if (int16_t r = check_list(c.h, *row, static_cast<int32_t>(c.a2), static_cast<int32_t>(n)); r != frame::kOk) {
        // An unreadable table description drops the count from the reply, while a bad start or
        // length keeps it.
        if (r == frame::kNotAvailable) c.x = 0;
        return r;
    }
    int16_t k = static_cast<int16_t>(n);
    const auto r = static_cast<int16_t>(punch::run_punch_list(c.h, row->kind, true, lo(c.a2), &k, c.in));
    if (r != frame::kOk) {
        c.x = 0;
        return r;
    }
    put_count(c.out, k);
    return r;
}

int16_t read_safety_zones_row(RowCtx& c) {
    int16_t n = lo(c.a2);
    const auto r = static_cast<int16_t>(
        punch::read_safety_zones(c.h, lo(c.a1), &n, reinterpret_cast<SafetyZoneRecord*>(c.out)));
    // Set after the call and before the result is tested, so a failed read sends no records.
    c.x = 0;
    if (r != frame::kOk) return r;
    records_to_wire(kCodeSafetyOut, c.out, sizeof(SafetyZoneRecord), static_cast<uint32_t>(n));
    c.x = kWire * static_cast<uint32_t>(n);
    return r;
}

int16_t write_safety_zones_row(RowCtx& c) {
    const uint32_t records = std::min<uint32_t>(c.in_len / kWire, INT16_MAX);
    records_from_wire(kCodeSafetyIn, c.in, sizeof(SafetyZoneRecord), records);
    int16_t n = static_cast<int16_t>(records);
    const auto r = static_cast<int16_t>(
        punch::write_safety_zones(c.h, lo(c.a1), &n, reinterpret_cast<const SafetyZoneRecord*>(c.in)));
    // The count is written whatever the result, and c.x is left as it was on entry.
    put_count(c.out, n);
    return r;
}

int16_t read_tool_zones_row(RowCtx& c) {
    c.x = 0;
    // The active zone is a single record, so n stays 1 on that branch; otherwise it is the number
    // asked for and is updated by the read.
    int16_t n = 1;
    int16_t r;
    if (c.a1 == 0) {
        r = static_cast<int16_t>(punch::read_active_tool_zone(c.h, reinterpret_cast<ActiveToolZoneRecord*>(c.out)));
    } else {
        n = lo(c.a2);
        r = static_cast<int16_t>(
            punch::read_tool_zones(c.h, lo(c.a1), &n, reinterpret_cast<ToolZoneRecord*>(c.out)));
    }
    if (r != frame::kOk) return r;
    // Both branches share this conversion, so the active zone is also laid out with the
    // ToolZoneRecord size and code.
    records_to_wire(kCodeToolZoneOut, c.out, sizeof(ToolZoneRecord), static_cast<uint32_t>(n));
    c.x = kWire * static_cast<uint32_t>(n);
    return r;
}

int16_t write_tool_zones_row(RowCtx& c) {
    const uint32_t records = std::min<uint32_t>(c.in_len / kWire, INT16_MAX);
    // Overwrites c.in with the narrower local records, so the wire form is gone once the write
    // below is called.
    records_from_wire(kCodeToolZoneIn, c.in, sizeof(ToolZoneRecord), records);
    int16_t n = static_cast<int16_t>(records);
    const auto r = static_cast<int16_t>(
        punch::write_tool_zones(c.h, lo(c.a1), &n, reinterpret_cast<const ToolZoneRecord*>(c.in)));
    put_count(c.out, n);
    return r;
}

}  // namespace gateway::punchrows

// The diagnosis range table and the diagnosis numbers served from data
// tables directly.
#include "src/datatables/motion_readers.h"
#include "src/datatables/readers.h"

namespace dt {
namespace {

constexpr uint32_t kDiagRanges = 68;
constexpr uint32_t kDiag308 = 163;
constexpr uint32_t kDiag752 = 182;
constexpr uint32_t kDiag445 = 183;
constexpr uint32_t kRecordStride = 72;
// Diagnosis numbers are 16-bit at the exports: a table of more ranges than
// there are numbers is no range table, and following its count would cost
// a read per record inside the node open.
constexpr int32_t kMaxRecords = 0x8000;

int32_t type_code(uint8_t type) {
    switch (type) {
        case 1:
        case 2: return 3;
        case 3:
        case 4: return 2;
        case 5:
        case 6: return 1;
        case 7: return 0;
        case 8: return 5;
        default: return 4;
    }
}

// Reads the i16 that an entry's link address points at.
void read_indirect(uint32_t entry, int32_t* value, int32_t* decimals, LibHandle* h) {
    const uint32_t target = fetch_one_u32(entry, h);
    *value = static_cast<int16_t>(fetch_one_u16(target, h));
    *decimals = 0;
}

}  // namespace

int32_t read_dt_diag_header(uint32_t* word4, uint32_t* word8, uint32_t* word12, LibHandle* h) {
    const uint32_t t = locate_data_table(kDiagRanges, h);
    if (t == 0) return kAbsent;
    *word4 = fetch_one_u32(t + 4, h);
    *word8 = fetch_one_u32(t + 8, h);
    *word12 = fetch_one_u32(t + 12, h);
    return kDone;
}

int32_t find_dt_diag_range(int32_t number, int32_t start_index, DiagRangeInfo* info, LibHandle* h) {
    const uint32_t t = locate_data_table(kDiagRanges, h);
    if (t == 0) return kAbsent;
    const int32_t count = static_cast<int32_t>(fetch_one_u32(t, h));
    if (count > kMaxRecords) return kCountTooLarge;
    for (int32_t k = start_index < 0 ? 0 : start_index; k < count; ++k) {
        const uint32_t r = t + kRecordStride * static_cast<uint32_t>(k);
        const int32_t first = static_cast<int32_t>(fetch_one_u32(r + 28, h));
        if (first < number) continue;
        uint8_t bytes[4] = {};  // +77 .. +80 as one string: +77, +78 type, +79
        fetch_bytes(r + 77, bytes, 3, h);
        const uint32_t flags = fetch_one_u32(r + 80, h);
        info->iFirstNumber = first;
        info->iRecord = k;
        info->iWord36 = static_cast<int32_t>(fetch_one_u32(r + 36, h));
        info->iWord32 = static_cast<int32_t>(fetch_one_u32(r + 32, h));
        info->iTypeCode = type_code(bytes[1]);
        info->iByte79 = static_cast<int8_t>(bytes[2]);
        info->iByte77 = static_cast<int8_t>(bytes[0]);
        info->iFlags = ((flags & 1u) ? 1 : 0) | ((flags & 2u) ? 2 : 0) | ((flags & 4u) ? 4 : 0) | ((flags & 16u) ? 8 : 0);
        const uint8_t type = bytes[1];
        info->iKindBits = (type == 1 || type == 3 || type == 5) ? 1 : 0;
        if (flags & 8u) info->iKindBits |= 2;
        if (flags & 32u) info->iKindBits |= 4;
        return kDone;
    }
    info->iFirstNumber = -1;
    return kPastEnd;
}

int32_t read_dt_diag_direct(int32_t number, int32_t unit, int32_t* value, int32_t* decimals, LibHandle* h,
                            int32_t path) {
    switch (number) {
        case 308:
        case 309: return read_dt_diag308(number, unit, value, decimals, h, path);
        case 445: return read_dt_diag445(unit, value, decimals, h, path);
        case 752: return read_dt_diag752(unit, value, decimals, h, path);
        default: return kAbsent;
    }
}

int32_t read_dt_diag308(int32_t number, int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    if (number != 308 && number != 309) return kAbsent;
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kDiag308, 4, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    uint8_t b = 0;
    fetch_bytes(entry + (number == 308 ? 0u : 1u), &b, 1, h);
    *value = b;
    *decimals = 0;
    return kDone;
}

int32_t read_dt_diag752(int32_t axis, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kDiag752, 4, UnitKind::kAxis, axis, &entry, h, path);
    if (r != kDone) return r;
    read_indirect(entry, value, decimals, h);
    return kDone;
}

int32_t read_dt_diag445(int32_t spindle, int32_t* value, int32_t* decimals, LibHandle* h, int32_t path) {
    uint32_t entry = 0;
    const int32_t r = locate_unit_entry(kDiag445, 8, UnitKind::kSpindle, spindle, &entry, h, path);
    if (r != kDone) return r;
    read_indirect(entry + 4, value, decimals, h);
    return kDone;
}

}  // namespace dt

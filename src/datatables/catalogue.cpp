#include "src/datatables/catalogue.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "src/datatables/dtaccess.h"

namespace dt {
namespace {

// Words of data table 47: {start, length, target} of each relocation range.
constexpr uint32_t kRangeWords[kPrmRanges][3] = {{8, 12, 44}, {20, 24, 48}, {32, 36, 52}};

// Fields of data table 0 and of a path's record of data table 40.
constexpr uint32_t kNodeAxes = 8;
constexpr uint32_t kNodePaths = 32;
constexpr uint32_t kNodeUnitWord = 36;
constexpr uint32_t kNodeSpindles = 52;
constexpr uint32_t kPathAxes = 8;
constexpr uint32_t kPathUnitFlagA = 20;
constexpr uint32_t kPathUnitFlagB = 24;
constexpr uint32_t kPathRefAxis = 36;
constexpr uint32_t kPathWord = 40;
constexpr uint32_t kOffsetFiguresStride = 12;
constexpr uint32_t kOffsetDecimals = 8;

// Per-axis attribute word of data table 2.
constexpr uint32_t kAxisNoConversionBit = 1u << 0;
constexpr int kAxisDecimalsShift = 4;
constexpr uint32_t kAxisDecimalsMask = 0xF;
constexpr int32_t kAxisDecimalsBase = 2;

// Parameter 1013: a byte per axis whose bit 7 allows fewer decimal places.
constexpr uint32_t kReductionNumber = 1013;
constexpr uint8_t kReductionBit = 0x80;

// Descriptor words built from attribute bits: an OR of the values of the
// bits set, or the value of the first bit set.
struct BitValue {
    int bit;
    uint32_t value;
};
constexpr BitValue kRealScaleBits[] = {{21, 1}, {22, 2}, {26, 3}};
constexpr BitValue kConversionBits[] = {{23, 1}, {24, 2}, {25, 4}, {30, 8}};
constexpr BitValue kSettingBits[] = {{4, 1}, {5, 2}};
constexpr BitValue kFlagsABits[] = {{12, 1}, {7, 2}, {15, 4}, {13, 8}};
constexpr BitValue kFlagsBBits[] = {{8, 2}, {10, 4}, {9, 8}, {29, 16}};

template <std::size_t N>
uint32_t or_of_bits(uint32_t attribute, const BitValue (&rows)[N]) {
    uint32_t v = 0;
    for (const BitValue& r : rows) v |= (attribute & (1u << r.bit)) ? r.value : 0;
    return v;
}

template <std::size_t N>
uint32_t first_of_bits(uint32_t attribute, const BitValue (&rows)[N]) {
    for (const BitValue& r : rows) {
        if (attribute & (1u << r.bit)) return r.value;
    }
    return 0;
}

// After 309 divisions by ten every finite double lies below 1 in magnitude,
// where further divisions cannot change the truncated value: the scaling
// loop stops there whatever the controller's decimal places say.
constexpr int64_t kMaxTenDivisions = 400;
constexpr double kMillimetresPerInch = 25.4;

enum LoadState : uint8_t { kLoadNone = 0, kLoadRanges = 1, kLoadMaps = 2, kLoadReal = 3 };

bool is_path_cursor(const ParameterCatalogue* c) { return c->cPath >= 0; }
uint32_t path_of(const ParameterCatalogue* c) { return static_cast<uint32_t>(c->cPath); }

int32_t read_i32(uint32_t address, LibHandle* h) { return static_cast<int32_t>(fetch_one_u32(address, h)); }

uint16_t read_index(const ParameterCatalogue* c, int32_t number) {
    return fetch_one_u16(c->dwIndexTable + 2u * static_cast<uint32_t>(number), c->pHandle);
}

uint32_t descriptor_address(const ParameterCatalogue* c, uint16_t index) {
    return c->dwDescriptorTable + kPrmDescriptorBytes * index;
}

uint32_t read_attribute(const ParameterCatalogue* c, uint16_t index) {
    return fetch_one_u32(descriptor_address(c, index) + 4, c->pHandle);
}

bool number_present(const ParameterCatalogue* c, int32_t number, uint32_t settings_only) {
    const uint16_t index = read_index(c, number);
    if (index == kPrmNoDescriptor) return false;
    return settings_only == 0 || (read_attribute(c, index) & kPrmAttrSetting) != 0;
}

uint32_t kind_of(uint32_t attribute) {
    if (attribute & kPrmAttrPerAxis) return kPrmKindAxis;
    if (attribute & kPrmAttrPerSpindle) return kPrmKindSpindle;
    if (attribute & kPrmAttrPerPath) return kPrmKindPath;
    if (attribute & kPrmAttrPerUnit) return kPrmKindUnit;
    return kPrmKindOne;
}

bool relocate(const ParameterCatalogue* c, uint32_t address, uint32_t* out) {
    const int64_t a = static_cast<int32_t>(address);
    for (const PrmRange& r : c->Ranges) {
        if (r.iStart <= a && a < static_cast<int64_t>(r.iStart) + r.iLength) {
            *out = address + (static_cast<uint32_t>(r.iTarget) - static_cast<uint32_t>(r.iStart));
            return true;
        }
    }
    return false;
}

uint32_t element_size(uint32_t type) {
    switch (type) {
        case kPrmTypeWord: return 2;
        case kPrmTypeDWord: return 4;
        case kPrmTypeReal: return 8;
        default: return 1;
    }
}

// Reads entries 0 .. count - 1 of a map row into a byte map until a
// negative entry; an entry a map byte cannot hold is refused.
int32_t load_row_map(uint8_t* map, uint32_t row, int32_t count, LibHandle* h) {
    std::memset(map, 0xFF, kPrmMapSlots);
    const int32_t n = count < kPrmMapSlots ? count : kPrmMapSlots;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t e = read_i32(row + 4u * static_cast<uint32_t>(j), h);
        if (e < 0) break;
        if (e >= kPrmMapSlots) return kPrmControllerData;
        map[j] = static_cast<uint8_t>(e);
    }
    return kPrmDone;
}

void identity_map(uint8_t* map) {
    for (int i = 0; i < kPrmMapSlots; ++i) map[i] = static_cast<uint8_t>(i);
}

int32_t clamp_count(int32_t count, int32_t capacity) {
    if (count < 0) return 0;
    return count < capacity ? count : capacity;
}

}  // namespace

int32_t open_prm_catalogue(ParameterCatalogue* c, LibHandle* h, int32_t path) {
    std::memset(c, 0, sizeof *c);
    c->pHandle = h;
    // Per-path data is kept for the ten paths a node can have.
    if (path >= kMaxPaths) return kPrmBadAxis;
    c->cPath = static_cast<int8_t>(path < 0 ? -1 : path);
    c->cPathWord = 0xFF;
    c->cLoadState = kLoadNone;
    c->cSingleIndex = 0;
    c->iHighest = kPrmDefaultLimit;
    c->dwIndexTable = locate_data_table(kPrmIndexTable, h);
    c->dwDescriptorTable = locate_data_table(kPrmDescriptorTable, h);
    if (c->dwIndexTable == 0 || c->dwDescriptorTable == 0) return kPrmAbsent;
    return kPrmDone;
}

void set_prm_catalogue_limit(ParameterCatalogue* c, int32_t limit) {
    c->iHighest = limit < 1 ? kPrmDefaultLimit : limit;
}

int32_t next_prm_number(ParameterCatalogue* c, int32_t* number, uint32_t settings_only) {
    if (*number < 0) return kPrmBadNumber;
    int64_t n = *number;
    // One full sweep of 0 .. highest at most: an empty catalogue ends.
    for (int64_t tries = 0; tries <= c->iHighest; ++tries, ++n) {
        if (n > c->iHighest) n = 0;
        if (number_present(c, static_cast<int32_t>(n), settings_only)) {
            *number = static_cast<int32_t>(n);
            return kPrmDone;
        }
    }
    return kPrmBadNumber;
}

int32_t prev_prm_number(ParameterCatalogue* c, int32_t* number, uint32_t settings_only) {
    int64_t n = *number;
    for (int64_t tries = 0; tries <= c->iHighest; ++tries) {
        n = n <= 0 ? c->iHighest : n - 1;
        // A start far above the limit walks down from the limit, not through numbers past it.
        if (n > c->iHighest) n = c->iHighest;
        if (number_present(c, static_cast<int32_t>(n), settings_only)) {
            *number = static_cast<int32_t>(n);
            return kPrmDone;
        }
    }
    return kPrmBadNumber;
}

int32_t read_prm_descriptor(ParameterCatalogue* c, int32_t number, ParamDescriptor* d, uint32_t settings_only) {
    if (number < 0 || number > c->iHighest) return kPrmBadNumber;
    if (next_prm_number(c, &number, settings_only) != kPrmDone) return kPrmBadNumber;
    const uint16_t index = read_index(c, number);
    if (index == kPrmNoDescriptor) return kPrmBadNumber;
    const uint32_t a = read_attribute(c, index);

    d->dwNumber = static_cast<uint32_t>(number);
    d->dwAttribute = a;
    d->dwType = a & kPrmAttrTypeMask;
    d->dwKind = kind_of(a);
    d->dwRealScale = first_of_bits(a, kRealScaleBits);
    d->dwConversion = or_of_bits(a, kConversionBits);
    d->dwSetting = first_of_bits(a, kSettingBits);
    d->dwFlagsA = or_of_bits(a, kFlagsABits);
    d->dwFlagsB = or_of_bits(a, kFlagsBBits);
    return kPrmDone;
}

int32_t load_prm_catalogue_ranges(ParameterCatalogue* c) {
    if (c->cLoadState >= kLoadRanges) return kPrmDone;
    LibHandle* h = c->pHandle;
    const uint32_t t47 = locate_data_table(kPrmRelocationTable, h);
    if (t47 == 0) return kPrmAbsent;
    for (int r = 0; r < kPrmRanges; ++r) {
        c->Ranges[r].iStart = read_i32(t47 + kRangeWords[r][0], h);
        c->Ranges[r].iLength = read_i32(t47 + kRangeWords[r][1], h);
        c->Ranges[r].iTarget = read_i32(t47 + kRangeWords[r][2], h);
    }
    const uint32_t t0 = locate_data_table(kNodeConfig, h);
    if (t0 == 0) return kPrmAbsent;
    c->iPathCount = read_i32(t0 + kNodePaths, h);
    c->iUnitCount = read_i32(t0 + kNodeUnitWord, h);
    if (!is_path_cursor(c)) {
        c->iAxisCount = read_i32(t0 + kNodeAxes, h);
        c->iSpindleCount = read_i32(t0 + kNodeSpindles, h);
    } else {
        const uint32_t t40 = locate_data_table(kPathConfig, h);
        if (t40 == 0) return kPrmAbsent;
        const uint32_t record = t40 + kPathConfigStride * path_of(c);
        c->iAxisCount = read_i32(record + kPathAxes, h);
        c->cPathWord = static_cast<uint8_t>(fetch_one_u32(record + kPathWord, h));
        const uint32_t t91 = locate_data_table(kSpindleMapLengths, h);
        if (t91 == 0) return kPrmAbsent;
        c->iSpindleCount = read_i32(t91 + 4u * path_of(c), h);
    }
    c->cLoadState = kLoadRanges;
    return kPrmDone;
}

int32_t load_prm_index_maps(ParameterCatalogue* c) {
    if (int32_t r = load_prm_catalogue_ranges(c); r != kPrmDone) return r;
    if (c->cLoadState >= kLoadMaps) return kPrmDone;
    LibHandle* h = c->pHandle;
    if (!is_path_cursor(c)) {
        identity_map(c->AxisMap);
        identity_map(c->SpindleMap);
    } else {
        const uint32_t t41 = locate_data_table(kAxisMap, h);
        if (t41 == 0) return kPrmAbsent;
        const uint32_t w = static_cast<uint32_t>(get_axis_row_width(h));
        if (int32_t r = load_row_map(c->AxisMap, t41 + 4u * w * path_of(c), c->iAxisCount, h); r != kPrmDone) return r;
        const uint32_t t90 = locate_data_table(kPrmSpindleUnitTable, h);
        if (t90 == 0) return kPrmAbsent;
        const uint32_t s = static_cast<uint32_t>(get_spindle_row_width(h));
        if (int32_t r = load_row_map(c->SpindleMap, t90 + 4u * s * path_of(c), c->iSpindleCount, h); r != kPrmDone) {
            return r;
        }
    }
    c->cLoadState = kLoadMaps;
    return kPrmDone;
}

int32_t load_prm_real_tables(ParameterCatalogue* c) {
    if (int32_t r = load_prm_index_maps(c); r != kPrmDone) return r;
    if (c->cLoadState >= kLoadReal) return kPrmDone;
    LibHandle* h = c->pHandle;
    // Paths beyond the ten the cursor holds cannot be named by a unit it accepts.
    const int32_t paths = clamp_count(c->iPathCount, kMaxPaths);

    const uint32_t t40 = locate_data_table(kPathConfig, h);
    if (t40 == 0) return kPrmAbsent;
    for (int32_t p = 0; p < paths; ++p) {
        const uint32_t record = t40 + kPathConfigStride * static_cast<uint32_t>(p);
        c->Paths[p].iRefAxis = read_i32(record + kPathRefAxis, h);
        c->Paths[p].dwUnitFlagA = fetch_one_u32(record + kPathUnitFlagA, h);
        c->Paths[p].dwUnitFlagB = fetch_one_u32(record + kPathUnitFlagB, h);
    }

    const uint32_t t17 = locate_data_table(kOffsetFiguresTable, h);
    if (t17 == 0) return kPrmAbsent;
    for (int32_t p = 0; p < paths; ++p) {
        const uint32_t v = fetch_one_u32(t17 + kOffsetFiguresStride * static_cast<uint32_t>(p) + kOffsetDecimals, h);
        c->Paths[p].iOffsetDecimals = static_cast<int32_t>(c->Paths[p].dwUnitFlagA != 0 ? v - 1u : v);
    }

    const uint32_t t0 = locate_data_table(kNodeConfig, h);
    if (t0 == 0) return kPrmAbsent;
    // Axes past what a map byte can name are never asked for.
    const int32_t axes = clamp_count(read_i32(t0 + kNodeAxes, h), kPrmMapSlots);
    const uint32_t t2 = locate_data_table(kAxisAttributeTable, h);
    if (t2 == 0) return kPrmAbsent;
    for (int32_t i = 0; i < axes; ++i) {
        const uint32_t word = fetch_one_u32(t2 + 4u * static_cast<uint32_t>(i), h);
        c->AxisDecimals[i] = static_cast<int32_t>((word >> kAxisDecimalsShift) & kAxisDecimalsMask) + kAxisDecimalsBase;
        c->AxisNoConversion[i] = (word & kAxisNoConversionBit) ? 1 : 0;
    }

    const uint32_t t41 = locate_data_table(kAxisMap, h);
    if (t41 == 0) return kPrmAbsent;
    const int32_t w = get_axis_row_width(h);
    const int32_t columns = clamp_count(w, kPrmMapSlots);
    for (int32_t p = 0; p < paths; ++p) {
        const uint32_t row = t41 + 4u * static_cast<uint32_t>(w) * static_cast<uint32_t>(p);
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t e = read_i32(row + 4u * static_cast<uint32_t>(j), h);
            if (e >= 0 && e < kPrmMapSlots) c->AxisPath[e] = static_cast<uint8_t>(p);
        }
    }

    // Without parameter 1013 no axis allows the reduction.
    const uint16_t index = read_index(c, static_cast<int32_t>(kReductionNumber));
    if (index != kPrmNoDescriptor && axes > 0) {
        const uint32_t address = fetch_one_u32(descriptor_address(c, index), h);
        const PrmRange& r0 = c->Ranges[0];
        const uint32_t link = address + (static_cast<uint32_t>(r0.iTarget) - static_cast<uint32_t>(r0.iStart));
        fetch_bytes(link, c->AxisReduction, static_cast<uint32_t>(axes), h);
    }
    c->cLoadState = kLoadReal;
    return kPrmDone;
}

int32_t get_prm_value_layout(ParameterCatalogue* c, uint32_t attribute, int32_t axis, uint32_t* type,
                             uint32_t* kind, uint32_t* count, const uint8_t** map) {
    if (int32_t r = load_prm_catalogue_ranges(c); r != kPrmDone) return r;
    uint32_t k = kind_of(attribute);
    int32_t n = 1;
    const uint8_t* m = &c->cSingleIndex;
    switch (k) {
        case kPrmKindAxis: n = c->iAxisCount; m = c->AxisMap; break;
        case kPrmKindSpindle: n = c->iSpindleCount; m = c->SpindleMap; break;
        case kPrmKindPath: n = c->iPathCount; m = c->AxisMap; break;
        case kPrmKindUnit: n = c->iUnitCount; m = c->AxisMap; break;
        default: break;
    }
    if (is_path_cursor(c) && (k == kPrmKindPath || k == kPrmKindUnit)) {
        m = k == kPrmKindPath ? reinterpret_cast<const uint8_t*>(&c->cPath) : &c->cPathWord;
        k = kPrmKindOne;
        n = 1;
    }
    // Values are delivered through maps and records of kPrmMapSlots entries.
    if (n < 0 || n > kPrmMapSlots) return kPrmControllerData;
    if (axis != -1) {
        if (k == kPrmKindOne && axis != 0) return kPrmBadAxis;
        if (k != kPrmKindOne && (axis < 1 || axis > n)) return kPrmBadAxis;
        n = 1;
    }
    if (k != kPrmKindOne) {
        if (int32_t r = load_prm_index_maps(c); r != kPrmDone) return r;
    }
    *type = attribute & kPrmAttrTypeMask;
    *kind = k;
    *count = static_cast<uint32_t>(n);
    *map = m;
    return kPrmDone;
}

int32_t convert_prm_real(ParameterCatalogue* c, uint32_t attribute, int32_t unit, double stored, int32_t* value,
                         int32_t* decimals) {
    if (int32_t r = load_prm_real_tables(c); r != kPrmDone) return r;
    const bool per_axis = (attribute & kPrmAttrPerAxis) != 0;
    int32_t a = 0;
    if (per_axis) {
        a = unit;
    } else if (attribute & kPrmAttrPerPath) {
        if (unit < 0 || unit >= kMaxPaths) return kPrmBadAxis;
        a = c->Paths[unit].iRefAxis;
    } else {
        a = c->Paths[0].iRefAxis;
    }
    // The per-axis data is held for the axes a map byte can name.
    if (a < 0 || a >= kPrmMapSlots) return kPrmBadAxis;

    constexpr uint32_t kConvBits = kPrmAttrConvA | kPrmAttrConvB | kPrmAttrReduceA | kPrmAttrReduceB;
    const bool no_conversion = per_axis ? c->AxisNoConversion[a] != 0 : (attribute & kConvBits) == kPrmAttrConvB;

    // Infinities and NaN never become a value: refused before any scaling.
    if (!std::isfinite(stored)) {
        *value = -1;
        *decimals = -1;
        return kPrmDone;
    }
    double x = stored;
    if (attribute & (kPrmAttrAxisDecimals | kPrmAttrOffsetDecimals)) {
        x = std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~uint64_t{1});
    }

    const PrmPathUnits& path = c->Paths[c->AxisPath[a]];  // only ever set to a path below kMaxPaths
    uint32_t u = 0;
    int64_t d = 0;
    int64_t base = 8;
    if (attribute & kPrmAttrAxisDecimals) {
        u = path.dwUnitFlagA;
        d = c->AxisDecimals[a];
    } else if (attribute & kPrmAttrOffsetDecimals) {
        u = path.dwUnitFlagA;
        d = path.iOffsetDecimals;
    } else {
        u = path.dwUnitFlagB;
        d = c->AxisDecimals[a];
        base = 9;
    }
    int64_t k = base - d;

    if ((attribute & (kPrmAttrReduceA | kPrmAttrReduceB)) && (c->AxisReduction[a] & kReductionBit)) {
        if (d >= 5) {
            d = 4;
            k = base - 4;
        } else if (d == 4) {
            d = 3;
            k = base - 3;
        }
    }

    if (u != 0 && !no_conversion) {
        d += 1;
        k -= 1;
        if (attribute & kPrmAttrAxisDecimals) {
            if (per_axis) {
                x /= kMillimetresPerInch;
            } else if (c->AxisNoConversion[a]) {
                k += 1;
            } else {
                x /= kMillimetresPerInch;
            }
        } else if (attribute & kPrmAttrOffsetDecimals) {
            x /= kMillimetresPerInch;
        }
    }

    const int64_t divisions = k < kMaxTenDivisions ? k : kMaxTenDivisions;
    for (int64_t i = 0; i < divisions; ++i) x /= 10.0;

    if (check_i32_range(&x) == 0) {
        *value = double_to_int(x);
        *decimals = static_cast<int32_t>(d);
    } else {
        *value = -1;
        *decimals = -1;
    }
    return kPrmDone;
}

int32_t read_prm_value(ParameterCatalogue* c, int32_t number, int32_t axis, ParamValueRecord* rec) {
    if (load_prm_catalogue_ranges(c) != kPrmDone) return kPrmAbsent;
    if (number < 0 || number > c->iHighest) return kPrmBadNumber;
    const uint16_t index = read_index(c, number);
    if (index == kPrmNoDescriptor) return kPrmBadNumber;
    LibHandle* h = c->pHandle;
    const uint32_t attribute = read_attribute(c, index);
    const uint32_t stored_address = fetch_one_u32(descriptor_address(c, index), h);
    uint32_t address = 0;
    if (!relocate(c, stored_address, &address)) return kPrmAbsent;

    uint32_t type = 0, kind = 0, count = 0;
    const uint8_t* map = nullptr;
    if (int32_t r = get_prm_value_layout(c, attribute, axis, &type, &kind, &count, &map); r != kPrmDone) return r;
    const uint32_t size = element_size(type);

    rec->dwNumber = static_cast<uint32_t>(number);
    rec->dwType = type;
    rec->dwAxis = kind != kPrmKindOne ? static_cast<uint32_t>(axis) : 0;
    rec->dwCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = axis < 1 ? i : static_cast<uint32_t>(axis - 1);
        const int8_t e = static_cast<int8_t>(map[j]);
        if (e < 0) continue;
        const uint32_t at = address + static_cast<uint32_t>(e) * size;
        PrmValuePair& pair = rec->Values[i];
        switch (type) {
            case kPrmTypeByte:
            case kPrmTypeByte1: {
                uint8_t b = 0;
                fetch_bytes(at, &b, 1, h);
                pair = {static_cast<int8_t>(b), 0};
                break;
            }
            case kPrmTypeWord: pair = {static_cast<int16_t>(fetch_one_u16(at, h)), 0}; break;
            case kPrmTypeDWord: pair = {read_i32(at, h), 0}; break;
            case kPrmTypeReal: {
                uint64_t bits = 0;
                fetch_u64(at, &bits, 1, h);
                int32_t v = 0, dec = 0;
                const int32_t r = convert_prm_real(c, attribute, e, std::bit_cast<double>(bits), &v, &dec);
                if (r != kPrmDone) return r;
                pair = {v, dec};
                break;
            }
            default: break;  // no element of other types is read
        }
    }
    return kPrmDone;
}

int32_t read_prm_count_record(uint32_t* count, uint32_t* first, uint32_t* last, int32_t record, LibHandle* h) {
    const uint32_t t = locate_data_table(kPrmCountTable, h);
    if (t == 0) return kPrmAbsent;
    uint32_t words[3] = {};
    fetch_u32(t + kPrmCountRecordBytes * static_cast<uint32_t>(record), words, 3, h);
    *count = words[0];
    *first = words[1];
    *last = words[2];
    return kPrmDone;
}

int32_t scan_prm_numbers(uint32_t* count, uint32_t* first, uint32_t* last, uint32_t settings_only, LibHandle* h) {
    ParameterCatalogue c;
    if (open_prm_catalogue(&c, h, -1) != kPrmDone) return kPrmAbsent;
    const uint64_t limit = *last;
    *count = 0;
    *first = 0;
    *last = 0;
    for (uint64_t n = 0; n <= limit; ++n) {
        if (!number_present(&c, static_cast<int32_t>(n), settings_only)) continue;
        if (*count == 0) *first = static_cast<uint32_t>(n);
        *last = static_cast<uint32_t>(n);
        ++*count;
    }
    return kPrmDone;
}

}  // namespace dt

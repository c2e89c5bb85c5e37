#include "src/gateway/conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "src/frame/packet.h"
#include "src/gateway/pbm_param_kinds.h"

namespace gateway {
namespace {

// A layout is a shape and a list of field runs. A run reverses `count` fields
// of `width` bytes, `stride` bytes apart, from `offset`. Runs of part kOnce
// lie in the prefix (or, for layouts that are not counted, the one record);
// runs of part kEach in every element, counted from the element's start;
// runs of part kTag + t in elements whose tag (u32 at 0, host order) is t.
enum Part : uint8_t { kOnce = 0, kEach = 1, kTag = 2 };

struct Shape {
    uint16_t code;
    uint16_t base;  // where the first element starts (the prefix's size)
    uint16_t elem;  // element size; 0 for a layout that is not counted
    bool tagged;
};

struct Run {
    uint16_t code;
    uint8_t part;
    uint16_t offset;
    uint8_t width;
    uint16_t count;
    uint16_t stride;
};

// Layouts that share another code's fields.
struct Alias {
    uint16_t code;
    uint16_t same_as;
};

constexpr Alias kAliases[] = {
    {6, 3},   {14, 3},  {30, 5},  {45, 5},  {44, 10}, {31, 11},  {24, 22},
    {54, 25}, {50, 41}, {83, 41}, {66, 46}, {104, 101}, {106, 101},
};

constexpr Shape kShapes[] = {
    {0, 0, 2, false},    {1, 0, 4, false},    {2, 0, 8, false},    {3, 0, 8, false},    {4, 0, 72, false},
    {5, 0, 16, false},   {7, 8, 20, false},   {8, 8, 8, false},    {9, 0, 12, false},   {10, 0, 0, false},
    {11, 0, 0, false},   {12, 0, 0, false},   {13, 4, 4, false},   {15, 0, 48, false},  {16, 0, 80, false},
    {17, 0, 0, false},   {18, 0, 268, false}, {19, 0, 0, false},   {20, 0, 0, false},   {21, 0, 0, false},
    {22, 0, 0, false},   {23, 0, 0, false},   {25, 0, 0, false},   {26, 4, 4, false},   {27, 4, 32, false},
    {28, 0, 20, false},  {29, 8, 16, false},  {32, 0, 0, false},   {33, 0, 24, true},   {34, 0, 60, false},
    {35, 0, 12, false},  {36, 0, 12, false},  {37, 0, 88, false},  {38, 0, 32, false},  {39, 0, 0, false},
    {40, 0, 0, false},   {41, 0, 4, false},   {42, 0, 12, false},  {43, 0, 12, false},  {46, 0, 8, false},
    {47, 0, 40, false},  {48, 0, 128, false}, {49, 0, 80, false},  {51, 0, 12, false},  {52, 0, 72, false},
    {53, 0, 48, false},  {55, 0, 0, false},   {56, 0, 42, false},  {57, 0, 32, false},  {58, 0, 58, false},
    {59, 0, 0, false},   {60, 0, 16, false},  {61, 0, 520, true},  {62, 0, 96, false},  {63, 0, 272, false},
    {64, 0, 12, false},  {65, 0, 20, false},  {67, 0, 28, false},  {68, 0, 36, false},  {69, 0, 528, false},
    {70, 0, 156, false}, {71, 0, 236, false}, {72, 16, 28, false}, {73, 0, 0, false},   {74, 0, 0, false},
    {75, 0, 0, false},   {76, 0, 0, false},   {77, 0, 0, false},   {78, 0, 14, false},  {79, 0, 0, false},
    {80, 0, 112, false}, {81, 0, 32, false},  {82, 4, 120, false}, {84, 0, 56, false},  {85, 0, 76, false},
    {86, 0, 88, false},  {87, 0, 28, false},  {88, 0, 20, false},  {89, 0, 148, false}, {90, 0, 132, false},
    {91, 0, 36, false},  {92, 0, 52, false},  {93, 0, 10, false},  {94, 2, 40, false},  {95, 0, 6, false},
    {96, 0, 24, false},  {97, 0, 6, false},   {98, 0, 12, false},  {99, 0, 0, false},   {100, 0, 0, false},
    {101, 0, 0, false},  {102, 0, 0, false},  {103, 0, 0, false},  {105, 0, 0, false},
};

// R: contiguous fields; G: fields `stride` apart.
constexpr Run R(uint16_t code, uint8_t part, uint16_t offset, uint8_t width, uint16_t count) {
    return Run{code, part, offset, width, count, width};
}
constexpr Run G(uint16_t code, uint8_t part, uint16_t offset, uint8_t width, uint16_t count, uint16_t stride) {
    return Run{code, part, offset, width, count, stride};
}
constexpr uint8_t T(uint8_t tag) { return static_cast<uint8_t>(kTag + tag); }

constexpr Run kRuns[] = {
    R(0, kEach, 0, 2, 1), R(1, kEach, 0, 4, 1), R(2, kEach, 0, 8, 1),
    R(3, kEach, 0, 4, 1), R(3, kEach, 4, 2, 2),
    R(4, kEach, 0, 4, 2), R(4, kEach, 60, 2, 6),
    R(5, kEach, 0, 4, 4),
    R(7, kOnce, 0, 4, 2), R(7, kEach, 0, 4, 1), R(7, kEach, 4, 2, 7),
    R(8, kOnce, 0, 4, 2), R(8, kEach, 0, 4, 2),
    R(9, kEach, 0, 4, 3),
    R(10, kOnce, 0, 4, 2), R(11, kOnce, 0, 2, 2), R(12, kOnce, 0, 2, 7),
    R(13, kOnce, 0, 4, 1), R(13, kEach, 0, 2, 2),
    R(15, kEach, 0, 4, 4), R(16, kEach, 0, 4, 4),
    R(17, kOnce, 0, 4, 5), R(17, kOnce, 20, 2, 2),
    R(18, kEach, 0, 4, 3), R(19, kOnce, 0, 4, 4),
    R(20, kOnce, 0, 2, 2), R(20, kOnce, 68, 4, 4),
    R(21, kOnce, 16, 2, 96), R(22, kOnce, 0, 4, 3), R(23, kOnce, 0, 2, 6), R(25, kOnce, 0, 4, 5),
    R(26, kOnce, 0, 4, 1), R(26, kEach, 0, 4, 1),
    R(27, kOnce, 0, 4, 1), R(27, kEach, 0, 4, 8),
    R(28, kEach, 0, 4, 5),
    R(29, kOnce, 0, 4, 2), R(29, kEach, 0, 4, 4),
    R(32, kOnce, 0, 2, 16),
    R(33, T(0), 4, 2, 2),
    R(33, T(1), 4, 4, 1), R(33, T(1), 8, 2, 1),
    R(33, T(2), 4, 4, 1), R(33, T(2), 8, 2, 8),
    R(33, T(3), 4, 2, 7),
    R(34, kEach, 0, 4, 3), R(34, kEach, 12, 2, 6), R(34, kEach, 24, 4, 1),
    R(35, kEach, 0, 4, 2), R(35, kEach, 8, 2, 1),
    R(36, kEach, 0, 4, 1), R(36, kEach, 4, 2, 4),
    R(37, kEach, 0, 4, 2), R(37, kEach, 76, 2, 6),
    R(38, kEach, 0, 4, 3),
    R(39, kOnce, 0, 2, 1), R(39, kOnce, 4, 4, 4), G(39, kOnce, 20, 2, 12, 12), G(39, kOnce, 24, 4, 12, 12),
    G(39, kOnce, 28, 4, 12, 12),
    R(40, kOnce, 0, 2, 1), R(40, kOnce, 4, 4, 3), R(40, kOnce, 16, 2, 6),
    R(41, kEach, 0, 2, 2),
    R(42, kEach, 0, 2, 2), R(42, kEach, 4, 4, 2),
    R(43, kEach, 2, 2, 1), R(43, kEach, 4, 4, 2),
    R(46, kEach, 0, 4, 2), R(47, kEach, 0, 4, 1),
    R(48, kEach, 0, 2, 7), R(48, kEach, 20, 4, 2),
    R(49, kEach, 64, 4, 4),
    R(51, kEach, 0, 2, 2), R(51, kEach, 4, 4, 1), R(51, kEach, 8, 2, 2),
    R(52, kEach, 0, 4, 2), R(52, kEach, 28, 4, 11),
    R(53, kEach, 0, 4, 12),
    G(55, kOnce, 4, 4, 10, 8), G(55, kOnce, 84, 4, 48, 12), R(55, kOnce, 656, 4, 1),
    R(56, kEach, 0, 2, 2), R(56, kEach, 36, 2, 1),
    R(57, kEach, 0, 2, 1), R(57, kEach, 16, 2, 7),
    R(58, kEach, 0, 2, 1), R(58, kEach, 48, 2, 5),
    R(60, kEach, 0, 4, 3), R(60, kEach, 12, 2, 1),
    R(61, T(0), 4, 2, 7), R(61, T(3), 4, 2, 7),
    R(61, T(1), 4, 4, 1), R(61, T(1), 8, 2, 2), R(61, T(1), 14, 2, 3),
    R(61, T(2), 4, 4, 1), R(61, T(2), 8, 2, 11),
    R(61, T(4), 4, 2, 5), R(61, T(4), 16, 4, 2), R(61, T(4), 24, 2, 2),
    R(61, T(5), 4, 2, 6), R(61, T(5), 16, 4, 3), R(61, T(5), 28, 2, 2),
    R(61, T(6), 4, 2, 8),
    R(61, T(7), 4, 4, 1), R(61, T(7), 8, 2, 5), R(61, T(7), 20, 4, 2), R(61, T(7), 28, 2, 2),
    R(61, T(8), 4, 4, 1), R(61, T(8), 8, 2, 6), R(61, T(8), 24, 4, 2), R(61, T(8), 32, 2, 2),
    R(61, T(9), 4, 4, 1), R(61, T(9), 8, 2, 12), R(61, T(9), 32, 4, 10), R(61, T(9), 84, 4, 10),
    R(61, T(9), 136, 4, 32), R(61, T(9), 296, 4, 32),
    R(61, T(10), 4, 4, 1), R(61, T(10), 8, 2, 12), R(61, T(10), 96, 4, 10), R(61, T(10), 148, 4, 10),
    R(61, T(10), 200, 4, 32), R(61, T(10), 360, 4, 32),
    R(62, kEach, 0, 4, 3), R(62, kEach, 12, 2, 6), R(62, kEach, 24, 4, 1), R(62, kEach, 28, 2, 1),
    R(63, kEach, 0, 2, 8), R(64, kEach, 0, 2, 1),
    R(65, kEach, 0, 4, 2), R(65, kEach, 8, 2, 6),
    R(67, kEach, 0, 4, 7), R(68, kEach, 0, 4, 9),
    R(69, kEach, 0, 4, 3), R(69, kEach, 12, 2, 6), R(69, kEach, 24, 4, 1), R(69, kEach, 28, 2, 4),
    R(69, kEach, 100, 4, 10), R(69, kEach, 152, 4, 10), R(69, kEach, 204, 4, 32), R(69, kEach, 364, 4, 32),
    R(70, kEach, 0, 4, 16), R(70, kEach, 64, 2, 2), R(70, kEach, 68, 4, 22),
    R(71, kEach, 0, 4, 16), R(71, kEach, 64, 2, 2), R(71, kEach, 68, 4, 42),
    R(72, kEach, 16, 4, 3),
    R(73, kOnce, 0, 2, 10), R(73, kOnce, 20, 4, 10), R(73, kOnce, 60, 2, 10),
    R(74, kOnce, 0, 8, 4), R(74, kOnce, 32, 2, 7),
    R(75, kOnce, 0, 8, 4), R(75, kOnce, 32, 4, 3), R(75, kOnce, 44, 2, 5),
    R(76, kOnce, 0, 8, 3), R(76, kOnce, 24, 4, 3), R(76, kOnce, 36, 2, 8),
    R(77, kOnce, 4, 4, 1), R(77, kOnce, 12, 4, 1),
    R(78, kEach, 0, 2, 3), R(78, kEach, 8, 2, 3),
    R(79, kOnce, 0, 4, 6), R(79, kOnce, 24, 2, 3),
    R(80, kEach, 0, 4, 1), R(80, kEach, 8, 8, 12),
    R(81, kEach, 0, 2, 1),
    R(82, kOnce, 0, 4, 1), R(82, kEach, 16, 4, 2),
    R(84, kEach, 0, 4, 13), R(84, kEach, 52, 2, 1),
    R(85, kEach, 0, 2, 13), R(85, kEach, 28, 4, 11),
    R(86, kEach, 0, 2, 10), R(86, kEach, 20, 4, 4), R(86, kEach, 36, 2, 4), R(86, kEach, 44, 4, 4),
    R(86, kEach, 60, 2, 14),
    R(87, kEach, 0, 4, 4), R(88, kEach, 0, 2, 4),
    R(89, kEach, 68, 2, 4), R(89, kEach, 82, 2, 1), R(89, kEach, 86, 2, 1), R(89, kEach, 90, 2, 3),
    R(89, kEach, 98, 2, 3), R(89, kEach, 106, 2, 2), R(89, kEach, 114, 2, 1), R(89, kEach, 118, 2, 1),
    R(89, kEach, 122, 2, 3), R(89, kEach, 130, 2, 2), R(89, kEach, 138, 2, 2), R(89, kEach, 144, 2, 2),
    R(90, kEach, 52, 2, 4), R(90, kEach, 66, 2, 1), R(90, kEach, 70, 2, 1), R(90, kEach, 74, 2, 3),
    R(90, kEach, 82, 2, 3), R(90, kEach, 90, 2, 2), R(90, kEach, 98, 2, 1), R(90, kEach, 102, 2, 1),
    R(90, kEach, 106, 2, 3), R(90, kEach, 114, 2, 2), R(90, kEach, 122, 2, 2), R(90, kEach, 128, 2, 2),
    R(91, kEach, 4, 4, 8), R(92, kEach, 36, 2, 6), R(93, kEach, 2, 2, 4),
    R(94, kOnce, 0, 2, 1), R(94, kEach, 14, 2, 1),
    R(95, kEach, 0, 2, 2), R(96, kEach, 0, 2, 5),
    R(97, kEach, 0, 2, 1), R(97, kEach, 4, 2, 1),
    R(98, kEach, 0, 4, 1), R(98, kEach, 4, 2, 1), R(98, kEach, 8, 2, 1),
    R(99, kOnce, 2, 2, 1), R(99, kOnce, 6, 2, 1), R(99, kOnce, 10, 2, 1), R(99, kOnce, 16, 2, 2),
    R(100, kOnce, 2, 2, 3), R(100, kOnce, 12, 4, 1), R(100, kOnce, 20, 2, 3), R(100, kOnce, 64, 2, 1),
    R(101, kOnce, 2, 2, 1),
    R(102, kOnce, 20, 2, 1), R(102, kOnce, 24, 2, 1), R(102, kOnce, 228, 2, 1), R(102, kOnce, 358, 2, 1),
    R(103, kOnce, 4, 2, 1), R(105, kOnce, 6, 2, 2),
};

constexpr uint16_t layout_of(uint16_t code) {
    for (const Alias& a : kAliases)
        if (a.code == code) return a.same_as;
    return code;
}

constexpr const Shape* shape_of(uint16_t code) {
    if (code >= kSwapCodeCount) return nullptr;
    const uint16_t l = layout_of(code);
    for (const Shape& s : kShapes)
        if (s.code == l) return &s;
    return nullptr;
}

// The end of the last byte a run of `part` touches, from its element's start.
constexpr uint32_t extent(uint16_t layout, int part_from, int part_to) {
    uint32_t end = 0;
    for (const Run& r : kRuns) {
        if (r.code != layout || r.part < part_from || r.part > part_to) continue;
        end = std::max<uint32_t>(end, r.offset + uint32_t{r.stride} * (r.count - 1u) + r.width);
    }
    return end;
}

consteval bool every_code_has_a_shape() {
    for (uint16_t c = 0; c < kSwapCodeCount; ++c)
        if (shape_of(c) == nullptr) return false;
    return true;
}
static_assert(every_code_has_a_shape(), "a layout for every code");

consteval bool runs_stay_in_their_records() {
    for (const Shape& s : kShapes) {
        if (s.elem != 0 && extent(s.code, kEach, 255) > s.elem) return false;
        if (s.elem != 0 && extent(s.code, kOnce, kOnce) > s.base) return false;
    }
    return true;
}
static_assert(runs_stay_in_their_records(), "every field inside its element or prefix");

void apply_runs(uint16_t layout, int part, uint8_t* at) {
    for (const Run& r : kRuns) {
        if (r.code != layout || r.part != part) continue;
        for (uint32_t i = 0; i < r.count; ++i) swap_field(at + r.offset + size_t{r.stride} * i, r.width);
    }
}

}  // namespace

uint64_t remote_layout_bytes(uint16_t code, uint32_t count) {
    const Shape* s = shape_of(code);
    if (s == nullptr) return 0;
    if (s->elem == 0) return extent(s->code, kOnce, kOnce);
    return s->base + uint64_t{s->elem} * count;
}

uint32_t remote_layout_fit(uint16_t code, uint64_t bytes, bool* fits) {
    const Shape* s = shape_of(code);
    if (s == nullptr) {
        *fits = true;
        return std::numeric_limits<uint32_t>::max();
    }
    if (s->elem == 0) {
        *fits = extent(s->code, kOnce, kOnce) <= bytes;
        return *fits ? std::numeric_limits<uint32_t>::max() : 0;
    }
    *fits = s->base <= bytes;
    if (!*fits) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>((bytes - s->base) / s->elem, std::numeric_limits<uint32_t>::max()));
}

uint32_t remote_layout_element_extent(uint16_t code) {
    const Shape* s = shape_of(code);
    if (s == nullptr || s->elem == 0 || s->base != 0 || s->tagged) return 0;
    return extent(s->code, kEach, kEach);
}

void swap_remote_payload(uint16_t code, void* payload, uint32_t count, uint16_t) {
    const Shape* s = shape_of(code);
    if (s == nullptr) return;
    uint8_t* p = static_cast<uint8_t*>(payload);
    apply_runs(s->code, kOnce, p);
    if (s->elem == 0) return;
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* e = p + s->base + size_t{s->elem} * k;
        if (s->tagged) {
            const uint32_t tag = load_packet_u32(e);
            if (tag <= 255 - kTag) apply_runs(s->code, static_cast<int>(kTag + tag), e);
            swap_field(e, 4);
        } else {
            apply_runs(s->code, kEach, e);
        }
    }
}

void put_wire_reals_from_i32(const int32_t* source, void* target, uint32_t count) {
    uint8_t* t = static_cast<uint8_t*>(target);
    for (uint32_t i = 0; i < count; ++i, t += kRealBytes) {
        int32_t v;
        std::memcpy(&v, source + i, sizeof v);
        store_be32(t, static_cast<uint32_t>(v));
        store_be16(t + 4, kWireRealBase);
        store_be16(t + 6, 0);
    }
}

void convert_reals_to_wire(void* buffer, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += kRealBytes) {
        const uint32_t value = load_packet_u32(p);
        const uint32_t decimals = load_packet_u32(p + 4);
        store_be32(p, value);
        store_be16(p + 4, kWireRealBase);
        store_be16(p + 6, static_cast<uint16_t>(decimals));
    }
}

void* convert_reals_from_wire(void* buffer, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += kRealBytes) {
        const uint32_t value = load_be32(p);
        const int32_t decimals = static_cast<int16_t>(load_be16(p + 6));
        store_packet_u32(p, value);
        store_packet_u32(p + 4, static_cast<uint32_t>(decimals));
    }
    return buffer;
}

namespace {

// The records' three leading fields, then their n values either way.
void convert_real_records(void* buffer, uint32_t count, uint32_t n, void (*values)(void*, uint32_t)) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += real_record_bytes(n)) {
        swap_field(p, 4);
        swap_field(p + 4, 2);
        swap_field(p + 6, 2);
        values(p + 8, n);
    }
}

}  // namespace

void convert_real_records_to_wire(void* buffer, uint32_t count, uint32_t n) {
    convert_real_records(buffer, count, n, convert_reals_to_wire);
}

void convert_real_records_from_wire(void* buffer, uint32_t count, uint32_t n) {
    convert_real_records(buffer, count, n, [](void* b, uint32_t k) { convert_reals_from_wire(b, k); });
}

int16_t swap_pbm_param_record(uint32_t kind, void* record, uint32_t* size) {
    const PbmParamKind* k = find_pbm_param_kind(kind);
    if (k == nullptr) return 1;
    const boards::PbmKindSize* sizes = boards::find_pbm_kind_size(static_cast<int32_t>(kind));
    if (sizes == nullptr) return 1;
    if (k->swap_code >= 0) swap_remote_payload(static_cast<uint16_t>(k->swap_code), record, 1);
    *size = sizes->record_bytes;
    return 0;
}

namespace {

// One field of a tool or zone layout: the local field's offset and kind, the
// flat or wire offset it goes to (as a big-endian i32, or u16 for kU16).
enum LocalKind : uint8_t { kI8, kI16, kU16, kU32 };
struct ToolField {
    uint16_t local;
    LocalKind kind;
    uint16_t wire;
};

struct ToolLayout {
    uint16_t code;
    bool out;              // local to wire
    uint16_t local_bytes;
    uint16_t wire_bytes;
    const ToolField* fields;
    uint16_t field_count;
};

template <size_t N>
constexpr uint16_t count_of(const ToolField (&)[N]) { return static_cast<uint16_t>(N); }

struct ToolFieldTable {
    ToolField f[64];
    uint16_t n;
};

// Tool-data information: two i16, then 32 u16 as they are.
consteval ToolFieldTable info_fields() {
    ToolFieldTable t{};
    t.f[t.n++] = {0, kI16, 0};
    t.f[t.n++] = {2, kI16, 4};
    for (uint16_t i = 0; i < 32; ++i) t.f[t.n++] = {static_cast<uint16_t>(6 + 2 * i), kU16, static_cast<uint16_t>(12 + 2 * i)};
    return t;
}
constexpr ToolFieldTable kInfo = info_fields();

constexpr ToolField kControl[] = {{0, kI16, 0},   {2, kI16, 4},   {4, kI16, 8},   {8, kU32, 12},
                                  {16, kU32, 16}, {20, kU32, 20}, {12, kU32, 24}, {24, kI8, 32}};

consteval ToolFieldTable punch_fields() {
    ToolFieldTable t{};
    t.f[t.n++] = {0, kI16, 0};
    for (uint16_t i = 0; i < 9; ++i) t.f[t.n++] = {static_cast<uint16_t>(4 + 4 * i), kU32, static_cast<uint16_t>(4 + 4 * i)};
    t.f[t.n++] = {40, kI8, 40};
    for (uint16_t i = 0; i < 3; ++i) t.f[t.n++] = {static_cast<uint16_t>(44 + 4 * i), kU32, static_cast<uint16_t>(44 + 4 * i)};
    for (uint16_t i = 0; i < 8; ++i) t.f[t.n++] = {static_cast<uint16_t>(56 + i), kI8, static_cast<uint16_t>(56 + 4 * i)};
    return t;
}
constexpr ToolFieldTable kPunch = punch_fields();

constexpr ToolField kMulti[] = {{0, kI16, 0},  {2, kI16, 4},  {12, kU32, 8}, {16, kU32, 12}, {4, kU32, 32},
                                {8, kU32, 36}, {20, kI8, 40}, {24, kU32, 44}, {28, kU32, 48}, {32, kU32, 52},
                                {38, kI8, 56}, {39, kI8, 60}, {36, kI8, 68},  {37, kI8, 72},  {40, kI8, 76},
                                {41, kI8, 80}, {42, kI8, 84}};

// Zones: key from the i16 at 0, the i32 items from 4 on.
constexpr ToolField kSafetyZone[] = {{0, kI16, 0}, {4, kU32, 4}, {8, kU32, 8}, {12, kU32, 12}};
constexpr ToolField kToolZone[] = {{0, kI16, 0}, {4, kU32, 4}, {8, kU32, 8}};

constexpr ToolLayout kToolLayouts[] = {
    {0, true, 102, 108, kInfo.f, kInfo.n},
    {1, true, 48, 36, kControl, count_of(kControl)},
    {2, false, 48, 36, kControl, count_of(kControl)},
    {3, true, 16, kFlatToolRecordBytes, kSafetyZone, count_of(kSafetyZone)},
    {4, false, 16, kFlatToolRecordBytes, kSafetyZone, count_of(kSafetyZone)},
    {5, true, 12, kFlatToolRecordBytes, kToolZone, count_of(kToolZone)},
    {6, false, 12, kFlatToolRecordBytes, kToolZone, count_of(kToolZone)},
    {7, true, 68, kFlatToolRecordBytes, kPunch.f, kPunch.n},
    {8, true, 64, kFlatToolRecordBytes, kMulti, count_of(kMulti)},
    {9, false, 68, kFlatToolRecordBytes, kPunch.f, kPunch.n},
    {10, false, 64, kFlatToolRecordBytes, kMulti, count_of(kMulti)},
};

consteval bool tool_fields_fit() {
    for (const ToolLayout& l : kToolLayouts)
        for (uint16_t i = 0; i < l.field_count; ++i) {
            const ToolField& f = l.fields[i];
            const uint16_t local_width = f.kind == kI8 ? 1 : f.kind == kU32 ? 4 : 2;
            if (f.local + local_width > l.local_bytes || f.wire + (f.kind == kU16 ? 2 : 4) > l.wire_bytes) return false;
        }
    return true;
}
static_assert(tool_fields_fit(), "every tool field inside its records");

const ToolLayout* find_tool_layout(uint16_t code) {
    for (const ToolLayout& l : kToolLayouts)
        if (l.code == code) return &l;
    return nullptr;
}

}  // namespace

bool tool_zone_layout(uint16_t code, ToolZoneLayout* layout) {
    const ToolLayout* l = find_tool_layout(code);
    if (l == nullptr) return false;
    *layout = l->out ? ToolZoneLayout{l->local_bytes, l->wire_bytes} : ToolZoneLayout{l->wire_bytes, l->local_bytes};
    return true;
}

void convert_tool_zone_layout(uint16_t code, const void* source, void* target, uint32_t, uint32_t count) {
    const ToolLayout* l = find_tool_layout(code);
    if (l == nullptr) return;
    const auto* s = static_cast<const uint8_t*>(source);
    auto* t = static_cast<uint8_t*>(target);
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t* local_in = s + uint64_t{r} * (l->out ? l->local_bytes : l->wire_bytes);
        uint8_t* out = t + uint64_t{r} * (l->out ? l->wire_bytes : l->local_bytes);
        std::memset(out, 0, l->out ? l->wire_bytes : l->local_bytes);
        for (uint16_t i = 0; i < l->field_count; ++i) {
            const ToolField& f = l->fields[i];
            if (l->out) {
                const uint8_t* p = local_in + f.local;
                int32_t v = 0;
                switch (f.kind) {
                    case kI8: v = static_cast<int8_t>(*p); break;
                    case kI16: v = static_cast<int16_t>(load_packet_u16(p)); break;
                    case kU16: store_be16(out + f.wire, load_packet_u16(p)); continue;
                    case kU32: v = static_cast<int32_t>(load_packet_u32(p)); break;
                }
                store_be32(out + f.wire, static_cast<uint32_t>(v));
            } else {
                uint8_t* p = out + f.local;
                const uint8_t* w = local_in + f.wire;
                switch (f.kind) {
                    case kI8: *p = static_cast<uint8_t>(load_be32(w)); break;
                    case kI16: store_packet_u16(p, static_cast<uint16_t>(load_be32(w))); break;
                    case kU16: store_packet_u16(p, load_be16(w)); break;
                    case kU32: store_packet_u32(p, load_be32(w)); break;
                }
            }
        }
    }
}

void expand_values_to_wire_reals(const void* source, void* target, uint32_t record_size, uint32_t count,
                                 uint16_t decimals, const uint16_t* decimals_list) {
    if (record_size < 4) return;
    const uint32_t n = (record_size - 4) / 8;
    const auto* s = static_cast<const uint8_t*>(source);
    auto* t = static_cast<uint8_t*>(target);
    for (uint32_t r = 0; r < count; ++r, s += 4 + 4 * uint64_t{n}, t += record_size) {
        std::memset(t, 0, record_size);
        std::memcpy(t, s, 4);
        for (uint32_t i = 0; i < n; ++i) {
            std::memcpy(t + 4 + 8 * i, s + 4 + 4 * i, 4);
            store_packet_u16(t + 8 + 8 * i, static_cast<uint16_t>(kWireRealBase));
            store_packet_u16(t + 10 + 8 * i, decimals_list != nullptr ? decimals_list[i] : decimals);
        }
    }
}

void strip_wire_reals_to_values(const void* source, void* target, uint32_t record_size, uint32_t count) {
    if (record_size < 4) return;
    const uint32_t n = (record_size - 4) / 8;
    const auto* s = static_cast<const uint8_t*>(source);
    auto* t = static_cast<uint8_t*>(target);
    for (uint32_t r = 0; r < count; ++r, s += record_size, t += 4 + 4 * uint64_t{n}) {
        std::memcpy(t, s, 4);
        for (uint32_t i = 0; i < n; ++i) std::memcpy(t + 4 + 4 * i, s + 4 + 8 * i, 4);
    }
}

}  // namespace gateway

// The Ethernet board's parameter sets. One field table per layout of a set
// drives the three things done with it: the read's conversion into the
// caller's record, the write's image, and the range checks before a write.
#include <cstring>
#include <span>

#include "src/boards/convert.h"
#include "src/boards/ethernet.h"
#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

enum class EthType : uint8_t {
    Text,       // zero-terminated, within the smaller of the two rooms
    Word,       // u16 on both sides
    Long,       // u32 on both sides
    Narrow,     // host u32, board u16 (low 16 bits)
    CheckOnly,  // host u32 that is checked but not transferred
};

struct Range {
    bool zero_ok;
    uint32_t low, high;
};
constexpr Range kPortRange{true, 5001, 65535};
constexpr Range kTenUp{true, 10, 65535};
constexpr Range kWord{false, 0, 65535};
constexpr Range kUpTo10{false, 0, 10};
constexpr Range kTenTo100{true, 10, 100};
constexpr Range kUpTo60{false, 0, 60};
constexpr Range kUpTo65536{false, 0, 65536};

// The field is transferred only while the u16 selector at host offset `at`
// lies in [low, high]; at 0: always.
struct Selector {
    uint16_t at, low, high;
};

struct EthField {
    uint16_t host, wire;
    EthType type;
    uint16_t host_room = 0, wire_room = 0;  // texts
    int8_t mask = -1;                       // mask byte of the check; -1: none
    Range range{};
    uint16_t data_number = 0;
    Selector selector{};
};

constexpr EthField T(uint16_t h, uint16_t hr, uint16_t w, uint16_t wr) { return {h, w, EthType::Text, hr, wr}; }
constexpr EthField W(uint16_t h, uint16_t w, Selector s = {}) { return {h, w, EthType::Word, 0, 0, -1, {}, 0, s}; }
constexpr EthField L(uint16_t h, uint16_t w, Selector s = {}) { return {h, w, EthType::Long, 0, 0, -1, {}, 0, s}; }
constexpr EthField NC(uint16_t h, uint16_t w, int8_t m, Range r, uint16_t dn) {
    return {h, w, EthType::Narrow, 0, 0, m, r, dn};
}
constexpr EthField WC(uint16_t h, uint16_t w, int8_t m, Range r, uint16_t dn) {
    return {h, w, EthType::Word, 0, 0, m, r, dn};
}
constexpr EthField LC(uint16_t h, uint16_t w, int8_t m, Range r, uint16_t dn) {
    return {h, w, EthType::Long, 0, 0, m, r, dn};
}
constexpr EthField C(uint16_t h, int8_t m, Range r, uint16_t dn) { return {h, 0, EthType::CheckOnly, 0, 0, m, r, dn}; }

constexpr EthField kClass1[] = {T(12, 13, 16, 14),   T(25, 40, 30, 40),   T(65, 16, 70, 16),   T(81, 40, 86, 40),
                                T(121, 40, 126, 40), T(161, 40, 166, 40), T(201, 32, 206, 32), T(233, 63, 238, 63)};

constexpr EthField kClass2[] = {NC(12, 16, 0, kPortRange, 201), NC(16, 18, 1, kPortRange, 202),
                                NC(20, 20, 2, kTenUp, 203)};

#define ETH_CLASS3_ENTRY(i, dn)                                                                     \
    T(12 + 264 * i, 64, 16 + 272 * i, 64), NC(76 + 264 * i, 80 + 272 * i, 1 + 6 * i, kWord, dn + 10 * i), \
        T(84 + 264 * i, 32, 96 + 272 * i, 32), T(116 + 264 * i, 32, 128 + 272 * i, 32),            \
        T(148 + 264 * i, 128, 160 + 272 * i, 128)

constexpr EthField kClass3[] = {ETH_CLASS3_ENTRY(0, 352), ETH_CLASS3_ENTRY(1, 352), ETH_CLASS3_ENTRY(2, 352)};
constexpr EthField kClass44[] = {ETH_CLASS3_ENTRY(0, 312), ETH_CLASS3_ENTRY(1, 312), ETH_CLASS3_ENTRY(2, 312),
                                 T(804, 32, 832, 32),      T(836, 32, 864, 32),      T(868, 128, 896, 128)};
#undef ETH_CLASS3_ENTRY

#define ETH_CLASS5_ENTRY(i)                                                                                      \
    T(48 + 132 * i, 64, 80 + 144 * i, 64), NC(112 + 132 * i, 144 + 144 * i, 3 + 3 * i, kPortRange, 412 + 10 * i), \
        T(116 + 132 * i, 64, 160 + 144 * i, 64)
constexpr EthField kClass5[] = {T(12, 17, 16, 32), T(29, 19, 48, 32), ETH_CLASS5_ENTRY(0), ETH_CLASS5_ENTRY(1),
                                ETH_CLASS5_ENTRY(2)};
#undef ETH_CLASS5_ENTRY

// Kinds 6, 26, 66 and 86 carry the first entry only but check all three.
constexpr EthField kClass6[] = {T(12, 64, 16, 64), NC(76, 80, 1, kPortRange, 512), C(144, 3, kPortRange, 522),
                                C(212, 5, kPortRange, 532)};
constexpr EthField kClass46[] = {T(12, 64, 16, 64),   NC(76, 80, 1, kPortRange, 512),   T(80, 64, 96, 64),
                                 NC(144, 160, 3, kPortRange, 522), T(148, 64, 176, 64),
                                 NC(212, 240, 5, kPortRange, 532)};

constexpr EthField kClass7[] = {T(12, 64, 16, 64), WC(76, 80, 1, kUpTo10, 602)};

constexpr EthField kClass48[] = {T(12, 64, 16, 64),   NC(76, 80, 1, kPortRange, 702), NC(80, 82, 2, kTenTo100, 703),
                                 NC(84, 84, 3, kUpTo60, 704), T(88, 32, 112, 32),      T(120, 32, 144, 32),
                                 T(152, 32, 176, 32)};

constexpr uint16_t kSelectorA = 96;
constexpr Selector kA4{kSelectorA, 1, 4};
constexpr Selector kA2{kSelectorA, 1, 2};
#define ETH_CLASS9_ENTRY(i)                                                                        \
    W(128 + 16 * i, 128 + 16 * i), W(132 + 16 * i, 132 + 16 * i, Selector{128 + 16 * i, 1, 5}),   \
        W(134 + 16 * i, 134 + 16 * i, Selector{128 + 16 * i, 1, 2}),                               \
        L(136 + 16 * i, 136 + 16 * i, Selector{128 + 16 * i, 1, 5}),                               \
        L(140 + 16 * i, 140 + 16 * i, Selector{128 + 16 * i, 1, 5})
constexpr EthField kClass9[] = {T(12, 64, 16, 64),
                                NC(76, 80, 1, kPortRange, 812),
                                W(80, 82),
                                W(82, 84),
                                W(84, 86),
                                W(kSelectorA, kSelectorA),
                                W(100, 100, kA4),
                                W(102, 102, kA2),
                                L(104, 104, kA4),
                                W(112, 112),
                                ETH_CLASS9_ENTRY(0),
                                ETH_CLASS9_ENTRY(1),
                                ETH_CLASS9_ENTRY(2)};
#undef ETH_CLASS9_ENTRY

#define ETH_CLASS50_ENTRY(i)                                                                            \
    LC(28 + 16 * i, 32 + 16 * i, 4 + 4 * i, kUpTo65536, 911 + 10 * i), L(32 + 16 * i, 36 + 16 * i),     \
        W(36 + 16 * i, 40 + 16 * i), W(38 + 16 * i, 42 + 16 * i), L(40 + 16 * i, 44 + 16 * i)
constexpr EthField kClass50[] = {NC(12, 16, 0, kWord, 901), W(16, 18), W(18, 20), W(20, 24), W(22, 26), L(24, 28),
                                 ETH_CLASS50_ENTRY(0),      ETH_CLASS50_ENTRY(1), ETH_CLASS50_ENTRY(2)};
#undef ETH_CLASS50_ENTRY

constexpr uint16_t kShortMask = 32;
constexpr uint16_t kLongMask = 96;
constexpr uint16_t kLongMaskKeep = 44;  // a long mask's bytes from here on are cleared by a write

struct EthClass {
    int16_t kinds[5];
    std::span<const EthField> fields;
    uint16_t body_length;  // wire bytes from the header on, the last field's end or beyond
    uint16_t mask_length;
};

constexpr EthClass kClasses[] = {
    {{1, 21, 41, 61, 81}, kClass1, 301, kShortMask},  {{2, 22, 42, 62, 82}, kClass2, 22, kShortMask},
    {{3, 23, 43, 63, 83}, kClass3, 832, kShortMask},  {{44, 44, 44, 44, 44}, kClass44, 1024, kShortMask},
    {{5, 25, 45, 65, 85}, kClass5, 512, kShortMask},  {{6, 26, 66, 86, 86}, kClass6, 82, kShortMask},
    {{46, 46, 46, 46, 46}, kClass46, 242, kShortMask}, {{7, 27, 47, 67, 87}, kClass7, 82, kShortMask},
    {{48, 48, 48, 48, 48}, kClass48, 208, kShortMask}, {{9, 29, 49, 69, 89}, kClass9, 224, kLongMask},
    {{50, 50, 50, 50, 50}, kClass50, 80, kShortMask},
};

constexpr uint16_t kWireHeader = 16;
constexpr uint16_t kHostHeaderWords = 6;

constexpr uint32_t host_width(const EthField& f) {
    switch (f.type) {
        case EthType::Text: return f.host_room;
        case EthType::Word: return 2;
        case EthType::Long:
        case EthType::Narrow:
        case EthType::CheckOnly: return 4;
    }
    return 0;
}

constexpr uint32_t wire_width(const EthField& f) {
    switch (f.type) {
        case EthType::Text: return f.wire_room;
        case EthType::Word:
        case EthType::Narrow: return 2;
        case EthType::Long: return 4;
        case EthType::CheckOnly: return 0;
    }
    return 0;
}

// Every field of every table lies behind the header and inside the caller's
// record, its mask byte inside the mask, its selector word inside the record;
// a class's body holds its fields, and the mask with the body fits the board
// request and the answer it is read from.
consteval bool fields_stay_in_their_records() {
    for (const EthClass& c : kClasses) {
        uint32_t wire_end = 0;
        if (c.mask_length > sizeof(EthParamMask)) return false;
        for (const EthField& f : c.fields) {
            if (f.host < 2 * kHostHeaderWords || f.host + host_width(f) > sizeof(EthParamRecord)) return false;
            if (f.type == EthType::Text && (f.host_room == 0 || f.wire_room == 0)) return false;
            if (f.mask >= 0 && static_cast<uint32_t>(f.mask) >= c.mask_length) return false;
            if (f.selector.at != 0 && (f.selector.at < 2 * kHostHeaderWords || f.selector.at + 2u > sizeof(EthParamRecord)))
                return false;
            if (f.type == EthType::CheckOnly) continue;
            if (f.wire < kWireHeader) return false;
            if (f.wire + wire_width(f) > wire_end) wire_end = f.wire + wire_width(f);
        }
        if (wire_end > c.body_length) return false;
        if (uint32_t{c.mask_length} + c.body_length > kDataBytes) return false;
    }
    return true;
}
static_assert(fields_stay_in_their_records(), "every Ethernet parameter field inside its records");

const EthClass* class_of(int16_t kind) {
    for (const EthClass& c : kClasses) {
        for (int16_t k : c.kinds) {
            if (k == kind) return &c;
        }
    }
    return nullptr;
}

constexpr uint16_t kKindRefusal = 1;
constexpr uint16_t kOtherKindRefusal = 2;

uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool selected(const EthField& f, const uint8_t* host) {
    if (f.selector.at == 0) return true;
    const uint16_t s = load16(host + f.selector.at);
    return s >= f.selector.low && s <= f.selector.high;
}

bool in_range(const Range& r, uint32_t v) { return (r.zero_ok && v == 0) || (v >= r.low && v <= r.high); }

}  // namespace

bool check_eth_param_kind(int16_t kind) { return class_of(kind) != nullptr; }

int32_t check_eth_param_fields(int16_t kind, const uint8_t* mask, const EthParamRecord* record) {
    const EthClass* c = class_of(kind);
    if (c == nullptr) return -kKindRefusal;
    const auto* host = reinterpret_cast<const uint8_t*>(record);
    int32_t failed = 0;
    for (const EthField& f : c->fields) {
        if (f.mask < 0 || mask[f.mask] == 0) continue;
        const uint32_t v = f.type == EthType::Word ? load16(host + f.host) : load32(host + f.host);
        if (!in_range(f.range, v)) failed = -static_cast<int32_t>(f.data_number);  // the last one wins
    }
    return failed;
}

int unpack_eth_param(EthParamRecord* record, const uint8_t* data, int16_t kind) {
    const EthClass* c = class_of(kind);
    if (c == nullptr || static_cast<int16_t>(get_be16(data + 2)) != kind) return -2;
    auto* host = reinterpret_cast<uint8_t*>(record);
    std::memset(record, 0, sizeof *record);
    for (uint16_t i = 0; i < kHostHeaderWords; ++i) store16(host + 2 * i, get_be16(data + 2 * i));
    // In table order, so a selector is in the record before what it selects.
    for (const EthField& f : c->fields) {
        if (!selected(f, host)) continue;
        uint8_t* to = host + f.host;
        const uint8_t* from = data + f.wire;
        switch (f.type) {
            case EthType::Text: copy_text(to, f.host_room, from, f.wire_room); break;
            case EthType::Word: store16(to, get_be16(from)); break;
            case EthType::Long: store32(to, frame::load_be32(from)); break;
            case EthType::Narrow: store32(to, get_be16(from)); break;
            case EthType::CheckOnly: break;
        }
    }
    return 0;
}

uint16_t pack_eth_param(uint8_t* data, uint8_t* mask, const EthParamRecord* record, int16_t kind) {
    const EthClass* c = class_of(kind);
    if (c == nullptr) return 0;
    if (c->mask_length == kLongMask) std::memset(mask + kLongMaskKeep, 0, kLongMask - kLongMaskKeep);
    std::memcpy(data, mask, c->mask_length);
    uint8_t* wire = data + c->mask_length;
    const auto* host = reinterpret_cast<const uint8_t*>(record);
    put_be16(wire + 2, static_cast<uint16_t>(kind));
    for (const EthField& f : c->fields) {
        if (!selected(f, host)) continue;
        uint8_t* to = wire + f.wire;
        const uint8_t* from = host + f.host;
        switch (f.type) {
            case EthType::Text: copy_text(to, f.wire_room, from, f.host_room); break;
            case EthType::Word: put_be16(to, load16(from)); break;
            case EthType::Long: frame::store_be32(to, load32(from)); break;
            case EthType::Narrow: put_be16(to, static_cast<uint16_t>(load32(from))); break;
            case EthType::CheckOnly: break;
        }
    }
    return static_cast<uint16_t>(c->mask_length + c->body_length);
}

int16_t read_eth_param(LibHandle* h, int16_t kind, EthParamRecord* param) {
    frame::reset_call_context(h);
    if (!check_eth_param_kind(kind)) return refuse(h, kKindRefusal);
    BoardCall call(h, kEthReadParam);
    call.request.path_no = h->wPathNo;
    call.request.arg1 = board_arg(kind);
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    if (unpack_eth_param(param, call.answer.data, kind) != 0) return refuse(h, kOtherKindRefusal);
    return r;
}

int16_t write_eth_param(LibHandle* h, int16_t kind, EthParamMask* mask, const EthParamRecord* param) {
    frame::reset_call_context(h);
    if (!check_eth_param_kind(kind)) return refuse(h, kKindRefusal);
    const int32_t failed = check_eth_param_fields(kind, mask->cMask, param);
    if (failed != 0) return refuse(h, static_cast<uint16_t>(-failed));
    BoardCall call(h, kEthWriteParam);
    call.request.path_no = h->wPathNo;
    call.request.arg1 = board_arg(kind);
    call.request.data_len = pack_eth_param(call.request.data, mask->cMask, param, kind);
    return call.run(h);
}

}  // namespace boards

extern "C" {

NCL_API int16_t eth_rdparam(uint16_t handle, int16_t kind, EthParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(eth_rdparam), boards::read_eth_param, kind, param);
}

NCL_API int16_t eth_wrparam(uint16_t handle, int16_t kind, EthParamMask* mask, const EthParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(eth_wrparam), boards::write_eth_param, kind, mask, param);
}

}  // extern "C"

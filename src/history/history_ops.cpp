// The operation history: its two wire formats decoded into HistoryRecord
// form, the third-form reader, and the writers of the exported records.
#include <algorithm>
#include <cstring>

#include "src/history/history.h"
#include "src/history/history_common.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/record_codec.h"
#include "src/frame/session.h"
#include "src/frame/text.h"

namespace history {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;

constexpr uint16_t kCmdNewRecords = 0x21A4;
constexpr uint16_t kCmdOldRecord = 0x108E;
constexpr uint16_t kCmdThirdForm = 0x1044;
constexpr uint32_t kNewAnswerMax = 1984;
constexpr uint32_t kOldAnswerWords = 198;      // the longest old record
constexpr uint32_t kThirdFormWords = 124;
constexpr uint32_t kThirdFormPerRequest = 11;
constexpr uint16_t kSelectorNewRecords = 3;    // the selector above this reads 0x21A4
constexpr uint16_t kYearBase = 2000;

void put16(uint8_t* p, uint32_t off, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p + off, &w, 2);
}
void put32(uint8_t* p, uint32_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }
uint16_t get16(const uint8_t* p, uint32_t off) {
    uint16_t w;
    std::memcpy(&w, p + off, 2);
    return w;
}
uint32_t sbyte(uint32_t w) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(w))); }
int32_t kind_of_word(uint32_t w0) { return static_cast<int32_t>(w0) >> 2; }

// --- Decoded record lengths by type ---------------------------------------------
constexpr uint16_t kTypeLength[11] = {20, 40, 36, 32, 28, 32, 276, 40, 36, 456, 520};
constexpr uint32_t kOtherLength = 4;

// The value tables of the extended records, at `base` of a record: offsets
// of each value array and its partner bytes, and their sizes.
struct TablePart {
    uint16_t values;
    uint16_t partners;
    uint16_t n;
};
constexpr TablePart kTableParts[4] = {{0, 40, 10}, {52, 92, 10}, {104, 232, 32}, {264, 392, 32}};

// From the controller's big-endian bytes.
void decode_wire_tables(const uint8_t* wire, uint8_t* out) {
    for (const TablePart& t : kTableParts) {
        for (uint32_t i = 0; i < t.n; ++i) put32(out, t.values + 4 * i, frame::load_be32(wire + t.values + 4 * i));
        std::memcpy(out + t.partners, wire + t.partners, t.n);
    }
}

}  // namespace

// From 32-bit values: pairs (value, partner) for the ten-entry tables and
// groups (value, partner, second value, second partner) for the 32-entry ones.
void decode_word_tables(const uint32_t* w, uint8_t* out) {
    for (uint32_t i = 0; i < 10; ++i) {
        put32(out, kTableParts[0].values + 4 * i, w[2 * i]);
        out[kTableParts[0].partners + i] = static_cast<uint8_t>(w[2 * i + 1]);
    }
    w += 20;
    for (uint32_t i = 0; i < 10; ++i) {
        put32(out, kTableParts[1].values + 4 * i, w[2 * i]);
        out[kTableParts[1].partners + i] = static_cast<uint8_t>(w[2 * i + 1]);
    }
    w += 20;
    for (uint32_t i = 0; i < 32; ++i) {
        put32(out, kTableParts[2].values + 4 * i, w[4 * i]);
        out[kTableParts[2].partners + i] = static_cast<uint8_t>(w[4 * i + 1]);
        put32(out, kTableParts[3].values + 4 * i, w[4 * i + 2]);
        out[kTableParts[3].partners + i] = static_cast<uint8_t>(w[4 * i + 3]);
    }
}

uint32_t history_record_length(int32_t type) {
    return type >= 0 && type <= 10 ? kTypeLength[type] : kOtherLength;
}

void convert_history_text(const LibHandle* h, const uint8_t* source, uint8_t* destination, uint32_t n) {
    std::memset(destination, 0, n);
    frame::convert_cnc_text(h, source, n, destination, n);
}

uint32_t convert_word_history_text(const LibHandle* h, uint32_t* source, uint8_t* destination, uint32_t n) {
    for (uint32_t i = 0; i + 4 <= n; i += 4) {
        uint32_t& w = source[i / 4];
        w = frame::swap_dword(w);
        uint8_t b[4];
        std::memcpy(b, &w, 4);
        if (b[0] == 0 || b[1] == 0 || b[2] == 0 || b[3] == 0) break;
    }
    const uint32_t r = frame::convert_cnc_text(h, reinterpret_cast<const uint8_t*>(source), n, destination, n);
    if (r < n) {
        destination[r] = 0;
        return r + 1;
    }
    return r;
}

namespace {

// --- New format: one field table per kind (offsets equal in wire and record) ----
constexpr Field u16f(uint16_t off) { return {off, 2, off, 2, Kind::Unsigned}; }
constexpr Field u32f(uint16_t off) { return {off, 4, off, 4, Kind::Unsigned}; }
constexpr Field u8f(uint16_t off) { return {off, 1, off, 1, Kind::Unsigned}; }

constexpr Field kNew0[] = {u16f(4), u16f(6), u16f(8), u16f(10), u16f(12), u16f(14), u16f(16)};
constexpr Field kNew4[] = {u32f(4), u16f(8), u16f(10), u8f(12), u8f(13), u16f(14), u16f(16), u16f(18)};
constexpr Field kNewAlarm[] = {u32f(4),  u16f(8),  u16f(10), u16f(12), u16f(14), u16f(16),
                               u16f(18), u16f(20), u16f(22), u16f(24), u16f(26), u16f(28), u16f(30)};
constexpr Field kNew6[] = {u16f(4), u16f(6), u16f(8), u16f(10), u16f(12), u16f(14), u16f(16)};
constexpr Field kNew7[] = {u16f(4), u16f(6), u16f(8), u16f(10), u16f(12), u32f(16), u32f(20), u16f(24), u16f(26)};
constexpr Field kNew8[] = {u16f(4),  u16f(6),  u16f(8),  u16f(10), u16f(12), u16f(14),
                           u32f(16), u32f(20), u32f(24), u16f(28), u16f(30)};
constexpr Field kNew9[] = {u16f(4), u16f(6), u16f(8), u16f(10), u16f(12), u16f(14), u16f(16), u16f(18)};
constexpr Field kNew10[] = {u32f(4),  u16f(8),  u16f(10), u16f(12), u16f(14),
                            u16f(16), u32f(20), u32f(24), u16f(28), u16f(30)};
constexpr Field kNew11[] = {u32f(4),  u16f(8),  u16f(10), u16f(12), u16f(14), u16f(16),
                            u16f(18), u32f(24), u32f(28), u16f(32), u16f(34)};

struct NewKind {
    int32_t type;
    frame::codec::Table fields;  // kinds 5 and 12/13 share the alarm header (12 and 13: all of it)
    uint16_t header_end;         // fields past this offset are not in the kind (kind 5 stops at +26)
    uint16_t year;               // offset of the two-digit year, 0: none
    uint16_t text;               // offset of a text, 0: none
    uint16_t text_bytes;
    uint16_t tables;             // offset of the value tables, 0: none
};

// Indexed by wire kind 0 to 13; type -1: not a record kind.
constexpr NewKind kNewKinds[14] = {
    {0, frame::codec::table(kNew0), 20, 0, 0, 0, 0},
    {-1, {}, 0, 0, 0, 0, 0},
    {-1, {}, 0, 0, 0, 0, 0},
    {-1, {}, 0, 0, 0, 0, 0},
    {1, frame::codec::table(kNew4), 20, 0, 0, 0, 0},
    {2, frame::codec::table(kNewAlarm), 26, 12, 0, 0, 0},
    {3, frame::codec::table(kNew6), 18, 6, 0, 0, 0},
    {4, frame::codec::table(kNew7), 28, 0, 0, 0, 0},
    {5, frame::codec::table(kNew8), 32, 0, 0, 0, 0},
    {6, frame::codec::table(kNew9), 20, 8, 20, 256, 0},
    {7, frame::codec::table(kNew10), 32, 0, 0, 0, 0},
    {8, frame::codec::table(kNew11), 36, 0, 0, 0, 0},
    {9, frame::codec::table(kNewAlarm), 32, 12, 0, 0, 32},
    {10, frame::codec::table(kNewAlarm), 32, 12, 32, 64, 96},
};

// Decodes one new-format record at `in` (len bytes, already checked against
// the kind's length) into `out` (room bytes, at least the type's length).
void decode_new_record(const LibHandle* h, const NewKind& k, const uint8_t* in, uint32_t len, uint8_t* out) {
    const uint32_t length = kTypeLength[k.type];
    std::memset(out, 0, length);
    frame::codec::decode(k.fields, in, std::min<uint32_t>(len, k.header_end), out, length, Order::Big);
    put32(out, 0, static_cast<uint32_t>(k.type));
    if (k.year != 0) put16(out, k.year, get16(out, k.year) + kYearBase);
    if (k.text != 0) convert_history_text(h, in + k.text, out + k.text, k.text_bytes);
    if (k.tables != 0) decode_wire_tables(in + k.tables, out + k.tables);
}

// --- Old format: one decoder per kind over 32-bit values ----------------------------
using OldDecoder = void (*)(const LibHandle* h, uint32_t* w, uint8_t* out);

void old0(const LibHandle*, uint32_t* w, uint8_t* o) {
    put16(o, 4, w[2]);
    put16(o, 6, static_cast<uint32_t>(static_cast<int32_t>(w[1]) >> 3));
    for (uint32_t i = 0; i < 5; ++i) put16(o, 8 + 2 * i, w[3 + i]);
}
void old4(const LibHandle*, uint32_t* w, uint8_t* o) {
    put32(o, 4, w[2]);
    put16(o, 8, static_cast<uint32_t>((static_cast<int32_t>(w[1]) >> 2) + 1));
    put16(o, 10, w[5]);
    o[12] = static_cast<uint8_t>(w[3] ^ w[4]);
    o[13] = static_cast<uint8_t>(w[4]);
    for (uint32_t i = 0; i < 3; ++i) put16(o, 14 + 2 * i, w[6 + i]);
}
void old5(const LibHandle*, uint32_t* w, uint8_t* o) {
    put32(o, 4, w[2]);
    put16(o, 8, w[1]);
    put16(o, 10, w[3] + 1);
    put16(o, 12, w[4] + kYearBase);
    for (uint32_t i = 0; i < 6; ++i) put16(o, 14 + 2 * i, w[5 + i]);
}
void old6(const LibHandle*, uint32_t* w, uint8_t* o) {
    put16(o, 4, low16(w[1]) >> 1);
    put16(o, 6, w[2] + kYearBase);
    for (uint32_t i = 0; i < 5; ++i) put16(o, 8 + 2 * i, w[3 + i]);
}
void old7(const LibHandle*, uint32_t* w, uint8_t* o) {
    for (uint32_t i = 0; i < 5; ++i) put16(o, 4 + 2 * i, w[1 + i]);
    put32(o, 16, w[6]);
    put32(o, 20, w[7]);
    put16(o, 24, sbyte(w[8]));
    put16(o, 26, sbyte(w[9]));
}
void old8(const LibHandle*, uint32_t* w, uint8_t* o) {
    for (uint32_t i = 0; i < 6; ++i) put16(o, 4 + 2 * i, w[1 + i]);
    put32(o, 16, low16(w[7]));
    put32(o, 20, w[8]);
    put32(o, 24, w[9]);
    put16(o, 28, w[10]);
    put16(o, 30, w[11]);
}
void old9(const LibHandle* h, uint32_t* w, uint8_t* o) {
    put16(o, 4, w[1]);
    put16(o, 6, w[2]);
    put16(o, 8, w[3] + kYearBase);
    for (uint32_t i = 0; i < 5; ++i) put16(o, 10 + 2 * i, w[4 + i]);
    convert_word_history_text(h, w + 9, o + 20, 256);
}
void old10(const LibHandle*, uint32_t* w, uint8_t* o) {
    put16(o, 8, w[1]);
    put32(o, 4, low16(w[2]));
    for (uint32_t i = 0; i < 4; ++i) put16(o, 10 + 2 * i, w[3 + i]);
    put32(o, 20, w[7]);
    put32(o, 24, w[8]);
    put16(o, 28, sbyte(w[9]));
    put16(o, 30, sbyte(w[10]));
}
void old11(const LibHandle*, uint32_t* w, uint8_t* o) {
    put16(o, 8, w[1]);
    put32(o, 4, low16(w[2]));
    for (uint32_t i = 0; i < 5; ++i) put16(o, 10 + 2 * i, w[3 + i]);
    put32(o, 24, w[8]);
    put32(o, 28, w[9]);
    put16(o, 32, sbyte(w[10]));
    put16(o, 34, sbyte(w[11]));
}
void old_alarm_header(uint32_t* w, uint8_t* o) {
    put16(o, 8, w[1]);
    put32(o, 4, low16(w[2]));
    put16(o, 10, w[3] + 1);
    put16(o, 12, w[4] + kYearBase);
    for (uint32_t i = 0; i < 8; ++i) put16(o, 14 + 2 * i, w[5 + i]);
    put16(o, 30, w[13] + 1);
}
void old12(const LibHandle*, uint32_t* w, uint8_t* o) {
    old_alarm_header(w, o);
    decode_word_tables(w + 14, o + 32);
}
void old13(const LibHandle* h, uint32_t* w, uint8_t* o) {
    old_alarm_header(w, o);
    convert_word_history_text(h, w + 14, o + 32, 64);
    decode_word_tables(w + 30, o + 96);
}

struct OldKind {
    int32_t type;  // -1: not a kind of the old format
    uint16_t words;
    OldDecoder decode;
};
constexpr OldKind kOldKinds[14] = {
    {0, 8, old0},     {-1, 0, nullptr}, {-1, 0, nullptr}, {-1, 0, nullptr}, {1, 9, old4},
    {2, 11, old5},    {3, 8, old6},     {4, 10, old7},    {5, 12, old8},    {6, 73, old9},
    {7, 11, old10},   {8, 12, old11},   {9, 182, old12},  {10, 198, old13},
};


}  // namespace

int16_t read_op_history_new(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* capacity, uint8_t* buffer) {
    uint8_t answer[kNewAnswerMax];
    uint32_t bytes = 0;
    const uint32_t room = std::min(*capacity, kNewAnswerMax);
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdNewRecords, start - 1, *end - 1, room, kTypeNone, 0, answer,
                                         sizeof answer, &bytes);
    if (r != frame::kOk) return r;
    const uint32_t asked = *end - start + 1;
    uint32_t in = 0, out = 0, decoded = 0;
    while (in < bytes && decoded < asked) {
        const uint32_t left = bytes - in;
        if (left < 4) return frame::kSystemError;
        const uint32_t len = frame::load_be16(answer + in);
        const uint32_t kind = frame::load_be16(answer + in + 2) >> 2;
        // A length word that cannot hold its own header, or runs past the
        // answer, would never advance or read past it.
        if (len < 4 || len > left) return frame::kSystemError;
        const NewKind* k = kind < 14 && kNewKinds[kind].type >= 0 ? &kNewKinds[kind] : nullptr;
        const uint32_t length = k ? kTypeLength[k->type] : kOtherLength;
        if (k != nullptr && len < length) return frame::kSystemError;
        // Records that the buffer cannot hold stay with the controller.
        if (out + length > *capacity) break;
        if (k != nullptr) {
            decode_new_record(h, *k, answer + in, len, buffer + out);
        } else {
            put32(buffer + out, 0, static_cast<uint32_t>(kTypeOther));
        }
        in += len;
        out += length;
        ++decoded;
    }
    // A success without a record inside the cached count: the controller
    // contradicts its count, and the caller's loop must not stand still.
    if (decoded == 0) return frame::kSystemError;
    *capacity = out;
    *end = start + decoded - 1;
    return frame::kOk;
}

int16_t read_op_history_old(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* length, uint8_t* buffer,
                            uint32_t capacity) {
    *end = start;
    uint32_t words[kOldAnswerWords] = {};
    uint32_t bytes = 0;
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdOldRecord, start - 1, start - 1, 0, kTypeNone, 0, words,
                                         sizeof words, &bytes);
    if (r != frame::kOk) return r;
    const uint32_t n = bytes / 4;
    if (n == 0) return frame::kSystemError;
    const int32_t kind = kind_of_word(words[0]);
    if (kind < 0 || kind > 13 || kOldKinds[kind].type < 0) return frame::kSystemError;
    const OldKind& k = kOldKinds[kind];
    if (n < k.words) return frame::kSystemError;
    const uint32_t size = kTypeLength[k.type];
    if (capacity < size) return frame::kBadLength;
    uint8_t record[kHistoryRecordMax] = {};
    put32(record, 0, static_cast<uint32_t>(k.type));
    k.decode(h, words, record);
    std::memcpy(buffer, record, size);
    *length = size;
    return frame::kOk;
}

int16_t read_op_history4(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* capacity, uint8_t* buffer) {
    frame::reset_call_context(h);
    const uint32_t count = h->dwHistoryCounters[kOpCount];
    if (start == 0 || start > count || start > *end) return frame::kBadNumber;
    if (*end > count) *end = count;
    if (selector(h) > kSelectorNewRecords) {
        const int16_t r = read_op_history_new(h, start, end, capacity, buffer);
        if (r != frame::kNotAvailable) return r;
    }
    uint32_t length = 0;
    const int16_t r = read_op_history_old(h, start, end, &length, buffer, *capacity);
    if (r == frame::kOk) *capacity = length;
    return r;
}

int16_t read_op_history2(LibHandle*, uint32_t, uint32_t*, uint32_t*, void*) { return frame::kNotAvailable; }

int16_t read_op_history3(LibHandle* h, uint32_t start, uint32_t* end, uint32_t* count, OpHistory3Item* items) {
    frame::reset_call_context(h);
    const uint32_t cached = h->dwHistoryCounters[kOpCount3];
    if (start == 0 || start > cached || start > *end) return frame::kBadNumber;
    if (*end > cached) *end = cached;
    if (*count < *end - start + 1) return frame::kBadLength;
    const uint32_t last = *end;
    uint32_t next = start, done = 0;
    while (next <= last) {
        const uint32_t to = std::min(next + kThirdFormPerRequest - 1, last);
        uint32_t words[kThirdFormWords] = {};
        uint32_t bytes = 0;
        const int16_t r = exchange_in_buffer(h, kClass0, kCmdThirdForm, next - 1, to - 1, 0, kTypeNone, 0, words,
                                             sizeof words, &bytes);
        if (r != frame::kOk) return r;
        const uint32_t n = bytes / 4;
        uint32_t at = 0, got = 0;
        // At most the records asked for: a longer answer is not taken.
        while (at < n && next + got <= to) {
            const int32_t kind = kind_of_word(words[at]);
            const uint32_t* w = words + at;
            uint8_t* o = items[done + got].cRecord;
            std::memset(o, 0, sizeof items[0].cRecord);
            uint32_t need, size, type;
            switch (kind) {
                case 0: need = 4, size = 8, type = 0; break;
                case 4: need = 6, size = 12, type = 1; break;
                case 5: need = 11, size = 24, type = 2; break;
                case 6: need = 8, size = 20, type = 3; break;
                default: return frame::kSystemError;
            }
            if (n - at < need) return frame::kSystemError;
            put16(o, 0, size);
            put16(o, 2, type);
            switch (kind) {
                case 0:
                    o[4] = static_cast<uint8_t>(w[2]);
                    o[5] = static_cast<uint8_t>(low16(w[1]) >> 3);
                    put16(o, 6, w[3]);
                    break;
                case 4:
                    put16(o, 4, static_cast<uint32_t>((static_cast<int32_t>(w[1]) >> 2) + 1));
                    put16(o, 6, w[2]);
                    o[8] = static_cast<uint8_t>(w[3] ^ w[4]);
                    o[9] = static_cast<uint8_t>(w[4]);
                    put16(o, 10, w[5]);
                    break;
                case 5:
                    put16(o, 4, w[1]);
                    put16(o, 6, w[2]);
                    put16(o, 8, w[3] + 1);
                    put16(o, 10, w[4] + kYearBase);
                    for (uint32_t i = 0; i < 6; ++i) put16(o, 12 + 2 * i, w[5 + i]);
                    break;
                default:
                    put16(o, 4, low16(w[1]) >> 1);
                    put16(o, 6, w[2] + kYearBase);
                    for (uint32_t i = 0; i < 5; ++i) put16(o, 8 + 2 * i, w[3 + i]);
                    break;
            }
            at += need;
            ++got;
        }
        done += got;
        if (got == 0) {
            // A success with no record ends the list; as the first answer it
            // contradicts the cached count.
            if (done == 0) return frame::kSystemError;
            break;
        }
        next += got;
        if (next <= to) break;  // fewer than asked: the controller's end
    }
    *count = done;
    *end = start + done - 1;
    return frame::kOk;
}

// --- Writers of the exported records, one table per type ----------------------------
namespace {

constexpr Field w16(uint16_t from, uint16_t to) { return {from, 2, to, 2, Kind::Unsigned}; }
constexpr Field w32(uint16_t from, uint16_t to) { return {from, 4, to, 4, Kind::Unsigned}; }
constexpr Field lo16(uint16_t from, uint16_t to) { return {from, 4, to, 2, Kind::Unsigned}; }
constexpr Field lo8(uint16_t from, uint16_t to) { return {from, 2, to, 1, Kind::Unsigned}; }
constexpr Field b8(uint16_t from, uint16_t to) { return {from, 1, to, 1, Kind::Unsigned}; }

constexpr Field kOut0[] = {lo8(4, 4), lo8(6, 5), w16(8, 6), w16(10, 8), w16(12, 10), w16(14, 12), w16(16, 14)};
constexpr Field kOut1[] = {w16(8, 4), lo16(4, 6), b8(12, 8), b8(13, 9), w16(10, 10), w16(14, 12), w16(16, 14),
                           w16(18, 16)};
constexpr Field kOut2[] = {w16(8, 4),   lo16(4, 6),  w16(10, 8),  w16(12, 10), w16(14, 12),
                           w16(16, 14), w16(18, 16), w16(20, 18), w16(22, 20), w16(24, 22)};
constexpr Field kOut3[] = {w16(4, 4), w16(6, 6), w16(8, 8), w16(10, 10), w16(12, 12), w16(14, 14), w16(16, 16)};
constexpr Field kOut4[] = {w16(4, 4),   w16(6, 6),   w16(8, 8),   w16(10, 10), w16(12, 12),
                           w32(16, 16), w32(20, 20), w16(24, 24), w16(26, 26)};
constexpr Field kOut5[] = {w16(4, 4),   w16(6, 6),   w16(8, 8),   w16(10, 10), w16(12, 12), w16(14, 14),
                           w32(16, 16), w32(20, 20), w32(24, 24), w16(28, 28), w16(30, 30)};
constexpr Field kOut6[] = {w16(4, 4),   w16(6, 6),   w16(8, 8),   w16(10, 10),
                           w16(12, 12), w16(14, 14), w16(16, 16), w16(18, 18)};
constexpr Field kOut7[] = {w16(8, 4),   lo16(4, 6),  w16(10, 8),  w16(12, 10), w16(14, 12),
                           w16(16, 14), w32(20, 16), w32(24, 20), w16(28, 24), w16(30, 26)};
constexpr Field kOut8[] = {w16(8, 4),   lo16(4, 6),  w16(10, 8),  w16(12, 10), w16(14, 12), w16(16, 14),
                           w16(18, 16), w32(24, 20), w32(28, 24), w16(32, 28), w16(34, 30)};
constexpr Field kOut9[] = {w16(8, 4),   lo16(4, 6),  w16(10, 8),  w16(12, 10), w16(14, 12), w16(16, 14), w16(18, 16),
                           w16(20, 18), w16(22, 20), w16(24, 22), w16(26, 24), w16(28, 26), w16(30, 28)};

struct Writer {
    uint16_t length;
    frame::codec::Table fields;
    uint16_t last255;  // offset of the two last words that turn 255 into -1, 0: none
    uint16_t copy;     // bytes copied as they stand from this offset to the end, 0: none
};
constexpr Writer kWriters[11] = {
    {16, frame::codec::table(kOut0), 0, 0},   {20, frame::codec::table(kOut1), 0, 0},
    {24, frame::codec::table(kOut2), 0, 0},   {20, frame::codec::table(kOut3), 0, 0},
    {28, frame::codec::table(kOut4), 0, 0},   {32, frame::codec::table(kOut5), 28, 0},
    {276, frame::codec::table(kOut6), 0, 20}, {28, frame::codec::table(kOut7), 24, 0},
    {32, frame::codec::table(kOut8), 28, 0},  {456, frame::codec::table(kOut9), 0, 32},
    {520, frame::codec::table(kOut9), 0, 32},
};

}  // namespace

int16_t make_op_entry(const uint8_t* record, uint8_t* out, uint32_t room, uint32_t* written) {
    int32_t type;
    std::memcpy(&type, record, 4);
    if (type < 0 || type > 10) {
        if (room < kOtherLength) return frame::kBadLength;
        put16(out, 0, kOtherLength);
        put16(out, 2, static_cast<uint32_t>(type));
        *written = kOtherLength;
        return frame::kOk;
    }
    const Writer& w = kWriters[type];
    if (room < w.length) return frame::kBadLength;
    put16(out, 0, w.length);
    put16(out, 2, static_cast<uint32_t>(type));
    frame::codec::decode(w.fields, record, kTypeLength[type], out, w.length, Order::Host);
    if (w.copy != 0) std::memcpy(out + w.copy, record + w.copy, w.length - w.copy);
    if (w.last255 != 0) {
        for (uint16_t off : {w.last255, static_cast<uint16_t>(w.last255 + 2)})
            if (get16(out, off) == 255) put16(out, off, 0xFFFF);
    }
    *written = w.length;
    return frame::kOk;
}

}  // namespace history

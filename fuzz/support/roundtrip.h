// Write-then-read round trips: a pair of exports that write and read the same
// value (a parameter, a macro variable, an offset, PMC bytes, ...) runs four
// times on the same arguments: read twice (into buffers filled with 0x00 and
// with 0xFF, so the bytes the read leaves alone show), write what the read
// gave with values from the input put in, read once more, and compare the
// bytes both reads wrote. A pair's row calls the write or the read as
// Trip::writing() says, with the same argument expressions for both, so keys,
// counts and buffers are drawn once and handed to every call alike.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <deque>
#include <functional>
#include <vector>

#include "fuzz/support/calls.h"
#include "sim/model.h"
#include "sim/standard_node.h"

namespace fz {

class Trip {
   public:
    enum Phase { kReadZeros, kReadOnes, kWrite, kReadBack, kRestore };
    Trip(FuzzedDataProvider& in, uint16_t handle) : in_(in), handle_(handle) {}

    // The handle of the current call: the writer's, or with a second handle
    // of the node (read_on) that one's for every read.
    uint16_t h() const { return reader_ != 0 && !writing() ? reader_ : handle_; }
    bool writing() const { return phase_ == kWrite || phase_ == kRestore; }
    // The reads go to `other`, another handle of the same node, and
    // `between` runs after the write and before the read back (a call of
    // that handle that has nothing to do with the value): what one handle
    // wrote, the other must read.
    void read_on(uint16_t other, std::function<void()> between) {
        reader_ = other;
        between_ = std::move(between);
    }
    Phase phase() const { return phase_; }
    const char* name() const { return name_; }
    // Which call refused (a phase) and its result, once run() gave false.
    Phase refused_phase() const { return refused_phase_; }
    int32_t refused_result() const { return refused_result_; }

    // A number argument, drawn at the first read and the same in every call
    // (slot: the argument's place, so the drawing order does not matter).
    template <typename T>
    T key(int slot, Kind k) {
        Slot& s = slot_at(slot);
        if (!s.drawn) {
            s.drawn = true;
            s.number = Call{in_, scratch_, handle_}.num<T>(k);
        }
        return static_cast<T>(s.number);
    }
    // A number argument out of a few the machine has (parameter numbers,
    // areas, macro variables).
    template <typename T>
    T pick(int slot, std::initializer_list<int64_t> values) {
        Slot& s = slot_at(slot);
        if (!s.drawn) {
            s.drawn = true;
            const std::vector<int64_t> v(values);
            s.number = v[in_.ConsumeIntegralInRange<size_t>(0, v.size() - 1)];
        }
        return static_cast<T>(s.number);
    }
    // A number argument within [low, high].
    template <typename T>
    T range(int slot, int64_t low, int64_t high) {
        Slot& s = slot_at(slot);
        if (!s.drawn) {
            s.drawn = true;
            s.number = in_.ConsumeIntegralInRange<int64_t>(low, high);
        }
        return static_cast<T>(s.number);
    }
    // The number a key slot holds (0 when not drawn).
    int64_t number(int slot) { return slot_at(slot).number; }
    // A count the export reads and writes back: the first reads take the
    // drawn count (at most `most`), the write and the last read the count
    // the first read gave back.
    static constexpr int64_t kMostRecords = 8;
    template <typename T>
    T* count(int slot) {
        Slot& s = slot_at(slot);
        draw_count(slot);
        const int64_t n = phase_ <= kReadOnes ? s.number : s.returned;
        s.held.assign(sizeof(T), 0);
        const T v = static_cast<T>(n);
        std::memcpy(s.held.data(), &v, sizeof v);
        s.held_size = sizeof(T);
        s.held_signed = std::is_signed_v<T>;
        return reinterpret_cast<T*>(s.held.data());
    }
    // `elements` values of T (a record, or an array of numbers), the same
    // buffer for the first reads and the write, a fresh one for the last read.
    template <typename T>
    T* buf(int slot, size_t elements = 1) {
        return reinterpret_cast<T*>(buffer(slot, sizeof(T) * elements, value_kind<T>(), sizeof(T)));
    }
    // As many elements as the count in `count_slot` was drawn (at least one).
    template <typename T>
    T* recs(int slot, int count_slot) {
        const int64_t n = draw_count(count_slot);
        return buf<T>(slot, static_cast<size_t>(n > 0 ? n : 1));
    }
    // As many bytes as the length in `length_slot` says (a key of kind Len).
    template <typename T>
    T* sized(int slot, int length_slot) {
        const int64_t n = key<int32_t>(length_slot, Len);
        return reinterpret_cast<T*>(buffer(slot, static_cast<size_t>(n > 0 ? n : 0), kBytes, 1));
    }
    // A text (a path, a name) the write takes and the read gives back.
    char* text(int slot, size_t room = 256);

    // The pair's own masks, given at the first read (phase kReadZeros):
    // bytes of a buffer that name the value (a number, an axis, a first and
    // last) are compared but never changed; bytes the controller normalises,
    // or that the write does not store, are neither changed nor compared.
    // (Given at any call, before or after the buffer's; the _each forms
    // mark the field in every record of `stride` bytes.)
    void fixed(int slot, size_t offset, size_t size) { mark(slot, offset, size, 0, true); }
    void ignored(int slot, size_t offset, size_t size) { mark(slot, offset, size, 0, false); }
    void fixed_each(int slot, size_t stride, size_t offset, size_t size) { mark(slot, offset, size, stride, true); }
    // A zero-terminated text in a field: compared up to its 0 (what lies
    // after it is not the value).
    void text_each(int slot, size_t stride, size_t offset, size_t size) { mark(slot, offset, size, stride, false, true); }
    void ignored_each(int slot, size_t stride, size_t offset, size_t size) { mark(slot, offset, size, stride, false); }
    // A number field the input may set, within [low, high] (width 1, 2, 4
    // or 8 bytes, little-endian as the host): once a slot has fields, only
    // they change (else every byte the reads wrote, but for fixed ones).
    void field(int slot, size_t offset, size_t width, int64_t low, int64_t high);
    // `count` {value, decimals} pairs from `offset`, `stride` apart (value
    // i32, decimals of `decimals_width` bytes at +4): the controller keeps
    // the number, not its digits, so they are compared as numbers (value /
    // 10^decimals; decimals -1 with value 0 is "vacant", a value of its own).
    // `own_decimals`: the controller keeps its own decimal places (a real
    // parameter), so only the value changes and the decimals stay as read.
    void scaled(int slot, size_t offset, size_t count, size_t stride, size_t decimals_width, bool own_decimals = false);

    // The driver: runs a row's four calls and compares (finding on a
    // difference). Returns false when the pair refused the value or the key
    // (the write or a read failed), which is no finding.
    // Once written, the value the first read gave is written back, so that
    // no input leaves the machine changed for the next.
    // `landed` (or nullptr) checks the controller's model while it holds the
    // written value.
    template <typename Run>
    bool run(const char* name, Run&& call, void (*landed)(Trip&) = nullptr) {
        bool compared = true;
        for (Phase p : {kReadZeros, kReadOnes, kWrite, kReadBack}) {
            if (p == kReadBack && between_) between_();
            phase_ = p;
            const int32_t r = call(*this);
            expect_documented(name, r);
            if (r != 0) {
                refused_phase_ = p;
                refused_result_ = r;
                if (p <= kWrite) return false;
                compared = false;
                break;
            }
            after(p, name);
        }
        if (compared) compare(name);
        if (compared && landed != nullptr) {
            name_ = name;
            landed(*this);
        }
        put_back();
        phase_ = kRestore;
        expect_documented(name, call(*this));
        after(kRestore, name);
        return compared;
    }
    // The bytes the write sent, after the input's values were put in: for a
    // check of what the controller stored (slot, and its size).
    const std::vector<uint8_t>& written(int slot);
    // Whether a byte of a slot's buffer was written by the reads (and compared).
    bool compared(int slot, size_t byte);

    // Byte-wise comparison of what was written and what came back (also
    // the simulator side's check): a difference is a finding naming the pair
    // and the bytes.
    static void expect_same(const char* what, const char* against, const uint8_t* wrote, const uint8_t* back,
                            const std::vector<uint8_t>& mask, size_t size);
    // The same for a {value, decimals} pair, compared as a number.
    static void expect_same_number(const char* what, const char* against, int32_t wrote_value, int32_t wrote_decimals,
                                   int32_t back_value, int32_t back_decimals);

   private:
    enum ValueKind { kBytes, kReal64, kReal32, kInt };
    template <typename T>
    static constexpr ValueKind value_kind() {
        if constexpr (std::is_same_v<T, double>) return kReal64;
        else if constexpr (std::is_same_v<T, float>) return kReal32;
        else if constexpr (std::is_integral_v<T>) return kInt;
        else return kBytes;
    }
    struct Slot {
        bool drawn = false;
        int64_t number = 0;
        int64_t returned = 0;
        std::vector<uint8_t> held;
        size_t held_size = 0;
        bool held_signed = false;
        bool buffer = false;
        ValueKind kind = kBytes;
        size_t width = 1;
        std::vector<uint8_t> zeros, ones, back;  // with canaries on both sides
        struct Marked {
            size_t offset, size, stride;
            bool fixed;
            bool text;
            bool operator==(const Marked&) const = default;
        };
        std::vector<Marked> marked;
        std::vector<uint8_t> fixed, ignored;     // per byte, from `marked` once the buffer is read
        struct Field {
            size_t offset, width;
            int64_t low, high;
            bool scaled;
        };
        std::vector<Field> fields;
        std::vector<uint8_t> mask;               // compared bytes
        std::vector<uint8_t> sent, original;
        size_t size = 0;
    };
    static constexpr size_t kCanary = 32;
    Slot& slot_at(int slot);
    void mark(int slot, size_t offset, size_t size, size_t stride, bool fixed, bool text = false);
    int64_t draw_count(int slot) {
        Slot& s = slot_at(slot);
        if (!s.drawn) {
            s.drawn = true;
            s.number = in_.ConsumeIntegralInRange<int64_t>(0, kMostRecords);
            s.returned = s.number;
        }
        return s.number;
    }
    uint8_t* buffer(int slot, size_t size, ValueKind kind, size_t width);
    void after(Phase p, const char* name);
    void put_values(Slot& s);
    void put_back();
    void compare(const char* name);

    FuzzedDataProvider& in_;
    uint16_t handle_;
    uint16_t reader_ = 0;
    std::function<void()> between_;
    Phase phase_ = kReadZeros;
    const char* name_ = "";
    Phase refused_phase_ = kReadZeros;
    int32_t refused_result_ = 0;
    Arena scratch_;
    std::deque<Slot> slots_;  // references stay valid as slots are added
};

struct PairRow {
    const char* write;
    const char* read;
    bool (*run)(Trip& t);
    // The simulator side: checks what the controller's model holds after the
    // write (nullptr: nothing to check there).
    void (*landed)(Trip& t);
};

// The pairs by hand's keys (fuzz/pairs_manual.inc).
struct ParamCase {
    int16_t number, axis, length;
    uint8_t type;  // 0 byte, 2 word, 3 two-word, 4 real
};
// A parameter (or a setting) of the machine's catalogue, for the handle's path.
const ParamCase& param_case(Trip& t, int slot, bool settings);
// The value fields of a parameter record of that case.
void param_fields(Trip& t, int slot, const ParamCase& p);
// A custom macro variable the machine has (slot and slot + 100).
int16_t macro_number(Trip& t, int slot);
// A P-code variable of the first set (slot and slot + 100): #1 .. #99 by
// request, the two memory areas or #90000 on, with room for 8 from it.
int32_t pcode_number(Trip& t, int slot);
// Axis 1 .. 3 or -1 (every axis of the path), and the length of its record.
int16_t axis_or_all(Trip& t, int slot);
int16_t axis_length(Trip& t, int16_t axis, int header, int width);
// Puts the handle on path 1, 2 or 3 (a lathe path: 2) at every call; the
// harness puts it back on path 1 after the pair.
int16_t on_path(Trip& t, int slot);
// A PMC address of a writable area (slot, slot + 100, slot + 101).
uint32_t pmc_address(Trip& t, int slot, bool bit);

// Every pair: the generated ones (fuzz/pairs.inc) and those by hand
// (fuzz/pairs_manual.inc).
const std::vector<PairRow>& pair_rows();

}  // namespace fz

// The shape of an input as a harness read it: where each call (or record)
// took its bytes, where the counts of its lists and its arguments were drawn,
// and where each controller answer's choice byte lies. The harness notes it
// as it reads (it costs a few pushes per call); the custom mutator uses the
// shape to insert, delete, repeat and swap whole calls, to set an argument to
// an edge value and to flip one answer choice, so that a mutated input stays
// a meaningful sequence instead of a run of shifted bytes.
//
// The input provider reads bytes from the front (ConsumeBytes) and numbers
// from the back, so one call's bytes are two spans: [front0, front1) and
// [back0, back1) of the input. Calls of one list lie in order: each front
// span after the one before, each back span before it.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fz::shape {

struct Unit {
    uint32_t front0 = 0, front1 = 0, back0 = 0, back1 = 0;
    int list = 0;
};
enum class DrawKind : uint8_t { count, argument, answer };
// A number drawn from the back: `bytes` bytes ending at `end` (the first
// read is the most significant), mapped into [min, max].
struct Draw {
    uint32_t end = 0;
    uint8_t bytes = 0;
    int64_t min = 0, max = 0;
    DrawKind kind = DrawKind::argument;
    int list = -1;  // a count: the list it counts
};
struct Map {
    uint64_t hash = 0;
    size_t size = 0;
    std::vector<Unit> units;
    std::vector<Draw> draws;
    int lists = 0;
};

// At the start of an input (tick() does it for the harnesses that take the
// provider as it is made; `in` must be the provider over data).
void begin(const uint8_t* data, size_t size);
// A list of calls whose count was just drawn (`before` the provider's
// remaining bytes before the draw, `min`, `max` the draw's range): its id.
int list(FuzzedDataProvider& in, size_t before, int64_t min, int64_t max);
// A list whose length no count states (it runs while the input lasts).
int list();
// A call of list `l` begins and ends.
void unit_begin(FuzzedDataProvider& in, int l);
void unit_end(FuzzedDataProvider& in);
// An integer drawn from the back in [min, max], noted as `kind`.
int64_t draw(FuzzedDataProvider& in, int64_t min, int64_t max, DrawKind kind = DrawKind::argument);
template <typename T>
T drawn(FuzzedDataProvider& in, T min, T max, DrawKind kind = DrawKind::argument) {
    return static_cast<T>(draw(in, static_cast<int64_t>(min), static_cast<int64_t>(max), kind));
}
// A byte drawn from the back, noted as an answer's choice.
uint8_t answer_choice(FuzzedDataProvider& in);

// The shape of the last input run; the hash shapes are known by; the end
// of the recording (what runs after the input is not noted).
const Map& last();
uint64_t hash(const uint8_t* data, size_t size);
void end();

// A unit noted in scope.
struct Scope {
    Scope(FuzzedDataProvider& in, int l) : in_(in) { unit_begin(in, l); }
    ~Scope() { unit_end(in_); }
    FuzzedDataProvider& in_;
};

// The mutator's hooks: see LLVMFuzzerCustomMutator. NCL_FUZZ_MUTATOR=0 gives
// libFuzzer's own mutation only (for a side-by-side measurement).
size_t mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed);
size_t cross_over(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2, uint8_t* out,
                  size_t max_out, unsigned seed);

}  // namespace fz::shape

// A harness whose input is a list of calls or records defines libFuzzer's
// mutator hooks with this (libFuzzer finds them by name).
#define NCL_FUZZ_SHAPE_MUTATOR()                                                                              \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {   \
        return fz::shape::mutate(data, size, max_size, seed);                                                 \
    }                                                                                                         \
    extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2,     \
                                                size_t size2, uint8_t* out, size_t max_out, unsigned seed) {  \
        return fz::shape::cross_over(data1, size1, data2, size2, out, max_out, seed);                         \
    }

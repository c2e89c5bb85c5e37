// The chunked core under the range-record fronts (tool, work and fixture
// offsets, interference sets, pitch values): a caller's record is a small
// header followed by values; the front moves it through the implementation
// in chunks of at most 3072 bytes of staged entries, checks the caller's
// length before anything lands in its record, and treats "number out of
// range" after some values as the normal end of the controller's table.
// The front writes the record's header itself once the read succeeded.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "nclink_common.h"

namespace settings::range {

constexpr uint32_t kChunkBytes = 3072;

// Numbers per implementation call: min(numbers, 3072 / (width x entry size)),
// at least 1.
template <typename Entry>
constexpr uint32_t chunk_numbers(int64_t numbers, uint32_t width) {
    const uint32_t per = kChunkBytes / (sizeof(Entry) * (width == 0 ? 1u : width));
    const int64_t m = numbers < per ? numbers : per;
    return m < 1 ? 1u : static_cast<uint32_t>(m);
}

// A non-owning reference to a callable, so that fronts can hand lambdas over
// without allocating.
template <typename Sig>
class FnRef;
template <typename R, typename... A>
class FnRef<R(A...)> {
public:
    FnRef(R (*f)(A...)) : function_(f), call_([](const FnRef& r, A... a) -> R {  // NOLINT: implicit on purpose
          return r.function_(std::forward<A>(a)...);
      }) {}
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FnRef> &&
                                                      !std::is_function_v<std::remove_reference_t<F>>>>
    FnRef(F&& f)  // NOLINT: implicit on purpose
        : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](const FnRef& r, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(r.object_))(std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(*this, std::forward<A>(a)...); }

private:
    union {
        void* object_;
        R (*function_)(A...);
    };
    R (*call_)(const FnRef&, A...);
};

// How values sit in the caller's record.
struct Shape {
    uint32_t width;         // entries per number the implementation moves
    uint32_t keep;          // values per number held in the record (<= width)
    uint32_t value_bytes;   // 1, 2 or 4: the record holds the low bytes of each value
    uint32_t header_bytes;  // values start here; the length must cover header + values
};

// Reads numbers cur..last: *count comes in as the room in entries and goes
// out as the entries delivered.
template <typename Entry>
using ChunkReader = FnRef<int32_t(int32_t cur, int32_t last, uint32_t* count, Entry* out)>;
// Writes numbers cur..last from count entries.
template <typename Entry>
using ChunkWriter = FnRef<int32_t(int32_t cur, int32_t last, uint32_t count, const Entry* in)>;
// Makes the entry of value index `slot` (0..keep-1) of a number from the
// record's value, already sign-extended.
template <typename Entry>
using EntryMaker = FnRef<Entry(int32_t value, uint32_t slot)>;

// Reads first..last (first <= last) into the record's values. On 0,
// *numbers_read tells how many numbers landed; on any other result the values
// copied so far stay and the caller must not write the header.
template <typename Entry>
int16_t read_chunks(const Shape& shape, int32_t first, int32_t last, int64_t length, void* record,
                    ChunkReader<Entry> read, int32_t* numbers_read);

// Writes first..last (first <= last) from the record's values; the caller has
// checked the length for the whole range. Slots keep..width-1 of each number
// are `blank`. The first refusal is returned at once; earlier chunks stay
// written.
template <typename Entry>
int16_t write_chunks(const Shape& shape, int32_t first, int32_t last, const void* record, Entry blank,
                     EntryMaker<Entry> make, ChunkWriter<Entry> write);

// The default entry of a value for ScaledValue chunks: {value, decimal places
// not given}.
ScaledValue unset_entry(int32_t value, uint32_t slot);

// Whether a record of `length` bytes holds `values` values after its header
// (a negative length never does).
bool record_holds(const Shape& shape, int64_t length, int64_t values);

}  // namespace settings::range

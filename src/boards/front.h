// What every board function shares: the exported front (the guard with the
// capability test, no argument checks), the refusal of an argument, and the
// two images of one call with the common requests built on them.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "src/boards/convert.h"
#include "src/boards/exchange.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/results.h"

namespace boards {

constexpr uint16_t kRefusalNumber = 2;
constexpr int16_t kNullRecord = frame::kBadData;

template <typename T>
constexpr bool is_null(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return value == nullptr;
    } else {
        return false;
    }
}

// An export: the guard with the flags of its capability row (every board
// function tests dwExtFunc), a null record refused with 5 before anything
// is sent, then the implementation with the export's arguments. The front
// checks no argument of its own.
template <typename... Args>
int16_t board_call(uint16_t handle, uint32_t guard_flags, int16_t (*impl)(LibHandle*, Args...), Args... args) {
    return frame::guarded(handle, guard_flags, [&](LibHandle* h) -> int16_t {
        bool null_record = false;
        ((null_record = null_record || is_null(args)), ...);
        if (null_record) return kNullRecord;
        return impl(h, args...);
    });
}

// A refused argument: DetailError {2, n}, result 5, no board traffic.
int16_t refuse(LibHandle* h, uint16_t data_number);

// 16-bit arguments reach the board sign-extended.
constexpr uint32_t board_arg(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// Both images of one board call, zeroed when made and wiped when it ends
// (they hold the board's settings). The request is addressed to the handle's
// board with the given function; path_no, arguments and data are the
// caller's to set.
struct BoardCall {
    BoardCall(const LibHandle* h, uint16_t function);
    ~BoardCall();
    BoardCall(const BoardCall&) = delete;
    BoardCall& operator=(const BoardCall&) = delete;

    int16_t run(LibHandle* h) { return exchange_board_request(h, &request, &answer); }
    // The answer's data as the source of a conversion.
    ConstRecordSide answer_data(int32_t base = 0) const { return {answer.data, kDataBytes, base}; }
    // Request data built by pack_fields; data_len is set separately.
    RecordSide request_data(int32_t base = 0) { return {request.data, kDataBytes, base}; }

    BoardRequest request;
    BoardAnswer answer;
};

template <typename T>
RecordSide record_side(T* record, int32_t base = 0) {
    return {reinterpret_cast<uint8_t*>(record), sizeof(T), base};
}
template <typename T>
ConstRecordSide record_source(const T* record, int32_t base = 0) {
    return {reinterpret_cast<const uint8_t*>(record), sizeof(T), base};
}

// A function with the code alone: no arguments, no data, nothing returned.
int16_t send_board_function(LibHandle* h, uint16_t function);
// A function with up to four arguments whose answer fills one record by
// `map`; the record is written only on success.
int16_t read_board_record(LibHandle* h, uint16_t function, std::span<const uint32_t> args,
                          std::span<const FieldMap> map, RecordSide record);

}  // namespace boards

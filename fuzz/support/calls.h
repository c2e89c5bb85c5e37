// The adversary harness's table of calls: each row calls one export with
// arguments a caller could pass. Numbers come from the input: `Count`
// arguments stay within the records a scaled buffer holds, `Len` arguments
// within its bytes, `Any` are any value (mostly small). Every pointer points
// into a buffer of the arena, with canaries on both sides.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "fuzz/support/fuzz_support.h"

namespace fz {

enum Kind { Any, Count, Len };
constexpr int32_t kCountMax = 80;        // records a scaled buffer holds
constexpr int32_t kLenMax = 4096;        // bytes a length argument may say
constexpr size_t kByteBuffer = 4 * 4096; // untyped and text outputs, and arrays of numbers

struct Call {
    FuzzedDataProvider& data;
    Arena& arena;
    uint16_t handle;

    uint16_t h() const { return handle; }

    template <typename T>
    T num(Kind k) {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(num<int32_t>(k));
        } else {
            switch (k) {
                case Count: {
                    // -1 only where the type has it (an unsigned -1 asks for 4 GB).
                    const int32_t low = std::is_signed_v<T> && data.ConsumeIntegralInRange<int>(0, 15) == 0 ? -1 : 0;
                    return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(low, data.ConsumeBool() ? 8 : kCountMax));
                }
                case Len: {
                    static constexpr int32_t kSizes[] = {0, 1, 2, 4, 8, 12, 16, 32, 64, 100, 256, 512, 1024, 4096};
                    if (data.ConsumeBool()) return static_cast<T>(data.PickValueInArray(kSizes));
                    return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(0, kLenMax));
                }
                default:
                    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
                        case 0: return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(-1, 3));
                        case 1: return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(0, 16));
                        case 2: return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(0, 1000));
                        case 3: return static_cast<T>(data.ConsumeIntegralInRange<int32_t>(0, 30000));
                        default: return data.ConsumeIntegral<T>();
                    }
            }
        }
    }
    // A number the export reads and writes back (or an array of them). Many
    // exports fill one element per path, axis, spindle or set without a count
    // argument, so every output holds kCountMax elements: the canaries catch
    // what a controller count or length stretches beyond any caller's room.
    template <typename T>
    T* io(Kind k, bool many) {
        T* p = reinterpret_cast<T*>(arena.buffer(many ? kByteBuffer : sizeof(T) * kCountMax, data));
        const T v = num<T>(k);
        std::memcpy(p, &v, sizeof v);
        return p;
    }
    // Records (scaled: with room for a length in bytes besides).
    template <typename T>
    T* out(bool scaled) {
        return reinterpret_cast<T*>(arena.buffer(sizeof(T) * kCountMax + (scaled ? kByteBuffer : 0), data));
    }
    // Exactly `n` records.
    template <typename T>
    T* outn(size_t n) {
        return reinterpret_cast<T*>(arena.buffer(sizeof(T) * n, data));
    }
    template <typename T>
    const T* in(bool scaled) {
        return out<T>(scaled);
    }
    const char* text() { return arena.text(256, data); }
    // Characters whose count another argument gives (a 0 at the end).
    const char* chars() {
        char* p = reinterpret_cast<char*>(arena.buffer(kByteBuffer, data));
        p[kByteBuffer - 1] = '\0';
        return p;
    }
    template <typename T>
    T* bytes() {
        return reinterpret_cast<T*>(arena.buffer(kByteBuffer, data));
    }
};

struct CallRow {
    const char* name;
    int32_t (*run)(Call& c);
};

const CallRow* call_rows(size_t* count);

}  // namespace fz

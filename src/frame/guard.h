// The front guard that every export taking a handle runs, and the frame
// services other families use by name.
#pragma once

#include <cstdint>
#include <type_traits>

#include "src/frame/libhandle.h"

namespace frame {

LibHandle* lookup_lib_handle(uint16_t handle);
int16_t check_link_alive(LibHandle* h);
int16_t propagate_link_error(LibHandle* h);

enum GuardFlags : uint32_t {
    kGuardPlain = 0,
    kGuardTestsCapability = 1,  // the export returns 6 when dwExtFunc is clear
};

// The body runs the export's argument checks and its implementation and
// returns the result; it copies results to the caller only on success.
using GuardBody = int16_t (*)(LibHandle* h, void* ctx);
int16_t front_guard(uint16_t handle, uint32_t flags, GuardBody body, void* ctx);

template <typename F>
int16_t guarded(uint16_t handle, uint32_t flags, F&& f) {
    using Fn = std::remove_reference_t<F>;
    return front_guard(
        handle, flags, [](LibHandle* h, void* ctx) -> int16_t { return (*static_cast<Fn*>(ctx))(h); },
        const_cast<void*>(static_cast<const void*>(&f)));
}

// Frame services under their own names.
int16_t set_current_path(LibHandle* h, uint16_t path);
int16_t get_current_path(LibHandle* h, uint16_t* path, uint16_t* path_count);
int16_t get_detail_error(LibHandle* h, uint16_t* number, uint16_t* data_number);
uint16_t get_path_count(const LibHandle* h);

}  // namespace frame

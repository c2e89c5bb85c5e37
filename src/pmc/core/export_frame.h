// The frame of every pmc_ export that takes a handle: the library's front
// guard around exactly one implementation, which opens with begin_pmc_call
// and closes with end_pmc_call.
//
// Whatever ends an implementation early (a link failure, any other
// exception), the handle's PMC mutexes are given back first, before the
// guard spreads a link error under GlobalLibLock: a handle close holds that
// lock while it waits for the node's general mutex, so giving back after it
// would deadlock the two threads.
#pragma once

#include <cstdint>
#include <type_traits>

#include "src/frame/libhandle.h"

namespace pmc {

using PmcImplementation = int16_t (*)(LibHandle* h, void* ctx);

// -8 for a handle that is out of range, free or another thread's; a stored
// link error at once; else the implementation's result, the link error when
// a link failure ended it (-9 without storing anything when the link reads
// alive again), -6 for any other exception.
int16_t run_pmc_front(uint16_t handle, PmcImplementation impl, void* ctx);

template <typename F>
int16_t pmc_front(uint16_t handle, F&& f) {
    using Fn = std::remove_reference_t<F>;
    return run_pmc_front(
        handle, [](LibHandle* h, void* ctx) -> int16_t { return (*static_cast<Fn*>(ctx))(h); },
        const_cast<void*>(static_cast<const void*>(&f)));
}

// Clears the handle's PMC detail pair; 0.
int16_t begin_pmc_call(LibHandle* h);
int16_t end_pmc_call(LibHandle* h);

}  // namespace pmc

// Clearing memory that held a secret (a password, or a request or answer
// that carried one): the stores stay although nothing reads the memory again.
#pragma once

#include <cstddef>
#include <cstring>

namespace frame {

inline void wipe(void* p, size_t n) {
    std::memset(p, 0, n);
    // The memory escapes to the compiler here, so the clearing is no dead store.
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace frame

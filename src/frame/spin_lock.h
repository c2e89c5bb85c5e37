// A lock for a few plain fields that any thread may touch, the exit and
// thread-end paths included: a spin on one atomic flag, which needs no
// operating-system object (a threads-library mutex initialised on first use
// may not be usable while a thread ends).
#pragma once

#include <atomic>
#include <thread>

namespace frame {

class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

}  // namespace frame

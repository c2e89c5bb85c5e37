#include "src/platform/faults.h"

#include <atomic>
#include <cstdint>

#include "src/platform/platform.h"

namespace plat {
namespace {

// The counters start when a plan is set.
std::atomic<uint32_t> g_fail_alloc_at{0};
std::atomic<uint32_t> g_alloc_count{0};
std::atomic<bool> g_fail_mapping{false};
std::atomic<uint32_t> g_fail_mutex_from{0};
std::atomic<uint32_t> g_mutex_count{0};

}  // namespace

bool alloc_fault_hits() {
    const uint32_t at = g_fail_alloc_at.load(std::memory_order_acquire);
    if (at == 0) return false;
    return g_alloc_count.fetch_add(1, std::memory_order_acq_rel) + 1 == at;
}

bool mapping_fault_hits() { return g_fail_mapping.load(std::memory_order_acquire); }

bool mutex_fault_hits() {
    const uint32_t from = g_fail_mutex_from.load(std::memory_order_acquire);
    if (from == 0) return false;
    return g_mutex_count.fetch_add(1, std::memory_order_acq_rel) + 1 >= from;
}

void set_faults(const Faults& faults) {
    g_alloc_count.store(0, std::memory_order_relaxed);
    g_mutex_count.store(0, std::memory_order_relaxed);
    g_fail_mapping.store(faults.fail_mapping, std::memory_order_release);
    g_fail_mutex_from.store(faults.fail_mutex_from, std::memory_order_release);
    g_fail_alloc_at.store(faults.fail_alloc_at, std::memory_order_release);
}

void clear_faults() { set_faults(Faults{0, false, 0}); }

}  // namespace plat

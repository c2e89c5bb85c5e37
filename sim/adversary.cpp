/*
 * Holds one process-wide pointer atomically; the caller keeps ownership of the object.
 */
#include "sim/adversary.h"

#include <atomic>

namespace sim {
namespace {
std::atomic<Adversary*> g_adversary{nullptr};
}  // namespace

void set_adversary(Adversary* a) { g_adversary.store(a); }
Adversary* adversary() { return g_adversary.load(); }

}  // namespace sim

// The platform fault plan, shared by both implementations: each creation
// asks whether the plan fails it.
#pragma once

namespace plat {

bool alloc_fault_hits();
bool mapping_fault_hits();
bool mutex_fault_hits();

}  // namespace plat

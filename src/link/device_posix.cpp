// Linux has no link driver: the library's device is the shared-memory link,
// served by the simulator program. With no simulator running, opening it
// fails as with an absent driver.
#include "src/link/link_backend.h"
#include "src/link/shm_link.h"

namespace linkb {

const Backend& default_backend() { return shm_link_backend(); }

}  // namespace linkb

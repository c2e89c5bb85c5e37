// Linux has no link driver. Until a controller is served over the
// shared-memory link, opening the device fails as with an absent driver.
#include "src/link/link_backend.h"

namespace linkb {
namespace {

void* no_open(void*, const char*) { return nullptr; }
void no_close(void*, void*) {}
bool no_read(void*, void*, uint32_t, uint32_t, void*, uint32_t) { return false; }
bool no_write(void*, void*, uint32_t, uint32_t, const void*, uint32_t) { return false; }
bool no_control(void*, void*, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t*) { return false; }

const Backend kNoDevice = {no_open, no_close, no_read, no_write, no_control, nullptr};

}  // namespace

const Backend& default_backend() { return kNoDevice; }

}  // namespace linkb

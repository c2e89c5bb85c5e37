// Node and path settings read at open. Until the settings are read from the
// controller, a node is taken to have the extended functions (the capability
// parameter with bit 0 set) and default path records.
#include "src/frame/nodeinit.h"
#include "src/frame/results.h"

namespace frame {

int16_t read_settings_at_open(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    ctx->wCapability = 1;
    ctx->wCapabilityCopy = 1;
    return kOk;
}

}  // namespace frame

// Node initialisation. For now the node is taken as one path with the
// extended functions present; reading the node from the controller's
// directories follows.
#include "nclink_pmc.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {

int16_t init_node_from_controller(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    ctx->wPathCount = 1;
    ctx->wMaxAxes = 32;
    ctx->wCapability = 1;
    ctx->wCapabilityCopy = 1;
    pmc_initialize_node_work_area(h);
    return pmc_initialize_handle_work_area(h);
}

}  // namespace frame

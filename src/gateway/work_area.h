// The gateway's work area: a LibHandle with a PMC handle work area right
// behind it, owned by the caller. The node entries open and close a node on
// it, and GatewayGuard is the entry and exit sequence of every entry that
// works on an open area.
#pragma once

#include <cstdint>
#include <type_traits>

#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace gateway {

constexpr uint32_t kWorkAreaBytes = sizeof(LibHandle) + pmc::kPmcHandleWorkAreaSize;
static_assert(kWorkAreaBytes == 432, "the gateway work area is a LibHandle and a PMC handle work area");

struct ErrorWords {
    uint16_t* err;
    uint16_t* detail_no;
    uint16_t* detail_data;
    void set(int16_t e, uint16_t d1 = 0, uint16_t d2 = 0) const {
        *err = static_cast<uint16_t>(e);
        *detail_no = d1;
        *detail_data = d2;
    }
};

// eth_workinit without clearing the stored link error.
uint32_t size_gateway_work_area(LibHandle* work, uint16_t node);
// Prepares the area (eth_workinit's steps), closing first a node this
// process opened on it and never closed.
void prepare_gateway_work_area(LibHandle* work, uint16_t node);

// eth_init: opens the node and builds the system description in `reply`.
int32_t init_gateway(LibHandle* work, void* reply, uint16_t caller_word, const ErrorWords& e);
// The node words of an area that eth_init opened: the DNC-end wait flag and
// the two words a node open sets to 3 and 0.
int32_t init_gateway_options(LibHandle* work, const uint16_t* words, const ErrorWords& e);
int16_t set_gateway_node_words(LibHandle* work, const uint16_t* words);
// Closes the node of an open area (nothing for one that is not open),
// giving its PMC permissions back outside GlobalLibLock. Not under the lock.
int16_t close_gateway_node(LibHandle* work);
// The same under the lock: the permissions are dropped, nothing waits.
int16_t drop_gateway_node(LibHandle* work);
bool gateway_area_open(const LibHandle* work);

// The guard: a stored link error, a link found down before the body or a
// link failure inside it gives -1 with the link error in err; a failure after
// which the link reads alive gives -1 with -9 in err and stores nothing.
using GatewayBody = int32_t (*)(LibHandle* work, void* ctx);
int32_t gateway_guard(LibHandle* work, const ErrorWords& e, GatewayBody body, void* ctx);

template <typename F>
int32_t gateway_guarded(LibHandle* work, const ErrorWords& e, F&& f) {
    using Fn = std::remove_reference_t<F>;
    return gateway_guard(
        work, e, [](LibHandle* w, void* ctx) -> int32_t { return (*static_cast<Fn*>(ctx))(w); },
        const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace gateway

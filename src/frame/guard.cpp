#include "src/frame/guard.h"

#include "src/frame/areas.h"
#include "src/frame/async.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {

LibHandle* lookup_lib_handle(uint16_t handle) {
    LibHandle* table = handle_table();
    const uint16_t index = static_cast<uint16_t>(handle - 1);
    if (index >= kHandleCount || table == nullptr) return nullptr;
    LibHandle* h = &table[index];
    if (!h->dwInUse || h->dwOwnerThread != plat::current_thread_id()) return nullptr;
    return h;
}

int16_t check_link_alive(LibHandle* h) {
    int16_t r = check_link_status(h);
    if (r != kOk) return r;
    uint16_t marker = 0;
    r = read_session_marker(h, &marker);
    if (r != kOk) return r;
    return marker != h->wRestartMarker ? kBadHandle : kOk;
}

int16_t propagate_link_error(LibHandle* h) {
    if (h->StickyLinkError == kOk) {
        // The link reads alive again: the handle stays usable and gives up
        // nothing it kept (a stream, a coded lock, a DNC feed, a trace, a
        // pending request, their end steps), since the controller's side runs
        // on; only what the failed call itself took goes.
        end_call_holds(h);
        return kOk;
    }
    // The error stays: the handle's holds end as at its close, before
    // GlobalLibLock is taken.
    end_handle_holds(h);
    global_lock();
    set_node_opened(h->wNode, 0);
    LibHandle* table = handle_table();
    if (table != nullptr) {
        for (int i = 0; i < kHandleCount; ++i) {
            LibHandle* o = &table[i];
            if (o != h && o->dwInUse && o->wNode == h->wNode && o->StickyLinkError == 0) {
                o->StickyLinkError = h->StickyLinkError;
            }
        }
    }
    // The gateway's areas of the node take it at their next entry or exit.
    spread_link_error_to_areas(h->wNode, h->StickyLinkError, h);
    global_unlock();
    return h->StickyLinkError;
}

namespace {

// The per-call state an implementation sets up for itself. A guarded call
// made from inside another one hands it back as the outer call had it.
struct CallState {
    uint32_t dwBusy;
    uint32_t dwAddrBias;
    uint16_t wPathIndex;
    int32_t caches[3];
    uint16_t cache_paths[3];
};

CallState save_call_state(const LibHandle* h) {
    return CallState{h->dwBusy,
                     h->dwAddrBias,
                     h->wPathIndex,
                     {h->iAxisCountCache, h->iServoAxisCountCache, h->iSpindleCountCache},
                     {h->wAxisCountCachePath, h->wServoAxisCountCachePath, h->wSpindleCountCachePath}};
}

void restore_call_state(LibHandle* h, const CallState& s) {
    h->dwAddrBias = s.dwAddrBias;
    h->wPathIndex = s.wPathIndex;
    h->iAxisCountCache = s.caches[0];
    h->iServoAxisCountCache = s.caches[1];
    h->iSpindleCountCache = s.caches[2];
    h->wAxisCountCachePath = s.cache_paths[0];
    h->wServoAxisCountCachePath = s.cache_paths[1];
    h->wSpindleCountCachePath = s.cache_paths[2];
    h->dwBusy = s.dwBusy;
}

// Runs the body; a link failure below becomes the link state of the node.
int16_t run_body(LibHandle* h, GuardBody body, void* ctx) {
    try {
        return body(h, ctx);
    } catch (const LinkDownException&) {
        h->StickyLinkError = check_link_alive(h);
        propagate_link_error(h);
        // A transfer failed although the link reads alive again: the call
        // still failed, but nothing is stored against the handle.
        return h->StickyLinkError != kOk ? h->StickyLinkError : kLinkDown;
    } catch (...) {
        return kSystemError;
    }
}

}  // namespace

int16_t front_guard(uint16_t handle, uint32_t flags, GuardBody body, void* ctx) {
    LibHandle* h = lookup_lib_handle(handle);
    if (h == nullptr) return kBadHandle;

    global_lock();
    if (h->StickyLinkError != 0) {
        const int16_t e = h->StickyLinkError;
        global_unlock();
        return e;
    }
    const CallState outer = save_call_state(h);
    h->dwBusy = 1;
    global_unlock();
    // A call made inside another is part of it.
    if (outer.dwBusy == 0) ++h->dwCallSerial;

    int16_t result = kOk;
    const int16_t link = check_link_alive(h);
    if (link != kOk) {
        h->StickyLinkError = link;
        result = propagate_link_error(h);
    } else if ((flags & kGuardTestsCapability) && h->dwExtFunc == 0) {
        result = kNoCapability;
    } else {
        result = run_body(h, body, ctx);
    }

    if (outer.dwBusy != 0) {
        restore_call_state(h, outer);
    } else {
        note_locks_kept_past_call(h);
        h->dwBusy = 0;
    }
    if (h->StickyLinkError != 0) result = h->StickyLinkError;
    return result;
}

uint16_t get_path_count(const LibHandle* h) { return h->pNodeContext != nullptr ? h->pNodeContext->wPathCount : 0; }

int16_t set_current_path(LibHandle* h, uint16_t path) {
    reset_call_context(h);
    if (path == 0) path = 1;
    if (path > get_path_count(h)) return kBadPath;
    if (h->cDncActive || h->cDncMark2 || h->cDncMark3) return kBusy;
    h->wPathNo = path;
    return kOk;
}

int16_t get_current_path(LibHandle* h, uint16_t* path, uint16_t* path_count) {
    reset_call_context(h);
    *path = h->wPathNo;
    *path_count = get_path_count(h);
    return kOk;
}

int16_t get_detail_error(LibHandle* h, uint16_t* number, uint16_t* data_number) {
    *number = h->DetailError.wNumber;
    *data_number = h->DetailError.wDataNumber;
    return kOk;
}

}  // namespace frame

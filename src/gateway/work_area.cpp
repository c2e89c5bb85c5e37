#include "src/gateway/work_area.h"

#include <algorithm>
#include <cstring>

#include "src/frame/areas.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/link.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/packet.h"
#include "src/state/sysinfo.h"

namespace gateway {
namespace {

constexpr uint16_t kGatewayCodePage = 932;
constexpr uint32_t kReplyHeadBytes = 40;
constexpr uint32_t kReplyPathBytes = 32;
constexpr uint32_t kReplyPathsAt = 10;  // the node's maximum path count in the description
constexpr uint32_t kReplyMaxPaths = 10; // what the description record holds

// The areas this process opened and has not closed are kept in the frame's
// set of open areas (src/frame/areas.h): the caller owns the memory and may
// hand it to eth_workinit in any state, so whether an area holds a node
// connection, and which, is kept there, not in the area.

struct GlobalLock {
    GlobalLock() { frame::global_lock(); }
    ~GlobalLock() { frame::global_unlock(); }
    GlobalLock(const GlobalLock&) = delete;
    GlobalLock& operator=(const GlobalLock&) = delete;
};

// A link error another user of the node spread to the area becomes its own.
void take_pending_error(frame::OpenArea* a, LibHandle* work) {
    if (a->PendingLinkError != 0 && work->StickyLinkError == 0) work->StickyLinkError = a->PendingLinkError;
    a->PendingLinkError = 0;
}

// Marks the area busy while an entry runs on it, so that no open re-reads
// its node meanwhile; at the end the area takes a link error that another
// user spread while it ran, as a handle's guard does.
struct AreaBusy {
    LibHandle* work;
    explicit AreaBusy(LibHandle* w) : work(w) {
        GlobalLock lock;
        if (frame::OpenArea* a = frame::find_open_area(work)) {
            take_pending_error(a, work);
            ++a->wBusy;
        }
    }
    ~AreaBusy() {
        GlobalLock lock;
        // The entry may have closed the area (eth_exit).
        if (frame::OpenArea* a = frame::find_open_area(work)) {
            if (a->wBusy != 0) --a->wBusy;
            if (a->wBusy == 0) frame::note_locks_kept_past_call(work);
            take_pending_error(a, work);
        }
    }
    AreaBusy(const AreaBusy&) = delete;
    AreaBusy& operator=(const AreaBusy&) = delete;
};

// A link found down after the open: the connection goes, the error stays.
int32_t fail_with_link_error(LibHandle* work, int16_t error, const ErrorWords& e) {
    drop_gateway_node(work);
    work->StickyLinkError = error;
    frame::propagate_link_error(work);
    e.set(error);
    return -1;
}

int16_t link_error_after_exception(LibHandle* work) {
    const int16_t r = frame::check_link_alive(work);
    return r != frame::kOk ? r : frame::kLinkDown;
}

// The reply: the description's words big-endian, for at most the paths the
// record holds, whatever path count the controller names.
int32_t build_reply(LibHandle* work, void* reply) {
    state::SystemInfoExRecord info;
    state::read_sysinfo_ex(work, 1, &info);  // an unknown series leaves it zero
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&info);
    const uint32_t paths = std::min<uint32_t>(load_packet_u16(bytes + kReplyPathsAt), kReplyMaxPaths);
    const uint32_t length = kReplyHeadBytes + kReplyPathBytes * paths;
    for (uint32_t off = 0; off < length; off += 2) swap_field(bytes + off, 2);
    std::memcpy(reply, bytes, length);
    return static_cast<int32_t>(length);
}
static_assert(kReplyHeadBytes + kReplyPathBytes * kReplyMaxPaths == sizeof(state::SystemInfoExRecord),
              "the reply is at most the description record");

// The open and link-check sequence of eth_init and of the options entry,
// with `attach` in the middle. Holds GlobalLibLock throughout.
template <typename Attach>
int32_t open_sequence(LibHandle* work, const ErrorWords& e, Attach&& attach) {
    GlobalLock lock;
    try {
        work->wReinit = frame::get_node_opened(work->wNode) == 0 ? 1 : 0;
        int32_t result = 0;
        const int16_t r = attach(&result);
        e.set(r);
        if (r != frame::kOk) return -1;
        const int16_t link = frame::check_link_alive(work);
        if (link != frame::kOk) return fail_with_link_error(work, link, e);
        frame::set_node_opened(work->wNode, 1);
        return result;
    } catch (const frame::LinkDownException&) {
        return fail_with_link_error(work, link_error_after_exception(work), e);
    } catch (...) {
        drop_gateway_node(work);
        e.set(frame::kSystemError);
        return -1;
    }
}

}  // namespace

bool gateway_area_open(const LibHandle* work) {
    GlobalLock lock;
    return frame::find_open_area(work) != nullptr;
}

namespace {

// Under GlobalLibLock: puts back what the open attached (the caller may have
// cleared or changed its memory since, and a node taken from there would be
// another one's, whose context the close would free under its handles).
void restore_attached(LibHandle* work, const frame::OpenArea& a) {
    work->wNode = a.wNode;
    work->pNodeContext = a.pNodeContext;
    work->pPmcNodeArea = a.pPmcNodeArea;
    work->pPmcHandleArea = a.pPmcHandleArea;
}

}  // namespace

int16_t drop_gateway_node(LibHandle* work) {
    GlobalLock lock;
    const frame::OpenArea* a = frame::find_open_area(work);
    if (a == nullptr) return frame::kOk;
    restore_attached(work, *a);
    frame::remove_open_area(work);
    frame::close_node_unwaited(work);
    return frame::kOk;
}

int16_t close_gateway_node(LibHandle* work) {
    {
        GlobalLock lock;
        frame::OpenArea* a = frame::find_open_area(work);
        if (a == nullptr) return frame::kOk;
        restore_attached(work, *a);
        // Counted as running while its permissions go back, so that no open
        // reads the node again in place meanwhile.
        ++a->wBusy;
    }
    // Outside the lock: giving the permissions back may wait for the node's
    // general mutex and for the controller.
    work->wClosing = kClosingReturns;
    frame::return_permissions(work);
    GlobalLock lock;
    const frame::OpenArea* a = frame::find_open_area(work);
    if (a == nullptr) return frame::kOk;  // an unload closed it meanwhile
    restore_attached(work, *a);
    frame::remove_open_area(work);
    // Whatever the return left is dropped.
    frame::close_node_unwaited(work);
    return frame::kOk;
}

uint32_t size_gateway_work_area(LibHandle* work, uint16_t node) {
    if (work != nullptr) {
        work->wNode = node;
        work->pPmcHandleArea = reinterpret_cast<uint8_t*>(work) + sizeof(LibHandle);
    }
    return kWorkAreaBytes;
}

void prepare_gateway_work_area(LibHandle* work, uint16_t node) {
    // A process may open only work areas: its exit is told from an unload
    // all the same.
    plat::watch_process_exit();
    // Preparing an area again must not leave its earlier connection behind.
    close_gateway_node(work);
    work->StickyLinkError = 0;
    work->pGatewaySegmentFn = work->pGatewayEndFn = nullptr;  // no transfer started yet
    work->pGatewayEndOfData = nullptr;
    work->dwGatewayDirection = 0;
    size_gateway_work_area(work, node);
}

int32_t init_gateway(LibHandle* work, void* reply, uint16_t caller_word, const ErrorWords& e) {
    plat::watch_process_exit();
    return open_sequence(work, e, [&](int32_t* result) -> int16_t {
        // An area opened again without eth_exit gives its first connection
        // back (under the lock: its permissions are dropped).
        drop_gateway_node(work);
        // A node not marked opened is read again in place: not while a
        // handle or another area of the node is inside a call.
        if (work->wReinit && frame::node_users_busy(work->wNode, work)) return frame::kBusy;
        work->wEthInitWord = caller_word;
        work->pGatewaySegmentFn = work->pGatewayEndFn = nullptr;
        work->pGatewayEndOfData = nullptr;
        work->dwGatewayDirection = 0;
        const int16_t r = frame::open_node_for_handle(work);
        if (r != frame::kOk) return r;
        if (!frame::add_open_area(work)) {
            frame::close_node_for_handle(work);
            return frame::kMemoryError;
        }
        work->wCodePage = kGatewayCodePage;
        work->cLibOpt1 = 1;
        work->cLibOpt4 = 1;
        work->cPrmCatalogueLimit = 1;
        work->cPcodeRangeCheck = 1;
        *result = build_reply(work, reply);
        return frame::kOk;
    });
}

int16_t set_gateway_node_words(LibHandle* work, const uint16_t* words) {
    const int16_t r = frame::open_link_node(work);
    if (r != frame::kOk) return r;
    work->cDncWait = words[0] != 0 ? 1 : 0;
    work->pNodeContext->wOpenWords[0] = words[1];
    work->pNodeContext->wOpenWords[1] = words[2];
    frame::close_link_node(work);
    return frame::kOk;
}

int32_t init_gateway_options(LibHandle* work, const uint16_t* words, const ErrorWords& e) {
    // The words live in the NodeContext that eth_init attached.
    if (!gateway_area_open(work)) {
        e.set(frame::kBadHandle);
        return -1;
    }
    return open_sequence(work, e, [&](int32_t*) { return set_gateway_node_words(work, words); });
}

int32_t gateway_guard(LibHandle* work, const ErrorWords& e, GatewayBody body, void* ctx) {
    int32_t result = -1;
    if (work->StickyLinkError == 0 && !gateway_area_open(work)) {
        // No node on this area: nothing to check the link of or to run on.
        e.set(frame::kBadHandle);
        return -1;
    }
    {
        const AreaBusy busy(work);
        ++work->dwCallSerial;
        if (work->StickyLinkError == 0) {
            work->StickyLinkError = frame::check_link_alive(work);
            if (work->StickyLinkError != 0) frame::propagate_link_error(work);
        }
        if (work->StickyLinkError == 0) {
            try {
                result = body(work, ctx);
            } catch (const frame::LinkDownException&) {
                work->StickyLinkError = frame::check_link_alive(work);
                frame::propagate_link_error(work);
                // A transfer failed although the link reads alive again: the
                // entry gives the link error, in its result and as its
                // reason, and nothing is stored against the area.
                if (work->StickyLinkError == 0) e.set(frame::kLinkDown);
                result = frame::kLinkDown;
            }
        }
    }
    if (work->StickyLinkError != 0) {
        e.set(work->StickyLinkError);
        result = -1;
    }
    return result;
}

}  // namespace gateway

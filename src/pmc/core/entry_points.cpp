// The PMC part's entry points that the frame calls at load, node connection
// and handle close. The node's two PMC mutexes are created and deleted here;
// reading the PMC tables and the permission bookkeeping come with the PMC
// services.
#include <cstdio>
#include <cstring>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/results.h"
#include "src/platform/platform.h"
#include "src/pmc/core/work_areas.h"

namespace pmc {
namespace {

constexpr int kNodes = 8;
constexpr const char* kWindowMutexFormat = "OvarnPmcLibWindowMutex_%d_%d";
constexpr const char* kGeneralMutexFormat = "OvarnPmcLibGeneralMutex_%d_%d";

struct NodeMutexes {
    plat::NamedMutex* window;
    plat::NamedMutex* general;
    const LibHandle* window_owner;
    const LibHandle* general_owner;
};

NodeMutexes g_node_mutexes[kNodes];

plat::NamedMutex* open_node_mutex(const char* format, uint16_t node) {
    char name[64];
    std::snprintf(name, sizeof name, format, node, 0);
    return plat::mutex_create_or_open(name);
}

}  // namespace

// Test view of the node's PMC mutexes.
plat::NamedMutex* window_mutex(uint16_t node) { return node < kNodes ? g_node_mutexes[node].window : nullptr; }
plat::NamedMutex* general_mutex(uint16_t node) { return node < kNodes ? g_node_mutexes[node].general : nullptr; }

}  // namespace pmc

extern "C" {

NCL_API int16_t pmc_handle_work_area_size(uint32_t* size) {
    if (size != nullptr) *size = kPmcHandleWorkAreaSize;
    return 0;
}

NCL_API int16_t pmc_node_work_area_size(uint32_t* size) {
    if (size != nullptr) *size = kPmcNodeWorkAreaSize;
    return 0;
}

NCL_API int16_t pmc_initialize_handle_work_area(LibHandle* h) {
    if (h == nullptr || h->pPmcHandleArea == nullptr) return frame::kSystemError;
    auto* area = static_cast<PmcHandleWorkArea*>(h->pPmcHandleArea);
    std::memset(area, 0, kPmcHandleWorkAreaSize);
    area->pOwner = h;
    area->pNodeArea = h->pPmcNodeArea;
    area->wCurrentPath = 0;
    return 0;
}

NCL_API int16_t pmc_initialize_node_work_area(LibHandle* h) {
    if (h == nullptr || h->pPmcHandleArea == nullptr) return frame::kSystemError;
    auto* area = static_cast<PmcHandleWorkArea*>(h->pPmcHandleArea);
    area->pOwner = h;
    area->pNodeArea = h->pPmcNodeArea;
    return 0;
}

NCL_API int16_t pmc_release_node_work_area(LibHandle* h) {
    if (h == nullptr || h->pPmcHandleArea == nullptr || h->pPmcNodeArea == nullptr) return frame::kSystemError;
    return 0;
}

NCL_API int16_t pmc_notify_handle_close(LibHandle*) { return 0; }

NCL_API int16_t pmc_initialize_node_mutex(LibHandle* h) {
    if (h == nullptr || h->wNode >= pmc::kNodes) return frame::kLockError;
    pmc::NodeMutexes& m = pmc::g_node_mutexes[h->wNode];
    m.window = pmc::open_node_mutex(pmc::kWindowMutexFormat, h->wNode);
    m.general = m.window != nullptr ? pmc::open_node_mutex(pmc::kGeneralMutexFormat, h->wNode) : nullptr;
    if (m.window == nullptr || m.general == nullptr) {
        plat::mutex_close(m.window);
        m = pmc::NodeMutexes{};
        return frame::kLockError;
    }
    return 0;
}

NCL_API int16_t pmc_delete_node_mutex(LibHandle* h) {
    if (h == nullptr || h->wNode >= pmc::kNodes) return 0;
    pmc::NodeMutexes& m = pmc::g_node_mutexes[h->wNode];
    plat::mutex_close(m.window);
    plat::mutex_close(m.general);
    m = pmc::NodeMutexes{};
    return 0;
}

NCL_API int16_t pmc_giveout_node_mutex(LibHandle* h) {
    if (h == nullptr || h->wNode >= pmc::kNodes) return 0;
    pmc::NodeMutexes& m = pmc::g_node_mutexes[h->wNode];
    if (m.window_owner == h) {
        m.window_owner = nullptr;
        plat::mutex_release(m.window);
    }
    if (m.general_owner == h) {
        m.general_owner = nullptr;
        plat::mutex_release(m.general);
    }
    return 0;
}

}  // extern "C"
